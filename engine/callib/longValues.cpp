/*
 * Translates between records that hold addresses in the caller's memory and wire bodies that hold
 * the values themselves. An open reply yields a table's layout, which the gather functions later
 * use to append each addressed value to its record. In the other direction, a reply body is
 * checked and copied into a block the caller can read by address. No state is kept between calls,
 * and a false result can leave a layout or gathered request partly filled.
 */
#include "engine/callib/longValues.h"

#include <cstring>

#include "db/protocol/qorp/sharedLayout.h"

namespace hvn {
namespace engine {
namespace callib {

using namespace hvn::db::layout;

namespace {

// Low byte first: bytes 34 12 give 0x1234. At most four bytes fit the result.
std::uint32_t little(const unsigned char* p, std::size_t bytes)
{
    std::uint32_t v = 0;
    for (std::size_t i = bytes; i-- > 0;)
        v = (v << 8) | p[i];
    return v;
}

}  // namespace

bool parseLongLayout(const unsigned char* p, std::size_t n, LongLayout& out)
{
    if (n < QORP_OPEN_LONG_HEAD)
        return false;
    out.recordLength = static_cast<std::uint16_t>(little(p, 2));
    const std::size_t count = little(p + 2, 2);
    // The count must account for the exact size, which also keeps the loop's reads within the
    // input.
    if (n != QORP_OPEN_LONG_HEAD + count * QORP_OPEN_LONG_FIELD)
        return false;
    out.fields.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* f = p + QORP_OPEN_LONG_HEAD + i * QORP_OPEN_LONG_FIELD;
        LongLayout::Field field;
        field.offset = static_cast<std::uint16_t>(little(f, 2));
        field.lengthBytes = f[2];
        // The length and the address behind it must both lie inside the record, as
        // gatherLongValues reads them without checking again. With offset 10 and 2 length bytes,
        // the address starts at byte 12.
        if (field.lengthBytes < 1 || field.lengthBytes > 4 ||
            std::size_t(field.offset) + field.lengthBytes + BLOB_FIELD_PTR_SIZE > out.recordLength)
            return false;
        out.fields.push_back(field);
    }
    return true;
}

bool splitOpenReply(const unsigned char* p, std::size_t n, std::size_t& callerBytes, LongLayout& out)
{
    out = LongLayout();
    std::size_t at = QORP_OPEN_REPLY;
    // the image length n, then the definition length m
    for (int part = 0; part < 2; ++part) {
        if (at + 2 > n)
            return false;
        // Steps over a 16-bit length and the bytes it counts. Lengths of 10 and 4 advance the
        // position by 12 and then 6, and the next check catches a position past the end.
        at += 2 + little(p + at, 2);
    }
    if (at + 2 > n)
        return false;
    // The caller's part stops before the layout's own length field.
    callerBytes = at;
    const std::size_t layoutBytes = little(p + at, 2);
    if (at + 2 + layoutBytes != n)
        return false;
    return layoutBytes == 0 || parseLongLayout(p + at + 2, layoutBytes, out);
}

bool gatherLongValues(const LongLayout& layout, const unsigned char* record, std::size_t n,
                      std::vector<unsigned char>& out)
{
    if (n < layout.recordLength)
        return false;
    // Bytes beyond the layout's record length are dropped, so the values start right behind the
    // fixed part, in field order.
    out.assign(record, record + layout.recordLength);
    for (const LongLayout::Field& f : layout.fields) {
        const std::uint32_t size = little(record + f.offset, f.lengthBytes);
        std::uint64_t address;
        std::memcpy(&address, record + f.offset + f.lengthBytes, sizeof address);
        // An empty value may have a null address, as nothing is read from it. Otherwise the
        // address must be readable for the whole size.
        if (size && !address)
            return false;
        if (out.size() + size > QORP_MAX_DATA)
            return false;
        const unsigned char* value = reinterpret_cast<const unsigned char*>(static_cast<std::uintptr_t>(address));
        if (size)
            out.insert(out.end(), value, value + size);
    }
    return true;
}

bool gatherBulkLongValues(const LongLayout& layout, const unsigned char* request, std::size_t n,
                          std::vector<unsigned char>& out)
{
    if (n < 2)
        return false;
    const std::size_t count = little(request, 2);
    out.assign(request, request + 2);
    std::size_t at = 2;
    std::vector<unsigned char> one;
    for (std::size_t i = 0; i < count; ++i) {
        if (n - at < 2)
            return false;
        const std::size_t len = little(request + at, 2);
        at += 2;
        // Each rebuilt record must still fit the 16-bit length written before it. A 100-byte
        // record with a 300-byte value becomes 400 bytes, stored as 90 01.
        if (n - at < len || !gatherLongValues(layout, request + at, len, one) || one.size() > 0xFFFF ||
            out.size() + 2 + one.size() > QORP_MAX_DATA)
            return false;
        out.push_back(static_cast<unsigned char>(one.size() & 0xFF));
        out.push_back(static_cast<unsigned char>(one.size() >> 8));
        out.insert(out.end(), one.begin(), one.end());
        at += len;
    }
    // Whatever follows the last record is passed on unchanged; the loop has not counted it, so the
    // total is checked again.
    out.insert(out.end(), request + at, request + n);
    return out.size() <= QORP_MAX_DATA;
}

// The block is left untouched unless the whole body passes the checks.
bool placeLongValues(const unsigned char* body, std::size_t n, std::vector<unsigned char>& block)
{
    if (n < BLOB_WIRE_HEADER)
        return false;
    const std::size_t rows = little(body + BLOB_HEADER_ROWS, 2);
    const std::size_t perRow = little(body + BLOB_HEADER_FIELD_COUNT, 2);
    const std::size_t curRow = little(body + BLOB_HEADER_CUR_ROW, 2);
    if (rows && curRow >= rows)
        return false;
    // Every value the counts promise lies inside the body, and nothing else.
    std::size_t at = BLOB_WIRE_HEADER;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < rows * perRow; ++i) {
        if (n - at < BLOB_VALUE_HEADER)
            return false;
        const std::uint32_t size = little(body + at, 4);
        if (n - at - BLOB_VALUE_HEADER < size)
            return false;
        at += BLOB_VALUE_HEADER + size;
        total += size;
    }
    // The values must end exactly at the body's end and add up to its first four bytes: sizes 3
    // and 5 need a total of 8 there.
    if (at != n || total != little(body, 4))
        return false;
    block.assign(BLOB_HEADER_SIZE + (n - BLOB_WIRE_HEADER), 0);
    std::memcpy(block.data(), body, BLOB_WIRE_HEADER);
    std::memcpy(block.data() + BLOB_HEADER_SIZE, body + BLOB_WIRE_HEADER, n - BLOB_WIRE_HEADER);
    // This address points into the block's own storage, so resizing or clearing the vector makes
    // it invalid for the caller.
    const std::uint64_t first = reinterpret_cast<std::uintptr_t>(block.data() + BLOB_HEADER_SIZE);
    std::memcpy(block.data() + BLOB_HEADER_NEXT_FIELD, &first, sizeof first);
    return true;
}

}  // namespace callib
}  // namespace engine
}  // namespace hvn

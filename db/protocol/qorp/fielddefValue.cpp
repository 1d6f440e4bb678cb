// fielddef: the layout of one value in a record image and in a key buffer.
#include "db/protocol/qorp/fielddef.h"

#include "db/protocol/qorp/sharedLayout.h"

#include <algorithm>
#include <cstring>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {

namespace {

// Takes at most 4 bytes; n = 0 gives 0, as for a field without length bytes. Bytes 34 12 with n =
// 2 give 0x1234.
unsigned int readLE(const std::uint8_t* p, unsigned int n)
{
    unsigned int v = 0;
    for (unsigned int i = 0; i < n && i < 4; ++i)
        v |= static_cast<unsigned int>(p[i]) << (8 * i);
    return v;
}

void writeLE(std::uint8_t* p, unsigned int v, unsigned int n)
{
    for (unsigned int i = 0; i < n && i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The record holds a raw address at any alignment, so it is copied out bytewise. It is valid just
// as long as the memory it names.
const std::uint8_t* loadPtr(const std::uint8_t* at)
{
    const std::uint8_t* ptr;
    static_assert(sizeof(ptr) == layout::BLOB_FIELD_PTR_SIZE, "64-bit addresses");
    std::memcpy(&ptr, at, sizeof(ptr));
    return ptr;
}

void storePtr(std::uint8_t* at, const std::uint8_t* ptr)
{
    std::memcpy(at, &ptr, sizeof(ptr));
}

// Units of a wide text within `units`.
unsigned int wideLen(const std::uint8_t* p, unsigned int units)
{
    unsigned int n = 0;
    while (n < units && (p[2 * n] || p[2 * n + 1]))
        ++n;
    return n;
}

}  // namespace

std::uint8_t fielddef::varLenBytes() const
{
    if (fieldType::hasLenPrefix(type))
        return prefixBytes();
    return type == ft_lvar ? 2 : 0;
}

// The len of a blob counts its length bytes plus the 8-byte pointer: len 10 means 2 length bytes,
// and 8 or less means none.
std::uint8_t fielddef::blobLenBytes() const
{
    return isBlob() && len > 8 ? static_cast<std::uint8_t>(len - 8) : 0;
}

unsigned int fielddef::dataLen(const std::uint8_t* p) const
{
    if (fieldType::hasLenPrefix(type) || type == ft_lvar)
        return readLE(p, varLenBytes());
    return len;
}

unsigned int fielddef::blobDataLen(const std::uint8_t* p) const
{
    if (isBlob() && len != 8)
        return readLE(p, blobLenBytes());
    return len;
}

unsigned int fielddef::maxVarDatalen() const
{
    if (fieldType::hasLenPrefix(type))
        return len > prefixBytes() ? len - prefixBytes() : 0;
    if (type == ft_lvar)
        return len > 4 ? len - 4 : 0;
    if (isBlob())
    {
        // A len of 9 to 12 leaves 1 to 4 length bytes, and the limit is the largest number they
        // can hold.
        switch (len)
        {
        case 9: return 0xFF;
        case 10: return 0xFFFF;
        case 11: return 0xFFFFFF;
        case 12: return 0xFFFFFFFF;
        }
    }
    return 0;
}

const std::uint8_t* fielddef::keyData(const std::uint8_t* p) const
{
    if (fieldType::hasLenPrefix(type))
        return p + prefixBytes();
    if (type == ft_lvar)
        return p + 2;
    if (isBlob())
        return blobDataPtr(p);
    return p;
}

unsigned int fielddef::keyDataLen(const std::uint8_t* p) const
{
    if (fieldType::hasLenPrefix(type) || type == ft_lvar)
        return dataLen(p);
    if (isBlob() && len != 8)
        return blobDataLen(p);
    return len;
}

const std::uint8_t* fielddef::blobDataPtr(const std::uint8_t* p) const
{
    if (!isBlob() || len <= 8)
        return nullptr;
    return loadPtr(p + blobLenBytes());
}

// Unlike varLenBytes this also counts the length bytes of blobs. A non-zero result makes keyCopy
// write a 2-byte length.
std::uint8_t fielddef::varLenByteForKey() const
{
    if (fieldType::hasLenPrefix(type))
        return prefixBytes();
    return blobLenBytes();
}

// Copies the prefix and the used bytes instead of the full len, and returns that count. With len
// 11, prefix 1 and a stored length of 200, the room is 10 and 11 bytes are copied; the prefix
// itself goes over unchanged. memmove allows the images to overlap.
unsigned int fielddef::unPackCopy(std::uint8_t* to, const std::uint8_t* from) const
{
    unsigned int n = len;
    if (fieldType::hasLenPrefix(type) || type == ft_lvar)
    {
        // A stored length above the room is taken as the room.
        unsigned int prefix = varLenBytes();
        n = prefix + std::min(dataLen(from), len > prefix ? len - prefix : 0u);
    }
    std::memmove(to, from, n);
    return n;
}

// In a partial comparison a fixed-width text counts up to its terminator, so "ab" in a 10-byte
// ft_string gives 2; wide types count two bytes per unit. Other types use keyDataLen whatever
// `partial` says.
unsigned int fielddef::compDataLen(const std::uint8_t* p, bool partial) const
{
    if (partial)
    {
        switch (type)
        {
        case ft_string: case ft_zstring: case ft_note: case ft_mychar:
            return static_cast<unsigned int>(strnlen(reinterpret_cast<const char*>(p), len));
        case ft_wstring: case ft_wzstring: case ft_mywchar:
            return 2 * wideLen(p, len / 2);
        }
    }
    return keyDataLen(p);
}

// `to` needs room for the larger of klen + 1 and the segment extent, since that much is zeroed
// first. Example for a value that is not null, without null indicator: prefix 1, klen 21, kblen
// 255 and record bytes 03 61 62 63 give 03 00 61 62 63 and 17 zeros, and the result points just
// past them.
std::uint8_t* fielddef::keyCopy(std::uint8_t* to, const std::uint8_t* from, std::uint16_t kblen,
                                bool isNull, bool keyNullable) const
{
    unsigned int klen = maxKeylen();
    unsigned int vb = varLenByteForKey();
    unsigned int room = klen > vb ? klen - vb : 0;  // data bytes of a variable segment
    unsigned int copylen = std::min<unsigned int>(kblen, klen);
    bool nullableSeg = isNullable() && keyNullable;

    // The segment: [null indicator] [2-byte length] data.
    unsigned int extent = (nullableSeg ? 1 : 0) + (vb ? 2 + room : klen);
    std::memset(to, 0, std::max(klen + 1, extent));
    if (nullableSeg)
    {
        if (isNull)
        {
            *to = 1;
            return to + 1 + room;
        }
        ++to;
    }
    else if (isNull)
        return to + room;

    const std::uint8_t* src = from;
    if (vb)
    {
        // With kblen 255 `from` is a record field, so length and data come from its own prefix or
        // blob pointer. With another kblen `from` already points at the data and kblen is its
        // length.
        if (kblen == 255)
        {
            copylen = std::min(keyDataLen(from), klen);
            src = keyData(from);
        }
        // A blob without a data pointer becomes a segment of length 0.
        copylen = src ? std::min(copylen, room) : 0;
        to[0] = static_cast<std::uint8_t>(copylen);
        to[1] = static_cast<std::uint8_t>(copylen >> 8);
        to += 2;
    }
    if (copylen && src)
        std::memcpy(to, src, copylen);
    return to + room;
}

// kb must already stand past a null indicator, as none is read here. The result points just past
// the data in use.
const std::uint8_t* fielddef::getKeyValueFromKeybuf(const std::uint8_t* kb,
                                                    const std::uint8_t** data,
                                                    std::uint16_t& keyLen) const
{
    if (isKeyVarType())
    {
        keyLen = static_cast<std::uint16_t>(kb[0] | (kb[1] << 8));
        *data = kb + 2;
    }
    else
    {
        keyLen = maxKeylen();
        *data = kb;
    }
    return *data + keyLen;
}

// Consumes one entry per call, a size followed by the data. The position lives in the header, so
// calls must follow the order of the entries; a field that is not a blob still skips one. Returns
// the next free place in `to`, where the caller must provide room for the sum of the sizes.
std::uint8_t* fielddef::setBlobFieldPointer(std::uint8_t* field, const blobHeader* hd,
                                            std::uint8_t* to, int fieldNum) const
{
    if (!hd)
        return to;
    // The header is read and advanced through its shared layout; the library
    // that owns it lets readers advance it.
    std::uint8_t* h = reinterpret_cast<std::uint8_t*>(const_cast<blobHeader*>(hd));
    std::uint16_t rows, fieldCount, curRow;
    std::uint64_t next;
    std::memcpy(&rows, h + layout::BLOB_HEADER_ROWS, sizeof(rows));
    std::memcpy(&fieldCount, h + layout::BLOB_HEADER_FIELD_COUNT, sizeof(fieldCount));
    std::memcpy(&curRow, h + layout::BLOB_HEADER_CUR_ROW, sizeof(curRow));
    std::memcpy(&next, h + layout::BLOB_HEADER_NEXT_FIELD, sizeof(next));
    // With the rows used up or no next entry, the field and the header stay untouched.
    if (curRow >= rows || !next)
        return to;

    const std::uint8_t* entry = reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(next));
    std::uint32_t size;
    std::memcpy(&size, entry, sizeof(size));
    const std::uint8_t* data = entry + layout::BLOB_VALUE_HEADER;

    if (isBlob() && len > 8)
    {
        unsigned int n = blobLenBytes();
        writeLE(field, size, n);
        const std::uint8_t* stored = nullptr;
        // An empty value stores a null pointer. When nothing is copied, the reply must outlive the
        // use of the field.
        if (size)
        {
            if (to)
            {
                std::memcpy(to, data, size);
                stored = to;
                to += size;
            }
            else
                stored = data;  // no copy wanted: point into the reply
        }
        storePtr(field + n, stored);
    }

    next = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(data + size));
    std::memcpy(h + layout::BLOB_HEADER_NEXT_FIELD, &next, sizeof(next));
    // The row advances after its last field: with fieldCount 3, that is fieldNum 2.
    if (fieldNum == fieldCount - 1)
    {
        ++curRow;
        std::memcpy(h + layout::BLOB_HEADER_CUR_ROW, &curRow, sizeof(curRow));
    }
    return to;
}

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

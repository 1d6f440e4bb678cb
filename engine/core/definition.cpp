/*
 * Turns a client's table definition image into the record layout and keys the engine works with,
 * and converts records between the forms sent and stored. decodeDefinition comes first: it checks
 * the counts, fields and key segments, lets the tabledef block compute positions, and then builds
 * the keys from them. The result hangs on the FileSpec as a shared TableDefinition.
 * definitionRecord and longValueReply rely on its lengths and offsets without checking them again,
 * so a definition must have passed through decodeDefinition before either is called.
 */
#include "engine/core/definition.h"

#include <algorithm>
#include <cstring>

#include "db/protocol/qorp/sharedLayout.h"
#include "db/protocol/qorp/tabledef.h"
#include "engine/core/status.h"

namespace hvn {
namespace engine {

using db::protocol::qorp::fielddef;
using db::protocol::qorp::keydef;
using db::protocol::qorp::tabledef;
using db::protocol::qorp::TABLEDEF_HEADER_SIZE;

namespace {

constexpr std::size_t MAX_FIELDS = 4096;
constexpr std::uint8_t CHARSET_BINARY = 37;
constexpr std::uint16_t KEY_NUMBERS_GIVEN = 0x0400;  // table flags: keydef::keyNumber counts

// Names sit in fixed-size arrays, so a zero byte must lie within the array or a string read would
// run past it.
bool terminated(const char* p, std::size_t n) { return std::memchr(p, 0, n) != nullptr; }

// Field types a server table keeps, with the lengths each may have.
bool validField(const fielddef& fd)
{
    if (!terminated(fd.m_name, sizeof fd.m_name) || fd.len == 0)
        return false;
    const unsigned t = fd.type, len = fd.len;
    if ((t >= 21 && t <= 24) || t == 28 || t == 29 || (t >= 31 && t <= 39) || (t >= 56 && t <= 58) || t > 62)
        return false;
    switch (t) {
    case 50: case 51: case 60: case 61:
        return len >= 9 && len <= 12;
    case 10: case 40: case 41: case 42: case 43:
        // At length 1 the test is 1 > 1 and the field is refused, while length 2 passes. From 256
        // on the bound is 2, which such lengths exceed anyway.
        return len > (len < 256 ? 1u : 2u);
    case 13:
        return len >= 3;
    case 53:
        return len >= 3;
    case 62:
        return len <= 32;
    default:
        return true;
    }
}

// A key segment on one of these types makes decodeDefinition refuse the whole definition, not just
// that key.
bool keyableField(std::uint8_t t)
{
    switch (t) {
    case 12: case 13: case 16: case 50: case 51: case 53: case 60: case 61:
        return false;
    default:
        return true;
    }
}

// The order a field's values take in a key.  Times in their pre-5.6 forms
// are little-endian integers; the later forms and decimals are big-endian
// byte strings made to compare as bytes.
std::uint8_t keyType(const fielddef& fd)
{
    switch (fd.type) {
    case 47: return fd.isLegacyTimeFormat() ? 1 : 27;
    case 48: case 49: return fd.isLegacyTimeFormat() ? 14 : 27;
    case 62: return 27;  // compared as bytes
    default: return fd.type;
    }
}

// Text types fold case unless their character set is CHARSET_BINARY; other types never do. The
// answer becomes the CASE_INSENSITIVE flag of the key segment.
bool foldsCase(const fielddef& fd)
{
    switch (fd.type) {
    case 0: case 10: case 11: case 40: case 44:
        return fd.charsetIndex() != CHARSET_BINARY;
    default:
        return false;
    }
}

// Reads a little-endian number from the highest byte down: the bytes 34 12 (hex) give 0x1234, or
// 4660. The result has room for four bytes.
std::uint32_t lengthAt(const unsigned char* p, std::size_t bytes)
{
    std::uint32_t v = 0;
    for (std::size_t i = bytes; i-- > 0;)
        v = (v << 8) | p[i];
    return v;
}

// Writes the low byte first whatever the byte order of the host, as put32 does too.
void put16(std::string& out, std::uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

// The reference points into the layout string, so it is good only while this object lives and
// layout is not reassigned.
const tabledef& TableDefinition::def() const { return *reinterpret_cast<const tabledef*>(layout.data()); }

// The spec is built in a local and assigned at the very end, so a false return leaves the caller's
// spec as it was.
bool decodeDefinition(const unsigned char* image, std::size_t n, FileSpec& spec)
{
    if (!image || n < TABLEDEF_HEADER_SIZE)
        return false;
    // The header is copied out first because its counts determine how long the whole image must
    // be. They are range-checked before head.size() is compared with n.
    tabledef head;
    std::memcpy(static_cast<void*>(&head), image, TABLEDEF_HEADER_SIZE);
    if (head.fieldCount == 0 || head.fieldCount > MAX_FIELDS || head.keyCount > MAX_KEYS ||
        head.m_formatVersion != 1 || n < static_cast<std::size_t>(head.size()) ||
        !terminated(head.m_fileName, sizeof head.m_fileName) || !terminated(head.m_tableName, sizeof head.m_tableName))
        return false;

    auto def = std::make_shared<TableDefinition>();
    // Bytes beyond head.size() are dropped. The steps below write into layout, which is why image
    // is kept as a separate string.
    def->image.assign(reinterpret_cast<const char*>(image), head.size());
    def->layout = def->image;
    tabledef& t = *reinterpret_cast<tabledef*>(&def->layout[0]);
    t.m_inUse = 0;
    fielddef* fields = t.setFielddefsPtr();
    keydef* keys = t.setKeydefsPtr();
    // Summed in a wide type because the record length is kept in 16 bits: 300 fields of 255 bytes
    // make 76500 and are refused before calcReclordlen runs. The null bits are rounded up to
    // bytes, so 8 fields and 1 key add (8 + 1 + 7) / 8 = 2.
    std::size_t total = 0;
    for (int i = 0; i < t.fieldCount; ++i) {
        if (!validField(fields[i]))
            return false;
        total += fields[i].len;
    }
    // Null bits: at most one per field and one per key.
    if (total + (t.fieldCount + t.keyCount + 7) / 8 > 0xFFFF)
        return false;
    // The loop that builds the keys reads segments[0] and indexes fields by fieldNum without
    // further tests, so empty keys and field numbers out of range must be stopped here.
    for (int i = 0; i < t.keyCount; ++i) {
        if (keys[i].segmentCount == 0 || keys[i].segmentCount > db::protocol::qorp::MAX_KEY_SEGMENT)
            return false;
        for (int j = 0; j < keys[i].segmentCount; ++j)
            if (keys[i].segments[j].fieldNum >= t.fieldCount)
                return false;
    }
    t.calcReclordlen(false);
    def->recordLength = t.m_recordlen;
    def->nullBytes = t.m_nullbytes;

    FileSpec out;
    out.recordLength = t.m_recordlen;
    out.pageSize = t.pageSize;
    for (int i = 0; i < t.fieldCount; ++i) {
        const fielddef& fd = fields[i];
        if (fd.isBlob()) {
            LongField lf;
            // Field positions count from behind the null bitmap: with 1 null byte, a field at
            // position 4 starts at record offset 5.
            lf.offset = static_cast<std::uint16_t>(t.m_nullbytes + fd.pos);
            lf.lengthBytes = fd.blobLenBytes();
            lf.fieldNum = static_cast<std::uint16_t>(i);
            def->longFields.push_back(lf);
        }
    }
    for (int i = 0; i < t.keyCount; ++i) {
        const keydef& kd = keys[i];
        Key k;
        k.number = static_cast<std::uint8_t>((t.flags.all & KEY_NUMBERS_GIVEN) ? kd.keyNumber : i);
        // Duplicates and modifiable are taken from the first segment and given to every segment of
        // the key, whereas descending is read from each segment.
        const std::uint16_t whole = kd.segments[0].flags.all & (keyFlag::DUPLICATES | keyFlag::MODIFIABLE);
        for (int j = 0; j < kd.segmentCount; ++j) {
            const fielddef& fd = fields[kd.segments[j].fieldNum];
            if (!keyableField(fd.type))
                return false;
            Segment s;
            s.position = static_cast<std::uint16_t>(t.m_nullbytes + fd.pos);
            s.length = fd.len;
            s.type = keyType(fd);
            s.flags = static_cast<std::uint16_t>(whole | (kd.segments[j].flags.all & keyFlag::DESCENDING) |
                                                 (foldsCase(fd) ? keyFlag::CASE_INSENSITIVE : 0));
            if (fd.isNullable() && t.m_nullbytes)
                s.nullBit = fd.nullbit();
            s.charset = fd.charsetIndex();
            k.segments.push_back(s);
        }
        // A number already taken by an earlier key also fails the definition, since requests find
        // a key by its number.
        if (!validKey(out, k) || out.key(k.number))
            return false;
        out.keys.push_back(k);
    }
    // Numbers given by the client may come in any order, such as 3, 0, 1, which becomes 0, 1, 3.
    std::sort(out.keys.begin(), out.keys.end(), [](const Key& a, const Key& b) { return a.number < b.number; });
    out.definition = def;
    spec = out;
    return true;
}

short definitionRecord(const TableDefinition& def, const unsigned char* p, std::size_t n, std::string& out)
{
    const std::size_t len = def.recordLength;
    // The lower bound also keeps n - def.nullBytes, passed to unPack below, from wrapping around.
    if (n < def.nullBytes || n > MAX_RECORD_LENGTH)
        return status::BUFFER_TOO_SMALL;
    if (!def.longFields.empty()) {
        // The record in its full form, then the values its lengths name.
        if (n < len)
            return status::BUFFER_TOO_SMALL;
        // The lengths in the image must account for every byte sent: with a record length of 20
        // and values of 5 and 7 bytes, n has to be exactly 32.
        std::size_t values = 0;
        for (const LongField& f : def.longFields)
            values += lengthAt(p + f.offset, f.lengthBytes);
        if (n != len + values)
            return status::BUFFER_TOO_SMALL;
        // The client's addresses are zeroed after the copy, so the stored bytes do not depend on
        // where the values lay in its memory.
        out.assign(reinterpret_cast<const char*>(p), n);
        for (const LongField& f : def.longFields)
            std::memset(&out[f.offset + f.lengthBytes], 0, db::layout::BLOB_FIELD_PTR_SIZE);
        return status::SUCCESS;
    }
    if (n >= len) {
        out.assign(reinterpret_cast<const char*>(p), len);
        return status::SUCCESS;
    }
    // Shorter than a record: the packed form.
    std::string layout = def.layout;  // unPack needs the derived field array
    tabledef& t = *reinterpret_cast<tabledef*>(&layout[0]);
    t.setFielddefsPtr();
    // The packed bytes go to the front of a zero-filled buffer of full record length and are
    // expanded in place. A result of any other length than len is refused.
    out.assign(len, '\0');
    std::memcpy(&out[0], p, n);
    if (t.unPack(&out[0], static_cast<unsigned>(n - def.nullBytes)) != len)
        return status::BUFFER_TOO_SMALL;
    return status::SUCCESS;
}

std::string longValueReply(const TableDefinition& def, const std::string& stored)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(stored.data());
    std::size_t at = def.recordLength;
    std::string values;
    std::uint32_t total = 0;
    for (const LongField& f : def.longFields) {
        std::size_t size = stored.size() >= def.recordLength ? lengthAt(p + f.offset, f.lengthBytes) : 0;
        // A length is cut to the bytes left behind the image. With a record length of 20, 30 bytes
        // stored and lengths of 6 and 9, the second value is cut to 4 and the total is 10.
        size = std::min(size, stored.size() > at ? stored.size() - at : 0);
        put32(values, static_cast<std::uint32_t>(size));
        put16(values, 0);  // row
        put16(values, 0);
        values.append(stored, at, size);
        at += size;
        total += static_cast<std::uint32_t>(size);
    }
    // The header is built last because it starts with the total, which is known only after the
    // loop.
    std::string out;
    put32(out, total);
    put16(out, def.longFields.empty() ? 0 : 1);
    put16(out, static_cast<std::uint16_t>(def.longFields.size()));
    put16(out, 0);
    return out + values;
}

}  // namespace engine
}  // namespace hvn

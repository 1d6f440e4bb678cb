/*
 * Turns the bytes of an extended request into a ReadRequest, tests record images against its terms
 * and builds the reply. decode checks only the form of the bytes; bindTerms then checks them
 * against the file's layout and fills in the compare functions, null bits and length limits
 * matches relies on, so it must succeed first. For a matching record rowData cuts out the selected
 * fields, and ReplyRows collects the rows until finish writes their count. Field and term
 * positions count from behind the null bytes, whereas null bits count from the start of the
 * record.
 */
#include "engine/core/extendedRequest.h"

#include <cstring>

#include "db/protocol/qorp/tabledef.h"
#include "engine/core/definition.h"
#include "engine/core/status.h"

namespace hvn {
namespace engine {

namespace {

std::uint16_t u16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Reads the lowest byte first, starting from the last one: the bytes 2C 01 give 1, then 1 * 256 +
// 44 = 300. With no bytes the result is 0.
std::uint32_t lengthAt(const unsigned char* p, unsigned bytes)
{
    std::uint32_t v = 0;
    for (unsigned i = bytes; i > 0; --i)
        v = (v << 8) | p[i - 1];
    return v;
}

// The types whose values begin with their own length; bindTerms and rowData use that length to
// find how much of the field is in use.
bool isVarText(std::uint8_t type) { return type == 10 || (type >= 40 && type <= 43); }

using qorpField = db::protocol::qorp::fielddef;

/// The field of a definition that starts at `pos` (after the null bytes).
const qorpField* fieldAt(const FileSpec& spec, std::uint16_t pos)
{
    if (!spec.definition)
        return nullptr;
    const auto& t = spec.definition->def();
    const qorpField* fds = t.fieldDefs();
    // Only a field that starts exactly at `pos` counts. A term beginning inside a field finds none
    // and so gets no null bit here; bindTerms picks up such a field's null through alsoNull.
    for (int i = 0; fds && i < t.fieldCount; ++i)
        if (fds[i].pos == pos && fds[i].len)
            return &fds[i];
    return nullptr;
}

bool nullAt(const unsigned char* record, std::int16_t bit)
{
    // Bit 10, for example, is bit 2 of byte 1.
    return (record[bit / 8] >> (bit % 8)) & 1;
}

}  // namespace

namespace extended {

short decode(const unsigned char* p, std::size_t n, bool localForm, ReadRequest& out, bool preparing)
{
    const short bad = status::BUFFER_TOO_SMALL;
    out = ReadRequest();
    out.localForm = localForm;
    if (!p || n < 8)
        return bad;
    std::size_t total;
    // The local form has a two-byte length and a two-letter mark saying whether the current record
    // is included. The other form packs the length and its flags into a single four-byte word.
    if (localForm) {
        total = u16(p);
        if (std::memcmp(p + 2, "UC", 2) == 0)
            out.withCurrent = true;
        else if (std::memcmp(p + 2, "EG", 2) != 0)
            return bad;
    } else {
        std::uint32_t word;
        std::memcpy(&word, p, 4);
        total = word & LENGTH_MASK;
        out.withCurrent = (word & WITH_CURRENT) != 0;
        out.noBookmarks = (word & NO_BOOKMARKS) != 0;
        out.prepared = !preparing && (word & PREPARED) != 0;
        out.multiKey = (word & MULTI_KEY) != 0;
        if (total > MAX_REQUEST)
            return bad;
    }
    // The stated length may be shorter than the buffer, and anything behind it is ignored. It must
    // cover the eight header bytes read below.
    if (total < 8 || total > n)
        return bad;
    // The request keeps its own copy, and keys and terms refer to it by offset. They therefore
    // stay valid when the caller's buffer is reused or the request is moved into the map of
    // prepared filters.
    out.bytes.assign(reinterpret_cast<const char*>(p), total);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(out.bytes.data());
    // Either the reject limit or, for a prepared read, the handle of the filter.
    out.rejects = u16(b + 4);
    const std::uint16_t count = u16(b + 6);
    std::size_t at = 8;
    if (out.multiKey) {
        out.keys.reserve(count);
        for (std::uint16_t i = 0; i < count; ++i) {
            // Each check keeps `at` no greater than `total`, so these unsigned subtractions cannot
            // wrap round.
            if (total - at < 2)
                return bad;
            SeekKey k;
            const std::uint16_t word = u16(b + at);
            // The top bit is a flag and the other 15 are the length: 0x8005 is a key of five bytes
            // with nullPart set.
            k.len = word & 0x7FFF;
            k.nullPart = (word & 0x8000) != 0;
            k.at = static_cast<std::uint32_t>(at + 2);
            if (total - at - 2 < k.len)
                return bad;
            at += 2 + k.len;
            out.keys.push_back(k);
        }
    } else {
        out.terms.reserve(count);
        for (std::uint16_t i = 0; i < count; ++i) {
            if (total - at < 7)
                return bad;
            Term t;
            t.type = b[at];
            t.len = u16(b + at + 1);
            t.pos = u16(b + at + 3);
            t.logType = b[at + 5];
            t.placeholder = (b[at + 6] & LINK_PLACEHOLDER) != 0;
            t.link = static_cast<std::uint8_t>(b[at + 6] & ~LINK_PLACEHOLDER);
            if (t.link > LINK_OR)
                return bad;
            at += 7;
            // A term is seven bytes followed by its value, or by a two-byte position when it
            // compares with another field. A first term of length 4 sits at 8 with its value at
            // 15, and the next term starts at 19.
            const std::size_t valueSize = (t.logType & WITH_FIELD) ? 2 : t.len;
            if (total - at < valueSize)
                return bad;
            if (t.logType & WITH_FIELD)
                t.otherPos = u16(b + at);
            t.value = static_cast<std::uint32_t>(at);
            at += valueSize;
            out.terms.push_back(t);
        }
    }
    // A request naming a prepared handle ends with its terms.
    if (out.prepared && !localForm) {
        out.hasTail = false;
        return at == total ? status::SUCCESS : bad;
    }
    if (total - at < 4)
        return bad;
    out.maxRows = u16(b + at);
    const std::uint16_t fields = u16(b + at + 2);
    at += 4;
    // The field list must fill the rest exactly, four bytes each; a missing or surplus byte
    // refuses the request.
    if ((total - at) / 4 < fields || total - at != std::size_t(fields) * 4)
        return bad;
    out.fields.resize(fields);
    for (std::uint16_t i = 0; i < fields; ++i, at += 4) {
        out.fields[i].len = u16(b + at);
        out.fields[i].pos = u16(b + at + 2);
    }
    return status::SUCCESS;
}

namespace {

bool validOperator(unsigned op)
{
    // The operators form two separate ranges, and a number between them is refused.
    return (op >= EQUAL && op <= LESS_EQ) || (op >= BIT_AND && op <= IS_NOT_NULL);
}

std::size_t dataLength(const FileSpec& spec)
{
    // The room that positions may address. With a record length of 100 and 2 null bytes it is 98.
    return spec.definition ? spec.recordLength - spec.definition->nullBytes : spec.recordLength;
}

}  // namespace

short bindTerms(ReadRequest& req, const FileSpec& spec)
{
    const std::size_t room = dataLength(spec);
    const bool nullMode = spec.definition && spec.definition->nullBytes;
    // One field from position 0 with the full record length asks for the whole record. Its length
    // includes the null bytes and would exceed `room`, so it is let past the range check; rowData
    // recognises the same form.
    const bool whole = req.fields.size() == 1 && req.fields[0].pos == 0 && req.fields[0].len == spec.recordLength;
    for (const Field& f : req.fields)
        if (!whole && std::size_t(f.pos) + f.len > room)
            return INVALID_FIELD_OFFSET;
    for (Term& t : req.terms) {
        const unsigned op = t.logType & OP_MASK;
        if (!validOperator(op))
            return INVALID_DESCRIPTOR;
        if (std::size_t(t.pos) + t.len > room ||
            ((t.logType & WITH_FIELD) && std::size_t(t.otherPos) + t.len > room))
            return INVALID_FIELD_OFFSET;
        int sizeBytes = 0;
        unsigned char charset = 0;
        t.nullBit = -1;
        t.alsoNull.clear();
        const qorpField* fd = fieldAt(spec, t.pos);
        if (fd) {
            sizeBytes = fd->varLenBytes() + fd->blobLenBytes();
            charset = fd->charsetIndex();
            if (nullMode && fd->isNullable())
                t.nullBit = fd->nullbit();
        } else if (isVarText(t.type)) {
            // Without a definition the value's own prefix tells its size.
            const unsigned char* v = reinterpret_cast<const unsigned char*>(req.valueOf(t));
            // For a value of ten bytes, a first byte of 9 means a one-byte prefix, and failing
            // that a first word of 8 means two bytes. If neither fits, or the other side is a
            // field, the size decides: up to 256 bytes a one-byte length is enough.
            const bool valued = !(t.logType & WITH_FIELD);
            if (valued && t.len >= 1 && v[0] == t.len - 1u)
                sizeBytes = 1;
            else if (valued && t.len >= 2 && u16(v) == t.len - 2u)
                sizeBytes = 2;
            else
                sizeBytes = t.len <= 256 ? 1 : 2;
        }
        t.prefix = 0;
        if (isVarText(t.type) && sizeBytes > 0 && op != IS_NULL && op != IS_NOT_NULL) {
            // The compare reads the lengths the prefixes give: none may
            // reach past its field.
            t.prefix = static_cast<std::uint8_t>(sizeBytes);
            const std::size_t field = fd ? fd->len : room - t.pos;
            if (field < t.prefix || t.len < t.prefix)
                return INVALID_DESCRIPTOR;
            // The most a stored length may claim. A 21-byte field with a one-byte prefix has room
            // for 20, and matches rejects a record claiming 30 there. The request's own value does
            // not change between records, so it is checked once, here.
            t.room = static_cast<std::uint32_t>(field - t.prefix);
            if (t.logType & WITH_FIELD) {
                const qorpField* other = fieldAt(spec, t.otherPos);
                const std::size_t o = other ? other->len : room - t.otherPos;
                if (o < t.prefix)
                    return INVALID_DESCRIPTOR;
                t.otherRoom = static_cast<std::uint32_t>(o - t.prefix);
            } else if (lengthAt(reinterpret_cast<const unsigned char*>(req.valueOf(t)), t.prefix) >
                       std::size_t(t.len - t.prefix)) {
                return INVALID_DESCRIPTOR;
            }
        }
        if (nullMode) {
            // A term over several fields (adjacent terms joined) fails on
            // a null in any of them.
            const auto& d = spec.definition->def();
            const qorpField* fds = d.fieldDefs();
            for (int i = 0; fds && i < d.fieldCount; ++i) {
                const qorpField& fd = fds[i];
                if (!fd.isNullable() || fd.nullbit() == t.nullBit || !fd.len)
                    continue;
                // True when the two byte ranges overlap. A term on bytes 4 to 11 takes in a field
                // at 8 but not one starting at 12. The field behind the term's own null bit was
                // passed over above, as matches tests that bit separately.
                if (fd.pos < t.pos + t.len && fd.pos + fd.len > t.pos)
                    t.alsoNull.push_back(fd.nullbit());
            }
        }
        // Null tests keep both pointers empty. matches answers them before it would call either,
        // and boundsScan takes a missing compare as a term that cannot end a scan.
        t.compare = nullptr;
        t.judge = nullptr;
        if (op == IS_NULL || op == IS_NOT_NULL)
            continue;
        const char logType = static_cast<char>(t.logType);
        t.compare = db::protocol::qorp::selectCompareFunc(t.type, t.len, logType, sizeBytes, charset);
        t.judge = db::protocol::qorp::selectJudgeFunc(logType);
        if (!t.compare || !t.judge)
            return INVALID_DESCRIPTOR;
    }
    return status::SUCCESS;
}

bool matches(const ReadRequest& req, const unsigned char* record, std::size_t nullBytes)
{
    const unsigned char* fields = record + nullBytes;
    // Stays true when there are no terms, so a request without any selects every record.
    bool result = true;
    for (const Term& t : req.terms) {
        const unsigned op = t.logType & OP_MASK;
        // A null value satisfies IS_NULL and nothing else, not even a comparison for inequality. A
        // field without a null bit counts as not null.
        if (t.nullBit >= 0 && nullAt(record, t.nullBit)) {
            result = op == IS_NULL;
        } else if (op == IS_NULL || op == IS_NOT_NULL) {
            result = op == IS_NOT_NULL;
        } else {
            bool anyNull = false;
            for (std::int16_t bit : t.alsoNull)
                anyNull = anyNull || nullAt(record, bit);
            const unsigned char* value = fields + t.pos;
            if (anyNull) {
                result = false;
            } else if (t.prefix && (lengthAt(value, t.prefix) > t.room ||
                                    ((t.logType & WITH_FIELD) &&
                                     lengthAt(fields + t.otherPos, t.prefix) > t.otherRoom))) {
                result = false;  // a damaged value: never read past its field
            } else {
                const char* left = reinterpret_cast<const char*>(fields + t.pos);
                const char* right = (t.logType & WITH_FIELD) ? reinterpret_cast<const char*>(fields + t.otherPos)
                                                             : req.valueOf(t);
                result = t.judge(t.compare(left, right, t.len));
            }
        }
        // Each link joins its term with everything after it: a and (b or c).
        if (t.link == LINK_END)
            return result;
        // With a and (b or c), a failing `a` ends in false at once. If `a` holds, a true `b`
        // returns true without looking at `c`, and a false `b` leaves the answer to `c`.
        if (result && t.link == LINK_OR)
            return true;
        if (!result && t.link == LINK_AND)
            return false;
    }
    return result;
}

void rowData(const ReadRequest& req, const FileSpec& spec, const unsigned char* image, std::size_t storedSize,
             std::string& out)
{
    out.clear();
    if (req.fields.empty())
        return;
    const char* rec = reinterpret_cast<const char*>(image);
    const TableDefinition* def = spec.definition.get();
    // Without a definition the whole stored size is returned, including a variable part beyond the
    // record length. With one, the row stops at the record length and the long values behind it
    // are not copied.
    if (req.fields.size() == 1 && req.fields[0].pos == 0 && req.fields[0].len == spec.recordLength) {
        if (!def) {
            out.assign(rec, storedSize);
            return;
        }
        out.assign(rec, spec.recordLength);
        if (def->def().optionFlags & db::protocol::qorp::TABLE_OPTION_VARFIELD) {
            const unsigned n = def->def().pack(&out[0], spec.recordLength - def->nullBytes);
            if (n)
                out.resize(n);
        }
        return;
    }
    if (!def) {
        for (const Field& f : req.fields)
            out.append(rec + f.pos, f.len);
        return;
    }
    // The null bits of the selected nullable fields lead, in their order.
    const unsigned char* fields = image + def->nullBytes;
    std::vector<const qorpField*> fds(req.fields.size());
    unsigned nullable = 0;
    for (std::size_t i = 0; i < req.fields.size(); ++i) {
        fds[i] = fieldAt(spec, req.fields[i].pos);
        // A selection that starts at a field but has another length is treated as plain bytes,
        // with no null bit and no trimming. Only full fields are counted, because the loop below
        // hands out bits for exactly these.
        if (fds[i] && fds[i]->len == req.fields[i].len && def->nullBytes && fds[i]->isNullable())
            ++nullable;
        else if (fds[i] && fds[i]->len != req.fields[i].len)
            fds[i] = nullptr;
    }
    // Rounded up to whole bytes: nine nullable fields take two bytes, none take no byte at all.
    out.assign((nullable + 7) / 8, '\0');
    unsigned j = 0;
    for (std::size_t i = 0; i < req.fields.size(); ++i) {
        const Field& f = req.fields[i];
        const qorpField* fd = fds[i];
        if (fd && def->nullBytes && fd->isNullable()) {
            if (nullAt(image, fd->nullbit()))
                out[j / 8] = static_cast<char>(out[j / 8] | (1 << (j % 8)));
            // Moves on for a field that is not null as well, so the bit number depends on the
            // selection alone and not on the record's contents.
            ++j;
        }
        const unsigned char* v = fields + f.pos;
        std::size_t used = f.len;
        if (fd && isVarText(fd->type)) {
            const unsigned prefix = fd->varLenBytes();
            // Only the part in use is sent: a 21-byte field with a one-byte prefix holding 5 gives
            // six bytes. The minimum keeps a stored length that is too large within the field.
            used = prefix + std::min<std::size_t>(lengthAt(v, prefix), f.len - prefix);
        } else if (fd && fd->type == 13 && f.len >= 2) {
            used = 2 + std::min<std::size_t>(u16(v), f.len - 2u);
        }
        out.append(reinterpret_cast<const char*>(v), used);
    }
}

void ReplyRows::add(std::uint32_t slotValue, const std::string& data)
{
    const std::size_t at = m_out.size();
    // A row is a two-byte length, low byte first, then the bookmark slot if there is one, then the
    // data. The resize fills with zeros, so slot bytes beyond the four of the value are zero.
    m_out.resize(at + 2 + m_slot);
    m_out[at] = static_cast<char>(data.size() & 0xFF);
    m_out[at + 1] = static_cast<char>((data.size() >> 8) & 0xFF);
    if (m_slot)
        std::memcpy(&m_out[at + 2], &slotValue, sizeof slotValue);
    m_out += data;
    ++m_rows;
}

void ReplyRows::truncate(std::size_t count, std::size_t size)
{
    // Both values must come from the same earlier moment, as the size is not worked out from the
    // row count.
    m_rows = count;
    m_out.resize(size);
}

const std::string& ReplyRows::finish()
{
    // Overwrites the first two bytes of the reply, which have to be set aside before the first row
    // is added. The reference returned lasts only as long as this object.
    m_out[0] = static_cast<char>(m_rows & 0xFF);
    m_out[1] = static_cast<char>((m_rows >> 8) & 0xFF);
    return m_out;
}

}  // namespace extended
}  // namespace engine
}  // namespace hvn

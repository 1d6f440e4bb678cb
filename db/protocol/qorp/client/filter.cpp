// Filter compilation, placeholder supply and the request of an extended read.

#include "db/protocol/qorp/client/filter.h"

#include "db/protocol/qorp/client/field.h"
#include "db/protocol/qorp/client/fielddefs.h"
#include "db/protocol/qorp/client/query.h"
#include "db/protocol/qorp/client/tableImpl.h"
#include "db/protocol/qorp/fieldComp.h"
#include "db/protocol/qorp/fieldTypes.h"
#include "db/protocol/qorp/keydef.h"
#include "db/protocol/qorp/sharedLayout.h"
#include "db/protocol/qorp/tabledef.h"
#include "rtl/exception.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

/// Duplicates allowed (the first segment's flag).
constexpr std::uint16_t KEYFLAG_DUP = 0x0001;

bool isVarType(unsigned char type)
{
    // The range test relies on the variable types lying next to each other in the type numbering.
    return type == ft_lstring || (type >= ft_myvarchar && type <= ft_mywvarbinary);
}

bool isLongValue(unsigned char type)
{
    return type == ft_mytext || type == ft_myblob || type == ft_mygeometry || type == ft_myjson;
}

// Writes the low 16 bits, low byte first, and moves the caller's pointer on by 2: 0x0123 becomes
// 23 01.
void put16(unsigned char*& p, unsigned int v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p += 2;
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string lowered(const std::string& s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return r;
}

}  // namespace

// ---------------------------------------------------------------- logic

logic& logic::operator=(logic&& r) noexcept
{
    // The buffer changes owner: the old one is freed, the pointer is taken and the source is
    // cleared so that two terms never hold the same buffer. Without the self check, a term moved
    // onto itself would lose its value.
    if (this != &r)
    {
        delete[] data;
        type = r.type;
        len = r.len;
        pos = r.pos;
        logType = r.logType;
        opr = r.opr;
        data = r.data;
        size = r.size;
        fieldNum = r.fieldNum;
        placeHolder = r.placeHolder;
        r.data = nullptr;
        r.size = 0;
    }
    return *this;
}

// Takes the field's place in the real record. setValueOf later replaces len by the length of the
// value, but pos stays as set here.
void logic::setFieldParam(const fielddef* fd)
{
    type = fd->type;
    len = fd->len;
    pos = fd->pos;
}

// Gives a zeroed buffer with 2 bytes to spare, so n = 10 needs 12 bytes. A buffer that is large
// enough is reused and cleared over its full size, so nothing of an earlier value remains.
unsigned char* logic::allocBuffer(unsigned int n)
{
    if (!data || size < n + 2)
    {
        delete[] data;
        size = n + 2;
        data = new unsigned char[size];
    }
    std::memset(data, 0, size);
    return data;
}

// Looks at no more than max bytes, so the text may lack a terminator within that range.
unsigned int logic::valueLen(const char* s, unsigned int max)
{
    return s ? static_cast<unsigned int>(strnlen(s, max)) : 0;
}

// Makes the term compare with another field of the same record: the value is that field's 2-byte
// position, and the flag in logType tells the two kinds of value apart.
bool logic::setCompFiled(table* tb, const char* name)
{
    const short index = name ? tb->fieldNumByName(name) : static_cast<short>(-1);
    if (index < 0)
        return false;
    allocBuffer(2);
    const unsigned short other = tb->tableDef()->fieldDefs()[index].pos;
    std::memcpy(data, &other, sizeof(other));
    logType |= CMPLOGICAL_FIELD;
    return true;
}

// Converts the value through a field view into the term's own buffer, then works out how many
// bytes take part in the comparison. It runs at compile time and again whenever a placeholder is
// supplied, so it must leave no trace of an earlier value.
template <class T>
bool logic::setValueOf(table* tb, T value)
{
    // The data of a field comparison is a position, which a value must not overwrite; the call
    // counts as successful.
    if (logType & CMPLOGICAL_FIELD)
        return true;
    const tabledef* td = tb->tableDef();
    if (!td || fieldNum < 0 || fieldNum >= td->fieldCount)
        return false;
    // A private copy at position 0 without null bit: the view writes into
    // the value buffer and nowhere else.
    fielddef fd = td->fieldDefs()[fieldNum];
    fd.pos = 0;
    fd.options = static_cast<std::uint8_t>(fd.options & ~FIELD_OPTION_NULLABLE);
    allocBuffer(fd.len);
    field fv(data, fd, tb->fieldDefs());
    fv.setFV(value);
    fv.markUpdated();
    const bool partial = fv.isCompPartAndMakeValue();
    // Every variable value keeps its length prefix: the engine reads the
    // value's length from it.
    const unsigned int prefix = fd.varLenBytes() + fd.blobLenBytes();
    // n leaves out the length prefix, which is added below: a 2-byte prefix and 5 bytes of text
    // give len 7. A total above 0xFFFF is refused because len has 16 bits.
    const unsigned int n = fd.compDataLen(data, partial);
    if (prefix + n > 0xFFFF)
        return false;
    len = static_cast<unsigned short>(prefix + n);
    if (isLongValue(fd.type) && fd.len != 8)
    {
        // The value inline behind its length, not a pointer to it.
        unsigned char* inl = new unsigned char[len + 2u]();
        std::memcpy(inl, data, prefix);
        // Found through the old buffer, so the copy has to be finished before that buffer is
        // deleted.
        const std::uint8_t* src = fd.keyData(data);
        if (src && n)
            std::memcpy(inl + prefix, src, n);
        delete[] data;
        data = inl;
        size = len + 2u;
    }
    // The flag is cleared as well as set because the same term can be supplied again, and an
    // earlier value may have left it on.
    if (!partial && (isVarType(fd.type) || fd.type == ft_lvar || (isLongValue(fd.type) && fd.len != 8)))
        logType |= CMPLOGICAL_VAR_COMP_ALL;
    else
        logType = static_cast<unsigned char>(logType & ~CMPLOGICAL_VAR_COMP_ALL);
    return true;
}

// A null text is compared as an empty one.
bool logic::setValue(table* tb, const char* value) { return setValueOf(tb, value ? value : ""); }
bool logic::setValue(table* tb, std::int64_t value) { return setValueOf(tb, value); }
bool logic::setValue(table* tb, double value) { return setValueOf(tb, value); }

bool logic::setParam(table* tb, const char* name, const char* op, const char* value, char combine,
                     bool compField)
{
    // Comes first, since it assigns the whole of logType; the calls below only add or remove
    // single flag bits. The value 255 stands for an operator that was not recognised.
    logType = getFilterLogicTypeCode(op);
    opr = static_cast<unsigned char>(combine);
    fieldNum = name ? tb->fieldNumByName(name) : static_cast<short>(-1);
    placeHolder = 0;
    if (logType == 255 || fieldNum < 0)
        return false;
    setFieldParam(&tb->tableDef()->fieldDefs()[fieldNum]);
    // Taken before the placeholder test, so a field comparison is not marked as a placeholder.
    if (compField)
        return setCompFiled(tb, value);
    // The "?" itself is still set as a value, so the term has a buffer and a length until a real
    // value is supplied through the filter.
    placeHolder = (value && std::strcmp(value, "?") == 0) ? 1 : 0;
    return setValue(tb, value);
}

// For a field comparison len remains the length of the compared field, while the data is just the
// 2-byte position.
unsigned short logic::getDatalen() const { return (logType & CMPLOGICAL_FIELD) ? 2 : len; }

// Writes 7 bytes (type, len, pos, logType, link) and then the data, and returns the position
// behind them. A 4-byte value therefore takes 11 bytes.
unsigned char* logic::writeBuffer(unsigned char* p, bool last, bool prepare) const
{
    *p++ = type;
    put16(p, len);
    put16(p, pos);
    *p++ = logType;
    // The last term has nothing to link to, so its link is written as 0 even if the condition
    // ended with a link word.
    unsigned char link = last ? 0 : opr;
    // While a filter is being prepared, bit 0x20 in the link byte marks a term whose value is
    // supplied later.
    if (prepare && placeHolder)
        link = static_cast<unsigned char>(link | 0x20);
    *p++ = link;
    const unsigned int n = getDatalen();
    if (n)
        std::memcpy(p, data, n);
    return p + n;
}

// logType must be exactly 1, so any extra flag bit, such as that of a field comparison, rules a
// term out. withLink is asked for the first term of a pair, which must be tied to the next by
// "and" (1).
bool logic::canJoin(bool withLink) const
{
    if (logType != 1 || type == ft_lstring || type == ft_zstring || isVarType(type))
        return false;
    return !withLink || opr == 1;
}

// Appends the value of the next term to this one, so lengths 4 and 2 become one term of 6 bytes.
// Both terms need data; combineTerms checks that.
void logic::joinAfter(const logic* next)
{
    unsigned char* joined = new unsigned char[len + next->len + 2u]();
    std::memcpy(joined, data, len);
    std::memcpy(joined + len, next->data, next->len);
    delete[] data;
    data = joined;
    size = len + next->len + 2u;
    len = static_cast<unsigned short>(len + next->len);
    type = 0;
    // The joined term ends where the next one ended, so it takes over that term's link.
    opr = next->opr;
}

// ---------------------------------------------------------------- filter

filter::filter(table* tb) : m_tb(tb)
{
    if (tb->isUseQuorvella())
        flags = F_CALL_LIBRARY | F_CALL_LIBRARY_COPY;
}

// Turns a query into the fields to return and either conditions or seek keys. Flags are set before
// anything is compiled, because allocSeekValues depends on the bookmark flag. Selected fields are
// appended and their lengths added up, so the filter must not hold fields from an earlier query.
// The table must be on the right key before a query with seek values is set.
bool filter::setQuery(const queryBase* q)
{
    const tabledef* td = m_tb->tableDef();
    if (!q || !td)
        return false;
    reject = static_cast<unsigned short>(q->getReject());
    maxRows = static_cast<unsigned short>(q->getLimit());
    direction = q->getDirection() == nstable::findBackForword ? 1 : 0;
    optimize = q->getOptimize();
    if (optimize & queryBase::combineCondition)
        flags |= F_COMBINE;
    if (q->isBookmarkAlso())
        flags |= F_BOOKMARKS;
    flags2 = static_cast<unsigned char>((q->isStopAtLimit() ? F2_STOP_AT_LIMIT : 0) |
                                        (q->isSeekByBookmarks() ? F2_SEEK_BOOKMARKS : 0));
    // Zero means that there is no total limit; buildRequest tests for that.
    limitTotal = q->isStopAtLimit() ? q->getLimit() : 0;
    rowsRead = 0;
    m_joinKeySize = q->getJoinKeySize();

    const std::vector<std::string>& selects = q->getSelects();
    // The whole record is requested as one field at position 0 with the record's length.
    // m_fieldIndexes stays empty, which is how isWholeRecord recognises this case. A query without
    // selects still goes on to its conditions or seek values.
    if (q->isAll() || selects.empty())
    {
        m_fieldLens.assign(1, static_cast<unsigned short>(td->m_recordlen));
        m_fieldPos.assign(1, 0);
        m_retLen = td->m_recordlen;
        m_nullFields = td->nullfields();
        m_nullBytes = td->nullbytes();
        if (q->isAll())
            return true;
    }
    else
    {
        for (const std::string& name : selects)
        {
            const short index = m_tb->fieldNumByName(name.c_str());
            if (index < 0)
                return false;
            const fielddef& fd = td->fieldDefs()[index];
            m_fieldLens.push_back(static_cast<unsigned short>(fd.len));
            m_fieldPos.push_back(static_cast<unsigned short>(fd.pos));
            m_fieldIndexes.push_back(static_cast<unsigned short>(index));
            m_retLen += fd.len;
            // Counts the nullable field first and then rounds up to whole bytes: the first one
            // gives 1 byte, the ninth gives 2.
            if (fd.isNullable() && fd.nullbytes())
                m_nullBytes = static_cast<unsigned short>((++m_nullFields + 7) / 8);
        }
    }
    const std::vector<std::string>& wheres = q->getWheres();
    const bool seeks = !q->getSeekKeyValues().empty() || !q->getSeekValuesPtr().empty();
    // Seek values and conditions exclude each other, since a request carries either keys or terms.
    if (seeks && !wheres.empty())
        return false;
    bool ok;
    if (!q->getSeekKeyValues().empty())
        ok = compileSeekTexts(q);
    else if (!q->getSeekValuesPtr().empty())
        ok = compileSeekPtrs(q);
    else
        ok = compileWheres(wheres);
    // Placeholders are remembered by term number, and joining terms would renumber them and merge
    // their buffers, so the two cannot be used together.
    return ok && !(m_placeHolders.size() && (flags & F_COMBINE));
}

bool filter::compileWheres(const std::vector<std::string>& tokens)
{
    const std::size_t n = tokens.size();
    if (n == 0)
        return true;
    // Groups of name, operator, value and link; only the last may end
    // after its value.
    if (n % 4 != 0 && n % 4 != 3)
        return false;
    // Seven tokens, such as a = 1 and b = 2, make (7 + 1) / 4 = 2 groups. Eight tokens also make
    // 2; the trailing link is checked but not written.
    const std::size_t groups = (n + 1) / 4;
    m_logics.clear();
    m_logics.resize(groups);
    for (std::size_t g = 0; g < groups; ++g)
    {
        const std::size_t i = g * 4;
        std::string value = tokens[i + 2];
        bool compField = false;
        // A value in brackets names another field: [b] becomes b and is compared as a field. An
        // opening bracket without a closing one at the end is an error.
        if (!value.empty() && value[0] == '[')
        {
            if (value.size() < 2 || value.back() != ']')
                return false;
            value = value.substr(1, value.size() - 2);
            compField = true;
        }
        char link = 0;
        if (i + 3 < n)
        {
            const std::string w = lowered(tokens[i + 3]);
            if (w == "or")
                link = 2;
            else if (w == "and")
                link = 1;
            else
                return false;
        }
        logic& l = m_logics[g];
        if (!l.setParam(m_tb, tokens[i].c_str(), tokens[i + 1].c_str(), value.c_str(), link, compField))
            return false;
        // Stored in the order of the text, so index 0 of a later supplyValue is the first "?".
        if (l.placeHolder)
            m_placeHolders.push_back(static_cast<int>(g));
    }
    return true;
}

// Checks the number of values and makes room for the keys. On success valuesPerKey holds the
// number actually used, so callers must size their arrays after this call.
bool filter::allocSeekValues(const keydef* kd, int count, int& valuesPerKey, unsigned int& writePos)
{
    const tabledef* td = m_tb->tableDef();
    unsigned int keyLen = 0;
    int keys;
    if (flags2 & F2_SEEK_BOOKMARKS)
    {
        keyLen = m_tb->bookmarkLen();
        flags &= static_cast<unsigned char>(~F_KEY_INDEX_SLOT);
        valuesPerKey = 1;
        keys = count;
    }
    else
    {
        if (!kd || !td)
            return false;
        // Zero asks for the full key. The values must divide evenly into keys: with 2 segments, 6
        // values make 3 keys and 5 values fail.
        if (valuesPerKey == 0)
            valuesPerKey = kd->segmentCount;
        if (valuesPerKey <= 0 || valuesPerKey > kd->segmentCount || count % valuesPerKey)
            return false;
        const bool dup = (kd->segments[0].flags.all & KEYFLAG_DUP) != 0;
        // A partial key, or one that allows duplicates, can match several rows. The reply then
        // needs the index slot, and buildRequest asks for as many rows as fit, not for one per
        // key.
        if (valuesPerKey != kd->segmentCount || dup)
            flags |= F_KEY_INDEX_SLOT | F_BOOKMARKS;
        else
            flags &= static_cast<unsigned char>(~F_KEY_INDEX_SLOT);
        keys = count / valuesPerKey;
        for (int s = 0; s < valuesPerKey; ++s)
            keyLen += td->fieldDefs()[kd->segments[s].fieldNum].len + 2u;
    }
    // Room is 2 bytes per segment above the field length and 1 more per key: segments of 4 and 10
    // bytes need 19 bytes. The zero fill also serves as the content of a bookmark given without a
    // pointer.
    m_seekData.assign(static_cast<std::size_t>(keys) * (keyLen + 1), 0);
    m_seeks.assign(static_cast<std::size_t>(keys), seekKey{0, 0});
    writePos = 0;
    flags |= F_MULTI_KEY;
    reject = 0;
    m_seekIndex = 0;
    return true;
}

void filter::addSeekValue(const void* const* values, const unsigned short* lens, int n, int& index)
{
    const tabledef* td = m_tb->tableDef();
    const keydef& kd = td->keyDefs()[static_cast<unsigned char>(m_tb->keyNum())];
    // A key starts where the previous one ends, so keys must be added in order from index 0. The
    // mask removes the null mark: a key at 0 with len 0x8006 puts the next one at 6.
    unsigned int at = index ? m_seeks[index - 1].at + (m_seeks[index - 1].len & 0x7FFF) : 0;
    unsigned char* start = m_seekData.data() + at;
    unsigned char* p = start;
    bool anyNull = false;
    for (int s = 0; s < n; ++s)
    {
        const fielddef& fd = td->fieldDefs()[kd.segments[s].fieldNum];
        const bool isNull = values[s] == nullptr;
        anyNull |= isNull;
        p = fd.keyCopy(p, static_cast<const std::uint8_t*>(values[s]), lens[s], isNull,
                       (kd.segments[s].flags.all & (KEYFLAG_NULLALL | KEYFLAG_NULLANY)) != 0);
    }
    const unsigned int length = static_cast<unsigned int>(p - start);
    // The high bit marks a key with at least one null segment, which leaves 15 bits for the
    // length.
    m_seeks[index] = seekKey{at, static_cast<unsigned short>(length | (anyNull ? 0x8000u : 0u))};
    ++index;
}

// Converts the texts by setting them as field values in the table's current record and reading the
// key image back from it. The record is put back before returning once the loop has been entered.
bool filter::compileSeekTexts(const queryBase* q)
{
    const tabledef* td = m_tb->tableDef();
    const int keynum = m_tb->keyNum();
    if (keynum < 0 || keynum >= td->keyCount)
        return false;
    const keydef* kd = &td->keyDefs()[keynum];
    const std::vector<std::string>& values = q->getSeekKeyValues();
    int perKey = m_joinKeySize;
    unsigned int writePos;
    if (!allocSeekValues(kd, static_cast<int>(values.size()), perKey, writePos))
        return false;
    if (flags2 & F2_SEEK_BOOKMARKS)
        return false;  // bookmarks come as bytes, never as text
    // The key images are made in the current record, which is kept.
    unsigned char* rec = static_cast<unsigned char*>(m_tb->data());
    std::vector<unsigned char> saved(rec, rec + td->m_recordlen);
    std::vector<unsigned char> image(TABLE_KEYBUF_SIZE);
    std::size_t v = 0;
    bool ok = true;
    for (std::size_t k = 0; ok && k < m_seeks.size(); ++k)
    {
        for (int s = 0; s < perKey; ++s)
            m_tb->setFVA(static_cast<short>(kd->segments[s].fieldNum), values[v++].c_str());
        const unsigned short n = m_tb->writeKeyDataTo(image.data(), perKey);
        // The estimate made by allocSeekValues is only a start; the buffer grows when an image
        // needs more. A length of 0 means that no key could be written.
        if (n == 0 || writePos + n > m_seekData.size())
            m_seekData.resize(writePos + n + 1);
        std::memcpy(m_seekData.data() + writePos, image.data(), n);
        m_seeks[k] = seekKey{writePos, static_cast<unsigned short>(n & 0x7FFF)};
        writePos += n;
        // Ends the loop without returning, because the saved record must be restored on failure as
        // well.
        ok = n != 0;
    }
    std::memcpy(rec, saved.data(), saved.size());
    return ok;
}

bool filter::compileSeekPtrs(const queryBase* q)
{
    const tabledef* td = m_tb->tableDef();
    const std::vector<keyValuePtr>& values = q->getSeekValuesPtr();
    const int keynum = m_tb->keyNum();
    // May be null for a bookmark seek, which uses no key; otherwise allocSeekValues refuses a null
    // key definition.
    const keydef* kd = (keynum >= 0 && keynum < td->keyCount) ? &td->keyDefs()[keynum] : nullptr;
    int perKey = (flags2 & F2_SEEK_BOOKMARKS) ? 1 : m_joinKeySize;
    unsigned int writePos;
    if (!allocSeekValues(kd, static_cast<int>(values.size()), perKey, writePos))
        return false;
    int index = 0;
    std::vector<const void*> ptrs(perKey);
    std::vector<unsigned short> lens(perKey);
    for (std::size_t k = 0; k < m_seeks.size(); ++k)
    {
        if (flags2 & F2_SEEK_BOOKMARKS)
        {
            const keyValuePtr& b = values[k];
            const unsigned int at = index ? m_seeks[index - 1].at + (m_seeks[index - 1].len & 0x7FFF) : 0;
            // Longer bookmarks are cut to the table's bookmark length, and shorter ones keep their
            // own.
            const unsigned int n = std::min<unsigned int>(b.len, m_tb->bookmarkLen());
            if (b.ptr)
                std::memcpy(m_seekData.data() + at, b.ptr, n);
            m_seeks[index++] = seekKey{at, static_cast<unsigned short>(n)};
            continue;
        }
        for (int s = 0; s < perKey; ++s)
        {
            // The values lie in one flat list, key after key: with 2 per key, key 3 uses entries 6
            // and 7. A null pointer stands for a null segment.
            ptrs[s] = values[k * perKey + s].ptr;
            lens[s] = values[k * perKey + s].len;
        }
        addSeekValue(ptrs.data(), lens.data(), perKey, index);
    }
    return true;
}

void filter::combineTerms()
{
    const tabledef* td = m_tb->tableDef();
    // A nullable field compared as bytes would match a null as a value.
    auto nullable = [td](const logic& l) {
        return l.fieldNum >= 0 && l.fieldNum < td->fieldCount && td->fieldDefs()[l.fieldNum].isNullable() &&
               td->nullbytes();
    };
    // Runs from the end so that an erased term does not shift those still to be visited, and so
    // that a term already joined can be joined again to the one before it.
    for (int i = static_cast<int>(m_logics.size()) - 2; i >= 0; --i)
    {
        logic& a = m_logics[i];
        const logic& b = m_logics[i + 1];
        // Only the first term's link has to be "and"; the link of the second one passes to the
        // joined term.
        if (b.canJoin(false) && a.canJoin(true) && a.isNextFiled(&b) && a.data && b.data && !nullable(a) &&
            !nullable(b))
        {
            a.joinAfter(&b);
            m_logics.erase(m_logics.begin() + i + 1);
        }
    }
}

// Must agree with what writeBuffer produces, because buildRequest sizes its output by this sum.
unsigned int filter::termBytes() const
{
    unsigned int n = 0;
    for (const logic& l : m_logics)
        n += l.size_();
    return n;
}

bool filter::isWholeRecord() const
{
    return m_fieldIndexes.empty();
}

unsigned int filter::limit() const
{
    return (flags & F_CALL_LIBRARY) ? EXTENDED_LIMIT_SERVER : EXTENDED_LIMIT_LOCAL;
}

// Size of what precedes each row. The 4-byte index slot takes precedence over a bookmark, and a
// server read without bookmarks has no slot at all.
unsigned int filter::slotSize() const
{
    if (flags & F_KEY_INDEX_SLOT)
        return 4;
    if ((flags & F_CALL_LIBRARY) && !(flags & F_BOOKMARKS))
        return 0;
    return m_tb->bookmarkLen();
}

// A count-only read returns no field data; otherwise the null bytes come on top of the selected
// lengths.
unsigned int filter::rowDataSize() const
{
    return (flags & F_COUNT_ONLY) ? 0 : m_nullBytes + m_retLen;
}

// Works out the full length first, then writes exactly that many bytes, so each change to the
// layout has to be made in both halves. For seek keys each call sends the next batch and moves
// m_seekIndex on; callers repeat it until the keys are used up. Returns false when the request
// cannot be built.
bool filter::buildRequest(std::vector<unsigned char>& out, bool withCurrent)
{
    const bool server = (flags & F_CALL_LIBRARY) != 0;
    const bool multi = (flags & F_MULTI_KEY) != 0;
    // Preparing exists for server reads only, so the flag is dropped for a local one.
    if (!server)
        flags &= static_cast<unsigned char>(~F_PREPARING);
    const bool preparing = (flags & F_PREPARING) != 0;
    if (preparing && multi)
        return false;
    const bool countOnly = (flags & F_COUNT_ONLY) != 0;
    const unsigned int lim = limit();
    const unsigned int rowSize = slotSize() + 2 + rowDataSize();
    // Rows that fit one reply, with an upper bound of its own. With a limit of 1000 and rows of
    // 100 bytes this would be 10.
    const unsigned int capacity = std::min<unsigned int>(lim / rowSize, EXTENDED_MAX_ROWS);
    // A handle carries no row count: near the limit of a stop-at-limit
    // read the whole filter goes, with the rows still allowed.
    const bool nearLimit = (flags2 & F2_STOP_AT_LIMIT) && limitTotal > 0 &&
                           limitTotal - rowsRead < static_cast<int>(maxRows ? maxRows : capacity);
    // With limitTotal 100, 95 rows read and maxRows 10, only 5 rows are left, so the full filter
    // is sent although a handle exists.
    const bool handle = preparedHandle != 0 && !preparing && !nearLimit;
    if (!handle && (flags & F_COMBINE) && !multi)
        combineTerms();
    const unsigned short fieldCount = countOnly ? 0 : static_cast<unsigned short>(m_fieldLens.size());
    // Eight bytes are common to all requests: 4 of header, 2 for the handle or reject count and 2
    // for the number of terms or keys. Rows and field count add 4, and each field adds 4, so two
    // fields make 20 before any term.
    unsigned int length = 8;
    if (!handle)
        length += 4 + 4u * fieldCount;
    unsigned int rows = maxRows;
    unsigned int keys = 0;
    // Keeps the first key of this batch, since m_seekIndex is moved on below.
    m_seekStart = m_seekIndex;
    if (multi)
    {
        // As many keys from the seek index on as fit the request and,
        // one row each, the reply.
        while (m_seekIndex + keys < m_seeks.size() && keys < capacity)
        {
            // Each key takes a 2-byte length word and its bytes; the null mark is not part of the
            // length.
            const unsigned int n = (m_seeks[m_seekIndex + keys].len & 0x7FFF) + 2u;
            if (length + n > lim)
                break;
            length += n;
            ++keys;
        }
        // Either no keys are left or not even one fits.
        if (keys == 0)
            return false;
        rows = (flags & F_KEY_INDEX_SLOT) ? capacity : keys;
    }
    else
    {
        length += termBytes();
        // A maxRows of 0 asks for as many rows as fit.
        if (rows == 0 || rows > capacity)
            rows = capacity;
        if ((flags2 & F2_STOP_AT_LIMIT) && limitTotal > 0)
        {
            // Caps the request at what the total limit leaves: 100 allowed and 95 read give 5. The
            // count never falls below 1 here.
            const int left = limitTotal - rowsRead;
            rows = std::min<unsigned int>(rows, left > 0 ? static_cast<unsigned int>(left) : 1u);
        }
    }
    // A local request stores its length in 16 bits. Leaving here has not yet moved m_seekIndex, so
    // no key is skipped.
    if (length > lim || (!server && length > 0xFFFF))
        return false;
    m_replySize = rowSize * rows + 2;

    out.assign(length, 0);
    unsigned char* p = out.data();
    if (server)
    {
        // The server header is one 32-bit word that holds the length together with the option
        // bits.
        std::uint32_t word = length;
        // In a request with keys this bit tells that they are bookmarks; otherwise it tells that
        // the current record is included.
        if (multi ? (flags2 & F2_SEEK_BOOKMARKS) != 0 : withCurrent)
            word |= layout::EXTENDED_WITH_CURRENT;
        if (!(flags & F_BOOKMARKS))
            word |= layout::EXTENDED_NO_BOOKMARKS;
        // Set when a handle is sent, and also while preparing a read with direction 0.
        if (handle || (preparing && direction == 0))
            word |= layout::EXTENDED_PREPARED;
        if (multi)
            word |= layout::EXTENDED_MULTI_KEY;
        std::memcpy(p, &word, 4);
        p += 4;
    }
    else
    {
        // The local header has the same 4 bytes: a 16-bit length and two letters that tell whether
        // the current record is included.
        put16(p, length);
        *p++ = withCurrent ? 'U' : 'E';
        *p++ = withCurrent ? 'C' : 'G';
    }
    // The handle takes the place of the reject count, so both cannot be sent in one request.
    put16(p, handle ? preparedHandle : reject);
    if (multi)
    {
        put16(p, keys);
        for (unsigned int k = 0; k < keys; ++k)
        {
            const seekKey& sk = m_seeks[m_seekIndex + k];
            // The length word is sent with its null mark, while the copy and the step below use
            // the length without it.
            put16(p, sk.len);
            std::memcpy(p, m_seekData.data() + sk.at, sk.len & 0x7FFF);
            p += sk.len & 0x7FFF;
        }
        m_seekIndex += keys;
    }
    else
    {
        // Terms are written with a handle too, since they carry the supplied values.
        put16(p, static_cast<unsigned int>(m_logics.size()));
        for (std::size_t i = 0; i < m_logics.size(); ++i)
            p = m_logics[i].writeBuffer(p, i + 1 == m_logics.size(), preparing);
    }
    // Must match the condition under which the length above included these bytes.
    if (!handle)
    {
        put16(p, rows);
        put16(p, fieldCount);
        for (unsigned int f = 0; f < fieldCount; ++f)
        {
            put16(p, m_fieldLens[f]);
            put16(p, m_fieldPos[f]);
        }
    }
    return true;
}

// Finds the term through the placeholder list and converts the value as at compile time. The term
// stays marked as a placeholder, so it can be supplied again for the next read.
template <class T>
bool filter::supply(int index, T v)
{
    if (index < 0 || index >= static_cast<int>(m_placeHolders.size()))
        return false;
    logic& l = m_logics[m_placeHolders[index]];
    if (!l.placeHolder)
        return false;
    return l.setValue(m_tb, v);
}

bool filter::supplyValue(int index, const char* v) { return supply(index, v); }
bool filter::supplyValue(int index, std::int64_t v) { return supply(index, v); }
bool filter::supplyValue(int index, double v) { return supply(index, v); }

// ---------------------------------------------------------------- free functions

int makeSupplyValues(const char** values, int size, const char* value, const char* value1,
                     const char* value2, const char* value3, const char* value4, const char* value5,
                     const char* value6, const char* value7, const char* value8, const char* value9,
                     const char* value10)
{
    if (size <= 0)
        return 0;
    // Clears the whole array first, so entries behind the last value are null, even when the
    // missing first value makes the call throw.
    for (int i = 0; i < size; ++i)
        values[i] = nullptr;
    if (!value)
        throw rtl::exception() << rtl::errCode(STATUS_FILTERSTRING_ERROR)
                               << rtl::errMessage("Invalid the value, The value is NULL.");
    const char* args[] = {value,  value1, value2, value3, value4, value5,
                          value6, value7, value8, value9, value10};
    values[0] = value;
    int n = 1;
    // Stops at the first null, at size or after 11 values. Four values with size 3 give 3; a null
    // in third place gives 2, whatever follows it.
    while (n < 11 && n < size && args[n])
    {
        values[n] = args[n];
        ++n;
    }
    return n;
}

bool supplyValues(pq_handle& f, const char** values, int size)
{
    // The number of texts must match the placeholders exactly; fewer would leave terms with an old
    // value.
    if (!f || !values || size != f->placeHolderCount())
        return false;
    // Null texts would leave a placeholder half supplied: nothing changes.
    for (int i = 0; i < size; ++i)
        if (!values[i])
            return false;
    for (int i = 0; i < size; ++i)
        if (!f->supplyValue(i, values[i]))
            return false;
    return true;
}

bool supplyValue(pq_handle& f, int index, const char* value)
{
    // A null text throws, whereas an empty handle or an unknown index only returns false.
    if (!value)
        throw rtl::exception() << rtl::errCode(STATUS_FILTERSTRING_ERROR)
                               << rtl::errMessage("Invalid the supplyValue, The supplyValue is NULL.");
    return f && f->supplyValue(index, value);
}
// The filter converts from text, 64-bit integers and doubles, so narrower numbers are widened here
// first.
bool supplyValue(pq_handle& f, int index, short value) { return f && f->supplyValue(index, std::int64_t(value)); }
bool supplyValue(pq_handle& f, int index, int value) { return f && f->supplyValue(index, std::int64_t(value)); }
bool supplyValue(pq_handle& f, int index, std::int64_t value) { return f && f->supplyValue(index, value); }
bool supplyValue(pq_handle& f, int index, float value) { return f && f->supplyValue(index, double(value)); }
bool supplyValue(pq_handle& f, int index, double value) { return f && f->supplyValue(index, value); }

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

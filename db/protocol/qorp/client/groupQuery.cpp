/*
 * Binds the where tokens of a query to field definitions and evaluates them on rows in memory.
 * There are two paths: init(defs) followed by match(row) filters single rows, while init(left,
 * right), then setJoinRow() for each left row, then matchJoin() for each right row, tests join
 * pairs. Both turn groups of four tokens (name, operator, value, combine word) into compare terms
 * held in recordsetQueryImple. Values that need a typed form live in one temporary record, built
 * from definitions collected while binding. chained() decides for both paths when evaluation
 * stops.
 */
#include "db/protocol/qorp/client/groupQuery.h"

#include "db/protocol/qorp/client/fielddefs.h"
#include "db/protocol/qorp/client/fieldsBase.h"
#include "db/protocol/qorp/client/memRecord.h"
#include "db/protocol/qorp/fieldTypes.h"
#include "rtl/exception.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

// In a filter, temporary field i holds the value of term i. In a join, only keys needing
// conversion have a temporary field, and the term finds it by tempIndex.
struct recordsetQueryImple
{
    memoryRecord* m_tempRecord = nullptr;
    // Borrowed from the caller of setJoinRow() and not released here.
    fieldsBase* m_joinRow = nullptr;
    std::vector<compareTerm> m_terms;
    fielddefs m_tempDefs;
    short m_endFieldIndex = 0;
    // Mutable because the const matchJoin() records here what matchStatus() reports afterwards.
    mutable std::uint16_t m_joinStatus = 0;
    bool m_nullMode = false;

    recordsetQueryImple() {}
    // A copy holds no temporary record and no join row until its own init.
    recordsetQueryImple(const recordsetQueryImple& r)
        : m_terms(r.m_terms), m_tempDefs(r.m_tempDefs), m_nullMode(r.m_nullMode)
    {
    }
    recordsetQueryImple& operator=(const recordsetQueryImple& r)
    {
        // Without this check a self-assignment would drop the temporary record while keeping the
        // terms that need it.
        if (this == &r)
            return *this;
        // Released before m_tempDefs is replaced, since the record was created from the old
        // definitions.
        releaseTempRecord();
        m_joinRow = nullptr;
        m_terms = r.m_terms;
        m_tempDefs = r.m_tempDefs;
        m_nullMode = r.m_nullMode;
        m_joinStatus = 0;
        return *this;
    }
    ~recordsetQueryImple() { releaseTempRecord(); }

    // Balances the addref() in createTempRecord(). Clearing the pointer makes a repeated call
    // harmless, and unbind(), assignment and the destructor all rely on that.
    void releaseTempRecord()
    {
        if (m_tempRecord)
            m_tempRecord->release();
        m_tempRecord = nullptr;
    }
};

namespace {

[[noreturn]] void throwQueryError(const std::string& msg)
{
    throw rtl::exception() << rtl::errMessage(msg);
}

// Throws on an unknown name, so callers can use the index without checking it.
short lookupField(const fielddefs* defs, const std::string& name)
{
    const int index = defs->indexByName(name);
    if (index < 0)
        throwQueryError("recordsetQuery:Invalid field name " + name);
    return static_cast<short>(index);
}

// Only a is folded, so b must already be in lower case. Folding covers A to Z alone and does not
// depend on the locale.
bool asciiEqualNoCase(const std::string& a, const char* b)
{
    const std::size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    // The equal lengths checked above keep both subscripts in range.
    for (std::size_t i = 0; i < n; ++i)
    {
        char c = a[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i])
            return false;
    }
    return true;
}

// The filter compiler lower-cases the combine words; the same words must
// join terms here, or a query would mean one thing on the server and
// another in memory.
unsigned char combineOf(const std::vector<std::string>& w, std::size_t k)
{
    // Term k owns tokens 4k to 4k+3, so the combine word of term 0 is token 3 and that of term 1
    // is token 7. The last term usually has none: with 7 tokens, k = 1 gives 7, which is past the
    // end, and the chain ends.
    const std::size_t at = 4 * k + 3;
    if (at >= w.size())
        return eCend;
    if (asciiEqualNoCase(w[at], "or"))
        return eCor;
    if (asciiEqualNoCase(w[at], "and"))
        return eCand;
    return eCend;
}

bool isNullTest(unsigned char logType)
{
    // The operator sits in the low four bits; the mask drops the flags that binding adds to it.
    const int op = logType & 15;
    return op == eIsNull || op == eIsNotNull;
}

bool isLongValueType(unsigned char type)
{
    return type == ft_mytext || type == ft_myblob || type == ft_mygeometry || type == ft_myjson;
}

// Signedness tells setJoinRow() how to read a negative 64-bit value: below zero for a signed key,
// or a very large number for an unsigned one.
bool isSignedKey(unsigned char type) { return type == ft_integer || type == ft_autoinc; }

bool isUnsignedKey(unsigned char type)
{
    return type == ft_logical || type == ft_uinteger || type == ft_bit || type == ft_autoIncUnsigned ||
           type == ft_enum || type == ft_set || type == ft_myyear;
}

bool isIntegerKey(unsigned char type) { return isSignedKey(type) || isUnsignedKey(type); }

// The compare rule of a definition; the length-prefix size comes from
// `sizeOf`, the definition as it was before its length became the compare
// length.
compareFunc compareFor(const fielddef& fd, const fielddef& sizeOf, unsigned short len, unsigned char logType)
{
    unsigned char type = fd.type;
    // Relies on the type codes in fieldTypes.h: the legacy counterpart of each type in this range
    // must stay exactly nine above it.
    if (fd.isLegacyTimeFormat() && type >= ft_mytime && type <= ft_mytimestamp)
        type = static_cast<unsigned char>(type + 9);
    if (isLongValueType(type))
        logType |= CMPLOGICAL_FIELD;
    const int sizeBytes = sizeOf.varLenBytes() + sizeOf.blobLenBytes();
    return selectCompareFunc(type, len, static_cast<char>(logType), sizeBytes, fd.charsetIndex());
}

[[noreturn]] void throwNoCompare(const fielddef& fd)
{
    throwQueryError(std::string("recordsetQuery:No compare function for field ") + fd.name() + " of type " +
                    std::to_string(fd.type));
}

// Units of a wide text of at most `room` bytes up to its first zero unit.
std::size_t wideUnits(const unsigned char* p, std::size_t room)
{
    std::size_t n = 0;
    // Both bytes of a unit must lie inside the room, so an odd last byte is ignored: with room 5
    // at most 2 units are counted.
    while (n * 2 + 1 < room && (p[n * 2] || p[n * 2 + 1]))
        ++n;
    return n;
}

const char* bytesOf(const field& f) { return static_cast<const char*>(f.ptr()); }

[[noreturn]] void throwUnbound()
{
    throwQueryError("recordsetQuery:The query is not bound to rows; call init first");
}

}  // namespace

recordsetQuery::recordsetQuery() : m_imple(new recordsetQueryImple) {}

// The copy takes the tokens and the bound terms but no temporary record, so it needs its own
// init() before match() can use those terms.
recordsetQuery::recordsetQuery(const recordsetQuery& r) : query(r), m_imple(new recordsetQueryImple(*r.m_imple)) {}

recordsetQuery& recordsetQuery::operator=(const recordsetQuery& r)
{
    if (this != &r)
    {
        query::operator=(r);
        *m_imple = *r.m_imple;
    }
    return *this;
}

recordsetQuery::~recordsetQuery() { delete m_imple; }

recordsetQuery* recordsetQuery::create() { return new recordsetQuery(); }

// Valid only for an object made with new, as create() does; the pointer is dead afterwards.
void recordsetQuery::release() { delete this; }

// This and the following wrappers return recordsetQuery rather than the base type, so that a chain
// of calls stays on this class.
recordsetQuery& recordsetQuery::whenIsNull(const char* name)
{
    query::whereIsNull(name);
    return *this;
}

recordsetQuery& recordsetQuery::whenIsNotNull(const char* name)
{
    query::whereIsNotNull(name);
    return *this;
}

recordsetQuery& recordsetQuery::andIsNull(const char* name)
{
    query::andIsNull(name);
    return *this;
}

recordsetQuery& recordsetQuery::andIsNotNull(const char* name)
{
    query::andIsNotNull(name);
    return *this;
}

recordsetQuery& recordsetQuery::orIsNull(const char* name)
{
    query::orIsNull(name);
    return *this;
}

recordsetQuery& recordsetQuery::orIsNotNull(const char* name)
{
    query::orIsNotNull(name);
    return *this;
}

// Clears the tokens only. Terms already bound stay in m_imple and keep matching until the next
// init().
recordsetQuery& recordsetQuery::reset()
{
    query::reset();
    return *this;
}

// Leaves no terms behind, and in that state match() rejects every row while matchJoin() accepts
// every pair.
void recordsetQuery::unbind()
{
    recordsetQueryImple& m = *m_imple;
    m.releaseTempRecord();
    m.m_joinRow = nullptr;
    m.m_joinStatus = 0;
    m.m_terms.clear();
    m.m_tempDefs.clear();
}

void recordsetQuery::createTempRecord()
{
    recordsetQueryImple& m = *m_imple;
    m.releaseTempRecord();
    // No definitions means an empty query, or a join whose keys all compare in place; m_tempRecord
    // then stays null, and setJoinRow() takes that as nothing to convert.
    if (m.m_tempDefs.size() == 0)
        return;
    // Field positions must be settled before the record is created from these definitions.
    m.m_tempDefs.calcFieldPos(0, true);
    memoryRecord* rec = memoryRecord::create(m.m_tempDefs);
    rec->addref();
    // Stored before the next call, so that if it throws, the unbind() in init() still releases the
    // record.
    m.m_tempRecord = rec;
    rec->setRecordData(autoMemory::create(), nullptr, 0, &m.m_endFieldIndex, true);
}

namespace {

// A term count needs a field, an operator and a value for every term: the
// tokens are 3 + 4n, or 4n when a combine word ends them.
void checkTokenCount(const std::vector<std::string>& w)
{
    // Sizes 3, 4, 7 and 8 pass. Size 6 throws, because the second term has a name and an operator
    // but no value; later code can then read tokens 4k to 4k+2 unchecked.
    if (w.size() % 4 == 1 || w.size() % 4 == 2)
        throwQueryError("recordsetQuery:Incomplete where term (" + std::to_string(w.size()) + " tokens)");
}

unsigned char operatorOf(const std::string& logic)
{
    const uchar_qv code = getFilterLogicTypeCode(logic.c_str());
    // 255 is the code for text that is not an operator.
    if (code == 255)
        throwQueryError("recordsetQuery:Invalid operator " + logic);
    return code;
}

}  // namespace

void recordsetQuery::init(const fielddefs* defs)
{
    const std::vector<std::string>& w = getWheres();
    unbind();
    recordsetQueryImple& m = *m_imple;
    m.m_nullMode = defs->mysqlnullEnable();
    // A query that failed to bind holds no term: half-bound terms would
    // call compare functions never chosen.
    try
    {
        checkTokenCount(w);
        // Binding takes two passes, because the temporary record can be laid out only when the
        // definitions of all terms are known, and bindValue() writes into that record.
        for (std::size_t k = 0; 4 * k < w.size(); ++k)
        {
            compareTerm t = compareTerm();
            t.index = lookupField(defs, w[4 * k]);
            // Minus one means no such field; match() tests otherIndex for it before reading a
            // second field from the row.
            t.tempIndex = -1;
            t.otherIndex = -1;
            const fielddef& fd = (*defs)[t.index];
            t.flags = (fd.isNullable() && m.m_nullMode) ? 1 : 0;
            // Terms and definitions are added in step, which is what makes temporary field i
            // belong to term i in bindValue() and match().
            m.m_terms.push_back(t);
            m.m_tempDefs.push_back(&fd);
        }
        createTempRecord();
        for (std::size_t i = 0; i < m.m_terms.size(); ++i)
            bindValue(defs, w, i);
    }
    catch (...)
    {
        unbind();
        throw;
    }
}

// Needs the temporary record in place and the term's index set. Fills in the remaining parts of
// term i: value, operator flags, length, combine word and functions.
void recordsetQuery::bindValue(const fielddefs* defs, const std::vector<std::string>& w, std::size_t i)
{
    recordsetQueryImple& m = *m_imple;
    compareTerm& t = m.m_terms[i];
    field tf = (*m.m_tempRecord)[static_cast<short>(i)];
    const std::string& v = w[4 * i + 2];
    // A leading bracket makes the value a reference to another field of the same row, so a literal
    // can not begin with one.
    const bool withField = !v.empty() && v[0] == '[';
    if (withField)
    {
        // "[name]" only: a missing bracket would compare with a cut name.
        if (v.size() < 3 || v.back() != ']')
            throwQueryError("recordsetQuery:Invalid field reference " + v);
        // For "[qty]" the size is 5, so substr(1, 3) yields qty; "[]" has size 2 and was rejected
        // above.
        t.otherIndex = lookupField(defs, v.substr(1, v.size() - 2));
    }
    else
        tf.setFVA(v.c_str());
    // Has to follow setFVA(), since it examines the value just stored. A partial compare leaves
    // out CMPLOGICAL_VAR_COMP_ALL below.
    const bool partial = tf.isCompPartAndMakeValue();
    t.logType = static_cast<unsigned char>(operatorOf(w[4 * i + 1]) | (withField ? CMPLOGICAL_FIELD : 0) |
                                           (partial ? 0 : CMPLOGICAL_VAR_COMP_ALL));
    if (m.m_nullMode && isNullTest(t.logType))
        t.flags |= 2;

    fielddef& td = const_cast<fielddef&>(*tf.def());
    // A real copy, not a reference: td.len is overwritten below, while compareFor() and the error
    // message still need the original definition.
    const fielddef before = td;
    const unsigned char* value = static_cast<const unsigned char*>(tf.ptr());
    unsigned int cmpLen = td.keyDataLen(value);
    if (partial)
    {
        // A partial compare covers only the text given: abc in a 20-byte ft_string yields length
        // 3. The scan is bounded by td.len because a value that fills the field may have no
        // terminator.
        if (td.type == ft_string || td.type == ft_zstring || td.type == ft_note || td.type == ft_mychar)
            cmpLen = static_cast<unsigned int>(strnlen(reinterpret_cast<const char*>(value), td.len));
        else if (td.type == ft_wstring || td.type == ft_wzstring || td.type == ft_mywchar)
            cmpLen = static_cast<unsigned int>(2 * wideUnits(value, td.len));
    }
    td.len = static_cast<unsigned short>(cmpLen);
    t.len = static_cast<unsigned short>(cmpLen);
    // match() passes the bytes of the referenced field as the right side, so the length must not
    // exceed that field: 20 against 10 becomes 10.
    if (withField && (*defs)[t.otherIndex].len < t.len)
        t.len = (*defs)[t.otherIndex].len;
    // Set before the early return below, because null tests take part in the chain too.
    t.combine = combineOf(w, i);
    // match() answers a null test from isNull() alone, so no compare function is looked up.
    if (isNullTest(t.logType))
        return;
    t.compare = compareFor(td, before, t.len, t.logType);
    t.judge = selectJudgeFunc(static_cast<char>(t.logType));
    // match() calls the function without checking it, so a missing one must fail here.
    if (!t.compare)
        throwNoCompare(before);
}

// The value token names a field of the right table, written without brackets. One pass is enough,
// since converted values are filled in later, for each left row.
void recordsetQuery::init(const fielddefs* left, const fielddefs* right)
{
    const std::vector<std::string>& w = getWheres();
    unbind();
    recordsetQueryImple& m = *m_imple;
    m.m_nullMode = left->mysqlnullEnable();
    try
    {
        checkTokenCount(w);
        for (std::size_t k = 0; 4 * k < w.size(); ++k)
        {
            compareTerm t = compareTerm();
            t.index = lookupField(left, w[4 * k]);
            t.otherIndex = lookupField(right, w[4 * k + 2]);
            t.tempIndex = -1;
            t.flags = 1;
            t.logType =
                static_cast<unsigned char>(operatorOf(w[4 * k + 1]) | CMPLOGICAL_VAR_COMP_ALL | CMPLOGICAL_FIELD);
            // matchJoin() treats a null on either side as no match, so a null test could never be
            // answered there.
            if (isNullTest(t.logType))
                throwQueryError("recordsetQuery:Join can not use null compare. ");
            if (isLongValueType((*left)[t.index].type) || isLongValueType((*right)[t.otherIndex].type))
                throwQueryError("recordsetQuery: BLOB or TEXT can not use for join key field. ");
            t.judge = selectJudgeFunc(static_cast<char>(t.logType));
            t.combine = combineOf(w, k);
            bindJoinKeys(t, left, right);
            m.m_terms.push_back(t);
        }
        createTempRecord();
    }
    catch (...)
    {
        unbind();
        throw;
    }
}

void recordsetQuery::bindJoinKeys(compareTerm& t, const fielddefs* left, const fielddefs* right)
{
    recordsetQueryImple& m = *m_imple;
    const fielddef& ld = (*left)[t.index];
    const fielddef& rd = (*right)[t.otherIndex];
    // Bytes compare as they are only when both keys have one layout: same
    // type, character set and width (variable lengths with the same length
    // prefix).  Otherwise the left value is converted into the right type.
    const bool sameWidth = ld.len == rd.len || (ld.varLenBytes() != 0 && ld.varLenBytes() == rd.varLenBytes());
    if (ld.type == rd.type && ld.charsetIndex() == rd.charsetIndex() && sameWidth)
    {
        // Variable-length keys may differ in len here: 21 and 11 with equal prefix sizes compare
        // in place with length 11.
        const fielddef& shorter = ld.len < rd.len ? ld : rd;
        t.len = shorter.len;
        t.compare = compareFor(shorter, shorter, t.len, t.logType);
    }
    else
    {
        // The temporary field must be able to hold a null from the left row even when the right
        // field can not, hence the nullable copy.
        fielddef copy = rd;
        if (ld.isNullable())
            copy.setNullable(true, ld.isDefaultNull());
        m.m_tempDefs.push_back(&copy);
        t.tempIndex = static_cast<short>(m.m_tempDefs.size() - 1);
        t.len = rd.len;
        t.compare = compareFor(rd, rd, t.len, t.logType);
        // Only integer pairs get the range test in setJoinRow(); other pairs are converted through
        // text.
        t.rangeChecked = isIntegerKey(ld.type) && isIntegerKey(rd.type);
    }
    if (!t.compare)
        throwNoCompare(rd);
}

// Call this for every new left row before matchJoin(). The row is kept by pointer and must stay
// valid until the last matchJoin() for it, because keys without a temporary field are read from it
// directly.
void recordsetQuery::setJoinRow(fieldsBase* leftRow)
{
    recordsetQueryImple& m = *m_imple;
    m.m_joinRow = leftRow;
    if (!m.m_tempRecord)
        return;
    m.m_tempDefs.resetStrBufs();
    for (compareTerm& t : m.m_terms)
    {
        if (t.tempIndex < 0)
            continue;
        const field lf = (*leftRow)[t.index];
        field tf = (*m.m_tempRecord)[t.tempIndex];
        // Terms outlive a row, so the verdict of the previous left row must be cleared.
        t.outside = 0;
        t.leftNull = lf.isNull();
        if (t.leftNull)
            tf.setNull(true);
        else if (t.rangeChecked)
        {
            // Integers convert by value; a value the right type cannot hold
            // lies below or above all of its values instead of wrapping.
            const std::int64_t v = lf.getFV64();
            const bool leftSigned = isSignedKey(lf.type());
            const bool rightSigned = isSignedKey(tf.type());
            // A left key of -1 lies below every value of an unsigned right key, so outside is -1.
            // In the next case the unsigned left value is 2^63 or more, which shows as negative in
            // v but lies above every signed value.
            if (v < 0 && leftSigned && !rightSigned)
                t.outside = -1;
            else if (v < 0 && !leftSigned && rightSigned)
                t.outside = 1;
            else
            {
                tf.setFV(v);
                // Reading the value back detects a loss: 300 does not survive a one-byte key, so
                // outside becomes 1, while -200 from a signed key gives -1.
                if (tf.getFV64() != v)
                    t.outside = (v < 0 && leftSigned) ? -1 : 1;
            }
            // The field is reused for each row and may still be null from an earlier one.
            tf.setNull(false);
        }
        else
        {
            const std::string text = lf.getFVAstr();
            tf.setFVA(text.c_str());
        }
        tf.markUpdated();
    }
}

// Evaluation runs left to right without precedence and stops as soon as the outcome is settled:
// true before or, false before and, or the end of the chain. With "a and b or c", a false a ends
// it as false without looking at c. The result is passed through unchanged; callers read decided.
bool recordsetQuery::chained(const compareTerm& t, bool result, bool& decided) const
{
    decided = t.combine == eCend || (result && t.combine == eCor) || (!result && t.combine == eCand);
    return result;
}

bool recordsetQuery::match(fieldsBase* row) const
{
    const recordsetQueryImple& m = *m_imple;
    // Reached by a copy of a bound query, which has terms but no temporary record.
    if (!m.m_terms.empty() && !m.m_tempRecord)
        throwUnbound();
    for (std::size_t i = 0; i < m.m_terms.size(); ++i)
    {
        const compareTerm& t = m.m_terms[i];
        const field f = (*row)[t.index];
        // The view knows a null bit and a block holding no record (an
        // unmatched outer-join row): both read as null.
        const bool null = f.isNull();
        bool result;
        // A null field gives true for eIsNull and false for eIsNotNull; a field with a value gives
        // the reverse.
        if (isNullTest(t.logType))
            result = null == ((t.logType & 15) == eIsNull);
        else if (null)
            result = false;
        else
        {
            // The right side is either another field of the same row or the value that bindValue()
            // stored for term i.
            const char* right = (t.logType & CMPLOGICAL_FIELD) && t.otherIndex >= 0
                                    ? bytesOf((*row)[t.otherIndex])
                                    : bytesOf((*m.m_tempRecord)[static_cast<short>(i)]);
            // compare() yields an ordering and judge() turns it into the answer for the operator.
            result = t.judge(t.compare(bytesOf(f), right, t.len));
        }
        bool decided;
        chained(t, result, decided);
        if (decided)
            return result;
    }
    // A query with no terms ends here and matches nothing, whereas matchJoin() returns true in
    // that case.
    return false;
}

bool recordsetQuery::matchJoin(fieldsBase* rightRow) const
{
    const recordsetQueryImple& m = *m_imple;
    // Cleared on every call, so matchStatus() speaks only of the latest right row.
    m.m_joinStatus = 0;
    if (!m.m_terms.empty() && !m.m_joinRow)
        throwUnbound();
    for (const compareTerm& t : m.m_terms)
    {
        // A copied query given a join row still lacks its converted keys, so it must not go on.
        if (t.tempIndex >= 0 && !m.m_tempRecord)
            throwUnbound();
        const field lf = t.tempIndex >= 0 ? (*m.m_tempRecord)[t.tempIndex] : (*m.m_joinRow)[t.index];
        const field rf = (*rightRow)[t.otherIndex];
        bool result;
        if ((t.tempIndex >= 0 && t.leftNull) || lf.isNull())
        {
            result = false;
            // Only a null on the left is recorded, since it stays the same for every right row; a
            // null on the right concerns that row alone.
            m.m_joinStatus |= 1;
        }
        else if (rf.isNull())
            result = false;
        else if (t.tempIndex >= 0 && t.outside)
            result = t.judge(t.outside);
        else
            result = t.judge(t.compare(bytesOf(lf), bytesOf(rf), t.len));
        bool decided;
        chained(t, result, decided);
        if (decided)
            return result;
    }
    return true;
}

// Returns 1 when the single key of the left row is null, which fails against each right row alike.
// With several terms another one may still match through or, so the answer is 0.
int recordsetQuery::matchStatus() const
{
    return ((m_imple->m_joinStatus & 1) && m_imple->m_terms.size() == 1) ? 1 : 0;
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

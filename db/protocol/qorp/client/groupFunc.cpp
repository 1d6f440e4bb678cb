/*
 * Collapses a recordset into one row per distinct key and computes aggregates such as sum, avg or
 * first for each group. recordset::groupBy passes the set to groupQuery::grouping, which
 * initialises the functions against the field definitions, then walks the rows once, calling each
 * function with the row and its group number. Groups stay in key order, so a new one may land
 * between others, and each function inserts a slot at the same position to stay aligned. Results
 * are then written into each group's first row, and fields that are neither key nor result are
 * removed.
 */
#include "db/protocol/qorp/client/groupFunc.h"

#include "db/protocol/qorp/client/recordsetImple.h"
#include "rtl/exception.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

[[noreturn]] void throwMessage(const std::string& msg) { throw rtl::exception() << rtl::errMessage(msg); }

}  // namespace

// Working state of one function. The vectors from values to nulls are indexed by group number, and
// a new group shifts the later entries, so each vector in use must get its slot at the same
// position. Results live in either values or strings, chosen by resultType.
struct groupFuncBaseImple
{
    fieldNames targetNames;
    std::string resultName;
    // Positions of targetNames in the field definitions, rebuilt by doInit. A negative entry marks
    // a target that was empty or not found.
    std::vector<int> targetIndexes;
    // Stays -1 until doInit sets it; grouping lowers it again when fields in front of the result
    // are removed.
    int resultIndex = -1;
    unsigned short resultLen = 8;
    unsigned char resultType = ft_float;
    unsigned char decimals = 0;
    std::vector<double> values;
    std::vector<std::int64_t> counts;
    // Owned buffers of resultLen bytes each. resultLen must not change while buffers exist,
    // because copyFrom reads that many bytes from each.
    std::vector<unsigned char*> strings;
    // True until the group has received a value. min, max and first read it to recognise the first
    // value.
    std::vector<bool> nulls;

    groupFuncBaseImple() = default;
    groupFuncBaseImple(const groupFuncBaseImple& r) { copyFrom(r); }
    groupFuncBaseImple& operator=(const groupFuncBaseImple& r)
    {
        if (this != &r)
        {
            // Must come before copyFrom, which clears the pointer list without deleting the
            // buffers.
            freeStrings();
            copyFrom(r);
        }
        return *this;
    }
    ~groupFuncBaseImple() { freeStrings(); }

    // Gives the copy its own string buffers. The target indexes are left empty because they depend
    // on the field definitions, so a copy has to go through doInit before it can read its targets.
    void copyFrom(const groupFuncBaseImple& r)
    {
        targetNames = r.targetNames;
        resultName = r.resultName;
        targetIndexes.clear();
        resultIndex = r.resultIndex;
        resultLen = r.resultLen;
        resultType = r.resultType;
        decimals = r.decimals;
        values = r.values;
        counts = r.counts;
        nulls = r.nulls;
        strings.clear();
        strings.reserve(r.strings.size());
        for (const unsigned char* s : r.strings)
        {
            unsigned char* p = new unsigned char[r.resultLen];
            std::memcpy(p, s, r.resultLen);
            strings.push_back(p);
        }
    }
    void freeStrings()
    {
        for (unsigned char* s : strings)
            delete[] s;
        strings.clear();
    }
    bool valid(int group, std::size_t n) const { return group >= 0 && static_cast<std::size_t>(group) < n; }
};

// ---------------------------------------------------------------- groupFuncBase

groupFuncBase::groupFuncBase() : m_imple(new groupFuncBaseImple()) {}

// Without a result name the first target's name is used, so the result replaces that field instead
// of adding a new one. With neither, the name stays empty and grouping throws.
groupFuncBase::groupFuncBase(const fieldNames& targetNames, const char* resultName)
    : m_imple(new groupFuncBaseImple())
{
    m_imple->targetNames = targetNames;
    if (resultName && resultName[0])
        m_imple->resultName = resultName;
    else if (targetNames.count() > 0)
        m_imple->resultName = targetNames[0];
}

groupFuncBase::groupFuncBase(const groupFuncBase& r)
    : recordsetQuery(r), m_imple(new groupFuncBaseImple(*r.m_imple))
{
}

groupFuncBase& groupFuncBase::operator=(const groupFuncBase& r)
{
    if (this != &r)
    {
        recordsetQuery::operator=(r);
        *m_imple = *r.m_imple;
    }
    return *this;
}

groupFuncBase::~groupFuncBase() { delete m_imple; }

// Hands out the live list; changes to it take effect at the next doInit, which turns names into
// indexes.
fieldNames& groupFuncBase::targetNames() const { return m_imple->targetNames; }
const char* groupFuncBase::resultName() const { return m_imple->resultName.c_str(); }
void groupFuncBase::setResultName(const char* v) { m_imple->resultName = v ? v : ""; }
int groupFuncBase::resultKey() const { return m_imple->resultIndex; }
unsigned char groupFuncBase::decimals() const { return m_imple->decimals; }
unsigned short groupFuncBase::resultLen() const { return m_imple->resultLen; }
unsigned char groupFuncBase::resultType() const { return m_imple->resultType; }

// A group number outside the stored range reads as null.
bool groupFuncBase::isNull(int group) const
{
    return !m_imple->valid(group, m_imple->nulls.size()) || m_imple->nulls[static_cast<std::size_t>(group)];
}

void groupFuncBase::reset()
{
    recordsetQuery::reset();
    doReset();
}

// Opens a zeroed slot for a new group, moving the slots of later groups up by one. With results
// for groups 0 and 1, a new group 1 pushes the old one to 2. resultType must be final by now,
// since it decides which vector grows.
void groupFuncBase::initResultVariable(int group)
{
    groupFuncBaseImple& m = *m_imple;
    const std::size_t g = static_cast<std::size_t>(group);
    if (m.resultType == ft_float)
        m.values.insert(m.values.begin() + static_cast<std::ptrdiff_t>(std::min(g, m.values.size())), 0.0);
    else
    {
        unsigned char* p = new unsigned char[m.resultLen];
        std::memset(p, 0, m.resultLen);
        m.strings.insert(m.strings.begin() + static_cast<std::ptrdiff_t>(std::min(g, m.strings.size())), p);
    }
    m.nulls.insert(m.nulls.begin() + static_cast<std::ptrdiff_t>(std::min(g, m.nulls.size())), true);
}

void groupFuncBase::doCalcEachkey(const field&, int) {}

// Feeds every non-null target of the row into the same group, so a sum over two fields holding 2
// and 3 adds 5. Null targets are skipped, and a group that sees nothing else stays null.
void groupFuncBase::doCalc(fieldsBase* const& row, int group)
{
    for (int index : m_imple->targetIndexes)
    {
        // A target name that doInit could not resolve shows up here, when the first row reaches
        // the calculation.
        if (!row->fieldDefs()->checkIndex(index))
            row->throwIndexError(static_cast<short>(index));
        const field f = (*row)[static_cast<short>(index)];
        if (f.isNull())
            continue;
        // Runs before the null flag is cleared, because min and max use the flag to accept the
        // first value unconditionally.
        doCalcEachkey(f, group);
        m_imple->nulls[static_cast<std::size_t>(group)] = false;
    }
}

void groupFuncBase::doReset()
{
    m_imple->values.clear();
    m_imple->counts.clear();
    m_imple->freeStrings();
}

void groupFuncBase::doInit(const fielddefs* fds)
{
    if (hasCondition())
        recordsetQuery::init(fds);
    groupFuncBaseImple& m = *m_imple;
    m.targetIndexes.clear();
    for (int i = 0; i < m.targetNames.count(); ++i)
    {
        const char* name = m.targetNames[i];
        const int index = name[0] ? fds->indexByName(name) : -1;
        m.targetIndexes.push_back(index);
        // Keeps the largest scale among the targets and the starting value: avg starts at 4, so a
        // target with 2 decimals still gives 4, while sum would give 2.
        if (index >= 0)
            m.decimals = std::max(m.decimals, (*fds)[index].decimals);
    }
    // An existing field of that name is reused. Otherwise the index is one past the last field,
    // which grouping takes as the sign to append one.
    const int r = fds->indexByName(m.resultName);
    m.resultIndex = r >= 0 ? r : fds->size();
}

double groupFuncBase::numericResult(int group) const
{
    const groupFuncBaseImple& m = *m_imple;
    return m.valid(group, m.values.size()) ? m.values[static_cast<std::size_t>(group)] : 0.0;
}

const unsigned char* groupFuncBase::stringResult(int group) const
{
    const groupFuncBaseImple& m = *m_imple;
    return m.valid(group, m.strings.size()) ? m.strings[static_cast<std::size_t>(group)] : nullptr;
}

void groupFuncBase::operator()(fieldsBase* const& row, int group, bool newGroup)
{
    // The slot is opened before the condition is tested, so a group whose rows all fail the
    // condition still has a result: null, or 0 for count.
    if (newGroup)
        initResultVariable(group);
    if (!hasCondition() || match(row))
        doCalc(row, group);
}

// ---------------------------------------------------------------- aggregates

sum* sum::create(const fieldNames& targetNames, const char* resultName) { return new sum(targetNames, resultName); }

void sum::doCalcEachkey(const field& fd, int group) { m_imple->values[static_cast<std::size_t>(group)] += fd.d(); }

count* count::create(const char* resultName) { return new count(fieldNames(), resultName); }

count* count::create(const fieldNames& targetNames, const char* resultName)
{
    return new count(targetNames, resultName);
}

// A count starts as 0 and not null, so a group without a counted value reports 0.
void count::initResultVariable(int group)
{
    groupFuncBase::initResultVariable(group);
    m_imple->nulls[static_cast<std::size_t>(group)] = false;
}

void count::doCalcEachkey(const field&, int group) { m_imple->values[static_cast<std::size_t>(group)] += 1; }

// Without targets each row counts once, nulls included. With targets each non-null target value
// counts, so two filled targets in one row add 2.
void count::doCalc(fieldsBase* const& row, int group)
{
    if (m_imple->targetNames.count())
        groupFuncBase::doCalc(row, group);
    else
        m_imple->values[static_cast<std::size_t>(group)] += 1;
}

avg::avg() { m_imple->decimals = 4; }

avg::avg(const fieldNames& targetNames, const char* resultName) : groupFuncBase(targetNames, resultName)
{
    m_imple->decimals = 4;
}

avg* avg::create(const fieldNames& targetNames, const char* resultName) { return new avg(targetNames, resultName); }

// Adds the divisor slot at the same position as the base class's sum slot; the two must stay
// aligned.
void avg::initResultVariable(int group)
{
    groupFuncBase::initResultVariable(group);
    const std::size_t g = std::min(static_cast<std::size_t>(group), m_imple->counts.size());
    m_imple->counts.insert(m_imple->counts.begin() + static_cast<std::ptrdiff_t>(g), 0);
}

void avg::doCalcEachkey(const field& fd, int group)
{
    m_imple->values[static_cast<std::size_t>(group)] += fd.d();
    m_imple->counts[static_cast<std::size_t>(group)] += 1;
}

// Divides the stored sum by the number of non-null values: 2, null and 4 give 6 / 2 = 3. The zero
// check avoids a division by zero for groups without values.
double avg::numericResult(int group) const
{
    const groupFuncBaseImple& m = *m_imple;
    if (!m.valid(group, m.counts.size()) || m.counts[static_cast<std::size_t>(group)] == 0)
        return 0.0;
    return groupFuncBase::numericResult(group) / static_cast<double>(m.counts[static_cast<std::size_t>(group)]);
}

min* min::create(const fieldNames& targetNames, const char* resultName) { return new min(targetNames, resultName); }

void min::doCalcEachkey(const field& fd, int group)
{
    const double v = fd.d();
    double& r = m_imple->values[static_cast<std::size_t>(group)];
    // The slot starts at 0.0, so without the null test the values 5 and 3 would give a minimum of
    // 0 instead of 3.
    if (m_imple->nulls[static_cast<std::size_t>(group)] || v < r)
        r = v;
}

max* max::create(const fieldNames& targetNames, const char* resultName) { return new max(targetNames, resultName); }

// Mirrors min: the null test lets a first value of -5 replace the initial 0.0.
void max::doCalcEachkey(const field& fd, int group)
{
    const double v = fd.d();
    double& r = m_imple->values[static_cast<std::size_t>(group)];
    if (m_imple->nulls[static_cast<std::size_t>(group)] || v > r)
        r = v;
}

last* last::create(const fieldNames& targetNames, const char* resultName) { return new last(targetNames, resultName); }

// A string target that is not a long value type passes its type and length on to the result; other
// targets keep the numeric default. The base call comes first because it fills targetIndexes, and
// all this must precede the first slot, whose buffer size is resultLen.
void last::doInit(const fielddefs* fds)
{
    groupFuncBase::doInit(fds);
    if (m_imple->targetIndexes.empty() || !fds->checkIndex(m_imple->targetIndexes[0]))
        return;
    const fielddef& fd = (*fds)[m_imple->targetIndexes[0]];
    if (fd.isStringType() && !isLongValueType(fd.type))
    {
        m_imple->resultType = fd.type;
        m_imple->resultLen = fd.len;
    }
}

// Not reached from last's own doCalc, which goes to storeValue instead.
void last::doCalcEachkey(const field&, int) {}

void last::doCalc(fieldsBase* const& row, int group)
{
    if (!m_imple->targetIndexes.empty())
        storeValue(row, group);
}

// Overwrites the group's result with the first target's value. Nulls are skipped, so last yields
// the last non-null value: 7, 9, null gives 9.
void last::storeValue(fieldsBase* const& row, int group)
{
    const int index = m_imple->targetIndexes[0];
    if (!row->fieldDefs()->checkIndex(index))
        row->throwIndexError(static_cast<short>(index));
    const field f = (*row)[static_cast<short>(index)];
    if (f.isNull())
        return;
    const std::size_t g = static_cast<std::size_t>(group);
    if (m_imple->resultType == ft_float)
        m_imple->values[g] = f.d();
    else
        std::memcpy(m_imple->strings[g], f.ptr(), std::min<std::size_t>(m_imple->resultLen, f.len()));
    m_imple->nulls[g] = false;
}

first* first::create(const fieldNames& targetNames, const char* resultName)
{
    return new first(targetNames, resultName);
}

// Stores only while the group is still null, so null, 7, 9 gives 7.
void first::doCalc(fieldsBase* const& row, int group)
{
    if (!m_imple->targetIndexes.empty() && m_imple->nulls[static_cast<std::size_t>(group)])
        storeValue(row, group);
}

// ---------------------------------------------------------------- groupQuery

class groupQueryImple : public fieldNames
{
public:
    fieldNames& reset() override
    {
        fieldNames::reset();
        functions.clear();
        return *this;
    }
    // Plain pointers that are not deleted here: copies of the query share them, and the caller
    // must keep the functions alive until grouping has finished.
    std::vector<groupFuncBase*> functions;
};

groupQuery::groupQuery() : m_imple(new groupQueryImple()) {}

groupQuery::groupQuery(const groupQuery& r) : m_imple(new groupQueryImple(*r.m_imple)) {}

groupQuery& groupQuery::operator=(const groupQuery& r)
{
    if (this != &r)
        *m_imple = *r.m_imple;
    return *this;
}

groupQuery::~groupQuery() { delete m_imple; }

groupQuery* groupQuery::create() { return new groupQuery(); }

// Deletes the object itself, so it must have been made with new, as create does.
void groupQuery::release() { delete this; }

groupQuery& groupQuery::keyField(const char* name, const char* name1, const char* name2, const char* name3,
                                 const char* name4, const char* name5, const char* name6, const char* name7,
                                 const char* name8, const char* name9, const char* name10)
{
    m_imple->keyField(name, name1, name2, name3, name4, name5, name6, name7, name8, name9, name10);
    return *this;
}

const fieldNames& groupQuery::getKeyFields() const { return *m_imple; }

groupQuery& groupQuery::addFunction(groupFuncBase* func)
{
    m_imple->functions.push_back(func);
    return *this;
}

const groupFuncBase* groupQuery::getFunction(int index) const
{
    if (index < 0 || index >= functionCount())
        throwMessage("groupQuery:Invalid function index");
    return m_imple->functions[static_cast<std::size_t>(index)];
}

int groupQuery::functionCount() const { return static_cast<int>(m_imple->functions.size()); }

groupQuery& groupQuery::reset()
{
    m_imple->reset();
    return *this;
}

// Keys and result names are resolved first, then rows are assigned to groups, results stored and
// surplus fields dropped. With no key fields each comparison comes out equal, so the whole set
// becomes one group.
void groupQuery::grouping(recordsetImple& rs)
{
    // Everything that can fail without a row is checked before the set changes.
    std::vector<short> keys;
    for (int i = 0; i < m_imple->count(); ++i)
    {
        const char* name = (*m_imple)[i];
        const int index = rs.m_fds->indexByName(name);
        if (index < 0)
        {
            char msg[256];
            std::snprintf(msg, sizeof(msg), "groupQuery:Invalid key name '%s'.", name);
            throwMessage(msg);
        }
        keys.push_back(static_cast<short>(index));
    }
    for (groupFuncBase* f : m_imple->functions)
        if (!f->resultName()[0])
            throwMessage("groupQuery:Function without a result name");
    rs.detachShared();

    for (groupFuncBase* f : m_imple->functions)
    {
        // Functions are initialised one by one, after the previous one's field was appended. On a
        // set of 5 fields two new result names thus get indexes 5 and 6, and a repeated name finds
        // the field already added.
        f->init(rs.m_fds.get());
        if (f->resultKey() == rs.fieldCount())
        {
            fielddef fd;
            fd.setName(f->resultName());
            fd.type = f->resultType();
            fd.len = f->resultLen();
            fd.decimals = f->decimals();
            fd.setCharsetIndex((*rs.m_fds)[0].charsetIndex());
            rs.appendField(fd);
        }
    }

    // Each group is its first row; its key values are taken once.
    const fieldKeys fk(*rs.m_fds, keys, CMPLOGICAL_VAR_COMP_ALL);
    const std::size_t nk = keys.size();
    // Row numbers of the groups' first rows, sorted by key. groupKeys runs parallel with nk values
    // per group, so group g starts at g * nk.
    std::vector<std::size_t> groups;
    std::vector<fieldKeys::value> groupKeys;
    std::vector<fieldKeys::value> rowKeys(nk);
    for (std::size_t n = 0; n < rs.rowCount(); ++n)
    {
        fieldsBase* row = rs.m_recordset[n];
        fk.values(*row, rowKeys.data());
        long lo = 0;
        // Binary search with hi one past the last group. For keys 10 and 30 and a row of 20, mid 1
        // sets hi to 0, mid 0 sets lo to 1, and the search ends with 1 as the insert position.
        long hi = static_cast<long>(groups.size());
        long pos = -1;
        while (hi >= lo)
        {
            const long mid = (lo + hi) / 2;
            // Reached when the key belongs after all groups, or when there are none yet; lo is
            // then already the insert position.
            if (mid >= static_cast<long>(groups.size()))
                break;
            int c = 0;
            for (std::size_t k = 0; k < nk && !c; ++k)
                c = fk.compare(k, groupKeys[static_cast<std::size_t>(mid) * nk + k], rowKeys[k]);
            if (c < 0)
                lo = mid + 1;
            else if (c > 0)
                hi = mid - 1;
            else
            {
                pos = mid;
                break;
            }
        }
        const bool isNew = pos < 0;
        if (isNew)
        {
            pos = lo;
            groups.insert(groups.begin() + pos, n);
            groupKeys.insert(groupKeys.begin() + pos * static_cast<long>(nk), rowKeys.begin(), rowKeys.end());
        }
        // Runs for each row, new group or not. The functions must see the same position and flag
        // as groups, or their slots would no longer match.
        for (groupFuncBase* f : m_imple->functions)
            (*f)(row, static_cast<int>(pos), isNew);
    }

    // The rows stay held here while the set takes the first row of each group.
    std::vector<fieldsBase*> rows;
    rows.swap(rs.m_recordset);
    for (std::size_t i = 0; i < groups.size(); ++i)
    {
        // Writing into the row is possible now because the pass is over: a result may overwrite
        // the very field it was computed from.
        memoryRecord* row = static_cast<memoryRecord*>(rows[groups[i]]);
        for (groupFuncBase* f : m_imple->functions)
            rs.storeResult(row, *f, static_cast<int>(i));
        rs.appendRow(row);
    }

    // Keys are kept by the index they were found at, so a key named through
    // an alias stays too.
    std::vector<int> removed;
    // Goes from the back so that a removal does not shift the indexes still to be checked, which
    // are compared with keys and result indexes from before any removal.
    for (int i = rs.fieldCount() - 1; i >= 0; --i)
    {
        bool keep = std::find(keys.begin(), keys.end(), i) != keys.end();
        for (groupFuncBase* f : m_imple->functions)
            keep = keep || f->resultKey() == i;
        if (!keep)
        {
            rs.removeField(i);
            removed.push_back(i);
        }
    }
    // Lowers each result index by the number of removed fields in front of it. With key 1 and
    // result 5, removing 4, 3, 2 and 0 moves the result to 1. The comparison uses the old index,
    // which stays unchanged until the loop is done.
    for (groupFuncBase* f : m_imple->functions)
    {
        int index = f->resultKey();
        for (int r : removed)
            if (r < f->resultKey())
                --index;
        f->m_imple->resultIndex = index;
    }
    for (std::size_t i = rows.size(); i > 0; --i)
        rows[i - 1]->release();
}

// ---------------------------------------------------------------- recordsetImple

void recordsetImple::storeResult(memoryRecord* row, const groupFuncBase& f, int group)
{
    const int index = f.resultKey();
    field fd = (*row)[static_cast<short>(index)];
    const int block = row->memoryBlockIndex(index);
    // endFieldIndex is exclusive, so the previous block's end is this block's start: ends of 5 and
    // 6 mean the block holds just field 5.
    const short start = block ? *row->memBlock(block - 1)->endFieldIndex : 0;
    // A result field alone in its block (an appended one) can be flagged
    // null through its block; a field sharing its block with others can not
    // without making them read as null too.
    const bool alone = *row->memBlock(block)->endFieldIndex - start == 1;
    if (!f.isNull(group))
    {
        if (alone)
            row->setMissingBlock(block, false);
        if (f.resultType() == ft_float)
        {
            fd.setFV(f.numericResult(group));
            fd.markUpdated();
        }
        else if (const unsigned char* s = f.stringResult(group))
        {
            // The result may go into an existing field of another length, so the copy stops at the
            // shorter one: 20 bytes into a field of 10 copies 10.
            std::memcpy(fd.ptr(), s, std::min<std::size_t>(f.resultLen(), fd.len()));
            fd.setNull(false);
        }
    }
    else if (alone)
    {
        row->setMissingBlock(block, true);
        row->setInvalidRecord(true);
    }
    else if (fd.def()->isNullable())
        fd.setNull(true);
}

recordset& recordset::groupBy(groupQuery& q)
{
    m_imple->dropAliases();
    // An empty set skips grouping altogether, so no names are checked, no result field is added
    // and no field is removed.
    if (m_imple->rowCount())
        q.grouping(*m_imple);
    return *this;
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

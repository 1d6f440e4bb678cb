// queryBase: the description and its builders.
#include "db/protocol/qorp/client/queryImpl.h"

#include <cstring>
#include <utility>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

// Builds and holds the description of a query: select names, where tokens, seek values and read
// options, all kept in the one queryBaseImple that each query owns. Builder calls copy their texts
// into its lists, with NULL stored as an empty string, and return the query for chaining. Where
// tokens lie in groups of four, the first term filling three places and each further term four,
// which other code relies on to find names by position. Adding a field, term or seek value also
// ends the "everything" state that all() sets.
std::string text(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace

// Without KEYVALUE_NEED_COPY only the pointer is kept, so the caller's bytes must outlive this
// value and its copies. A null pointer stays null even with the flag.
keyValuePtr::keyValuePtr(const void* p, ushort_qv l, short_qv t) : ptr(p), len(l), type(t)
{
    if ((type & KEYVALUE_NEED_COPY) && p)
    {
        // Bytes, not text: a binary value may hold zero bytes.
        char* own = new char[len + 1];
        std::memcpy(own, p, len);
        own[len] = 0;
        ptr = own;
    }
}

// Runs the main constructor again, so a flagged value gets an allocation of its own and no two
// values delete the same bytes.
keyValuePtr::keyValuePtr(const keyValuePtr& r) : keyValuePtr(r.ptr, r.len, r.type) {}

keyValuePtr& keyValuePtr::operator=(const keyValuePtr& r)
{
    if (this != &r)
    {
        // The copy is made before anything changes, so a failed allocation leaves this value
        // intact. After the swaps the old bytes belong to the copy, whose destructor frees them.
        keyValuePtr copy(r);
        std::swap(ptr, copy.ptr);
        std::swap(len, copy.len);
        std::swap(type, copy.type);
    }
    return *this;
}

keyValuePtr::~keyValuePtr()
{
    // The flag alone decides ownership, so it must not be changed on a live value.
    if (type & KEYVALUE_NEED_COPY)
        delete[] static_cast<const char*>(ptr);
}

queryBase::queryBase() : m_impl(new queryBaseImple) {}

// Copies every list and option. Raw seek values without the copy flag still point to the same
// caller bytes in both queries.
queryBase::queryBase(const queryBase& r) : m_impl(new queryBaseImple(*r.m_impl)) {}

queryBase& queryBase::operator=(const queryBase& r)
{
    if (this != &r)
    {
        // Copied before the old description is deleted, so an exception here leaves the query
        // usable.
        queryBaseImple* copy = new queryBaseImple(*r.m_impl);
        delete m_impl;
        m_impl = copy;
    }
    return *this;
}

queryBase::~queryBase() { delete m_impl; }

queryBase* queryBase::create() { return new queryBase(); }

// Only for objects made with new, such as those from create(); the pointer is invalid afterwards.
void queryBase::release() { delete this; }

queryBase& queryBase::reset()
{
    queryBaseImple* fresh = new queryBaseImple;
    delete m_impl;
    m_impl = fresh;
    return *this;
}

queryBase& queryBase::addField(const char* name)
{
    m_impl->m_selects.push_back(text(name));
    m_impl->m_all = false;
    return *this;
}

queryBase& queryBase::clearSelectFields()
{
    m_impl->m_selects.clear();
    return *this;
}

queryBase& queryBase::addLogic(const char* name, const char* logic, const char* value)
{
    // The texts are copied before the lists are cleared, so an argument may point into this
    // query's own tokens or seek values.
    std::vector<std::string> tokens = {text(name), text(logic), text(value)};
    m_impl->m_keyValuesPtr.clear();
    m_impl->m_keyValues.clear();
    m_impl->m_wheres.swap(tokens);
    m_impl->m_all = false;
    return *this;
}

queryBase& queryBase::addLogic(const char* combine, const char* name, const char* logic, const char* value)
{
    std::vector<std::string>& w = m_impl->m_wheres;
    // Grows the list once for all four tokens. Names then stand at 0, 4, 8, operators at 1, 5, 9,
    // values at 2, 6, 10 and combine words at 3, 7.
    w.reserve(w.size() + 4);
    w.push_back(text(combine));
    w.push_back(text(name));
    w.push_back(text(logic));
    w.push_back(text(value));
    m_impl->m_all = false;
    return *this;
}

namespace {

// Where tokens and seek values are alternative ways to pick records, so both go; the select list
// and the read options stay.
void resetSeek(queryBaseImple& q)
{
    q.m_wheres.clear();
    q.m_keyValues.clear();
    q.m_keyValuesPtr.clear();
}

}  // namespace

queryBase& queryBase::addSeekKeyValue(const char* value, bool reset)
{
    // Copied before the reset, which could otherwise destroy the text that value points to.
    std::string v = text(value);
    if (reset)
        resetSeek(*m_impl);
    m_impl->m_keyValues.push_back(std::move(v));
    m_impl->m_all = false;
    m_impl->m_seekByBookmarks = false;
    return *this;
}

queryBase& queryBase::addSeekKeyValuePtr(const void* value, ushort_qv len, short_qv type, bool reset)
{
    // Built before the reset for the same reason: flagged bytes are already copied when the old
    // seek values go. The list then stores a further copy of its own.
    keyValuePtr v(value, len, type);
    if (reset)
        resetSeek(*m_impl);
    m_impl->m_keyValuesPtr.push_back(v);
    m_impl->m_all = false;
    m_impl->m_seekByBookmarks = false;
    return *this;
}

queryBase& queryBase::addSeekBookmark(BOOKMARK& bookmark, ushort_qv len, bool reset)
{
    // An own copy: the caller's bookmark may be gone before the read.
    if (len > sizeof(bookmark.val))
        len = sizeof(bookmark.val);
    // The length was cut to the size of bookmark.val, so the copy cannot read past it.
    addSeekKeyValuePtr(bookmark.val, len, KEYVALUE_NEED_COPY, reset);
    // Must follow the call above, which sets this flag to false for ordinary seek values.
    m_impl->m_seekByBookmarks = true;
    return *this;
}

// Sets aside capacity only; no value is added and the rest of the description is unchanged.
queryBase& queryBase::reserveSeekKeyValueSize(std::size_t n)
{
    m_impl->m_keyValues.reserve(n);
    return *this;
}

queryBase& queryBase::reserveSeekKeyValuePtrSize(std::size_t n)
{
    m_impl->m_keyValuesPtr.reserve(n);
    return *this;
}

queryBase& queryBase::clearSeekKeyValues()
{
    m_impl->m_keyValues.clear();
    m_impl->m_keyValuesPtr.clear();
    return *this;
}

// This and the option setters after it store the value as given, without a range check, and leave
// the lists alone.
queryBase& queryBase::reject(int v)
{
    m_impl->m_reject = v;
    return *this;
}

queryBase& queryBase::limit(int v)
{
    m_impl->m_limit = v;
    return *this;
}

queryBase& queryBase::direction(nstable::eFindType v)
{
    m_impl->m_direction = v;
    return *this;
}

queryBase& queryBase::optimize(eOptimize v)
{
    m_impl->m_optimize = v;
    return *this;
}

queryBase& queryBase::bookmarkAlso(bool v)
{
    m_impl->m_bookmarkAlso = v;
    return *this;
}

queryBase& queryBase::stopAtLimit(bool v)
{
    m_impl->m_stopAtLimit = v;
    return *this;
}

queryBase& queryBase::joinKeySize(int v)
{
    m_impl->m_joinKeySize = v;
    return *this;
}

queryBase& queryBase::all()
{
    m_impl->m_selects.clear();
    m_impl->m_wheres.clear();
    m_impl->m_keyValues.clear();
    m_impl->m_all = true;
    return *this;
}

int queryBase::getReject() const { return m_impl->m_reject; }
int queryBase::getLimit() const { return m_impl->m_limit; }
nstable::eFindType queryBase::getDirection() const { return m_impl->m_direction; }
queryBase::eOptimize queryBase::getOptimize() const { return m_impl->m_optimize; }
int queryBase::getJoinKeySize() const { return m_impl->m_joinKeySize; }
bool queryBase::isAll() const { return m_impl->m_all; }
bool queryBase::isBookmarkAlso() const { return m_impl->m_bookmarkAlso; }
bool queryBase::isStopAtLimit() const { return m_impl->m_stopAtLimit; }
bool queryBase::isSeekByBookmarks() const { return m_impl->m_seekByBookmarks; }

short queryBase::selectCount() const { return static_cast<short>(m_impl->m_selects.size()); }

const char* queryBase::getSelect(short index) const
{
    const std::vector<std::string>& s = m_impl->m_selects;
    return (index >= 0 && static_cast<std::size_t>(index) < s.size()) ? s[index].c_str() : nullptr;
}

short queryBase::whereTokens() const { return static_cast<short>(m_impl->m_wheres.size()); }

const char* queryBase::getWhereToken(short index) const
{
    const std::vector<std::string>& w = m_impl->m_wheres;
    return (index >= 0 && static_cast<std::size_t>(index) < w.size()) ? w[index].c_str() : nullptr;
}

// A NULL token is stored as an empty string, so the positions of the other tokens do not shift.
void queryBase::setWhereToken(short index, const char* token)
{
    std::vector<std::string>& w = m_impl->m_wheres;
    if (index >= 0 && static_cast<std::size_t>(index) < w.size())
        w[index] = text(token);
}

// These references point into m_impl, which reset() and assignment replace, so they must not be
// kept across either.
const std::vector<std::string>& queryBase::getSelects() const { return m_impl->m_selects; }
const std::vector<std::string>& queryBase::getWheres() const { return m_impl->m_wheres; }
const std::vector<std::string>& queryBase::getSeekKeyValues() const { return m_impl->m_keyValues; }
const std::vector<keyValuePtr>& queryBase::getSeekValuesPtr() const { return m_impl->m_keyValuesPtr; }

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

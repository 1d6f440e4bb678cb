#pragma once
// Helpers of the record-set tests: access to the private operations the
// record sets use, definition lists laid out as rows of a record set, and
// rows built as records in memory over owner blocks.

#include "../fields/fieldTestSupport.h"
#include "db/protocol/qorp/client/groupQuery.h"
#include "db/protocol/qorp/client/memRecord.h"
#include "rtl/exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

struct memoryRecordTestAccess
{
    static memoryRecord* createArray(fielddefs& defs, int n) { return memoryRecord::create(defs, n); }
    static memoryRecord* createArray(const memoryRecord& src, int n) { return memoryRecord::create(src, n); }
    static memoryRecord* copyOf(const memoryRecord& r) { return new memoryRecord(r); }
    static int blockCount(const memoryRecord& r) { return r.memBlockSize(); }
    static autoMemory* block(const memoryRecord& r, int k) { return r.memBlock(k); }
    static autoMemory* blockByField(const memoryRecord& r, int i) { return r.memBlockByField(i); }
    static void setInvalidMemblockLast(memoryRecord& r) { r.setInvalidMemblockLast(); }
    static std::uint32_t flags(const memoryRecord& r) { return r.m_flags; }
};

struct recordsetQueryTestAccess
{
    static void init(recordsetQuery& q, const fielddefs* defs) { q.init(defs); }
    static void init(recordsetQuery& q, const fielddefs* l, const fielddefs* r) { q.init(l, r); }
    static bool match(const recordsetQuery& q, fieldsBase* row) { return q.match(row); }
    static void setJoinRow(recordsetQuery& q, fieldsBase* row) { q.setJoinRow(row); }
    static bool matchJoin(const recordsetQuery& q, fieldsBase* row) { return q.matchJoin(row); }
    static int matchStatus(const recordsetQuery& q) { return q.matchStatus(); }
    static query* internal(recordsetQuery& q) { return q.internalQuery(); }
};

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

namespace qvrecordset {

using namespace qvfields;
typedef memoryRecordTestAccess MA;
typedef recordsetQueryTestAccess QA;

inline fielddef nullableDef(fielddef fd, bool defaultNull = true)
{
    fd.setNullable(true, defaultNull);
    return fd;
}

/// Definitions laid out as the rows of a record set: positions after one
/// another, null bytes for the nullable ones.
inline listPtr rowDefs(const std::vector<fielddef>& fds)
{
    listPtr l = makeList(fds);
    fielddefsTestAccess::calcFieldPos(*l, 0, true);
    return l;
}

/// One counted reference to a record; released at scope end.
class rowRef
{
public:
    explicit rowRef(memoryRecord* r = nullptr) : m_r(r)
    {
        if (m_r)
            m_r->addref();
    }
    rowRef(const rowRef& o) : rowRef(o.m_r) {}
    rowRef& operator=(const rowRef& o)
    {
        rowRef tmp(o);
        std::swap(m_r, tmp.m_r);
        return *this;
    }
    ~rowRef()
    {
        if (m_r)
            m_r->release();
    }
    memoryRecord* get() const { return m_r; }
    memoryRecord* operator->() const { return m_r; }

private:
    memoryRecord* m_r;
};

/// A record over defs with one zero-filled owner block.
inline rowRef ownerRow(fielddefs& defs)
{
    rowRef r(memoryRecord::create(defs));
    short end = 0;
    r->setRecordData(autoMemory::create(), nullptr, 0, &end, true);
    return r;
}

/// A row with texts for its fields; NULL makes a field null.
inline rowRef rowOf(fielddefs& defs, const std::vector<const char*>& values)
{
    rowRef r = ownerRow(defs);
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        field f = (*r.get())[static_cast<short>(i)];
        if (values[i])
            FA::setFVA(f, values[i]);
        else
            f.setNull(true);
    }
    return r;
}

inline std::string messageOf(const hvn::rtl::exception& e)
{
    const std::string* m = hvn::rtl::getMsg(e);
    return m ? *m : std::string();
}

/// Binds a query made from `text` with `bind`, which must throw the
/// library's exception without status, with `message` (NULL: any text).
template <class Bind>
void expectBindError(const char* text, const char* message, Bind bind)
{
    recordsetQuery q;
    QA::internal(q)->queryString(text);
    try
    {
        bind(q);
        ADD_FAILURE() << text << " was taken";
    }
    catch (const hvn::rtl::exception& e)
    {
        if (message)
        {
            EXPECT_EQ(message, messageOf(e)) << text;
        }
        else
        {
            EXPECT_FALSE(messageOf(e).empty()) << text;
        }
        EXPECT_EQ(nullptr, hvn::rtl::getCode(e)) << text;
    }
}

}  // namespace qvrecordset

/*
 * Declares the table object and the state behind it. An activeTable owns one activeObject, which
 * holds the table pointer, the aliases, the record mapping and the writable record, and the public
 * calls work on that state. Aliases and the key number are set first, since later reads and joins
 * use them. A join works on a set that already has rows and needs a valid key number. After
 * releaseTable, the calls that need the table throw.
 */
#pragma once
// activeTable: one table opened from a database or taken from a manager,
// read into record sets and joined with them by key values in one request.
// Every failure throws hvn::rtl::exception.

#include "db/protocol/qorp/client/database.h"
#include "db/protocol/qorp/client/fielddefs.h"
#include "db/protocol/qorp/client/idatabaseManager.h"
#include "db/protocol/qorp/client/memRecord.h"
#include "db/protocol/qorp/client/recordset.h"
#include "db/protocol/qorp/client/table.h"

#include <boost/function.hpp>

#include <memory>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

class queryBase;
class recordsetImple;

/// Releases a table only while its database still knows it.
struct tableDeleter
{
    // A null pointer is accepted, and a table that testTablePtr does not confirm is left alone.
    void operator()(table* tb) const;
};

/// The row callback: 0 take, 1 skip, 2 stop (any other value: take).
typedef boost::function<int(const fields&)> validationFunc;

/// The record mapping handed to the read handler; refers to the table.
class map_orm
{
public:
    void setTable(table* tb) { m_tb = tb; }
    table* tb() const { return m_tb; }

private:
    table* m_tb = nullptr;
};

struct map_orm_fdi
{
    explicit map_orm_fdi(map_orm& m) : mapping(m) {}
    // Being a reference, it cannot be pointed at another mapping later, and the map_orm must
    // outlive this object.
    map_orm& mapping;
    short value = -2;
};

class activeObject
{
public:
    activeObject();
    ~activeObject();
    // Copying is deleted because m_map is owned through a plain pointer and m_fdi refers to it.
    activeObject(const activeObject&) = delete;
    activeObject& operator=(const activeObject&) = delete;

    table_ptr m_tb;
    // Must stay declared before m_fdi: members are initialised in declaration order, and the
    // initialiser of m_fdi dereferences this pointer.
    map_orm* m_map;
    map_orm_fdi m_fdi;
    int m_option = 0;
    // Its address is given to the writable record, and to the field definitions of a set while
    // that set is filled.
    fdNmaeAlias m_alias;
    // Null until getWritableRecord is first called; from then on one reference is held here, and
    // the destructor of activeTable gives it back.
    writableRecord* m_record = nullptr;
    // Set to 0 by doJoin before the first addSeekValue and then passed to each of those calls.
    int m_seekCount = 0;
};

class activeTable
{
public:
    activeTable(idatabaseManager* mgr, const char* tableName);
    activeTable(dbmanager_ptr& mgr, const char* tableName);
    activeTable(database* db, const char* tableName, short mode = QV_OPEN_NORMAL);
    activeTable(database_ptr& db, const char* tableName, short mode = QV_OPEN_NORMAL);
    activeTable(database* db, short tableIndex, short mode = QV_OPEN_NORMAL);
    activeTable(database_ptr& db, short tableIndex, short mode = QV_OPEN_NORMAL);
    ~activeTable();
    activeTable(const activeTable&) = delete;
    activeTable& operator=(const activeTable&) = delete;

    static activeTable* create(idatabaseManager* mgr, const char* tableName);
    static activeTable* create(dbmanager_ptr& mgr, const char* tableName);
    static activeTable* create(database* db, const char* tableName, short mode = QV_OPEN_NORMAL);
    static activeTable* create(database_ptr& db, const char* tableName, short mode = QV_OPEN_NORMAL);
    static activeTable* create(database* db, short tableIndex, short mode = QV_OPEN_NORMAL);
    static activeTable* create(database_ptr& db, short tableIndex, short mode = QV_OPEN_NORMAL);
    // Deletes the object, so it is meant for one made by create or new; a local or member
    // activeTable must not call it.
    void release();

    table_ptr table() const;
    activeTable& alias(const char* name, const char* alias);
    activeTable& resetAlias();
    writableRecord& getWritableRecord();
    activeTable& index(int keyNum);
    activeTable& option(int v);
    pq_handle prepare(queryBase& q, bool serverPrepare = false);
    void releaseTable();

    recordset& read(recordset& rs, queryBase& q);
    recordset& read(recordset& rs, pq_handle& stmt);
    recordset& read(recordset& rs, queryBase& q, validationFunc func);
    recordset& read(recordset& rs, pq_handle& stmt, validationFunc func);
    recordset& readMore(recordset& rs);

    // rs supplies the key values and receives the result. The names follow the order of the key
    // segments; each is a field of rs or a constant in brackets, as in "[10]".
    recordset& join(recordset& rs, queryBase& q, const char* name1, const char* name2 = NULL,
                    const char* name3 = NULL, const char* name4 = NULL, const char* name5 = NULL,
                    const char* name6 = NULL, const char* name7 = NULL, const char* name8 = NULL);
    recordset& outerJoin(recordset& rs, queryBase& q, const char* name1, const char* name2 = NULL,
                         const char* name3 = NULL, const char* name4 = NULL, const char* name5 = NULL,
                         const char* name6 = NULL, const char* name7 = NULL, const char* name8 = NULL);
    recordset& join(recordset& rs, pq_handle& stmt, const char* name1, const char* name2 = NULL,
                    const char* name3 = NULL, const char* name4 = NULL, const char* name5 = NULL,
                    const char* name6 = NULL, const char* name7 = NULL, const char* name8 = NULL);
    recordset& outerJoin(recordset& rs, pq_handle& stmt, const char* name1, const char* name2 = NULL,
                         const char* name3 = NULL, const char* name4 = NULL, const char* name5 = NULL,
                         const char* name6 = NULL, const char* name7 = NULL, const char* name8 = NULL);

private:
    client::table& tb() const;
    void bindDatabase(database* db, const char* name, short index, short mode);
    // At most one of q and stmt is set, and neither means to continue the last read. A null func
    // reads without a callback.
    void doRead(recordset& rs, queryBase* q, pq_handle* stmt, const validationFunc* func);
    void doJoin(recordset& rs, queryBase* q, pq_handle* stmt, bool outer, const char* const* names);

    // Owned, and not null once a constructor has finished.
    activeObject* m_obj;
};

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

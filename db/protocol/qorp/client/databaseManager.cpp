/*
 * Hands out the tables of one database as shared pointers, opening a table on the first request
 * for its name and answering later ones from a cache. A flag shared with the pointers' deleter
 * says whether those tables still exist: it is cleared once the manager closes the database, finds
 * it closed or is destroyed, and a new flag serves the tables opened next. table() and endBorrow()
 * first drop cached tables that a close has deleted. newOpenDatabaseManager() connects before it
 * opens.
 */
#include "db/protocol/qorp/client/databaseManager.h"

#include "db/protocol/qorp/client/connectParams.h"
#include "db/protocol/qorp/client/database.h"
#include "db/protocol/qorp/client/dbManagerPool.h"
#include "db/protocol/qorp/client/table.h"
#include "db/protocol/qorp/statusCodes.h"

#include <cstring>
#include <string>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

struct tableDeleter
{
    // A copy of the manager's flag pointer, so a table pointer that outlives the manager can still
    // read it; while it is false, db is not touched.
    std::shared_ptr<bool> owned;
    database* db;

    // With table checking off testTablePtr answers true even for a deleted
    // table, so the manager's own record of the close decides first.
    void operator()(client::table* tb) const
    {
        if (tb && *owned && db->findTable(tb) && nsdatabase::testTablePtr(tb))
            tb->release();
    }
};

}  // namespace

databaseManager::databaseManager()
    : m_dbPtr(database::create(), database::destroy), m_owned(std::make_shared<bool>(true))
{
    m_db = m_dbPtr.get();
    if (!m_db)
        nstable::throwError("Create database", ERROR_LOAD_CLIBRARY);
}

databaseManager::~databaseManager()
{
    forgetClosedTables();
    // Cleared while the flag is still true, so tables held by the cache alone are released here;
    // pointers held elsewhere do nothing after the flag drops.
    m_tables.clear();
    *m_owned = false;
}

void databaseManager::forgetClosedTables()
{
    if (!m_db->isOpened()) {
        // A close, here or elsewhere, deleted every table of the database.
        *m_owned = false;
        m_owned = std::make_shared<bool>(true);
        m_tables.clear();
        return;
    }
    // Closed and opened again since: the old tables are no longer the
    // database's.
    for (auto it = m_tables.begin(); it != m_tables.end();)
        it = m_db->findTable(it->get()) ? it + 1 : m_tables.erase(it);
}

void databaseManager::reset(int)
{
    m_tables.clear();
    *m_owned = false;
    // A new flag rather than the old one set back to true, which would revive the pointers to
    // deleted tables.
    m_owned = std::make_shared<bool>(true);
    m_db->close(false);
}

table_ptr databaseManager::table(const char* name)
{
    forgetClosedTables();
    if (!name)
        name = "";
    for (const table_ptr& t : m_tables)
        if (!std::strcmp(t->tableDef()->tableName(), name))
            return t;
    client::table* tb = m_db->openTable(name, QV_OPEN_NORMAL, true, nullptr, nullptr);
    // Wrapped before the status check, so a table returned along with an error is released when
    // the throw unwinds.
    table_ptr p(tb, tableDeleter{m_owned, m_db});
    if (m_db->stat())
        nstable::throwError((std::string("Open table ") + name).c_str(), m_db->stat());
    if (tb)
        m_tables.push_back(p);
    return p;
}

void databaseManager::use(const connectParams* param)
{
    // An open database is kept even if param names another URI; reset() has to come first to
    // switch.
    if (!param || m_db->isOpened())
        return;
    m_db->open(param->uri(), param->type(), param->mode(), nullptr, nullptr);
    if (m_db->stat())
        nstable::throwError(("Open database : " + uriCutAtPassword(param->uri())).c_str(),
                            m_db->stat());
}

void databaseManager::beginTrn(short bias) { m_db->beginTrn(bias); }
void databaseManager::endTrn() { m_db->endTrn(); }
void databaseManager::abortTrn() { m_db->abortTrn(); }
int databaseManager::enableTrn() { return m_db->enableTrn(); }

void databaseManager::beginSnapshot(short bias, binlogPos* bpos)
{
    m_db->beginSnapshot(bias, bpos);
}

void databaseManager::endSnapshot() { m_db->endSnapshot(); }
const char* databaseManager::uri() const { return m_db->uri(); }
char databaseManager::mode() const { return m_db->mode(); }
bool databaseManager::isOpened() const { return m_db->isOpened(); }
short databaseManager::stat() const { return m_db->stat(); }
unsigned char* databaseManager::clientID() const { return m_db->clientID(); }

void databaseManager::endBorrow()
{
    // Transactions may be nested, so one abort need not bring the count to zero.
    while (m_db->enableTrn() > 0)
        m_db->abortTrn();
    m_db->resetSnapshot();
    forgetClosedTables();
    for (const table_ptr& t : m_tables) {
        t->setQuery(nullptr);
        t->unlock();
    }
}

dbmanager_ptr newOpenDatabaseManager(const connectParams* param)
{
    // param must not be null here, unlike in use(). If connecting or opening throws, the new
    // manager is destroyed on the way out.
    auto m = std::make_shared<databaseManager>();
    if (!m->db()->connect(param->uri(), true))
        nstable::throwError(("Connect database : " + uriCutAtPassword(param->uri())).c_str(),
                            m->db()->stat());
    m->use(param);
    return m;
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

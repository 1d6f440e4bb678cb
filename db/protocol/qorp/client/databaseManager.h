#pragma once
// databaseManager: a manager that owns one database object and caches the
// tables it opened by name.  The tables it hands out are released only while
// it still owns them: once its database was closed (by reset() or by anyone
// else) the close has deleted them, and no table pointer it made releases
// one again.  One thread at a time; no lock.

#include "db/protocol/qorp/client/idatabaseManager.h"

#include <memory>
#include <vector>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

class databaseManager : public idatabaseManager
{
    std::shared_ptr<database> m_dbPtr;
    database* m_db;
    std::vector<table_ptr> m_tables;
    // Shared with the deleters of the tables made while the database stays
    // open; cleared when a close has deleted them.
    std::shared_ptr<bool> m_owned;

    void forgetClosedTables();

public:
    /// Throws with status 200 when no call entry can be bound.
    databaseManager();
    ~databaseManager() override;
    databaseManager(const databaseManager&) = delete;
    databaseManager& operator=(const databaseManager&) = delete;

    /// Closes the database; the cached tables are gone with it.
    void reset(int waitSec) override;
    /// Throws "Open table <name>" with the database status on failure.
    table_ptr table(const char* name) override;
    database* db() const override { return m_db; }
    /// Opens the database unless it is open already; throws "Open database :
    /// " with the URI cut after its "pwd=" and the status on failure.
    void use(const connectParams* param = nullptr) override;
    void unUse() override {}
    void setOption(std::int64_t) override {}
    std::int64_t option() override { return 0; }
    void beginTrn(short bias) override;
    void endTrn() override;
    void abortTrn() override;
    int enableTrn() override;
    void beginSnapshot(short bias = CONSISTENT_READ, binlogPos* bpos = nullptr) override;
    void endSnapshot() override;
    const char* uri() const override;
    char mode() const override;
    bool isOpened() const override;
    short stat() const override;
    unsigned char* clientID() const override;
    /// Aborts the transaction, ends the snapshot, and clears the filters and
    /// unlocks the records of the cached tables.
    void endBorrow() override;
};

/// A new manager connected to param's URI as a new connection and open on
/// it; throws "Connect database : " or "Open database : " with the URI cut
/// after its "pwd=" and the status.
dbmanager_ptr newOpenDatabaseManager(const connectParams* param);

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

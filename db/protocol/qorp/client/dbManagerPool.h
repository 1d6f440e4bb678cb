#pragma once
// The process-wide pool of open database managers, and pooledDbManager, the
// manager that borrows one of them.  A pooled manager is free while the pool
// holds its only reference.  A borrower takes the first free open manager of
// its URI (letter case ignored, the password compared exactly) and mode, or
// adds one while the pool is below its maximum, or waits for a give-back, at
// most the pool's wait limit.  A request no give-back could serve fails at
// once.  Every pool operation takes the pool mutex; waiting releases it, and
// every give-back wakes all waiters under it.  The pool is made on first use
// and empties itself at process end.

#include "db/protocol/qorp/client/connectParams.h"
#include "db/protocol/qorp/client/idatabaseManager.h"
#include "db/protocol/qorp/client/nsdatabase.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

/// Makes a manager connected (as a new connection) and open on param, or
/// throws; the pool uses it to add a manager.
typedef dbmanager_ptr (*dbManagerMaker)(const connectParams* param);

/// The URI and mode by which pooled managers are matched: ASCII letters
/// folded outside the value of "pwd=", which is kept as it is.
std::string poolMatchKey(const char* uri);

/// The URI as a message may show it: up to and including the first "pwd="
/// (any letter case) behind "://"; the whole URI when it has none.
std::string uriCutAtPassword(const char* uri);

class dbManagerPool
{
    struct entry
    {
        dbmanager_ptr manager;
        std::string key;
        char mode;
    };

    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::vector<entry> m_managers;
    int m_maxConnections = 0;
    int m_waiting = 0;
    std::chrono::milliseconds m_waitLimit;
    dbManagerMaker m_maker;
    WIN_TPOOL_SHUTDOWN_PTR m_shutdown;

    dbmanager_ptr findFree(const connectParams* param, const std::string& key);
    bool servableByGiveBack(const connectParams* param, const std::string& key) const;

public:
    /// How long a request waits for a give-back by default.
    static constexpr std::chrono::milliseconds DEFAULT_WAIT_LIMIT{10000};

    dbManagerPool();
    ~dbManagerPool();
    dbManagerPool(const dbManagerPool&) = delete;
    dbManagerPool& operator=(const dbManagerPool&) = delete;

    /// The pool of the process, made on first use.
    static dbManagerPool& instance();
    /// Process end: the call library's thread-pool shutdown entry (when it
    /// has one), then every manager is dropped.
    void end();

    /// A free matching manager, a new one, or one given back in time.
    /// Throws when none can be had; the pool is then as it was.
    dbmanager_ptr acquire(const connectParams* param);
    /// Connects and opens a new manager and appends it; the pool mutex is
    /// held.  Throws with the list unchanged.
    dbmanager_ptr addManager(const connectParams* param);
    /// The maximum becomes n, and n new managers are added.
    void reserve(int n, const connectParams* param);
    void setMaxConnections(int n);
    int maxConnections();
    /// Waits up to waitSec seconds for every manager to be free, then drops
    /// them all.  Returns whether one was still in use.
    bool reset(int waitSec);
    /// Managers held outside the pool.
    int usingCount();
    int size();
    /// Requests (and resets) waiting for a give-back now.
    int waitingCount();

    /// Drops the borrower's references and wakes every waiter.
    void giveBack(std::vector<dbmanager_ptr>& used);

    void setWaitLimit(std::chrono::milliseconds limit);
    /// Replaces how managers are made (NULL: the database manager).
    void setMaker(dbManagerMaker maker);
};

/// A manager borrowed from the pool.  Without a current manager its
/// operations do nothing and give empty results.
class pooledDbManager : public idatabaseManager
{
    dbmanager_ptr m_current;
    bool m_inUse = false;
    std::vector<dbmanager_ptr> m_used;

public:
    pooledDbManager() {}
    explicit pooledDbManager(const connectParams* param) { use(param); }
    ~pooledDbManager() override;
    pooledDbManager(const pooledDbManager&) = delete;
    pooledDbManager& operator=(const pooledDbManager&) = delete;

    void reset(int waitSec) override;
    table_ptr table(const char* name) override;
    database* db() const override;
    void use(const connectParams* param = nullptr) override;
    void unUse() override;
    void setOption(std::int64_t v) override;
    std::int64_t option() override;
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

    bool inUse() const { return m_inUse; }

    static void setMaxConnections(int n);
    static int maxConnections();
    static void reserve(int n, const connectParams* param);
    static int usingCount();
};

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

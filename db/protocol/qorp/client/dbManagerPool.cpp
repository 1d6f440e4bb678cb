/*
 * Lends open database managers to borrowers and takes them back, with one mutex guarding the list,
 * the limits and the count of waiters. No busy flag is kept for a manager: its pointer's use count
 * tells, so lending is copying the pointer and giving back is dropping the copies. acquire() looks
 * for a free match, then adds a manager, then waits and looks again. pooledDbManager builds on
 * this: use() borrows a manager and makes it current, the forwarding methods act on the current
 * one, and unUse() or the destructor cleans up and returns everything borrowed.
 */
#include "db/protocol/qorp/client/dbManagerPool.h"

#include "db/protocol/qorp/client/databaseManager.h"
#include "db/protocol/qorp/client/nstable.h"
#include "rtl/exception.h"

#include <cstdlib>
#include <cstring>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

// Folds ASCII letters only and ignores the locale, so bytes of multi-byte characters pass
// unchanged.
char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

/// The first "pwd=" (any letter case) behind "://", or NULL.
const char* findPassword(const char* uri)
{
    const char* p = std::strstr(uri, "://");
    if (!p)
        return nullptr;
    // The tests stop at the first mismatch, so a terminator right behind a "P" or "PW" ends them
    // before anything past the string is read.
    for (p += 3; *p; ++p)
        if (upper(p[0]) == 'P' && upper(p[1]) == 'W' && upper(p[2]) == 'D' && p[3] == '=')
            return p;
    return nullptr;
}

[[noreturn]] void throwMessage(const std::string& msg)
{
    throw rtl::exception() << rtl::errMessage(msg);
}

}  // namespace

std::string poolMatchKey(const char* uri)
{
    std::string key(uri ? uri : "");
    const char* pwd = uri ? findPassword(uri) : nullptr;
    const std::size_t from = pwd ? std::size_t(pwd - uri) + 4 : key.size();
    // With no "&" behind the password this is npos, and the value counts as running to the end of
    // the URI.
    const std::size_t to = pwd ? key.find('&', from) : std::string::npos;
    for (std::size_t i = 0; i < key.size(); ++i)
        if (i < from || (to != std::string::npos && i >= to))
            key[i] = upper(key[i]);
    return key;
}

std::string uriCutAtPassword(const char* uri)
{
    if (!uri)
        return std::string();
    const char* pwd = findPassword(uri);
    return pwd ? std::string(uri, std::size_t(pwd - uri) + 4) : std::string(uri);
}

constexpr std::chrono::milliseconds dbManagerPool::DEFAULT_WAIT_LIMIT;

dbManagerPool::dbManagerPool()
    : m_waitLimit(DEFAULT_WAIT_LIMIT), m_maker(nullptr),
      m_shutdown(nsdatabase::getWinTPoolShutdownFunc())
{
    // What the managers use at their end is made before the pool, so that it
    // is torn down only after the pool's exit handler ran: the libraries
    // loaded by name and the registry of live table handles.
    getBtrvEntryPoint();
    nstable::test(nullptr);
}

dbManagerPool::~dbManagerPool() = default;

namespace {

void endPoolAtExit() { dbManagerPool::instance().end(); }

}  // namespace

dbManagerPool& dbManagerPool::instance()
{
    // Never deleted: a pooled manager that outlives the exit handler (a
    // static of its user's) still gives back to a live pool.  The handler,
    // registered after the libraries were loaded, runs before they are torn
    // down.
    static dbManagerPool* pool = [] {
        dbManagerPool* p = new dbManagerPool();
        // The initializer of a local static runs once even when several threads make the first
        // call, so the handler is registered once.
        std::atexit(endPoolAtExit);
        return p;
    }();
    return *pool;
}

void dbManagerPool::end()
{
    if (m_shutdown)
        m_shutdown();
    // Zero seconds means no waiting round: a manager still borrowed leaves the list and lives on
    // until its borrower lets go.
    reset(0);
}

dbmanager_ptr dbManagerPool::findFree(const connectParams* param, const std::string& key)
{
    for (entry& e : m_managers) {
        // A count of 1 cannot rise behind our back: the only reference is the one in the list, and
        // it is copied under the mutex, which the caller holds.
        if (e.manager.use_count() != 1)
            continue;
        // Without param the first free manager will do, whatever its key, mode or open state. The
        // returned copy raises the count to 2, so the manager is taken before the mutex is
        // released.
        if (!param || (e.key == key && e.mode == param->mode() && e.manager->isOpened()))
            return e.manager;
    }
    return dbmanager_ptr();
}

bool dbManagerPool::servableByGiveBack(const connectParams* param, const std::string& key) const
{
    for (const entry& e : m_managers)
        if (e.manager.use_count() > 1 && (!param || (e.key == key && e.mode == param->mode())))
            return true;
    return false;
}

dbmanager_ptr dbManagerPool::acquire(const connectParams* param)
{
    const std::string key = param ? poolMatchKey(param->uri()) : std::string();
    std::unique_lock<std::mutex> lock(m_mutex);
    // Fixed once before the loop, so wake-ups that bring no matching manager do not restart the
    // limit.
    const auto deadline = std::chrono::steady_clock::now() + m_waitLimit;
    bool timedOut = false;
    for (;;) {
        if (dbmanager_ptr m = findFree(param, key))
            return m;
        // A request without param has no URI to connect to and so never adds. The maximum starts
        // at 0, so nothing is added here until it is raised. Connecting happens under the mutex
        // and holds up the other pool operations meanwhile.
        if (param && int(m_managers.size()) < m_maxConnections)
            return addManager(param);
        const std::string shown = param ? uriCutAtPassword(param->uri()) : std::string();
        // With a maximum of 2 and both managers on another URI, the request fails here without
        // waiting, even if both are free: a free manager is not exchanged for one of another key.
        if (!servableByGiveBack(param, key))
            throwMessage("No database manager can be had for : " + shown);
        // Tested only after another look at the pool, so a manager given back right at the
        // deadline is still handed out.
        if (timedOut)
            throwMessage("Waiting for a database manager timed out : " + shown);
        ++m_waiting;
        timedOut = m_cond.wait_until(lock, deadline) == std::cv_status::timeout;
        --m_waiting;
    }
}

dbmanager_ptr dbManagerPool::addManager(const connectParams* param)
{
    dbmanager_ptr m = m_maker ? m_maker(param) : newOpenDatabaseManager(param);
    m_managers.push_back(entry{m, poolMatchKey(param->uri()), param->mode()});
    return m;
}

void dbManagerPool::reserve(int n, const connectParams* param)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_maxConnections = n;
    // These come on top of what the pool holds: with 2 managers present, reserve(3, param) leaves
    // 5 and a maximum of 3. Each returned pointer is dropped at once, which makes the new manager
    // free.
    if (param)
        for (int i = 0; i < n; ++i)
            addManager(param);
    m_cond.notify_all();
}

void dbManagerPool::setMaxConnections(int n)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Lowering the maximum drops no manager; acquire() just adds none until the list is shorter
    // than n.
    m_maxConnections = n;
    m_cond.notify_all();  // a raised maximum lets waiters add
}

bool dbManagerPool::reset(int waitSec)
{
    std::vector<entry> dropped;
    bool inUse = false;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        auto anyInUse = [this] {
            for (const entry& e : m_managers)
                if (e.manager.use_count() > 1)
                    return true;
            return false;
        };
        // Two seconds make 20 rounds of 100 ms. A wake-up by a give-back uses up a round too, so
        // the wait can end before the full time.
        for (int round = 0; round < waitSec * 10 && anyInUse(); ++round) {
            ++m_waiting;
            m_cond.wait_for(lock, std::chrono::milliseconds(100));
            --m_waiting;
        }
        inUse = anyInUse();
        dropped.swap(m_managers);
        m_cond.notify_all();  // room to add for those who wait
    }
    // The managers end their connections outside the mutex.
    dropped.clear();
    return inUse;
}

int dbManagerPool::usingCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (const entry& e : m_managers)
        if (e.manager.use_count() > 1)
            ++n;
    return n;
}

int dbManagerPool::size()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_managers.size());
}

int dbManagerPool::waitingCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waiting;
}

void dbManagerPool::giveBack(std::vector<dbmanager_ptr>& used)
{
    // A manager the pool dropped meanwhile ends with its last borrower, after
    // the mutex is released.
    std::vector<dbmanager_ptr> unpooled;
    {
        // The references are dropped under the mutex so that a waiter cannot read the old counts,
        // miss the change and then sleep through the notification.
        std::lock_guard<std::mutex> lock(m_mutex);
        while (!used.empty()) {
            if (used.back().use_count() == 1)
                unpooled.push_back(std::move(used.back()));
            used.pop_back();
        }
        m_cond.notify_all();
    }
}

int dbManagerPool::maxConnections()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_maxConnections;
}

void dbManagerPool::setWaitLimit(std::chrono::milliseconds limit)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Requests already waiting keep the deadline they computed at their start.
    m_waitLimit = limit;
}

void dbManagerPool::setMaker(dbManagerMaker maker)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_maker = maker;
}

// pooledDbManager

pooledDbManager::~pooledDbManager()
{
    if (m_inUse)
        unUse();
}

void pooledDbManager::use(const connectParams* param)
{
    // When this throws, the earlier current manager stays in place. A second use() without unUse()
    // borrows one more, and the earlier ones stay borrowed until unUse().
    m_current = dbManagerPool::instance().acquire(param);
    m_inUse = true;
    m_used.push_back(m_current);
}

void pooledDbManager::unUse()
{
    // The last borrower's state must not reach the next one; a manager whose
    // clean-up fails is still given back (its state is then the server's).
    for (auto it = m_used.rbegin(); it != m_used.rend(); ++it) {
        try {
            (*it)->endBorrow();
        } catch (...) {
        }
    }
    // Must come before giveBack(): this extra reference would keep the count at 2, and the pool
    // would go on seeing the manager as in use.
    m_current.reset();
    dbManagerPool::instance().giveBack(m_used);
    m_inUse = false;
}

// Acts on the whole pool, not just on this borrower. A listed manager that this object still holds
// counts as in use, so the wait then runs through all its rounds.
void pooledDbManager::reset(int waitSec) { dbManagerPool::instance().reset(waitSec); }

table_ptr pooledDbManager::table(const char* name)
{
    return m_current ? m_current->table(name) : table_ptr();
}

database* pooledDbManager::db() const { return m_current ? m_current->db() : nullptr; }

void pooledDbManager::setOption(std::int64_t v)
{
    if (m_current)
        m_current->setOption(v);
}

std::int64_t pooledDbManager::option() { return m_current ? m_current->option() : 0; }

void pooledDbManager::beginTrn(short bias)
{
    if (m_current)
        m_current->beginTrn(bias);
}

void pooledDbManager::endTrn()
{
    if (m_current)
        m_current->endTrn();
}

void pooledDbManager::abortTrn()
{
    if (m_current)
        m_current->abortTrn();
}

int pooledDbManager::enableTrn() { return m_current ? m_current->enableTrn() : 0; }

void pooledDbManager::beginSnapshot(short bias, binlogPos* bpos)
{
    if (m_current)
        m_current->beginSnapshot(bias, bpos);
}

void pooledDbManager::endSnapshot()
{
    if (m_current)
        m_current->endSnapshot();
}

const char* pooledDbManager::uri() const { return m_current ? m_current->uri() : ""; }

char pooledDbManager::mode() const { return m_current ? m_current->mode() : 0; }

bool pooledDbManager::isOpened() const { return m_current && m_current->isOpened(); }

short pooledDbManager::stat() const { return m_current ? m_current->stat() : 0; }

unsigned char* pooledDbManager::clientID() const
{
    return m_current ? m_current->clientID() : nullptr;
}

void pooledDbManager::setMaxConnections(int n) { dbManagerPool::instance().setMaxConnections(n); }

int pooledDbManager::maxConnections() { return dbManagerPool::instance().maxConnections(); }

void pooledDbManager::reserve(int n, const connectParams* param)
{
    dbManagerPool::instance().reserve(n, param);
}

int pooledDbManager::usingCount() { return dbManagerPool::instance().usingCount(); }

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

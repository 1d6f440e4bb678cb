#pragma once
// The server's view of its connections for the monitor commands: who is
// connected from where, which databases and tables each uses with its read
// and write counts, whether it is in a transaction or a snapshot, and the
// server-wide high-availability state (role, lock holder, transaction
// block, failover switch).  Thread-safe: each connection updates its own
// entry, any connection lists them all.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace hvn {
namespace engine {
namespace server {

/// Open-mode and state bits of a monitor record.
enum : std::uint8_t {
    USE_IN_TRANSACTION = 0x01, USE_IN_SNAPSHOT = 0x02, USE_OPEN_NORMAL = 0x04, USE_OPEN_READONLY = 0x08,
    USE_OPEN_EXCLUSIVE = 0x10, USE_OPEN_READONLY_EXCLUSIVE = 0x20,
};

struct TableUse {
    std::string database;
    std::string name;
    std::uint32_t reads = 0, inserts = 0, updates = 0, deletes = 0;
    std::uint8_t mode = 0;  // USE_OPEN_*
};

/// What a listing sees of one connection.
struct ConnectionView {
    std::uint32_t id = 0;
    std::string user;
    std::string peer;
    std::uint8_t state = 0;  // USE_IN_TRANSACTION, USE_IN_SNAPSHOT
    std::vector<std::string> databases;  // in first-use order
    std::vector<TableUse> tables;        // in open order
};

class ConnectionEntry {
public:
    ConnectionEntry(std::uint32_t id, const std::string& user, const std::string& peer, bool admin)
        : m_id(id), m_user(user), m_peer(peer), m_admin(admin) {}

    std::uint32_t id() const { return m_id; }
    const std::string& user() const { return m_user; }
    bool admin() const { return m_admin; }
    const std::string& peer() const { return m_peer; }

    /// A table opened on a handle (its 12 core bytes as a key).
    void opened(const std::string& handle, const std::string& database, const std::string& table, std::uint8_t mode);
    void closed(const std::string& handle);
    enum Count { READ, INSERT, UPDATE, DELETE };
    void counted(const std::string& handle, Count what);
    void setState(std::uint8_t bit, bool on);

    /// Asks the connection to end: its next call is answered 3801.
    void requestEnd() { m_endRequested.store(true); }
    bool endRequested() const { return m_endRequested.load(); }

    ConnectionView view() const;

private:
    const std::uint32_t m_id;
    const std::string m_user;
    const std::string m_peer;
    const bool m_admin;
    std::atomic<bool> m_endRequested{false};
    mutable std::mutex m_lock;
    std::uint8_t m_state = 0;
    std::vector<std::pair<std::string, TableUse>> m_tables;  // by handle, open order
};

class ConnRegistry {
public:
    std::shared_ptr<ConnectionEntry> add(std::uint32_t id, const std::string& user, const std::string& peer,
                                         bool admin);
    /// Leaves the registry; a high-availability lock it held is freed.
    void remove(std::uint32_t id);
    std::vector<ConnectionView> list() const;
    std::shared_ptr<ConnectionEntry> find(std::uint32_t id) const;
    std::vector<std::shared_ptr<ConnectionEntry>> all() const;

    /// One holder server-wide: true when `id` holds it now.
    bool haLock(std::uint32_t id);
    /// Frees the lock when `id` holds it; true then.
    bool haUnlock(std::uint32_t id);

    std::atomic<int> role{2};  // HA_ROLE_NONE
    std::atomic<bool> transactionBlock{false};
    std::atomic<bool> failover{false};

private:
    mutable std::mutex m_lock;
    std::map<std::uint32_t, std::shared_ptr<ConnectionEntry>> m_entries;
    std::uint32_t m_haHolder = 0;  // 0: none (connection ids start at 1)
};

}  // namespace server
}  // namespace engine
}  // namespace hvn

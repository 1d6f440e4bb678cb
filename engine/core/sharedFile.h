#pragma once
// What one engine knows about a table file that its clients use: the open
// handles and their modes, the record locks, and a write generation.  Other
// processes are kept out through open-file-description locks on bytes far
// beyond any SQLite lock range: one byte for the open mode (shared for a
// normal open, exclusive for an exclusive one) and one byte per record lock.
// Such locks belong to the engine's own descriptor, which stays open while
// the file is in use (closing a descriptor would drop SQLite's own locks of
// this process on the file).

#include <array>
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

namespace hvn {
namespace engine {

class SharedFile {
public:
    explicit SharedFile(const std::string& path);
    ~SharedFile();
    SharedFile(const SharedFile&) = delete;
    SharedFile& operator=(const SharedFile&) = delete;

    const std::string& path() const { return m_path; }

    /// Registers an open; false (status 85) when the mode conflicts with an
    /// open of this engine or of another process.
    bool addOpen(bool exclusive);
    void removeOpen(bool exclusive);
    int openCount() const { return m_opens; }

    /// True when no other process has the file open (drop, rename, replace).
    bool unusedElsewhere();

    /// Takes the lock of record `id` for `owner`; false when another owner
    /// (of this engine or another process) holds it.
    bool lockRecord(std::int64_t id, std::uint32_t owner);
    void unlockRecord(std::int64_t id, std::uint32_t owner);
    /// True when `owner` may change record `id` (no one else holds its lock).
    bool mayChange(std::int64_t id, std::uint32_t owner);

    std::uint64_t generation() const { return m_generation; }

    /// The engine's own descriptor of the file (-1 when it could not open it).
    int descriptor() const { return m_fd; }
    /// True when some connection holds or waits for the file's write lock
    /// (SQLite's reserved or pending lock), in this process or another; also
    /// when that cannot be told.  Any descriptor of the file will do.
    static bool writerWaits(int fd);
    void bump() { ++m_generation; }

    /// Lock waits: a request refused for a lock on this file waits here
    /// (with the engine mutex) until a record lock of the file or a
    /// transaction that used it ends.
    std::condition_variable released;
    std::uint64_t releases() const { return m_releases; }
    void noteRelease()
    {
        ++m_releases;
        released.notify_all();
        wakeFirst();
    }
    /// Waiters for the file's transaction lock (85) queue in arrival order
    /// and sleep on a condition of their own: a release wakes the first
    /// only, so it costs one retry however many wait.
    std::uint64_t enqueue()
    {
        m_queue.push_back(Waiter{++m_lastTicket, nullptr});
        return m_lastTicket;
    }
    void leave(std::uint64_t ticket)
    {
        auto it = std::find_if(m_queue.begin(), m_queue.end(), [&](const Waiter& w) { return w.ticket == ticket; });
        if (it == m_queue.end())
            return;
        const bool wasFirst = it == m_queue.begin();
        m_queue.erase(it);
        if (wasFirst)
            wakeFirst();  // the next one is first now
    }
    /// The condition the waiter of `ticket` sleeps on now, or NULL.
    void sleepsOn(std::uint64_t ticket, std::condition_variable* cv)
    {
        for (Waiter& w : m_queue)
            if (w.ticket == ticket)
                w.cv = cv;
    }
    void wakeAll()
    {
        released.notify_all();
        for (Waiter& w : m_queue)
            if (w.cv)
                w.cv->notify_one();
    }
    bool first(std::uint64_t ticket) const { return !m_queue.empty() && m_queue.front().ticket == ticket; }

    /// Clients (session, identifier) whose transaction used the file, so
    /// that a write looks at those only; entries may be stale and are
    /// checked by the reader.
    typedef std::pair<std::uint64_t, std::array<unsigned char, 16>> ClientKey;
    std::set<ClientKey>& txnUsers() { return m_txnUsers; }

private:
    bool setLock(std::int64_t offset, short type);

    std::string m_path;
    int m_fd = -1;
    int m_opens = 0;
    bool m_exclusive = false;
    std::unordered_map<std::int64_t, std::uint32_t> m_locks;
    std::uint64_t m_generation = 0;
    std::uint64_t m_releases = 0;
    std::uint64_t m_lastTicket = 0;
    struct Waiter {
        std::uint64_t ticket;
        std::condition_variable* cv;
    };
    void wakeFirst()
    {
        if (!m_queue.empty() && m_queue.front().cv)
            m_queue.front().cv->notify_one();
    }
    std::deque<Waiter> m_queue;
    std::set<ClientKey> m_txnUsers;
};

}  // namespace engine
}  // namespace hvn

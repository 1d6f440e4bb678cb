/*
 * Keeps the live picture of the server's connections that the monitor commands list. Each
 * ConnectionEntry guards its own open tables, counters and state bits with its own mutex, while
 * ConnRegistry's mutex guards the id map and the holder of the high-availability lock. A listing
 * first copies the entry pointers under the registry lock and then asks each entry for a view
 * under that entry's lock, so the two locks are not held together.
 */
#include "engine/server/connRegistry.h"

#include <algorithm>

namespace hvn {
namespace engine {
namespace server {

void ConnectionEntry::opened(const std::string& handle, const std::string& database, const std::string& table,
                             std::uint8_t mode)
{
    std::lock_guard<std::mutex> g(m_lock);
    TableUse use;
    use.database = database;
    use.name = table;
    use.mode = mode;
    // A handle opened again keeps its place in the open order, but its entry is replaced whole, so
    // its counters restart at 0.
    for (auto& t : m_tables) {
        if (t.first == handle) {
            t.second = use;
            return;
        }
    }
    m_tables.emplace_back(handle, use);
}

void ConnectionEntry::closed(const std::string& handle)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_tables.erase(std::remove_if(m_tables.begin(), m_tables.end(),
                                  [&](const std::pair<std::string, TableUse>& t) { return t.first == handle; }),
                   m_tables.end());
}

void ConnectionEntry::counted(const std::string& handle, Count what)
{
    std::lock_guard<std::mutex> g(m_lock);
    for (auto& t : m_tables) {
        // A handle that is not listed falls through the loop and nothing is counted.
        if (t.first != handle)
            continue;
        std::uint32_t& n = what == READ ? t.second.reads
                         : what == INSERT ? t.second.inserts
                         : what == UPDATE ? t.second.updates : t.second.deletes;
        ++n;
        return;
    }
}

void ConnectionEntry::setState(std::uint8_t bit, bool on)
{
    std::lock_guard<std::mutex> g(m_lock);
    // Clearing 0x01 from 0x03 leaves 0x02; other bits stay as they were.
    m_state = static_cast<std::uint8_t>(on ? (m_state | bit) : (m_state & ~bit));
}

ConnectionView ConnectionEntry::view() const
{
    ConnectionView v;
    v.id = m_id;
    v.user = m_user;
    v.peer = m_peer;
    // The id, user and peer are const members, so only the state and the tables need the lock.
    std::lock_guard<std::mutex> g(m_lock);
    v.state = m_state;
    for (const auto& t : m_tables) {
        v.tables.push_back(t.second);
        // Tables in databases a, b, a give the list a, b.
        if (std::find(v.databases.begin(), v.databases.end(), t.second.database) == v.databases.end())
            v.databases.push_back(t.second.database);
    }
    return v;
}

std::shared_ptr<ConnectionEntry> ConnRegistry::add(std::uint32_t id, const std::string& user,
                                                   const std::string& peer, bool admin)
{
    auto e = std::make_shared<ConnectionEntry>(id, user, peer, admin);
    std::lock_guard<std::mutex> g(m_lock);
    m_entries[id] = e;
    return e;
}

void ConnRegistry::remove(std::uint32_t id)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_entries.erase(id);
    // Freed under the same lock as the erase, so a departed connection cannot keep others out.
    if (m_haHolder == id)
        m_haHolder = 0;
}

std::vector<std::shared_ptr<ConnectionEntry>> ConnRegistry::all() const
{
    std::lock_guard<std::mutex> g(m_lock);
    std::vector<std::shared_ptr<ConnectionEntry>> out;
    for (const auto& e : m_entries)
        out.push_back(e.second);
    return out;
}

std::vector<ConnectionView> ConnRegistry::list() const
{
    std::vector<ConnectionView> out;
    // Shared ownership keeps an entry valid here even if its connection is removed meanwhile.
    for (const auto& e : all())
        out.push_back(e->view());
    return out;
}

std::shared_ptr<ConnectionEntry> ConnRegistry::find(std::uint32_t id) const
{
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_entries.find(id);
    return it == m_entries.end() ? nullptr : it->second;
}

bool ConnRegistry::haLock(std::uint32_t id)
{
    std::lock_guard<std::mutex> g(m_lock);
    // Asking again as the holder succeeds without counting: one haUnlock frees it.
    if (m_haHolder == 0)
        m_haHolder = id;
    return m_haHolder == id;
}

bool ConnRegistry::haUnlock(std::uint32_t id)
{
    std::lock_guard<std::mutex> g(m_lock);
    if (m_haHolder != id)
        return false;
    m_haHolder = 0;
    return true;
}

}  // namespace server
}  // namespace engine
}  // namespace hvn

/*
 * Maps connection numbers to shared connections, each with a count of its users, and stores such a
 * number in a client identifier's first bytes. Adding a connection counts its first user. The
 * release that brings the count to zero removes the entry and hands the connection back. Each
 * table access takes the one registry mutex; the identifier helpers take no lock.
 */
#include "engine/callib/connections.h"

#include <cstring>
#include <map>
#include <mutex>

namespace hvn {
namespace engine {
namespace callib {

namespace {

struct Entry {
    ConnectionPtr connection;
    unsigned users = 0;
};

struct Registry {
    std::mutex mutex;
    std::map<std::uint32_t, Entry> entries;
    std::uint32_t next = 1;
};

Registry& registry()
{
    // Never destroyed: callers may still call from static destructors.
    static Registry* r = new Registry;
    return *r;
}

void put16(unsigned char* p, std::uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

}  // namespace

ConnectionPtr findConnection(std::uint32_t number)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.mutex);
    auto it = r.entries.find(number);
    return it == r.entries.end() ? ConnectionPtr() : it->second.connection;
}

std::uint32_t addConnection(const ConnectionPtr& c)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.mutex);
    std::uint32_t number = r.next++;
    // Zero is skipped on wrap, because an identifier cleared by unbindClientId reads back as
    // number 0.
    if (r.next == 0)
        r.next = 1;
    r.entries[number] = Entry{c, 1};
    return number;
}

bool addUser(std::uint32_t number)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.mutex);
    auto it = r.entries.find(number);
    if (it == r.entries.end())
        return false;
    ++it->second.users;
    return true;
}

ConnectionPtr releaseUser(std::uint32_t number)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.mutex);
    auto it = r.entries.find(number);
    // An unknown number and a connection that still has users both give an empty pointer; with two
    // users, the first release only lowers the count to 1.
    if (it == r.entries.end() || --it->second.users > 0)
        return ConnectionPtr();
    // This copy keeps the connection alive past the erase, so the caller can still break its link.
    ConnectionPtr last = it->second.connection;
    r.entries.erase(it);
    return last;
}

std::uint32_t connectionNumber(const unsigned char* clientId)
{
    return static_cast<std::uint32_t>(clientId[0]) | (static_cast<std::uint32_t>(clientId[1]) << 8) |
           (static_cast<std::uint32_t>(clientId[2]) << 16) | (static_cast<std::uint32_t>(clientId[3]) << 24);
}

// The caller holds the connection's lock, since its settings are read here. Number 0x0102 is
// stored as 02 01 00 00, the order connectionNumber reads.
void bindClientId(unsigned char* clientId, std::uint32_t number, const Connection& c)
{
    for (int i = 0; i < 4; ++i)
        clientId[i] = static_cast<unsigned char>(number >> (8 * i));
    put16(clientId + 4, c.isolation());
    put16(clientId + 6, c.lockWaitSeconds());
}

void unbindClientId(unsigned char* clientId)
{
    std::memset(clientId, 0, 8);
}

}  // namespace callib
}  // namespace engine
}  // namespace hvn

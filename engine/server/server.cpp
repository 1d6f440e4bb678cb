#include "engine/server/server.h"

#include <errno.h>
#include <malloc.h>

#include <chrono>
#include <cstring>
#include <system_error>

#include "engine/server/log.h"
#include "engine/wire/netStatus.h"

namespace hvn {
namespace engine {
namespace server {

namespace {
const int ACCEPT_POLL_MS = 100;
// Out of descriptors: the pending connection stays queued, so waiting on the
// listener would return at once.
const auto ACCEPT_BACKOFF = std::chrono::milliseconds(100);
// Trimming walks the heap: at most this often however many connections end.
const auto TRIM_INTERVAL = std::chrono::milliseconds(100);

bool outOfResources(int err)
{
    return err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM;
}
}  // namespace

Server::~Server()
{
    reap(true);
}

int Server::listen(const std::string& addr, unsigned short port)
{
    return wire::listenOn(addr, port, m_listener, m_port);
}

void Server::run(const std::atomic<bool>& stop)
{
    bool starved = false;
    while (!stop.load()) {
        wire::Socket link;
        std::string peer;
        const int rc = wire::acceptFrom(m_listener, link, ACCEPT_POLL_MS, &peer);
        if (rc == 0) {
            starved = false;
            accepted(link, peer);
        } else if (rc > 0) {
            if (!starved)
                logLine(LogLevel::Error, 0, std::string(),
                        std::string("cannot accept connections: ") + std::strerror(rc) + " (backing off)");
            starved = outOfResources(rc) || starved;
            std::this_thread::sleep_for(ACCEPT_BACKOFF);
        }
        reap(false);
    }
    m_listener.close();
    // Lock waiters answer now; their transactions roll back as their
    // sessions close.
    m_ctx.engine.interruptWaits();
    reap(true);
}

void Server::accepted(wire::Socket& link, const std::string& peer)
{
    reap(false);
    const std::uint32_t id = m_nextId++;
    if (m_live.size() >= m_maxConnections) {
        logLine(LogLevel::Warning, id, peer, "refused: " + std::to_string(m_maxConnections) +
                                                 " connections are served already (--max-connections)");
        refuseConnection(link, wire::netStatus::ERROR_QV_CONNECTION_FAILURE);
        return;
    }
    std::unique_ptr<Live> live(new Live);
    live->link = std::move(link);
    Live* l = live.get();
    const ServerContext ctx = m_ctx;
    try {
        l->thread = std::thread([ctx, l, id, peer] {
            runSession(ctx, l->link, id, peer);
            l->done.store(true);
        });
    } catch (const std::system_error& e) {
        logLine(LogLevel::Error, id, peer, std::string("refused: no thread for the connection: ") + e.what());
        refuseConnection(l->link, wire::netStatus::ERROR_QV_CONNECTION_FAILURE);
        return;
    }
    m_live.push_back(std::move(live));
}

void Server::reap(bool all)
{
    bool reaped = false;
    for (auto it = m_live.begin(); it != m_live.end();) {
        Live& l = **it;
        if (all && !l.done.load())
            l.link.shutdownBoth();  // wakes the session's read
        if (all || l.done.load()) {
            if (l.thread.joinable())
                l.thread.join();
            it = m_live.erase(it);
            reaped = true;
        } else {
            ++it;
        }
    }
    // What the ended connections freed goes back to the system: each
    // thread's allocations sit in an arena of their own, which the
    // allocator would otherwise keep.
    m_trimPending = m_trimPending || reaped;
    const auto now = std::chrono::steady_clock::now();
    if (m_trimPending && !all && now - m_lastTrim >= TRIM_INTERVAL) {
        m_lastTrim = now;
        m_trimPending = false;
        ::malloc_trim(0);
    }
}

}  // namespace server
}  // namespace engine
}  // namespace hvn

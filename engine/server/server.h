#pragma once
// The listener of the server: accepts connections and runs each in a thread
// of its own, at most `maxConnections` at once (more are answered with a
// refusal and closed), until `stop` is set; then ends every connection and
// waits for their threads.  Out of descriptors, it backs off instead of
// spinning.

#include <atomic>
#include <chrono>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/server/session.h"

namespace hvn {
namespace engine {
namespace server {

class Server {
public:
    Server(const ServerContext& ctx, unsigned maxConnections) : m_ctx(ctx), m_maxConnections(maxConnections) {}
    ~Server();

    /// Binds the listener; 0 or an errno value.  `port` 0 takes a free one.
    int listen(const std::string& addr, unsigned short port);
    unsigned short port() const { return m_port; }
    /// The port the monitor reports (known only once listening).
    void setPortShown(unsigned short port) { m_ctx.port = port; }

    /// Accepts until `stop` becomes true, then ends every connection.
    void run(const std::atomic<bool>& stop);

private:
    struct Live {
        wire::Socket link;
        std::thread thread;
        std::atomic<bool> done{false};
    };

    void accepted(wire::Socket& link, const std::string& peer);
    void reap(bool all);

    ServerContext m_ctx;
    unsigned m_maxConnections;
    wire::Socket m_listener;
    unsigned short m_port = 0;
    std::uint32_t m_nextId = 1;
    std::list<std::unique_ptr<Live>> m_live;
    std::chrono::steady_clock::time_point m_lastTrim;
    bool m_trimPending = false;
};

}  // namespace server
}  // namespace engine
}  // namespace hvn

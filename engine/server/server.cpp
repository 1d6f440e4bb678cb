#include "engine/server/server.h"

namespace hvn {
namespace engine {
namespace server {

namespace {
const int ACCEPT_POLL_MS = 100;
}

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
    while (!stop.load()) {
        wire::Socket link;
        if (wire::acceptFrom(m_listener, link, ACCEPT_POLL_MS)) {
            std::unique_ptr<Live> live(new Live);
            live->link = std::move(link);
            Live* l = live.get();
            const std::uint32_t id = m_nextId++;
            const ServerContext ctx = m_ctx;
            l->thread = std::thread([ctx, l, id] {
                runSession(ctx, l->link, id);
                l->done.store(true);
            });
            m_live.push_back(std::move(live));
        }
        reap(false);
    }
    m_listener.close();
    reap(true);
}

void Server::reap(bool all)
{
    for (auto it = m_live.begin(); it != m_live.end();) {
        Live& l = **it;
        if (all && !l.done.load())
            l.link.shutdownBoth();  // wakes the session's read
        if (all || l.done.load()) {
            if (l.thread.joinable())
                l.thread.join();
            it = m_live.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace server
}  // namespace engine
}  // namespace hvn

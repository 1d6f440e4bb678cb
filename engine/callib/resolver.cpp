#include "engine/callib/resolver.h"

#include <atomic>
#include <cstring>

#include "engine/wire/qorpUri.h"

namespace hvn {
namespace engine {
namespace callib {

using namespace hvn::db::layout;

namespace {
std::atomic<HANAME_RESOLVER_PTR> g_resolver{nullptr};
}

void setResolver(HANAME_RESOLVER_PTR resolver)
{
    g_resolver.store(resolver);
}

void resolve(std::string& host, const std::string& portText, unsigned short& port, bool fresh)
{
    HANAME_RESOLVER_PTR cb = g_resolver.load();
    if (!cb)
        return;
    char buf[QORP_RESOLVER_BUF] = {};
    unsigned int flags = fresh ? static_cast<unsigned int>(QORP_RESOLVE_FRESH) : 0u;
    const char* answer = nullptr;
    try {
        answer = cb(host.c_str(), portText.c_str(), buf, flags);
    } catch (...) {
        // The callback belongs to the caller's library; its failure means
        // "no answer", never an exception through the C entry.
        answer = nullptr;
    }
    if (!answer)
        return;
    std::string text(answer, strnlen(answer, QORP_RESOLVER_BUF - 1));
    std::string newHost;
    unsigned short newPort = port;
    if (!text.empty() && wire::parseHostPort(text, newHost, newPort)) {
        host = newHost;
        port = newPort;
    }
}

}  // namespace callib
}  // namespace engine
}  // namespace hvn

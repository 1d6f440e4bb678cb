#pragma once
// One connection of the server: the login, then calls until the client
// closes the link, a timeout ends it or the server stops.  The connection's
// engine session is closed at the end, which aborts its transactions and
// releases its locks and files.

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/core/engine.h"
#include "engine/server/connRegistry.h"
#include "engine/server/credentials.h"
#include "engine/server/dataFolder.h"
#include "engine/server/loginGuard.h"
#include "engine/wire/netio.h"

namespace hvn {
namespace engine {
namespace server {

struct ServerContext {
    Engine& engine;
    const DataFolder& folder;
    const Credentials& credentials;
    unsigned lockWaitSeconds;
    char serverType = 'M';  // the database server the version reply names
    LoginGuard* loginGuard = nullptr;
    unsigned loginTimeoutMs = 10000;
    unsigned idleTimeoutMs = 0;  // 0: an idle connection stays
    unsigned frameTimeoutMs = 10000;
    const std::atomic<bool>* stopping = nullptr;
    ConnRegistry* registry = nullptr;  // the monitor's view of the connections
    unsigned recordFormat = 88;        // 100: monitor lists in the older records
    unsigned maxConnections = 0;       // reported by the monitor
    std::string address = "";          // listened on, reported by the monitor
    unsigned short port = 0;
};

/// Serves the connection until it ends; never throws.  `peer` is the
/// client's address and port as the log shows it.
void runSession(const ServerContext& ctx, wire::Socket& link, std::uint32_t connectionId, const std::string& peer);

/// Answers a connection the server does not serve with `status` in a hello
/// reply, without reading from it.
void refuseConnection(wire::Socket& link, short status);

}  // namespace server
}  // namespace engine
}  // namespace hvn

#pragma once
// One connection of the server: the login, then calls until the client
// closes the link or the server stops.  The connection's engine session is
// closed at the end, which aborts its transactions and releases its locks
// and files.

#include <atomic>
#include <cstdint>

#include "engine/core/engine.h"
#include "engine/server/credentials.h"
#include "engine/server/dataFolder.h"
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
};

/// Serves the connection until it ends; never throws.
void runSession(const ServerContext& ctx, wire::Socket& link, std::uint32_t connectionId);

}  // namespace server
}  // namespace engine
}  // namespace hvn

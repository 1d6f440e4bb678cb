#pragma once
// The process's client connections by connection number (bytes 0 to 3 of a
// client identifier).  A connection counts the client identifiers bound to
// it (connect, associate) and closes when the last one lets go.  Numbers are
// never reused within a process, so a stale identifier never reaches
// another connection.  Thread-safe.

#include <cstdint>
#include <memory>

#include "engine/callib/connection.h"

namespace hvn {
namespace engine {
namespace callib {

typedef std::shared_ptr<Connection> ConnectionPtr;

/// The connection of a number, or NULL.
ConnectionPtr findConnection(std::uint32_t number);

/// Registers a connection with one user; returns its number.
std::uint32_t addConnection(const ConnectionPtr& c);

/// One more client identifier bound to the connection; false when unknown.
bool addUser(std::uint32_t number);

/// One user less.  The last one removes the connection from the registry
/// and gets it back (to break its link); otherwise NULL.
ConnectionPtr releaseUser(std::uint32_t number);

/// The connection number written in a client identifier, and the writing
/// of it with the server's settings (bytes 0 to 7).
std::uint32_t connectionNumber(const unsigned char* clientId);
void bindClientId(unsigned char* clientId, std::uint32_t number, const Connection& c);
void unbindClientId(unsigned char* clientId);

}  // namespace callib
}  // namespace engine
}  // namespace hvn

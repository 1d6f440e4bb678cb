#pragma once
// The server's log: one line per event on standard error, with an ISO-8601
// time, a level, the connection id (0 for the server itself) and the peer
// address.  Thread-safe: a line is written whole.

#include <cstdint>
#include <string>

namespace hvn {
namespace engine {
namespace server {

enum class LogLevel { Info, Warning, Error };

void logLine(LogLevel level, std::uint32_t connection, const std::string& peer, const std::string& text);

/// Text from a client as it may appear in the log: control bytes become
/// '?', so that no client writes a log line of its own.
std::string loggable(const std::string& text);

}  // namespace server
}  // namespace engine
}  // namespace hvn

#pragma once
// The parts of a `qorp://[user@]host[:port]/database?dbfile=NAME&pwd=...`
// URI that the call library and the server need.  Pure functions.

#include <string>

namespace hvn {
namespace engine {
namespace wire {

struct QorpUri {
    std::string user;      // percent-decoded
    std::string host;      // without brackets for an IPv6 address
    std::string portText;  // as written; empty when absent
    unsigned short port = 0;
    std::string database;  // empty when nothing follows the host's "/"
    std::string table;     // the "dbfile" value without its extension
    std::string password;  // the "pwd" value, percent-decoded
};

/// Splits a URI; false when it is not a `qorp://` URI with a host and a
/// valid port (a port of 0 or above 65535, or not a number).  User name and
/// password are percent-decoded; a URI where a raw character of theirs
/// would change its parts ("@" twice, "@" after the host, a query part
/// without "=", a "%" without two hex digits) is refused.
bool parseQorpUri(const std::string& text, QorpUri& out, unsigned short defaultPort);

/// Splits "host[:port]" (a resolver's answer, "[v6]:port" for IPv6).
bool parseHostPort(const std::string& text, std::string& host, unsigned short& port);

}  // namespace wire
}  // namespace engine
}  // namespace hvn

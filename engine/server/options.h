#pragma once
// The command line of the server:
//   qvserver --data DIR [--port N] [--bind ADDR] [--user NAME
//            [--password-file FILE]] [--lock-wait-timeout SECONDS]
//            [--server-type M|A]
// The server type is the database server the version reply names: 'M' a
// MySQL 5.7, 'A' a MariaDB 10.1 (clients take their time formats from it).
// The password is read from a file so that it never shows in a process
// list; it is never printed.

#include <string>

namespace hvn {
namespace engine {
namespace server {

struct Options {
    std::string dataDir;
    unsigned short port = 0;
    std::string bind = "127.0.0.1";
    std::string user;
    std::string passwordFile;
    unsigned lockWaitSeconds = 50;
    char serverType = 'M';
};

/// Parses argv; false with a message for the user on a bad command line.
bool parseOptions(int argc, char** argv, Options& out, std::string& error);

}  // namespace server
}  // namespace engine
}  // namespace hvn

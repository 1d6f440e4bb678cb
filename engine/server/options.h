#pragma once
// The command line of the server (`qvserver --help` lists every option with
// its default).  The server type is the database server the version reply
// names: 'M' a MySQL 5.7, 'A' a MariaDB 10.1 (clients take their time
// formats from it).  The password is read from a file so that it never
// shows in a process list; it is never printed.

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
    unsigned maxConnections = 1000;
    unsigned loginTimeoutSeconds = 10;
    unsigned idleTimeoutSeconds = 0;   // 0: an idle connection stays
    unsigned frameTimeoutSeconds = 10; // for the rest of a frame begun
    bool allowRemoteWithoutLogin = false;
    std::string usersFile;
    unsigned recordFormat = 88;       // 100: the older connection records
    std::string hashPasswordUser;     // --hash-password: print a users-file line
    bool help = false;
    bool version = false;
};

/// Parses argv; false with a message for the user on a bad command line.
/// `--help` and `--version` only set their flags.
bool parseOptions(int argc, char** argv, Options& out, std::string& error);

/// The usage text: every option and its default.
std::string usage();

}  // namespace server
}  // namespace engine
}  // namespace hvn

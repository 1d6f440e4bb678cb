/*
 * Turns the command line into an Options value in two stages. A getopt_long loop first checks each
 * option's value alone and stores it; once all are read, the rules between options are checked,
 * since options may come in any order. Help, version and password hashing leave the loop at once
 * and skip that second stage. The first problem found ends parsing with a message in error, and
 * out may then be partly filled.
 */
#include "engine/server/options.h"

#include <getopt.h>

#include <cstdlib>
#include <cstring>

#include "db/protocol/qorp/sharedLayout.h"
#include "engine/wire/netio.h"

namespace hvn {
namespace engine {
namespace server {

namespace {

// Numbering starts above every character code, so no option can be mistaken for the ':' or '?'
// that getopt_long returns on errors.
enum : int {
    OPT_DATA = 1000, OPT_PORT, OPT_BIND, OPT_USER, OPT_PASSWORD_FILE, OPT_LOCK_WAIT, OPT_SERVER_TYPE,
    OPT_MAX_CONNECTIONS, OPT_LOGIN_TIMEOUT, OPT_IDLE_TIMEOUT, OPT_FRAME_TIMEOUT, OPT_ALLOW_REMOTE, OPT_HELP,
    OPT_VERSION, OPT_USERS, OPT_RECORD_FORMAT, OPT_HASH_PASSWORD,
};

// The all-zero last entry ends the table for getopt_long. Unambiguous abbreviations are accepted
// too, so a new name can make a short form that worked before ambiguous; an exact name such as
// --user still wins over --users.
const option LONG_OPTIONS[] = {
    {"data", required_argument, nullptr, OPT_DATA},
    {"port", required_argument, nullptr, OPT_PORT},
    {"bind", required_argument, nullptr, OPT_BIND},
    {"user", required_argument, nullptr, OPT_USER},
    {"password-file", required_argument, nullptr, OPT_PASSWORD_FILE},
    {"lock-wait-timeout", required_argument, nullptr, OPT_LOCK_WAIT},
    {"server-type", required_argument, nullptr, OPT_SERVER_TYPE},
    {"max-connections", required_argument, nullptr, OPT_MAX_CONNECTIONS},
    {"login-timeout", required_argument, nullptr, OPT_LOGIN_TIMEOUT},
    {"idle-timeout", required_argument, nullptr, OPT_IDLE_TIMEOUT},
    {"frame-timeout", required_argument, nullptr, OPT_FRAME_TIMEOUT},
    {"allow-remote-without-login", no_argument, nullptr, OPT_ALLOW_REMOTE},
    {"help", no_argument, nullptr, OPT_HELP},
    {"version", no_argument, nullptr, OPT_VERSION},
    {"users", required_argument, nullptr, OPT_USERS},
    {"record-format", required_argument, nullptr, OPT_RECORD_FORMAT},
    {"hash-password", required_argument, nullptr, OPT_HASH_PASSWORD},
    {nullptr, 0, nullptr, 0},
};

// Only digits pass, because strtoul alone would also take leading spaces, a sign or trailing text.
// Ten digits at most: where unsigned long has 32 bits, a larger number comes back as its maximum
// and still fails the range checks used here. On a range failure out has already been changed.
bool parseNumber(const char* text, unsigned long min, unsigned long max, unsigned long& out)
{
    const std::string t = text;
    if (t.empty() || t.size() > 10 || t.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::strtoul(t.c_str(), nullptr, 10);
    return out >= min && out <= max;
}

}  // namespace

std::string usage()
{
    // Only the port default is taken from its constant. The other defaults are typed into the text
    // and have to be changed together with the initialisers in Options.
    return "usage: qvserver --data DIR [options]\n"
           "  --data DIR                  the data folder (required)\n"
           "  --port N                    TCP port (default " +
           std::to_string(hvn::db::layout::QORP_DEFAULT_PORT) +
           "; 0 takes a free one)\n"
           "  --bind ADDR                 address to listen on (default 127.0.0.1)\n"
           "  --user NAME                 the one user a login must name (default: none, every login taken)\n"
           "  --password-file FILE        that user's password, read from FILE (required with --user)\n"
           "  --lock-wait-timeout SECONDS how long a request waits for a lock (default 50)\n"
           "  --server-type M|A           database server the version reply names (default M)\n"
           "  --max-connections N         connections served at once (default 1000)\n"
           "  --login-timeout SECONDS     time a new connection has to log in (default 10)\n"
           "  --idle-timeout SECONDS      closes a connection idle that long (default 0: never)\n"
           "  --frame-timeout SECONDS     time for the rest of a request once begun (default 10)\n"
           "  --allow-remote-without-login  lets a non-loopback --bind run without --user\n"
           "  --users FILE                users file: per line a name, a crypt(3) hash, optionally \"admin\"\n"
           "  --record-format 88|100      size of the connection records of monitor lists (default 88)\n"
           "  --hash-password NAME        prints a users-file line for the password read from standard input\n"
           "  --help                      prints this text\n"
           "  --version                   prints the version\n";
}

bool parseOptions(int argc, char** argv, Options& out, std::string& error)
{
    out = Options();
    // Options itself starts with port 0, which would mean a free port, so the real default is set
    // before any option is read.
    out.port = hvn::db::layout::QORP_DEFAULT_PORT;
    // getopt prints nothing itself; messages go back through error. Resetting optind makes the
    // scan start at the first argument even if getopt ran before.
    opterr = 0;
    optind = 1;
    for (;;) {
        // There are no short options. The lone colon makes a missing value come back as ':' rather
        // than '?', which gives it a message of its own.
        const int c = getopt_long(argc, argv, ":", LONG_OPTIONS, nullptr);
        if (c == -1)
            break;
        unsigned long n = 0;
        switch (c) {
        case OPT_DATA: out.dataDir = optarg; break;
        case OPT_PORT:
            if (!parseNumber(optarg, 0, 65535, n)) {
                error = std::string("bad port: ") + optarg;
                return false;
            }
            out.port = static_cast<unsigned short>(n);
            break;
        case OPT_BIND: out.bind = optarg; break;
        case OPT_USER: out.user = optarg; break;
        case OPT_PASSWORD_FILE: out.passwordFile = optarg; break;
        case OPT_LOCK_WAIT:
            if (!parseNumber(optarg, 0, 3600, n)) {
                error = std::string("bad lock-wait timeout: ") + optarg;
                return false;
            }
            out.lockWaitSeconds = static_cast<unsigned>(n);
            break;
        case OPT_SERVER_TYPE:
            if (std::strcmp(optarg, "M") != 0 && std::strcmp(optarg, "A") != 0) {
                error = std::string("bad server type (M or A): ") + optarg;
                return false;
            }
            // The whole text was compared above, so "MA" is refused and the first character is the
            // full value.
            out.serverType = optarg[0];
            break;
        case OPT_MAX_CONNECTIONS:
            if (!parseNumber(optarg, 1, 100000, n)) {
                error = std::string("bad connection count: ") + optarg;
                return false;
            }
            out.maxConnections = static_cast<unsigned>(n);
            break;
        case OPT_LOGIN_TIMEOUT: case OPT_IDLE_TIMEOUT: case OPT_FRAME_TIMEOUT:
            // Only the idle timeout may be 0, meaning never. The upper limit still fits 32 bits
            // when main turns it into milliseconds: 86400 becomes 86,400,000. The conditional
            // below selects the field to assign.
            if (!parseNumber(optarg, c == OPT_IDLE_TIMEOUT ? 0 : 1, 86400, n)) {
                error = std::string("bad timeout: ") + optarg;
                return false;
            }
            (c == OPT_LOGIN_TIMEOUT ? out.loginTimeoutSeconds
                                    : c == OPT_IDLE_TIMEOUT ? out.idleTimeoutSeconds : out.frameTimeoutSeconds) =
                static_cast<unsigned>(n);
            break;
        case OPT_ALLOW_REMOTE: out.allowRemoteWithoutLogin = true; break;
        // Returning here lets --help work without --data. Arguments after it are not looked at,
        // but a bad one before it has already failed.
        case OPT_HELP: out.help = true; return true;
        case OPT_VERSION: out.version = true; return true;
        case OPT_HASH_PASSWORD: out.hashPasswordUser = optarg; return true;
        case OPT_USERS: out.usersFile = optarg; break;
        case OPT_RECORD_FORMAT:
            if (std::strcmp(optarg, "88") != 0 && std::strcmp(optarg, "100") != 0) {
                error = std::string("bad record format (88 or 100): ") + optarg;
                return false;
            }
            // Only the exact texts "88" and "100" get this far, so atoi needs no error check.
            out.recordFormat = static_cast<unsigned>(std::atoi(optarg));
            break;
        case ':':
            // optind already points past the option, so the one lacking its value is just before
            // it.
            error = std::string("missing value after ") + argv[optind - 1];
            return false;
        default:
            error = std::string("unknown option ") + argv[optind - 1];
            return false;
        }
    }
    // GNU getopt moves plain arguments behind the options, so a stray word is found here wherever
    // it stood.
    if (optind < argc) {
        error = std::string("unexpected argument ") + argv[optind];
        return false;
    }
    if (out.dataDir.empty()) {
        error = "--data DIR is required";
        return false;
    }
    if (!out.passwordFile.empty() && out.user.empty()) {
        error = "--password-file needs --user";
        return false;
    }
    if (!out.user.empty() && out.passwordFile.empty()) {
        error = "--user needs --password-file (no login without a password)";
        return false;
    }
    // User and password file are known to come as a pair by now, so testing the user excludes
    // both.
    if (!out.usersFile.empty() && !out.user.empty()) {
        error = "--users and --user exclude each other";
        return false;
    }
    // Without a user or a users file every login is taken, so such a server may listen beyond
    // loopback only when the flag asks for it. With either of them set, the address is not checked
    // here.
    if (out.user.empty() && out.usersFile.empty() && !out.allowRemoteWithoutLogin && !wire::isLoopback(out.bind)) {
        error = "--bind " + out.bind +
                " is not a loopback address: give --user and --password-file, or --allow-remote-without-login";
        return false;
    }
    return true;
}

}  // namespace server
}  // namespace engine
}  // namespace hvn

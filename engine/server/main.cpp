// The server program: `qvserver --data DIR [--port N] [--bind ADDR] ...`
// (options in options.h).  Prints the address it listens on, serves until
// SIGINT or SIGTERM.
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/engine.h"
#include "engine/server/credentials.h"
#include "engine/server/dataFolder.h"
#include "engine/server/options.h"
#include "engine/server/server.h"

namespace {

std::atomic<bool> g_stop{false};

extern "C" void onStopSignal(int)
{
    g_stop.store(true);
}

void installSignals()
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onStopSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace hvn::engine::server;
    Options options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "qvserver: %s\nusage: qvserver --data DIR [--port N] [--bind ADDR] "
                             "[--user NAME [--password-file FILE]] [--lock-wait-timeout SECONDS] [--server-type M|A]\n",
                     error.c_str());
        return 2;
    }
    Credentials credentials;
    DataFolder folder(options.dataDir);
    if (!credentials.load(options.user, options.passwordFile, error) || !folder.prepare(error)) {
        std::fprintf(stderr, "qvserver: %s\n", error.c_str());
        return 1;
    }
    installSignals();

    hvn::engine::Engine engine;
    // The replication position snapshots report: the count of committed
    // changes, kept beside the databases.
    if (!engine.keepChangeCount(options.dataDir + "/.qvchanges", error)) {
        std::fprintf(stderr, "qvserver: %s\n", error.c_str());
        return 1;
    }
    ServerContext ctx{engine, folder, credentials, options.lockWaitSeconds, options.serverType};
    Server server(ctx);
    if (int err = server.listen(options.bind, options.port)) {
        std::fprintf(stderr, "qvserver: cannot listen on %s:%u: %s\n", options.bind.c_str(),
                     static_cast<unsigned>(options.port), std::strerror(err));
        return 1;
    }
    std::printf("qvserver listening on %s:%u\n", options.bind.c_str(), static_cast<unsigned>(server.port()));
    std::fflush(stdout);
    server.run(g_stop);
    return 0;
}

// The server program: `qvserver --data DIR [options]` (`--help` lists them).
// Prints the address it listens on, serves until SIGINT or SIGTERM.
#include <malloc.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <cstring>
#include <string>

#include "engine/core/engine.h"
#include "engine/server/credentials.h"
#include "engine/server/dataFolder.h"
#include "engine/server/log.h"
#include "engine/server/loginGuard.h"
#include "engine/server/options.h"
#include "engine/server/server.h"

namespace {

std::atomic<bool> g_stop{false};
std::atomic<int> g_signal{0};

extern "C" void onStopSignal(int sig)
{
    g_signal.store(sig);
    g_stop.store(true);
}

void installSignals()
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onStopSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // A closed terminal does not end a server; a closed peer is a status.
    signal(SIGHUP, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "qvserver: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace hvn::engine::server;
    Options options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "qvserver: %s\n%s", error.c_str(), usage().c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(usage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::puts("qvserver 3.8");
        return 0;
    }
    if (!options.hashPasswordUser.empty()) {
        std::string password;
        std::getline(std::cin, password);
        if (!password.empty() && password.back() == '\r')
            password.pop_back();
        const std::string line = Credentials::hashLine(options.hashPasswordUser, password, error);
        password.assign(password.size(), '\0');
        if (line.empty())
            return fail(error);
        std::puts(line.c_str());
        return 0;
    }
    // Tables, databases and copies are the server's user's only.
    ::umask(077);
    // Connections come and go on threads of their own; with an arena per
    // thread what they freed would stay with the process.  The engine runs
    // one request at a time, so a few arenas cost no speed.
    if (!std::getenv("MALLOC_ARENA_MAX"))
        ::mallopt(M_ARENA_MAX, 4);
    Credentials credentials;
    DataFolder folder(options.dataDir);
    const bool loaded = options.usersFile.empty() ? credentials.load(options.user, options.passwordFile, error)
                                                  : credentials.loadUsers(options.usersFile, error);
    if (!loaded || !folder.prepare(error))
        return fail(error);
    if (!folder.lock(error))
        return fail(error);
    // Snapshot copies and the engine's spare files stay inside the data
    // folder, where the start-up below finds what a crash left.
    const std::string work = folder.workFolder();
    ::mkdir(work.c_str(), 0700);
    ::setenv("TMPDIR", work.c_str(), 1);
    if (unsigned n = folder.removeLeftovers())
        logLine(LogLevel::Info, 0, std::string(), "removed " + std::to_string(n) + " files left by an earlier run");
    installSignals();

    hvn::engine::Engine engine;
    // The replication position snapshots report: the count of committed
    // changes, kept beside the databases.
    if (!engine.keepChangeCount(options.dataDir + "/.qvchanges", error))
        return fail(error);
    LoginGuard guard;
    ServerContext ctx{engine, folder, credentials, options.lockWaitSeconds, options.serverType};
    ctx.loginGuard = &guard;
    ctx.loginTimeoutMs = options.loginTimeoutSeconds * 1000;
    ctx.idleTimeoutMs = options.idleTimeoutSeconds * 1000;
    ctx.frameTimeoutMs = options.frameTimeoutSeconds * 1000;
    ctx.stopping = &g_stop;
    ConnRegistry registry;
    ctx.registry = &registry;
    ctx.recordFormat = options.recordFormat;
    ctx.maxConnections = options.maxConnections;
    ctx.address = options.bind;
    Server server(ctx, options.maxConnections);
    if (int err = server.listen(options.bind, options.port))
        return fail("cannot listen on " + options.bind + ":" + std::to_string(options.port) + ": " +
                    std::strerror(err));
    server.setPortShown(server.port());
    // One line, the port last: scripts take it after the last colon.
    std::printf("qvserver data folder %s listening on %s:%u\n", options.dataDir.c_str(), options.bind.c_str(),
                static_cast<unsigned>(server.port()));
    std::fflush(stdout);
    logLine(LogLevel::Info, 0, std::string(),
            "listening on " + options.bind + ":" + std::to_string(server.port()) + ", data folder " + options.dataDir);
    server.run(g_stop);
    logLine(LogLevel::Info, 0, std::string(),
            "shut down on signal " + std::to_string(g_signal.load()) + ": connections ended, transactions rolled back");
    return 0;
}

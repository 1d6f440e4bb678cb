// Commits per second through the server at 1, 10, 50, 200 and 1000
// connections: each connection runs short transactions (begin, an insert
// into each of two shared tables, end) until the level's 2,000 are done or
// its time is up.  Rates are wall-clock; a transaction that gave up (a
// lock-wait timeout or any other status) is counted apart.
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "benchSupport.h"

namespace {

using namespace qvbench;

const unsigned short RECLEN = 64;
// Shared by all connections of a level, not per connection: at 1000 connections that is 2 each on
// average.
const int TRANSACTIONS = 2000;
// Checked only between transactions, so one already begun may end after it.
const auto LEVEL_TIME = std::chrono::seconds(60);

// The state of one connection, used by a single thread: its own client id, a position block for
// each table and a key buffer.
struct Conn {
    BTRCALLID_PTR call = nullptr;
    unsigned char client[16] = {};
    unsigned char posA[128] = {}, posB[128] = {};
    unsigned char key[255] = {};

    // For operations that need no table: begin, end, abort and the final one that closes the
    // session.
    short plain(unsigned short op) { return call(op, nullptr, nullptr, nullptr, nullptr, 0, 0, client); }
    short open(unsigned char* pos, const std::string& uri)
    {
        std::string k = uri;
        unsigned char owner[2] = {0, 0};
        unsigned int len = 2;
        return call(0, pos, owner, &len, &k[0], static_cast<unsigned short>(k.size() + 1), 0, client);
    }
    short insert(unsigned char* pos, std::uint32_t id)
    {
        unsigned char rec[RECLEN];
        std::memset(rec, 'r', sizeof rec);
        std::memcpy(rec, &id, 4);
        unsigned int len = RECLEN;
        return call(2, pos, rec, &len, key, sizeof key, 0, client);
    }
};

// The result of one level. lockTimeouts is a part of gaveUp, not a count beside it.
struct Level {
    double rate = 0;
    int committed = 0;
    int gaveUp = 0;
    int lockTimeouts = 0;
    double seconds = 0;
};

// Starts one thread per connection and holds them at a gate until all have logged in and opened
// both tables, so set-up is outside the measured time. Ids from base to base + TRANSACTIONS - 1
// belong to this level.
Level runLevel(const Server& server, int connections, std::uint32_t base)
{
    std::vector<Conn> conns(connections);
    std::atomic<int> ready{0}, committed{0}, gaveUp{0}, lockTimeouts{0}, next{0};
    std::mutex m;
    std::condition_variable go;
    bool started = false;
    // Plain variables: they are written under m before started is set, and the threads read them
    // only after seeing started under the same mutex.
    Clock::time_point t0, deadline;
    std::vector<std::thread> threads;
    for (int c = 0; c < connections; ++c) {
        threads.emplace_back([&, c] {
            Conn& k = conns[c];
            k.call = remoteEntry();
            // The connection's number in the last 4 bytes makes each client id distinct.
            std::memcpy(k.client + 12, &c, 4);
            std::string db = server.uri("bench");
            bool ok = k.call(78, nullptr, nullptr, nullptr, &db[0], static_cast<unsigned short>(db.size() + 1), 3,
                             k.client) == 0 &&
                      k.open(k.posA, server.uri("bench?dbfile=a")) == 0 &&
                      k.open(k.posB, server.uri("bench?dbfile=b")) == 0;
            {
                std::unique_lock<std::mutex> g(m);
                // A connection whose set-up failed is counted too; otherwise the main thread would
                // wait for it forever.
                ++ready;
                go.notify_all();
                go.wait(g, [&] { return started; });
            }
            while (ok && Clock::now() < deadline) {
                // Hands each transaction number out once. A transaction that gives up is not
                // retried, so its id stays unused.
                const int n = next++;
                if (n >= TRANSACTIONS)
                    break;
                const std::uint32_t id = base + static_cast<std::uint32_t>(n);
                short st = k.plain(19);
                if (!st)
                    st = k.insert(k.posA, id);
                if (!st)
                    st = k.insert(k.posB, id);
                // End only if begin and both inserts succeeded, otherwise abort. The abort's
                // status is dropped, so st keeps the failure that is counted below.
                if (!st)
                    st = k.plain(20);
                else
                    k.plain(21);
                if (st == 0) {
                    ++committed;
                } else {
                    ++gaveUp;
                    // Record locked and file locked.
                    if (st == 84 || st == 85)
                        ++lockTimeouts;
                }
            }
            // A failed set-up adds one here without taking a transaction number, so the two counts
            // can add up to more than 2,000.
            if (!ok)
                ++gaveUp;
            k.plain(25);
        });
    }
    {
        std::unique_lock<std::mutex> g(m);
        // The wait releases m, which lets the threads come in and count themselves.
        go.wait(g, [&] { return ready.load() == connections; });
        t0 = Clock::now();
        deadline = t0 + LEVEL_TIME;
        started = true;
        go.notify_all();
    }
    for (std::thread& t : threads)
        t.join();
    Level l;
    // Taken after the joins, so it includes the last transactions and the closing calls and can
    // exceed LEVEL_TIME.
    l.seconds = secondsSince(t0);
    l.committed = committed.load();
    l.gaveUp = gaveUp.load();
    l.lockTimeouts = lockTimeouts.load();
    l.rate = l.committed / l.seconds;
    return l;
}

}  // namespace

int main()
{
    raiseFileLimit();
    if (!remoteEntry()) {
        std::fprintf(stderr, "server_commit_bench: libqvcall_32_3_8.so not found (LD_LIBRARY_PATH)\n");
        return 1;
    }
    // Leaves room above the largest level of 1000 connections.
    Server server({"--max-connections", "1100"});
    if (!server.port()) {
        std::fprintf(stderr, "server_commit_bench: the server did not start\n");
        return 1;
    }
    {
        Conn admin;
        admin.call = remoteEntry();
        admin.client[12] = 0xEE;
        std::string db = server.uri("bench?dbfile=a");
        unsigned char pb[128] = {};
        unsigned int len = 0;
        admin.call(14, pb, nullptr, &len, &db[0], static_cast<unsigned short>(db.size()), -125, admin.client);
        for (const char* t : {"bench?dbfile=a", "bench?dbfile=b"}) {
            std::vector<unsigned char> spec = fileSpec(RECLEN);
            std::string k = server.uri(t);
            // Set anew for each table, since the call gets a pointer to it and may change it.
            len = static_cast<unsigned int>(spec.size());
            if (admin.call(14, pb, spec.data(), &len, &k[0], static_cast<unsigned short>(k.size()), 0,
                           admin.client)) {
                std::fprintf(stderr, "server_commit_bench: cannot create %s\n", t);
                return 1;
            }
        }
        // Ends this session before the levels start; connection 238 later uses the same client id
        // bytes.
        admin.plain(25);
    }
    std::printf("Commits through the server: begin, two inserts into two shared tables, end; %d transactions "
                "a level (wall clock)\n",
                TRANSACTIONS);
    std::uint32_t base = 1;
    for (int connections : {1, 10, 50, 200, 1000}) {
        const Level l = runLevel(server, connections, base);
        // Moves on by the full 2,000 even if a level stopped early, so no id repeats: the levels
        // start at 1, 2001, 4001, 6001 and 8001.
        base += TRANSACTIONS;
        std::printf("RESULT server_commits_%d_connections %.0f commits/s (%d committed, %d gave up, %d of them on a "
                    "lock, %.2f s)\n",
                    connections, l.rate, l.committed, l.gaveUp, l.lockTimeouts, l.seconds);
        // Shows each level's result as it ends, also when the output goes to a pipe or a file.
        std::fflush(stdout);
    }
    return 0;
}

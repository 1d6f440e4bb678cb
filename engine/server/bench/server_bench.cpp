// The cost of the server path: get equal (random keys) and get next (key
// order) through the call library to a server on loopback, beside the same
// operations through the local engine library on the same kind of table, in
// one run.  Every remote operation is one round trip on a kept connection.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "benchSupport.h"

extern "C" short BTRCALLID(unsigned short op, void* posblk, void* data, unsigned int* datalen, void* keybuf,
                           unsigned short keylen, char keynum, unsigned char* clientId);

namespace {

namespace fs = std::filesystem;

constexpr int RECORDS = 20000;
constexpr unsigned RECLEN = 64;

/// One table (local or remote) filled with RECORDS records, key 0 an
/// unsigned 4-byte id.
struct Side {
    BTRCALLID_PTR call = nullptr;
    unsigned char posblk[128] = {};
    unsigned char client[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'G', 'X', 1, 0};
    std::vector<unsigned char> data = std::vector<unsigned char>(4096);
    std::vector<unsigned char> key = std::vector<unsigned char>(255);
    bool ok = false;

    short op(unsigned short code, const void* in = nullptr, unsigned int inlen = 0, char keynum = 0)
    {
        if (in)
            std::memcpy(data.data(), in, inlen);
        unsigned int len = in ? inlen : static_cast<unsigned int>(data.size());
        return call(code, posblk, data.data(), &len, key.data(), static_cast<unsigned short>(key.size()), keynum,
                    client);
    }

    bool fill(const std::string& name, bool createDatabase)
    {
        unsigned char spec[32] = {};
        const unsigned short header[] = {RECLEN, 4096, 1};
        std::memcpy(spec, header, sizeof header);
        const unsigned short segment[] = {1, 4, 0x0002 | 0x0100};
        std::memcpy(spec + 16, segment, sizeof segment);
        spec[16 + 10] = 14;  // unsigned binary
        std::vector<unsigned char> b(spec, spec + sizeof spec);
        b.resize(1024);
        unsigned char scratch[128] = {};
        std::string k = name;
        unsigned int len = 0;
        if (createDatabase)
            call(14, scratch, nullptr, &len, &k[0], static_cast<unsigned short>(k.size()), -125, client);
        len = static_cast<unsigned int>(b.size());
        if (call(14, scratch, b.data(), &len, &k[0], static_cast<unsigned short>(k.size()), 0, client))
            return false;
        std::memset(key.data(), 0, key.size());
        std::memcpy(key.data(), name.c_str(), name.size());
        unsigned char owner[2] = {0, 0};
        if (op(0, owner, 2))
            return false;
        for (std::uint32_t id = 0; id < RECORDS; ++id) {
            unsigned char r[RECLEN];
            std::memset(r, 'x', RECLEN);
            std::memcpy(r, &id, 4);
            if (op(2, r, RECLEN))
                return false;
        }
        ok = true;
        return true;
    }
};

struct World {
    fs::path dir;
    qvbench::Server server;
    Side local, remote;

    World()
    {
        dir = fs::temp_directory_path() / ("qvserver-bench-local-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        local.call = &BTRCALLID;
        local.fill((dir / "local.dat").string(), false);
        remote.call = qvbench::remoteEntry();
        if (server.port() && remote.call)
            remote.fill(server.uri("bench?dbfile=t"), true);
    }
    ~World()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

World& world()
{
    static World w;
    return w;
}

void getEqual(benchmark::State& state, Side& side)
{
    if (!side.ok) {
        state.SkipWithError("table not ready");
        return;
    }
    std::mt19937 rng(42);
    std::uniform_int_distribution<std::uint32_t> pick(0, RECORDS - 1);
    for (auto _ : state) {
        const std::uint32_t id = pick(rng);
        std::memcpy(side.key.data(), &id, 4);
        if (side.op(5)) {
            state.SkipWithError("get equal failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void getNext(benchmark::State& state, Side& side)
{
    if (!side.ok || side.op(12)) {
        state.SkipWithError("table not ready");
        return;
    }
    for (auto _ : state) {
        short st = side.op(6);
        if (st == 9)
            st = side.op(12);  // wrap to the first record
        if (st) {
            state.SkipWithError("get next failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_LocalGetEqual(benchmark::State& s) { getEqual(s, world().local); }
void BM_ServerGetEqual(benchmark::State& s) { getEqual(s, world().remote); }
void BM_LocalGetNext(benchmark::State& s) { getNext(s, world().local); }
void BM_ServerGetNext(benchmark::State& s) { getNext(s, world().remote); }

// Wall-clock rates: a round trip's wait is no CPU time of this process.
BENCHMARK(BM_LocalGetEqual)->UseRealTime();
BENCHMARK(BM_ServerGetEqual)->UseRealTime();
BENCHMARK(BM_LocalGetNext)->UseRealTime();
BENCHMARK(BM_ServerGetNext)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

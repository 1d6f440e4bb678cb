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

#include <thread>

#include "benchSupport.h"
#include "engine/wire/netio.h"

// The local engine's entry point, declared by hand with the same signature as the remote one, so
// World can store either in Side::call and every benchmark runs the same code on both.
extern "C" short BTRCALLID(unsigned short op, void* posblk, void* data, unsigned int* datalen, void* keybuf,
                           unsigned short keylen, char keynum, unsigned char* clientId);

namespace {

namespace fs = std::filesystem;

// Ids run from 0 to 19,999; getEqual draws from the same range, so each lookup names a record that
// fill inserted.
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

    // Runs one operation on this side's own position block and buffers, so a call continues from
    // where the last one left the table. With `in`, its bytes are copied to data first, and inlen
    // must not exceed the 4096 bytes there; without it the whole buffer is offered as room for a
    // record.
    short op(unsigned short code, const void* in = nullptr, unsigned int inlen = 0, char keynum = 0)
    {
        if (in)
            std::memcpy(data.data(), in, inlen);
        // A local copy: the call may change the length, and the next operation must start from the
        // full room again.
        unsigned int len = in ? inlen : static_cast<unsigned int>(data.size());
        return call(code, posblk, data.data(), &len, key.data(), static_cast<unsigned short>(key.size()), keynum,
                    client);
    }

    // Creates the table, opens it on posblk and inserts the records. Any failing status after the
    // database create returns false with ok still unset, which makes the benchmarks of this side
    // skip.
    bool fill(const std::string& name, bool createDatabase)
    {
        unsigned char spec[32] = {};
        const unsigned short header[] = {RECLEN, 4096, 1};
        std::memcpy(spec, header, sizeof header);
        // The key segment starts at position 1, counted from one: the id is copied to the first
        // byte of each record below.
        const unsigned short segment[] = {1, 4, 0x0002 | 0x0100};
        std::memcpy(spec + 16, segment, sizeof segment);
        spec[16 + 10] = 14;  // unsigned binary
        std::vector<unsigned char> b(spec, spec + sizeof spec);
        // Zeros follow the 32 specification bytes, and the create is given all 1024 as its data
        // length.
        b.resize(1024);
        unsigned char scratch[128] = {};
        std::string k = name;
        unsigned int len = 0;
        if (createDatabase)
            call(14, scratch, nullptr, &len, &k[0], static_cast<unsigned short>(k.size()), -125, client);
        len = static_cast<unsigned int>(b.size());
        // Creation works on a scratch block, so posblk is still all zero when the open below takes
        // it.
        if (call(14, scratch, b.data(), &len, &k[0], static_cast<unsigned short>(k.size()), 0, client))
            return false;
        // Clearing first leaves a zero byte after the name, which must therefore be shorter than
        // the 255-byte key buffer.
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
        // Set only after the last insert, so a partly filled table counts as not ready.
        ok = true;
        return true;
    }
};

struct World {
    fs::path dir;
    qvbench::Server server;
    Side local, remote;

    // Fills the local side first, then the remote one only if the server has a port and the call
    // library was found. Without them just the remote benchmarks skip; the local ones still run.
    World()
    {
        // The process id keeps two runs at the same time out of each other's directory.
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
        // The error_code overload reports a failed removal without throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// Built on first use and shared by all later runs. The callers evaluate it as an argument, before
// the timed loop, so filling the tables is not measured.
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
    // The fixed seed gives the local and the remote side the same sequence of ids.
    std::mt19937 rng(42);
    std::uniform_int_distribution<std::uint32_t> pick(0, RECORDS - 1);
    for (auto _ : state) {
        const std::uint32_t id = pick(rng);
        // Only the first 4 bytes are replaced, as key 0 is 4 bytes long; what follows is left over
        // from earlier calls.
        std::memcpy(side.key.data(), &id, 4);
        if (side.op(5)) {
            state.SkipWithError("get equal failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// Walks key 0 from the position kept in the side's block; the get first before the loop sets that
// position outside the measured time.
void getNext(benchmark::State& state, Side& side)
{
    if (!side.ok || side.op(12)) {
        state.SkipWithError("table not ready");
        return;
    }
    for (auto _ : state) {
        short st = side.op(6);
        // From id 0, 19,999 iterations reach the last record and the next one gets status 9, then
        // reads the first again. A full cycle of 20,000 iterations thus makes 20,001 calls.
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

// Extended reads: whole records, no terms, in physical order; the rate is
// rows per second.
constexpr std::size_t EXT_ROW = 2 + 4 + RECLEN;

// Builds a 16-byte request: 8 bytes of header, then row limit, one field, its length 64 and its
// offset 0, each 16 bits with the low byte first. The two sides mark the header differently: local
// uses two letters, remote sets bit 28 of the length word, so 16 becomes 0x10000010 with the
// current record included.
std::vector<unsigned char> scanRequest(bool local, bool withCurrent, std::uint16_t maxRows)
{
    std::vector<unsigned char> b(8, 0);
    auto put16 = [&](std::uint16_t v) { b.push_back(v & 0xFF), b.push_back(v >> 8); };
    put16(maxRows), put16(1), put16(RECLEN), put16(0);
    const std::uint32_t n = static_cast<std::uint32_t>(b.size());
    if (local) {
        b[0] = static_cast<unsigned char>(n);
        b[2] = withCurrent ? 'U' : 'E';
        b[3] = withCurrent ? 'C' : 'G';
    } else {
        const std::uint32_t w = n | (withCurrent ? 1u << 28 : 0u);
        std::memcpy(b.data(), &w, 4);
    }
    return b;
}

// Each iteration scans the whole table. The first request includes the current record, which the
// reposition just set; the following ones exclude it, or the last row of each reply would be
// counted again.
void extendedScan(benchmark::State& state, Side& side, bool local, std::uint16_t maxRows, std::size_t room)
{
    if (!side.ok) {
        state.SkipWithError("table not ready");
        return;
    }
    std::vector<unsigned char> buf(room);
    const std::vector<unsigned char> first = scanRequest(local, true, maxRows), next = scanRequest(local, false, maxRows);
    std::size_t rows = 0;
    for (auto _ : state) {
        side.op(33);
        const std::vector<unsigned char>* req = &first;
        for (;;) {
            // Request and reply share the buffer, so the request is copied in again and the length
            // reset before each call.
            std::memcpy(buf.data(), req->data(), req->size());
            unsigned int len = static_cast<unsigned int>(buf.size());
            const short st = side.call(38, side.posblk, buf.data(), &len, side.key.data(),
                                       static_cast<unsigned short>(side.key.size()), 0, side.client);
            if (st != 0 && st != 9) {
                state.SkipWithError("extended read failed");
                return;
            }
            // The reply starts with its row count, low byte first: 0x64 0x00 is 100 rows. It is
            // added before the test for status 9, because the reply that ends the scan can still
            // carry rows.
            rows += buf[0] | (buf[1] << 8);
            req = &next;
            if (st == 9)
                break;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(rows));
}

void BM_LocalExtended(benchmark::State& s)
{
    // 57000 / 70 allows 814 rows; with the 2-byte count they take 56,982 bytes and fit the room.
    extendedScan(s, world().local, true, static_cast<std::uint16_t>(57000 / EXT_ROW), 57000);
}
void BM_ServerExtendedFull(benchmark::State& s)
{
    using hvn::db::layout::EXTENDED_MAX_SIZE;
    // The row limit travels in 16 bits, hence the cap at 0xFFFF before the cast.
    extendedScan(s, world().remote, false, static_cast<std::uint16_t>(std::min<std::size_t>(0xFFFF, EXTENDED_MAX_SIZE / EXT_ROW)),
                 EXTENDED_MAX_SIZE);
}
void BM_ServerExtended100(benchmark::State& s) { extendedScan(s, world().remote, false, 100, 2 + 100 * EXT_ROW); }

// A bare loopback round trip of the bytes one 100-row request and reply
// carry (call and reply frames included), for the rows per second such
// round trips allow.
void BM_LoopbackEcho100(benchmark::State& state)
{
    namespace wire = hvn::engine::wire;
    using namespace hvn::db::layout;
    const std::size_t request = QORP_HEADER_SIZE + QORP_CALL_SIZE + scanRequest(false, false, 100).size();
    const std::size_t reply = QORP_HEADER_SIZE + QORP_REPLY_SIZE + 2 + 100 * EXT_ROW;
    wire::Socket listener;
    unsigned short port = 0;
    if (wire::listenOn("127.0.0.1", 0, listener, port)) {
        state.SkipWithError("no listener");
        return;
    }
    // The thread uses this function's locals by reference, so each way out after this point joins
    // it first.
    std::thread echo([&] {
        wire::Socket peer;
        if (wire::acceptFrom(listener, peer, 5000) != 0)
            return;
        std::vector<unsigned char> in(request), out(reply, 'r');
        while (wire::recvAll(peer, in.data(), in.size(), -1) == 0 &&
               wire::sendAll(peer, out.data(), out.size(), -1) == 0) {
        }
    });
    wire::Socket c;
    if (wire::connectTo("127.0.0.1", port, 5000, c)) {
        state.SkipWithError("no connection");
        echo.join();
        return;
    }
    std::vector<unsigned char> in(reply), out(request, 'q');
    std::size_t rows = 0;
    for (auto _ : state) {
        if (wire::sendAll(c, out.data(), out.size(), -1) || wire::recvAll(c, in.data(), in.size(), -1)) {
            state.SkipWithError("echo failed");
            break;
        }
        // Counted as 100 rows a trip, to compare directly with BM_ServerExtended100.
        rows += 100;
    }
    // Must come before the join: the shutdown ends the receive the echo thread is waiting in.
    c.shutdownBoth();
    echo.join();
    state.SetItemsProcessed(static_cast<std::int64_t>(rows));
}

// Rates by the clock on the wall: a round trip waits without using the CPU.
BENCHMARK(BM_LocalExtended)->UseRealTime();
BENCHMARK(BM_ServerExtendedFull)->UseRealTime();
BENCHMARK(BM_ServerExtended100)->UseRealTime();
BENCHMARK(BM_LoopbackEcho100)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// The server's round trip beside the bare network: get equal (random keys)
// and get next through the call library to a qvserver on loopback, and a
// bare request and reply of the same frame sizes between two processes over
// the same wire layer (one send and one receive a side).  Run unpinned and
// with both processes pinned to one CPU; rates are wall-clock, the median
// of interleaved repetitions.
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>

#include "benchSupport.h"
#include "engine/wire/frame.h"
#include "engine/wire/netio.h"

namespace {

using namespace qvbench;
using namespace hvn::engine::wire;
using namespace hvn::db::layout;

const unsigned short RECLEN = 64;
const std::uint32_t RECORDS = 20000;
const int CALLS = 20000;
const int REPETITIONS = 5;
const unsigned short KEYLEN = 255;
// What a get of one record puts on the wire: the call with its key, the
// reply with the record and the key.
const std::size_t REQUEST_BODY = QORP_CALL_SIZE + KEYLEN;
const std::size_t REPLY_BODY = QORP_REPLY_SIZE + RECLEN + KEYLEN;

struct Remote {
    BTRCALLID_PTR call = remoteEntry();
    unsigned char client[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'R', 'T', 1, 0};
    unsigned char posblk[128] = {};
    unsigned char data[4096] = {};
    unsigned char key[KEYLEN] = {};

    short op(unsigned short code, unsigned int len = sizeof data)
    {
        return call(code, posblk, data, &len, key, KEYLEN, 0, client);
    }

    bool fill(const Server& server)
    {
        std::string k = server.uri("rt?dbfile=t");
        unsigned char scratch[128] = {};
        unsigned int len = 0;
        call(14, scratch, nullptr, &len, &k[0], static_cast<unsigned short>(k.size()), -125, client);
        std::vector<unsigned char> spec = fileSpec(RECLEN);
        len = static_cast<unsigned int>(spec.size());
        if (call(14, scratch, spec.data(), &len, &k[0], static_cast<unsigned short>(k.size()), 0, client))
            return false;
        std::memset(key, 0, sizeof key);
        std::memcpy(key, k.c_str(), k.size());
        data[0] = data[1] = 0;
        if (op(0, 2))
            return false;
        if (op(19))
            return false;
        for (std::uint32_t id = 0; id < RECORDS; ++id) {
            std::memset(data, 'x', RECLEN);
            std::memcpy(data, &id, 4);
            if (op(2, RECLEN))
                return false;
        }
        return op(20) == 0;
    }
};

/// A process that answers every request frame with a reply frame of
/// REPLY_BODY bytes; the port it listens on.
struct Echo {
    pid_t pid = -1;
    unsigned short port = 0;

    explicit Echo(int cpu)
    {
        int ports[2];
        if (::pipe(ports))
            return;
        pid = ::fork();
        if (pid == 0) {
            if (cpu >= 0)
                pinToCpu(cpu);
            Socket listener, link;
            unsigned short bound = 0;
            if (listenOn("127.0.0.1", 0, listener, bound) != 0)
                ::_exit(1);
            if (::write(ports[1], &bound, sizeof bound) != sizeof bound)
                ::_exit(1);
            if (acceptFrom(listener, link, 10000) != 0)
                ::_exit(1);
            Bytes reply(QORP_HEADER_SIZE + REPLY_BODY, 0);
            putHeader(reply.data(), QORP_FRAME_CALL_REPLY, static_cast<std::uint32_t>(REPLY_BODY));
            FrameReader in;
            FrameHeader h;
            while (in.read(link, h, QORP_MAX_BODY, 0, 0) == 0)
                if (sendAll(link, reply.data(), reply.size(), -1))
                    break;
            ::_exit(0);
        }
        ::close(ports[1]);
        if (::read(ports[0], &port, sizeof port) != sizeof port)
            port = 0;
        ::close(ports[0]);
    }
    ~Echo()
    {
        if (pid > 0)
            ::waitpid(pid, nullptr, 0);
    }
};

double bare(Socket& link)
{
    Bytes request(QORP_HEADER_SIZE + REQUEST_BODY, 0);
    putHeader(request.data(), QORP_FRAME_CALL, static_cast<std::uint32_t>(REQUEST_BODY));
    FrameReader in;
    FrameHeader h;
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < CALLS; ++i) {
        if (sendAll(link, request.data(), request.size(), -1) || in.read(link, h, QORP_MAX_BODY, 0, 0))
            return 0;
    }
    return CALLS / secondsSince(t0);
}

double getEqual(Remote& r, std::mt19937& rng)
{
    std::uniform_int_distribution<std::uint32_t> pick(0, RECORDS - 1);
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < CALLS; ++i) {
        const std::uint32_t id = pick(rng);
        std::memcpy(r.key, &id, 4);
        if (r.op(5))
            return 0;
    }
    return CALLS / secondsSince(t0);
}

double getNext(Remote& r)
{
    if (r.op(12))
        return 0;
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < CALLS; ++i) {
        short st = r.op(6);
        if (st == 9)
            st = r.op(12);
        if (st)
            return 0;
    }
    return CALLS / secondsSince(t0);
}

void runMode(const char* mode, int cpu)
{
    if (cpu >= 0)
        pinToCpu(cpu);
    Server server({}, cpu);
    Echo echo(cpu);
    Remote remote;
    Socket link;
    if (!server.port() || !echo.port || !remote.fill(server) || connectTo("127.0.0.1", echo.port, 3000, link)) {
        std::fprintf(stderr, "server_roundtrip_bench: set-up failed (%s)\n", mode);
        return;
    }
    std::mt19937 rng(42);
    std::vector<double> equal, next, plain;
    // Interleaved, so that drift of the machine hits all three alike.
    for (int rep = 0; rep < REPETITIONS; ++rep) {
        equal.push_back(getEqual(remote, rng));
        plain.push_back(bare(link));
        next.push_back(getNext(remote));
    }
    remote.op(25);
    link.close();
    const double e = median(equal), n = median(next), b = median(plain);
    std::printf("RESULT server_get_equal_%s %.0f calls/s\n", mode, e);
    std::printf("RESULT server_get_next_%s %.0f calls/s\n", mode, n);
    std::printf("RESULT bare_loopback_round_trip_%s %.0f round trips/s (request %zu, reply %zu bytes)\n", mode, b,
                QORP_HEADER_SIZE + REQUEST_BODY, QORP_HEADER_SIZE + REPLY_BODY);
    std::printf("RATIO server_get_equal_%s / bare_loopback_round_trip_%s %.2f\n", mode, mode, b ? e / b : 0);
    std::printf("RATIO server_get_next_%s / bare_loopback_round_trip_%s %.2f\n", mode, mode, b ? n / b : 0);
    std::fflush(stdout);
    unpin();
}

}  // namespace

int main()
{
    if (!remoteEntry()) {
        std::fprintf(stderr, "server_roundtrip_bench: libqvcall_32_3_8.so not found (LD_LIBRARY_PATH)\n");
        return 1;
    }
    runMode("unpinned", -1);
    // One CPU for the client and its peer: every round trip is two switches.
    cpu_set_t mine;
    CPU_ZERO(&mine);
    int cpu = 0;
    if (::sched_getaffinity(0, sizeof mine, &mine) == 0)
        while (cpu < CPU_SETSIZE - 1 && !CPU_ISSET(cpu, &mine))
            ++cpu;
    runMode("pinned", cpu);
    return 0;
}

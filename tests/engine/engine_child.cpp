// A second process for the durability tests.
//   engine_child A B       commits a transaction over two files and a few
//                          single inserts, then opens another transaction,
//                          locks a record, says "ready" and waits to be killed
//   engine_child insert A  inserts one record (id 777) and ends
//   engine_child full A    with files limited to 1 MB, inserts records of
//                          2000 bytes in a transaction until one fails, then
//                          one more and the commit, and prints the three
//                          statuses
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "engineTestSupport.h"

using namespace enginetest;

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    BTRCALLID_PTR fn = entry();
    if (!fn)
        return 3;
    ClientId client(7);
    if (std::string(argv[1]) == "insert") {
        Table t(fn, &client);
        std::vector<unsigned char> r = le(777, 4);
        r.resize(16, 0);
        return (t.open(argv[2]) || t.insert(r) || t.close()) ? 20 : 0;
    }
    auto trn = [&](unsigned short op) {
        unsigned int len = 0;
        return fn(op, nullptr, nullptr, &len, nullptr, 0, 0, client.bytes);
    };
    if (std::string(argv[1]) == "full") {
        Table t(fn, &client);
        if (t.open(argv[2]) || trn(19))
            return 21;
        // Past the limit a write fails (EFBIG) instead of ending the process.
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1 << 20, 1 << 20};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 22;
        short failed = 0, after = 0;
        for (std::uint32_t i = 1; i <= 50000 && !failed; ++i) {
            std::vector<unsigned char> r = le(i, 4);
            r.resize(2000, 'x');
            failed = t.insert(r);
        }
        std::vector<unsigned char> r = le(900000, 4);
        r.resize(2000, 'x');
        after = t.insert(r);
        std::printf("%d %d %d\n", failed, after, trn(20));
        std::fflush(stdout);
        return 0;
    }
    Table a(fn, &client), b(fn, &client);
    if (a.open(argv[1]) || b.open(argv[2]))
        return 4;
    auto rec = [](std::uint32_t id) {
        std::vector<unsigned char> r = le(id, 4);
        r.resize(16, 0);
        return r;
    };
    if (trn(19))
        return 5;
    for (std::uint32_t i = 1; i <= 100; ++i)
        if (a.insert(rec(i)) || b.insert(rec(i)))
            return 6;
    if (trn(20))
        return 7;
    for (std::uint32_t i = 101; i <= 110; ++i)
        if (a.insert(rec(i)))
            return 8;
    if (trn(19))
        return 9;
    for (std::uint32_t i = 1000; i < 1300; ++i)
        if (a.insert(rec(i)) || b.insert(rec(i)))
            return 10;
    // A record lock held by this process: another process must see it.
    if (b.seek(5 + 200, 0, le(5, 4)))
        return 11;
    std::puts("ready");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

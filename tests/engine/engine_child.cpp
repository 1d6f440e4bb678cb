// A second process for the durability tests.
//   engine_child A B       commits a transaction over two files and a few
//                          single inserts, then opens another transaction,
//                          locks a record, says "ready" and waits to be killed
//   engine_child insert A  inserts one record (id 777) and ends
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
    Table a(fn, &client), b(fn, &client);
    if (a.open(argv[1]) || b.open(argv[2]))
        return 4;
    auto rec = [](std::uint32_t id) {
        std::vector<unsigned char> r = le(id, 4);
        r.resize(16, 0);
        return r;
    };
    auto trn = [&](unsigned short op) {
        unsigned int len = 0;
        return fn(op, nullptr, nullptr, &len, nullptr, 0, 0, client.bytes);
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

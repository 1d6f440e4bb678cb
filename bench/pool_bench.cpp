// A pooled manager's borrow, cached table and give-back beside what the pool
// saves: a new connection, open and table open on the server (and their
// end), and one round trip of a plain request over loopback to the same
// server, in one run.  Wall-clock rates, the median of interleaved rounds;
// run with the build's lib folder on LD_LIBRARY_PATH.
#include <cstdio>
#include <functional>

#include "db/protocol/qorp/client/connectParams.h"
#include "db/protocol/qorp/client/database.h"
#include "db/protocol/qorp/client/databaseManager.h"
#include "db/protocol/qorp/client/dbManagerPool.h"
#include "db/protocol/qorp/client/table.h"
#include "engine/server/bench/benchSupport.h"

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;
using namespace qvbench;

namespace {

const int ROUNDS = 5;

/// Operations per second of `n` runs of f.
double rate(int n, const std::function<bool()>& f)
{
    const auto t0 = Clock::now();
    for (int i = 0; i < n; ++i)
        if (!f())
            return 0;
    return n / secondsSince(t0);
}

}  // namespace

int main()
{
    if (!remoteEntry()) {
        std::fprintf(stderr, "pool_bench: libqvcall_32_3_8.so not found (LD_LIBRARY_PATH)\n");
        return 1;
    }
    database::setCompatibleMode(database::CMP_MODE_MYSQL_NULL);
    Server server;
    const std::string uri = server.uri("shop");
    database* maker = database::create();
    maker->create(uri.c_str());
    if (maker->stat() || !maker->open(uri.c_str(), TYPE_SCHEMA_ZDF, QV_OPEN_NORMAL) ||
        !maker->createTable("CREATE TABLE users (id INT NOT NULL, name VARCHAR(20) NOT NULL, "
                            "PRIMARY KEY (id)) DEFAULT CHARSET=utf8mb4")) {
        std::fprintf(stderr, "pool_bench: set-up failed (%d)\n", maker->stat());
        return 1;
    }
    maker->release();

    connectParams p(uri.c_str());
    p.setMode(QV_OPEN_NORMAL);
    pooledDbManager::reserve(1, &p);
    nsdatabase* plain = new nsdatabase();
    plain->connect(uri.c_str(), true);
    btrVersions vers;

    auto pooled = [&] {
        pooledDbManager m(&p);
        return m.table("users") != nullptr;
    };
    auto fresh = [&] {
        dbmanager_ptr m = newOpenDatabaseManager(&p);
        return m->table("users") != nullptr;
    };
    auto roundTrip = [&] {
        plain->getBtrVersion(&vers, nullptr);
        return plain->stat() == 0;
    };
    std::vector<double> a, b, c;
    for (int r = 0; r < ROUNDS; ++r) {
        a.push_back(rate(20000, pooled));
        b.push_back(rate(200, fresh));
        c.push_back(rate(5000, roundTrip));
    }
    const double pa = median(a), pb = median(b), pc = median(c);
    std::printf("RESULT pooled_use_table_unuse %.0f cycles/s\n", pa);
    std::printf("RESULT new_connect_open_table %.0f cycles/s\n", pb);
    std::printf("RESULT loopback_round_trip %.0f round trips/s\n", pc);
    std::printf("RATIO pooled_use_table_unuse / new_connect_open_table %.1f\n", pb ? pa / pb : 0);
    std::printf("RATIO pooled_use_table_unuse / loopback_round_trip %.2f\n", pc ? pa / pc : 0);
    plain->disconnect();
    plain->release();
    pooledDbManager::setMaxConnections(0);
    dbManagerPool::instance().reset(0);
    return pa > 0 && pb > 0 && pc > 0 ? 0 : 1;
}

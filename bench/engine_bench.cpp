// The engine library through BTRCALLID beside raw SQLite doing the same work
// on the same data in the same run:
//   insert      one record per call, committed       / INSERT, autocommit
//   get equal   random key                            / SELECT by primary key, autocommit
//   get next    key order                             / a kept cursor over an index
//   step next   physical order                        / a kept cursor over the table
// After the runs the rate of each engine operation is printed as a share of
// SQLite's.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "db/protocol/qorp/sharedLayout.h"

extern "C" short BTRCALLID(unsigned short op, void* posblk, void* data, unsigned int* datalen, void* keybuf,
                           unsigned short keylen, char keynum, unsigned char* clientId);

namespace {

namespace fs = std::filesystem;

constexpr int RECORDS = 100000;
constexpr unsigned RECLEN = 64;

struct Fixture {
    fs::path dir;
    std::string enginePath, sqlitePath;
    unsigned char posblk[128] = {};
    unsigned char client[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'G', 'X', 1, 0};
    sqlite3* db = nullptr;
    int nextId = RECORDS;

    Fixture()
    {
        dir = fs::temp_directory_path() / ("qvengine-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        enginePath = (dir / "engine.dat").string();
        sqlitePath = (dir / "plain.db").string();
        createEngineFile();
        createSqliteFile();
    }
    ~Fixture()
    {
        unsigned int len = 0;
        BTRCALLID(1, posblk, nullptr, &len, nullptr, 0, 0, client);
        sqlite3_close(db);
        fs::remove_all(dir);
    }

    static void record(int id, unsigned char* r)
    {
        std::memset(r, 'x', RECLEN);
        std::memcpy(r, &id, 4);
    }

    void createEngineFile()
    {
        unsigned char spec[32] = {};
        const std::uint16_t header[8] = {RECLEN, 4096, 1, 0, 0, 0, 0, 0};
        std::memcpy(spec, header, 16);
        const std::uint16_t seg[3] = {1, 4, 0x0100};
        std::memcpy(spec + 16, seg, 6);
        spec[16 + 10] = 1;  // integer
        unsigned int len = sizeof spec;
        std::vector<char> key(enginePath.begin(), enginePath.end());
        key.push_back(0);
        unsigned char pb[128] = {};
        BTRCALLID(14, pb, spec, &len, key.data(), static_cast<unsigned short>(enginePath.size()), 0, client);
        len = 2;
        unsigned char owner[2] = {};
        BTRCALLID(0, posblk, owner, &len, key.data(), static_cast<unsigned short>(key.size()), 0, client);
        // Loaded in batches of one request each.
        std::vector<unsigned char> req;
        for (int first = 0; first < RECORDS; first += 500) {
            req.assign(2, 0);
            std::uint16_t count = 0;
            for (int id = first; id < first + 500 && id < RECORDS; ++id, ++count) {
                unsigned char n[2] = {RECLEN, 0};
                req.insert(req.end(), n, n + 2);
                unsigned char r[RECLEN];
                record(id, r);
                req.insert(req.end(), r, r + RECLEN);
            }
            std::memcpy(req.data(), &count, 2);
            len = static_cast<unsigned int>(req.size());
            unsigned char k[4];
            BTRCALLID(40, posblk, req.data(), &len, k, 4, 0, client);
        }
    }

    void createSqliteFile()
    {
        sqlite3_open(sqlitePath.c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE t(id INTEGER PRIMARY KEY, k INTEGER, data BLOB); CREATE INDEX tk ON t(k);",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* s;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?1,?1,?2)", -1, &s, nullptr);
        for (int id = 0; id < RECORDS; ++id) {
            unsigned char r[RECLEN];
            record(id, r);
            sqlite3_bind_int(s, 1, id);
            sqlite3_bind_blob(s, 2, r, RECLEN, SQLITE_TRANSIENT);
            sqlite3_step(s);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void engineInsert(benchmark::State& state)
{
    Fixture& f = fixture();
    unsigned char r[RECLEN], k[4];
    for (auto _ : state) {
        Fixture::record(f.nextId++, r);
        unsigned int len = RECLEN;
        if (BTRCALLID(2, f.posblk, r, &len, k, 4, 0, f.client) != 0)
            state.SkipWithError("insert failed");
    }
    state.SetItemsProcessed(state.iterations());
}

void sqliteInsert(benchmark::State& state)
{
    Fixture& f = fixture();
    sqlite3_stmt* s;
    sqlite3_prepare_v2(f.db, "INSERT INTO t VALUES(?1,?1,?2)", -1, &s, nullptr);
    unsigned char r[RECLEN];
    static int id = RECORDS;
    for (auto _ : state) {
        Fixture::record(id, r);
        sqlite3_bind_int(s, 1, id++);
        sqlite3_bind_blob(s, 2, r, RECLEN, SQLITE_STATIC);
        if (sqlite3_step(s) != SQLITE_DONE)
            state.SkipWithError("insert failed");
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    state.SetItemsProcessed(state.iterations());
}

void engineGetEqual(benchmark::State& state)
{
    Fixture& f = fixture();
    std::mt19937 g(1);
    unsigned char data[RECLEN];
    for (auto _ : state) {
        std::int32_t id = static_cast<std::int32_t>(g() % RECORDS);
        unsigned int len = RECLEN;
        if (BTRCALLID(5, f.posblk, data, &len, &id, 4, 0, f.client) != 0)
            state.SkipWithError("get equal failed");
    }
    state.SetItemsProcessed(state.iterations());
}

void sqliteGetEqual(benchmark::State& state)
{
    Fixture& f = fixture();
    std::mt19937 g(1);
    sqlite3_stmt* s;
    sqlite3_prepare_v2(f.db, "SELECT data FROM t WHERE id=?1", -1, &s, nullptr);
    unsigned char data[RECLEN];
    for (auto _ : state) {
        sqlite3_bind_int(s, 1, static_cast<int>(g() % RECORDS));
        if (sqlite3_step(s) != SQLITE_ROW)
            state.SkipWithError("lookup failed");
        std::memcpy(data, sqlite3_column_blob(s, 0), RECLEN);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    benchmark::DoNotOptimize(data);
    state.SetItemsProcessed(state.iterations());
}

// Reads on in order, starting over at the end.
void engineRun(benchmark::State& state, unsigned short first, unsigned short next)
{
    Fixture& f = fixture();
    unsigned char data[RECLEN], key[4];
    unsigned int len = RECLEN;
    BTRCALLID(first, f.posblk, data, &len, key, 4, 0, f.client);
    for (auto _ : state) {
        len = RECLEN;
        if (BTRCALLID(next, f.posblk, data, &len, key, 4, 0, f.client) != 0) {
            len = RECLEN;
            BTRCALLID(first, f.posblk, data, &len, key, 4, 0, f.client);
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void sqliteRun(benchmark::State& state, const char* sql)
{
    Fixture& f = fixture();
    sqlite3_stmt* s;
    sqlite3_prepare_v2(f.db, sql, -1, &s, nullptr);
    unsigned char data[RECLEN];
    for (auto _ : state) {
        if (sqlite3_step(s) != SQLITE_ROW) {
            sqlite3_reset(s);
            sqlite3_step(s);
        }
        std::memcpy(data, sqlite3_column_blob(s, 1), RECLEN);
    }
    sqlite3_finalize(s);
    benchmark::DoNotOptimize(data);
    state.SetItemsProcessed(state.iterations());
}

void engineGetNext(benchmark::State& state) { engineRun(state, 12, 6); }
void sqliteIndexCursor(benchmark::State& state) { sqliteRun(state, "SELECT k, data FROM t INDEXED BY tk ORDER BY k"); }
void engineStepNext(benchmark::State& state) { engineRun(state, 33, 24); }
void sqliteTableScan(benchmark::State& state) { sqliteRun(state, "SELECT rowid, data FROM t"); }

BENCHMARK(engineInsert)->MinTime(1.0);
BENCHMARK(sqliteInsert)->MinTime(1.0);
BENCHMARK(engineGetEqual);
BENCHMARK(sqliteGetEqual);
BENCHMARK(engineGetNext);
BENCHMARK(sqliteIndexCursor);
BENCHMARK(engineStepNext);
BENCHMARK(sqliteTableScan);

// Collects the rates and prints each engine operation against its SQLite pair.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            auto it = r.counters.find("items_per_second");
            if (it != r.counters.end())
                rates[r.run_name.function_name] = it->second.value;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const std::pair<const char*, const char*> pairs[] = {
            {"engineInsert", "sqliteInsert"}, {"engineGetEqual", "sqliteGetEqual"},
            {"engineGetNext", "sqliteIndexCursor"}, {"engineStepNext", "sqliteTableScan"}};
        std::printf("\n%-16s %14s %14s %8s\n", "operation", "engine/s", "sqlite/s", "ratio");
        for (auto& p : pairs)
            if (rates.count(p.first) && rates.count(p.second))
                std::printf("%-16s %14.0f %14.0f %8.2f\n", p.first, rates[p.first], rates[p.second],
                            rates[p.first] / rates[p.second]);
    }

private:
    std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

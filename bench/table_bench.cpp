// The typed table's read in key order with four fields taken by index, on
// the local engine library loaded by name, in one run beside:
//   the plain handle's get next (BTRCALLID, the record copied out), and
//   SQLite's kept index cursor reading the same four columns.
// After the runs the table's rate is printed as a share of each.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/client/table.h"
#include "db/protocol/qorp/fieldTypes.h"
#include "db/protocol/qorp/tabledef.h"

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;

namespace {

namespace fs = std::filesystem;

constexpr int RECORDS = 100000;
// id int4 (key 0), qty int4, price float8, name string 20, total int8.
constexpr unsigned RECLEN = 4 + 4 + 8 + 20 + 8;

class benchTable : public table
{
public:
    explicit benchTable(nsdatabase* db) : table(db) {}
    using table::init;
};

// Builds the definition in one zeroed block: header, fields f0 to f4, one key on field 0. Field
// order and lengths must match RECLEN and the offsets used in record().
std::vector<unsigned char> definition()
{
    const std::pair<unsigned char, unsigned short> fields[] = {
        {ft_integer, 4}, {ft_integer, 4}, {ft_float, 8}, {ft_string, 20}, {ft_integer, 8}};
    std::vector<unsigned char> block(TABLEDEF_HEADER_SIZE + 124 * 5 + 26, 0);
    // Placement new constructs the header inside the vector's storage, so the vector owns the
    // bytes and t must not be deleted.
    tabledef* t = new (block.data()) tabledef();
    t->setTableName("bench");
    t->fieldCount = 5;
    t->keyCount = 1;
    fielddef* fds = t->setFielddefsPtr();
    for (int i = 0; i < 5; ++i)
    {
        fds[i].setName(("f" + std::to_string(i)).c_str());
        fds[i].type = fields[i].first;
        fds[i].len = fields[i].second;
    }
    keydef* kd = t->setKeydefsPtr();
    kd->segmentCount = 1;
    kd->segments[0].fieldNum = 0;
    t->calcReclordlen(true);
    return block;
}

// Packs one record at offsets 0, 4, 8, 16 and 36. For id 100 it stores qty 3 (100 % 97), price
// 50.0, name "name 100" and total 100000.
void record(int id, unsigned char* r)
{
    std::memset(r, 0, RECLEN);
    const std::int32_t qty = id % 97;
    const double price = id * 0.5;
    const std::int64_t total = std::int64_t(id) * 1000;
    std::memcpy(r, &id, 4);
    std::memcpy(r + 4, &qty, 4);
    std::memcpy(r + 8, &price, 8);
    std::snprintf(reinterpret_cast<char*>(r + 16), 20, "name %d", id);
    std::memcpy(r + 36, &total, 8);
}

// Holds two stores with the same 100000 rows and the open handles on them. The engine file is open
// twice, through tb and through posblk, so the two engine runs keep separate positions.
struct Fixture
{
    fs::path dir;
    std::string enginePath, sqlitePath;
    nsdatabase* db = nullptr;
    benchTable* tb = nullptr;
    std::vector<unsigned char> image = definition();
    tabledef* def = nullptr;
    BTRCALLID_PTR entry = nullptr;
    unsigned char posblk[128] = {};
    unsigned char client[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'G', 'X', 9, 0};
    sqlite3* lite = nullptr;

    Fixture()
    {
        dir = fs::temp_directory_path() / ("qvtable-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        enginePath = (dir / "table.dat").string();
        sqlitePath = (dir / "plain.db").string();
        db = new nsdatabase();
        // createEngineFile calls through entry, so it is fetched first; the file must exist and be
        // filled before tb opens it.
        entry = db->btrvFunc();
        createEngineFile();
        createSqliteFile();
        def = reinterpret_cast<tabledef*>(image.data());
        tb = new benchTable(db);
        tb->open(enginePath.c_str());
        tb->init(&def, 1, true, false);
        tb->setKeyNum(0);
    }
    ~Fixture()
    {
        // Both engine handles close before db is released, since entry was obtained from db. The
        // directory goes last, after the handles on its files are closed.
        tb->release();
        unsigned int len = 0;
        entry(1, posblk, nullptr, &len, nullptr, 0, 0, client);
        db->release();
        sqlite3_close(lite);
        fs::remove_all(dir);
    }

    void createEngineFile()
    {
        unsigned char spec[32] = {};
        const std::uint16_t header[8] = {RECLEN, 4096, 1, 0, 0, 0, 0, 0};
        std::memcpy(spec, header, 16);
        // Btrieve key positions count from 1, so position 1 with length 4 covers bytes 0 to 3, the
        // id. Flag 0x0100 makes the extended type byte, set at offset 10 of the key part, apply.
        const std::uint16_t seg[3] = {1, 4, 0x0100};
        std::memcpy(spec + 16, seg, 6);
        spec[16 + 10] = ft_integer;
        unsigned int len = sizeof spec;
        std::vector<char> key(enginePath.begin(), enginePath.end());
        key.push_back(0);
        unsigned char pb[128] = {};
        entry(14, pb, spec, &len, key.data(), static_cast<unsigned short>(key.size()), 0, client);
        len = 2;
        unsigned char owner[2] = {};
        entry(0, posblk, owner, &len, key.data(), static_cast<unsigned short>(key.size()), 0, client);
        std::vector<unsigned char> req;
        // Batches of 500 make 200 calls. A full request is 2 count bytes plus 500 times a 2-byte
        // length and 44 record bytes, 23002 bytes in all.
        for (int first = 0; first < RECORDS; first += 500)
        {
            req.assign(2, 0);
            std::uint16_t count = 0;
            for (int id = first; id < first + 500 && id < RECORDS; ++id, ++count)
            {
                // The length is a little-endian 16-bit value with a zero high byte, so RECLEN must
                // stay below 256.
                unsigned char n[2] = {RECLEN, 0};
                req.insert(req.end(), n, n + 2);
                unsigned char r[RECLEN];
                record(id, r);
                req.insert(req.end(), r, r + RECLEN);
            }
            std::memcpy(req.data(), &count, 2);
            len = static_cast<unsigned int>(req.size());
            unsigned char k[4];
            entry(40, posblk, req.data(), &len, k, 4, 0, client);
        }
    }

    void createSqliteFile()
    {
        sqlite3_open(sqlitePath.c_str(), &lite);
        // id is SQLite's rowid, so k repeats it as an ordinary column to get a separate index. tk
        // holds the four columns the query reads, so the cursor needs no lookup in the table.
        sqlite3_exec(lite,
                     "CREATE TABLE t(id INTEGER PRIMARY KEY, k INTEGER, qty INTEGER, price REAL, name TEXT, "
                     "total INTEGER); CREATE INDEX tk ON t(k, qty, price, name);",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(lite, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* s;
        sqlite3_prepare_v2(lite, "INSERT INTO t VALUES(?1,?1,?2,?3,?4,?5)", -1, &s, nullptr);
        for (int id = 0; id < RECORDS; ++id)
        {
            const std::string name = "name " + std::to_string(id);
            sqlite3_bind_int(s, 1, id);
            sqlite3_bind_int(s, 2, id % 97);
            sqlite3_bind_double(s, 3, id * 0.5);
            sqlite3_bind_text(s, 4, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(s, 5, std::int64_t(id) * 1000);
            sqlite3_step(s);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        sqlite3_exec(lite, "COMMIT", nullptr, nullptr, nullptr);
    }
};

// The first benchmark to call this builds both stores, before its timed loop starts; later calls
// reuse them. The files are removed at program exit.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

void tableSeekNext(benchmark::State& state)
{
    Fixture& f = fixture();
    benchTable& t = *f.tb;
    t.seekFirst();
    std::int64_t sum = 0;
    for (auto _ : state)
    {
        t.seekNext();
        // A nonzero status, as after the last record, restarts at the first one, so the loop can
        // run more iterations than there are records.
        if (t.stat())
            t.seekFirst();
        // The short casts mark the argument as a field index; a literal 0 could also convert to a
        // null pointer. For id 100 the pass adds 100 + 3 + 50 and the code of 'n'.
        sum += t.getFVint(short(0)) + t.getFVint(short(1));
        sum += static_cast<std::int64_t>(t.getFVdbl(short(2)));
        sum += t.getFVstr(short(3))[0];
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

void handleGetNext(benchmark::State& state)
{
    Fixture& f = fixture();
    unsigned char data[RECLEN], key[4];
    unsigned int len = RECLEN;
    f.entry(12, f.posblk, data, &len, key, 4, 0, f.client);
    std::int64_t sum = 0;
    for (auto _ : state)
    {
        // len is both input and output: it gives the buffer size and comes back as the record
        // length, so it is set again before each call.
        len = RECLEN;
        // Operation 6 is get next and 12 is get first; posblk and key carry the position from call
        // to call.
        if (f.entry(6, f.posblk, data, &len, key, 4, 0, f.client) != 0)
        {
            len = RECLEN;
            f.entry(12, f.posblk, data, &len, key, 4, 0, f.client);
        }
        std::int32_t a, b;
        double c;
        std::memcpy(&a, data, 4);
        std::memcpy(&b, data + 4, 4);
        std::memcpy(&c, data + 8, 8);
        sum += a + b + static_cast<std::int64_t>(c) + data[16];
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

void sqliteIndexCursor(benchmark::State& state)
{
    Fixture& f = fixture();
    sqlite3_stmt* s;
    // INDEXED BY makes the prepare fail rather than fall back to another plan, and the index order
    // already satisfies ORDER BY, so no sort is needed.
    sqlite3_prepare_v2(f.lite, "SELECT k, qty, price, name FROM t INDEXED BY tk ORDER BY k", -1, &s, nullptr);
    std::int64_t sum = 0;
    for (auto _ : state)
    {
        if (sqlite3_step(s) != SQLITE_ROW)
        {
            sqlite3_reset(s);
            sqlite3_step(s);
        }
        sum += sqlite3_column_int(s, 0) + sqlite3_column_int(s, 1);
        sum += static_cast<std::int64_t>(sqlite3_column_double(s, 2));
        sum += sqlite3_column_text(s, 3)[0];
    }
    sqlite3_finalize(s);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

// The reporter looks these names up as strings, so a renamed function must be renamed there too.
BENCHMARK(tableSeekNext);
BENCHMARK(handleGetNext);
BENCHMARK(sqliteIndexCursor);

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
        {
            // With repetitions, the median stands for the run.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median")
                continue;
            // A later value replaces an earlier one; aggregates are reported after the single
            // runs, so the median is what stays.
            auto it = r.counters.find("items_per_second");
            if (it != r.counters.end())
                rates[r.run_name.function_name] = it->second.value;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (!rates.count("tableSeekNext"))
            return;
        // Above 1.00 the table is faster: 3 million against 2 million items per second prints
        // 1.50.
        for (const char* other : {"handleGetNext", "sqliteIndexCursor"})
            if (rates.count(other))
                std::printf("tableSeekNext / %-18s %8.2f\n", other, rates["tableSeekNext"] / rates[other]);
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

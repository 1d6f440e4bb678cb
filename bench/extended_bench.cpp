// A filtered scan of 200,000 records, "amount > 5000 and name = a*", through
// the engine library's extended reads (step next extended, each reply
// filling the 57000-byte limit) beside SQLite's C API running the same
// predicate over the same rows in the same run.  The rate is rows examined
// per second; the engine's share of SQLite's rate is printed at the end.
// The same scan through the typed table (a compiled filter, rows served one
// by one with a field read each) runs beside them.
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

#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/client/query.h"
#include "db/protocol/qorp/client/table.h"
#include "db/protocol/qorp/fieldTypes.h"
#include "db/protocol/qorp/tabledef.h"

// Random records are drawn once and written to both an engine file and an SQLite file, and the
// rows that satisfy the predicate are counted on the way. Three benchmarks then scan those files:
// by raw extended calls, by a prepared SQLite statement, and by a table object with a query set on
// it. Each compares its row count with the expected one and reports all records as processed, not
// just the matches, so the rates can be compared. A console reporter collects these rates and
// prints the ratios after the last run.
extern "C" short BTRCALLID(unsigned short op, void* posblk, void* data, unsigned int* datalen, void* keybuf,
                           unsigned short keylen, char keynum, unsigned char* clientId);

namespace {

namespace fs = std::filesystem;

constexpr int RECORDS = 200000;
// id int32 at 0, value int32 at 4, name string(24) at 8, amount double at 32,
// a date-time (8 bytes) at 40.
constexpr unsigned RECLEN = 48;
// It sets how many rows a request may ask for, and the scan's buffer is made 1024 bytes larger
// than this.
constexpr std::size_t LIMIT = 57000;

// Owns the directory, both open files and the records they were filled from. The position block
// carries the engine's state for the open file, so the benchmark's calls on that file must pass
// this same block.
struct Data {
    fs::path dir;
    std::string enginePath, sqlitePath;
    unsigned char posblk[128] = {};
    unsigned char client[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'G', 'X', 1, 0};
    sqlite3* db = nullptr;
    std::vector<std::vector<unsigned char>> records;
    std::size_t matches = 0;

    Data()
    {
        // The process id in the name keeps two runs at the same time out of each other's
        // directory.
        dir = fs::temp_directory_path() / ("qvextended-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        enginePath = (dir / "engine.dat").string();
        sqlitePath = (dir / "plain.db").string();
        std::mt19937 rng(7);
        for (int i = 1; i <= RECORDS; ++i) {
            std::vector<unsigned char> r(RECLEN, 0);
            const std::int32_t v = static_cast<std::int32_t>(rng() % 100000);
            // n runs from 16 to 24. A name of 24 letters fills its field with no zero behind it,
            // so a reader has to stop at 24 bytes.
            const std::size_t n = 16 + rng() % 9;
            std::string name;
            for (std::size_t j = 0; j < n; ++j)
                name.push_back(static_cast<char>('a' + rng() % 26));
            // Amounts run from 0.00 to 9999.99 in steps of a hundredth, so about half of them pass
            // the test against 5000.
            const double amount = (rng() % 1000000) / 100.0;
            const std::uint64_t stamp = 0x07E70C1A0C000000ull + (rng() % 86400);
            std::memcpy(r.data(), &i, 4);
            std::memcpy(r.data() + 4, &v, 4);
            std::memcpy(r.data() + 8, name.data(), n);
            std::memcpy(r.data() + 32, &amount, 8);
            std::memcpy(r.data() + 40, &stamp, 8);
            if (amount > 5000 && name[0] == 'a')
                ++matches;
            records.push_back(r);
        }
        // Both files are filled by walking records, so these calls have to come after the loop.
        createEngineFile();
        createSqliteFile();
    }
    // Both files are closed before their directory is removed. As the object is a function's
    // static, this happens when the program exits.
    ~Data()
    {
        unsigned int len = 0;
        BTRCALLID(1, posblk, nullptr, &len, nullptr, 0, 0, client);
        sqlite3_close(db);
        fs::remove_all(dir);
    }

    void createEngineFile()
    {
        // 32 bytes hold a 16-byte file header (record length 48, page size 4096, one key) and one
        // 16-byte key description.
        unsigned char spec[32] = {};
        const std::uint16_t header[8] = {RECLEN, 4096, 1, 0, 0, 0, 0, 0};
        std::memcpy(spec, header, 16);
        // Key positions count from 1, so position 1 with length 4 is the id at offset 0 of the
        // record.
        const std::uint16_t seg[3] = {1, 4, 0x0100};
        std::memcpy(spec + 16, seg, 6);
        spec[16 + 10] = 1;  // integer
        unsigned int len = sizeof spec;
        std::vector<char> key(enginePath.begin(), enginePath.end());
        key.push_back(0);
        unsigned char pb[128] = {};
        BTRCALLID(14, pb, spec, &len, key.data(), static_cast<unsigned short>(enginePath.size()), 0, client);
        // The length is passed by pointer and the call may change it, so it is set again before
        // calls that pass data.
        len = 2;
        unsigned char owner[2] = {};
        BTRCALLID(0, posblk, owner, &len, key.data(), static_cast<unsigned short>(key.size()), 0, client);
        // One transaction spans all the inserts, so they are not committed one by one.
        BTRCALLID(19, nullptr, nullptr, &len, nullptr, 0, 0, client);
        for (auto& r : records) {
            // The call gets a copy, so nothing it may write into its buffer can reach records,
            // from which the SQLite file is filled next.
            std::vector<unsigned char> b = r;
            unsigned char k[255];
            len = RECLEN;
            BTRCALLID(2, posblk, b.data(), &len, k, sizeof k, 0, client);
        }
        BTRCALLID(20, nullptr, nullptr, &len, nullptr, 0, 0, client);
    }

    void createSqliteFile()
    {
        sqlite3_open(sqlitePath.c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE t(id INTEGER PRIMARY KEY, v INTEGER, name TEXT, amount REAL, ts INTEGER)",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?1,?2,?3,?4,?5)", -1, &s, nullptr);
        for (auto& r : records) {
            std::int32_t id, v;
            double amount;
            std::int64_t ts;
            std::memcpy(&id, r.data(), 4);
            std::memcpy(&v, r.data() + 4, 4);
            std::memcpy(&amount, r.data() + 32, 8);
            std::memcpy(&ts, r.data() + 40, 8);
            sqlite3_bind_int(s, 1, id);
            sqlite3_bind_int(s, 2, v);
            // The length is bounded by 24 because a full name has no terminator; shorter names end
            // at the zeros the record was filled with.
            sqlite3_bind_text(s, 3, reinterpret_cast<const char*>(r.data() + 8),
                              static_cast<int>(strnlen(reinterpret_cast<const char*>(r.data() + 8), 24)),
                              SQLITE_TRANSIENT);
            sqlite3_bind_double(s, 4, amount);
            sqlite3_bind_int64(s, 5, ts);
            sqlite3_step(s);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }

    /// The request: amount > 5000 and name = a*, whole records, as many
    /// rows as the limit holds.
    std::vector<unsigned char> request(bool withCurrent) const
    {
        // The layout is an 8-byte head, a term of 15 bytes, a term of 8 bytes, and 8 bytes that
        // ask for the output. That makes 39 bytes, so the length fits in b[0] alone and b[1] stays
        // 0.
        std::vector<unsigned char> b(8, 0);
        // Writes the low byte first: 1055, which is 0x041F, becomes 1F 04.
        auto put16 = [&](std::uint16_t v) { b.push_back(v & 0xFF), b.push_back(v >> 8); };
        const double five = 5000;
        b[6] = 2;  // terms
        b.push_back(2), put16(8), put16(32), b.push_back(2), b.push_back(1);
        b.insert(b.end(), reinterpret_cast<const unsigned char*>(&five), reinterpret_cast<const unsigned char*>(&five) + 8);
        // The prefix match is an equality test over a length of 1 at offset 8, so only the first
        // letter of the name is compared.
        b.push_back(0), put16(1), put16(8), b.push_back(1), b.push_back(0), b.push_back('a');
        // Each returned row is reckoned as 6 bytes of overhead plus the 48-byte record: 57000 / 54
        // gives 1055 rows, which take 56970 bytes.
        put16(static_cast<std::uint16_t>(LIMIT / (2 + 4 + RECLEN)));
        // One piece is returned for each row, 48 bytes from offset 0, which is the whole record.
        put16(1), put16(RECLEN), put16(0);
        b[0] = static_cast<unsigned char>(b.size());
        // UC starts the examination at the current record and EG at the one after it. The first
        // request of a scan needs UC, or the first record would be passed over; later ones need
        // EG, or the last record examined would be examined again.
        b[2] = withCurrent ? 'U' : 'E';
        b[3] = withCurrent ? 'C' : 'G';
        return b;
    }
};

Data& data()
{
    static Data d;
    return d;
}

void engineExtendedScan(benchmark::State& state)
{
    Data& d = data();
    std::vector<unsigned char> buf(LIMIT + 1024);
    const std::vector<unsigned char> first = d.request(true), next = d.request(false);
    for (auto _ : state) {
        unsigned int len = static_cast<unsigned int>(buf.size());
        unsigned char k[255];
        // Each pass goes back to the first physical record, since the pass before it left the
        // position at the end of its scan.
        BTRCALLID(33, d.posblk, buf.data(), &len, k, sizeof k, 0, d.client);
        std::size_t rows = 0;
        const std::vector<unsigned char>* req = &first;
        for (;;) {
            // Request and reply share one buffer, so the request must be copied in again before
            // each call.
            std::memcpy(buf.data(), req->data(), req->size());
            len = static_cast<unsigned int>(buf.size());
            const short st = BTRCALLID(38, d.posblk, buf.data(), &len, k, sizeof k, 0, d.client);
            // The reply begins with its row count, low byte first. It is added before the status
            // is tested, so that rows delivered along with the closing status are counted too.
            rows += buf[0] | (buf[1] << 8);
            req = &next;
            // Status 0 and status 60 both lead to another request; any other status ends the scan.
            // A scan that an error cuts short then shows up as a wrong row count.
            if (st != 0 && st != 60)
                break;
        }
        if (rows != d.matches)
            state.SkipWithError("the engine chose other rows");
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * RECORDS);
}
BENCHMARK(engineExtendedScan)->Unit(benchmark::kMillisecond);

void sqliteScan(benchmark::State& state)
{
    Data& d = data();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(d.db, "SELECT * FROM t WHERE amount > 5000 AND substr(name, 1, 1) = 'a'", -1, &s, nullptr);
    for (auto _ : state) {
        std::size_t rows = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            // Column 2 is the name; reading it makes SQLite hand over a value for each matching
            // row and not merely step past it.
            benchmark::DoNotOptimize(sqlite3_column_blob(s, 2));
            ++rows;
        }
        sqlite3_reset(s);
        if (rows != d.matches)
            state.SkipWithError("SQLite chose other rows");
    }
    sqlite3_finalize(s);
    state.SetItemsProcessed(state.iterations() * RECORDS);
}
BENCHMARK(sqliteScan)->Unit(benchmark::kMillisecond);

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;

// The using declaration makes the inherited init public, so the benchmark can give the table a
// definition in memory without opening a schema.
class benchTable : public table
{
public:
    explicit benchTable(nsdatabase* db) : table(db) {}
    using table::init;
};

/// The definition of the engine file's records.
std::vector<unsigned char> definition()
{
    // The lengths add up to 4 + 4 + 24 + 8 + 8 = 48, the record length of the engine file. Order
    // and lengths must follow the offsets used when the records were built.
    const std::pair<unsigned char, unsigned short> fields[] = {
        {ft_integer, 4}, {ft_integer, 4}, {ft_string, 24}, {ft_float, 8}, {ft_integer, 8}};
    const char* names[] = {"id", "v", "name", "amount", "ts"};
    std::vector<unsigned char> block(TABLEDEF_HEADER_SIZE + 124 * 5 + 26, 0);
    // The tabledef is constructed inside the vector's bytes, so it lives only as long as the
    // vector and must not be deleted on its own.
    tabledef* t = new (block.data()) tabledef();
    t->setTableName("bench");
    t->fieldCount = 5;
    t->keyCount = 1;
    fielddef* fds = t->setFielddefsPtr();
    for (int i = 0; i < 5; ++i)
    {
        fds[i].setName(names[i]);
        fds[i].type = fields[i].first;
        fds[i].len = fields[i].second;
    }
    keydef* kd = t->setKeydefsPtr();
    kd->segmentCount = 1;
    kd->segments[0].fieldNum = 0;
    t->calcReclordlen(true);
    return block;
}

void tableFilteredScan(benchmark::State& state)
{
    Data& d = data();
    nsdatabase* db = new nsdatabase();
    // The image is kept in a local that outlives the table's release, because def points into it.
    std::vector<unsigned char> image = definition();
    tabledef* def = reinterpret_cast<tabledef*>(image.data());
    benchTable* tb = new benchTable(db);
    tb->open(d.enginePath.c_str());
    tb->init(&def, 1, true, false);
    tb->setKeyNum(0);
    query q;
    q.where("amount", ">", "5000").and_("name", "=", "a*").reject(0);
    // The query is set before the timed loop, so preparing it is not part of the measured time.
    tb->setQuery(&q);
    std::size_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        std::int64_t sum = 0;
        // The loop ends on any nonzero status, whether the end of the rows or an error; the
        // comparison with matches after the timing tells a short scan from a full one.
        for (tb->findFirst(); tb->stat() == 0; tb->findNext()) {
            // Field 0 is the id. Summing it and keeping the sum alive stops the compiler from
            // dropping the field reads.
            sum += tb->getFVint(static_cast<short>(0));
            ++rows;
        }
        benchmark::DoNotOptimize(sum);
    }
    if (rows != d.matches)
        state.SkipWithError("the table's rows differ from the predicate's");
    state.SetItemsProcessed(state.iterations() * RECORDS);
    tb->release();
    db->release();
}
BENCHMARK(tableFilteredScan)->Unit(benchmark::kMillisecond);

// Keeps the normal console output by calling the base class first, and gathers items_per_second,
// which comes from SetItemsProcessed, under each benchmark's function name.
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
        // A command-line filter may leave a benchmark out, so both rates must be present before a
        // ratio is formed; count tests this without adding an entry, as operator[] would.
        if (rates.count("engineExtendedScan") && rates.count("sqliteScan"))
            std::printf("\nrows examined/s: engine %.0f, sqlite %.0f, ratio %.2f\n", rates["engineExtendedScan"],
                        rates["sqliteScan"], rates["engineExtendedScan"] / rates["sqliteScan"]);
        if (rates.count("tableFilteredScan") && rates.count("sqliteScan"))
            std::printf("rows examined/s: table %.0f, ratio to sqlite %.2f\n", rates["tableFilteredScan"],
                        rates["tableFilteredScan"] / rates["sqliteScan"]);
    }

private:
    std::map<std::string, double> rates;
};

}  // namespace

// A main of its own is needed to pass the reporter to the run. Initialize comes first because it
// takes the benchmark options out of the arguments.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

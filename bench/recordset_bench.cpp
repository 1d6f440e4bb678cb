// Record sets beside SQLite on the same 100,000 rows in one run: an extended
// read of every row decoded straight into a record set (through its row
// allocator, as the typed table's decoder does) against a SELECT stepped to
// the end with each row copied out; then sorting, grouping and filtering
// in memory against ORDER BY, GROUP BY and WHERE.  Also printed: heap bytes
// per row after the fill and allocations per reply batch.
#include "db/protocol/qorp/client/groupFunc.h"
#include "db/protocol/qorp/client/recordset.h"
#include "db/protocol/qorp/client/recordsetImple.h"
#include "db/protocol/qorp/tabledef.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <random>
#include <string>
#include <vector>

// Declared by hand, as no included header brings it in. The operation number comes first; datalen
// goes in and out, so the callers below set it again before a call that depends on it.
extern "C" short BTRCALLID(unsigned short op, void* posblk, void* data, unsigned int* datalen, void* keybuf,
                           unsigned short keylen, char keynum, unsigned char* clientId);

namespace {
// Counts calls of operator new in the whole program; recordsetFill takes the difference around a
// fill. Atomic, because any thread may allocate.
std::atomic<std::size_t> g_news{0};
}

// Replaces the global operator for the whole program. It takes from malloc, so the matching
// deletes must use free. A request for 0 bytes becomes 1, since malloc(0) may return null and that
// would be taken for lack of memory.
void* operator new(std::size_t n)
{
    ++g_news;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// Goes through the single form, so an array allocation is counted once.
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
// The sized forms are replaced too, because the compiler may call them, and memory from malloc
// must end in free on that path as well.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {
// The benchmark stands where the active table will: it binds the set's
// allocator for the read.
struct recordsetTestAccess
{
    static multiRecordAlocator* mra(const recordset& rs) { return rs.allocator(); }
    // Gives fill() the set's own field list, to which it appends the layout before it asks the
    // allocator for rows.
    static fielddefs& defs(const recordset& rs) { return *rs.m_imple->m_fds; }
};
}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

namespace {

namespace fs = std::filesystem;
using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;
typedef recordsetTestAccess RA;

constexpr int RECORDS = 100000;
// id int32 at 0, k int32 at 4, v double at 8, name string(20) at 16, filler
// string(28) at 36: 64 bytes.
constexpr unsigned RECLEN = 64;
// Byte budget for one reply. A row takes 64 bytes plus 6 in front, and the reply starts with a
// 2-byte count, so 814 rows make 56,982 bytes and 100,000 rows need at least 123 replies.
constexpr std::size_t LIMIT = 57000;

// What the SQLite side copies a row into; name has one byte more than the column's 20 characters,
// for the terminator.
struct plainRow
{
    int id, k;
    double v;
    char name[21];
};

// The data of all the benchmarks: the rows are made once in records, and both the engine file and
// the SQLite file are written from them, so the two sides hold the same values. The engine file
// stays open on posblk from createEngineFile() to the destructor.
struct Data
{
    fs::path dir;
    std::string enginePath, sqlitePath;
    unsigned char posblk[128] = {};
    // Sent with every call, so that the open, the inserts, the reads and the close all come from
    // one client.
    unsigned char client[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'G', 'R', 1, 0};
    sqlite3* db = nullptr;
    std::vector<std::vector<unsigned char>> records;
    fielddefs* layout = nullptr;
    // Replies with rows in the latest fill(); recordsetFill divides its allocation count by it.
    std::size_t batches = 0;

    Data()
    {
        // The process id in the name keeps two runs at the same time out of each other's files.
        dir = fs::temp_directory_path() / ("qvrecordset-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        enginePath = (dir / "engine.dat").string();
        sqlitePath = (dir / "plain.db").string();
        // A fixed seed, so each run works on the same rows and times can be compared between runs.
        std::mt19937 rng(11);
        for (int i = 1; i <= RECORDS; ++i)
        {
            // Blanks first: the 28 bytes of filler from offset 36 are not written again and stay
            // blank.
            std::vector<unsigned char> r(RECLEN, ' ');
            // k runs from 0 to 999, about 100 rows to a value, which is why the group benchmarks
            // expect 1000 groups. v runs from 0 to 9999.999, so a filter at 5000 keeps about half
            // of the rows.
            const std::int32_t k = static_cast<std::int32_t>(rng() % 1000);
            const double v = (rng() % 10000000) / 1000.0;
            std::memcpy(r.data(), &i, 4);
            std::memcpy(r.data() + 4, &k, 4);
            std::memcpy(r.data() + 8, &v, 8);
            for (std::size_t j = 0; j < 20; ++j)
                r[16 + j] = static_cast<unsigned char>('a' + rng() % 26);
            records.push_back(r);
        }
        createEngineFile();
        createSqliteFile();
        makeLayout();
    }
    ~Data()
    {
        unsigned int len = 0;
        // The engine file and the SQLite connection are both closed before the directory that
        // holds them is removed.
        BTRCALLID(1, posblk, nullptr, &len, nullptr, 0, 0, client);
        sqlite3_close(db);
        layout->release();
        fs::remove_all(dir);
    }

    // Creates the file, opens it on posblk and inserts the records between a begin and an end of
    // transaction, as the SQLite side does with BEGIN and COMMIT.
    void createEngineFile()
    {
        unsigned char spec[32] = {};
        // The file description is 16 bytes of header, here with record length, page size and one
        // key, followed by 16 bytes for the key's single segment.
        const std::uint16_t header[8] = {RECLEN, 4096, 1, 0, 0, 0, 0, 0};
        std::memcpy(spec, header, 16);
        // The key covers four bytes from position 1. Positions count from 1 here, so that is id at
        // offset 0.
        const std::uint16_t seg[3] = {1, 4, 0x0100};
        std::memcpy(spec + 16, seg, 6);
        spec[16 + 10] = 1;  // integer
        unsigned int len = sizeof spec;
        std::vector<char> key(enginePath.begin(), enginePath.end());
        key.push_back(0);
        // Creating uses a position block of its own; the open below fills the member that later
        // calls work on.
        unsigned char pb[128] = {};
        BTRCALLID(14, pb, spec, &len, key.data(), static_cast<unsigned short>(enginePath.size()), 0, client);
        len = 2;
        unsigned char owner[2] = {};
        BTRCALLID(0, posblk, owner, &len, key.data(), static_cast<unsigned short>(key.size()), 0, client);
        BTRCALLID(19, nullptr, nullptr, &len, nullptr, 0, 0, client);
        for (auto& r : records)
        {
            // The call takes a writable buffer, so it gets a copy; records must stay as made for
            // the SQLite file and for matchesOfV().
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
        // A negative cache_size is in KiB, so this is 64 MiB; the mapping below may reach 256 MiB.
        sqlite3_exec(db, "PRAGMA cache_size=-65536", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA mmap_size=268435456", nullptr, nullptr, nullptr);
        // An INTEGER PRIMARY KEY is the rowid itself, so the table carries no separate index. The
        // sorts, the groups and the filter on the other columns have to read the whole table.
        sqlite3_exec(db, "CREATE TABLE t(id INTEGER PRIMARY KEY, k INTEGER, v REAL, name TEXT, pad TEXT)", nullptr,
                     nullptr, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?1,?2,?3,?4,?5)", -1, &s, nullptr);
        for (auto& r : records)
        {
            std::int32_t id, k;
            double v;
            std::memcpy(&id, r.data(), 4);
            std::memcpy(&k, r.data() + 4, 4);
            std::memcpy(&v, r.data() + 8, 8);
            sqlite3_bind_int(s, 1, id);
            sqlite3_bind_int(s, 2, k);
            sqlite3_bind_double(s, 3, v);
            // The lengths are given because the texts in a record fill their fields and have no
            // terminator.
            sqlite3_bind_text(s, 4, reinterpret_cast<const char*>(r.data() + 16), 20, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 5, reinterpret_cast<const char*>(r.data() + 36), 28, SQLITE_TRANSIENT);
            sqlite3_step(s);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }

    // Describes the 64-byte record to the record set. Positions are summed from the lengths in the
    // table below, giving 0, 4, 8, 16 and 36, so the order and lengths there must match what the
    // constructor writes.
    void makeLayout()
    {
        struct f
        {
            const char* name;
            std::uint8_t type;
            std::uint16_t len;
        } fields[] = {{"id", ft_integer, 4}, {"k", ft_integer, 4}, {"v", ft_float, 8}, {"name", ft_string, 20},
                      {"pad", ft_string, 28}};
        const std::size_t n = sizeof fields / sizeof fields[0];
        void* mem = std::calloc(1, TABLEDEF_HEADER_SIZE + 124 * n);
        tabledef* td = new (mem) tabledef();
        td->fieldCount = static_cast<std::uint16_t>(n);
        fielddef* out = td->setFielddefsPtr();
        td->setKeydefsPtr();
        std::uint16_t pos = 0;
        for (std::size_t i = 0; i < n; ++i)
        {
            out[i] = fielddef();
            out[i].setName(fields[i].name);
            out[i].type = fields[i].type;
            out[i].len = fields[i].len;
            out[i].pos = pos;
            pos = static_cast<std::uint16_t>(pos + fields[i].len);
        }
        layout = fielddefs::create();
        layout->addAllFields(td);
        // From here on layout alone carries the field descriptions; fill() hands it to the set
        // each time.
        std::free(mem);
    }

    /// Every record, whole, as many rows as the limit holds.
    std::vector<unsigned char> request(bool withCurrent) const
    {
        // Eight bytes of header, then four 16-bit numbers with the low byte first: the rows wanted
        // (57000 / 70 = 814), one field, its length 64 and its offset 0. The finished request is
        // 16 bytes long, which goes into byte 0.
        std::vector<unsigned char> b(8, 0);
        auto put16 = [&](std::uint16_t v) { b.push_back(v & 0xFF), b.push_back(v >> 8); };
        put16(static_cast<std::uint16_t>(LIMIT / (2 + 4 + RECLEN)));
        put16(1), put16(RECLEN), put16(0);
        b[0] = static_cast<unsigned char>(b.size());
        // The first request includes the record the file stands on; the later ones start behind
        // it, so no row comes twice.
        b[2] = withCurrent ? 'U' : 'E';
        b[3] = withCurrent ? 'C' : 'G';
        return b;
    }

    /// One extended read of every record into rs, each reply decoded into
    /// the rows the allocator makes for it.
    void fill(recordset& rs)
    {
        rs.clear();
        RA::defs(rs).append(layout);
        multiRecordAlocator* mra = RA::mra(rs);
        // Static, so the reply buffer and the two requests are allocated in the first fill and do
        // not count in later ones. Calls share them, so two fills must not run at the same time.
        static std::vector<unsigned char> buf(LIMIT + 1024);
        static const std::vector<unsigned char> first = request(true), next = request(false);
        unsigned int len = static_cast<unsigned int>(buf.size());
        unsigned char k[255];
        // Puts the file on its first record, which the first extended request then includes.
        // Without it a second fill would go on from where the last one ended.
        BTRCALLID(33, posblk, buf.data(), &len, k, sizeof k, 0, client);
        const std::vector<unsigned char>* req = &first;
        batches = 0;
        for (;;)
        {
            // Request and reply share the buffer: the last reply has overwritten the request and
            // the length, so both are set anew for each call.
            std::memcpy(buf.data(), req->data(), req->size());
            len = static_cast<unsigned int>(buf.size());
            const short st = BTRCALLID(38, posblk, buf.data(), &len, k, sizeof k, 0, client);
            // The reply begins with its row count, low byte first. The rows are taken before the
            // status is looked at, because the reply that ends the read can still carry some.
            const int rows = buf[0] | (buf[1] << 8);
            if (rows > 0)
            {
                // The third argument is 0 for the first batch of a fill and 1 for those after it,
                // which add to the rows already there.
                mra->allocRecords(rows, RECLEN, batches ? 1 : 0, nullptr);
                // The new rows lie one after another, so one pointer, moved on by the record
                // length, serves the whole batch.
                unsigned char* p = mra->rowPtr(0, 0);
                const unsigned char* q = buf.data() + 2;
                for (int i = 0; i < rows; ++i)
                {
                    // A row in the reply has a 2-byte length and 4 more bytes before its image, so
                    // the next one starts 6 + n further on, 70 bytes for these records. The copy
                    // is capped at RECLEN to stay inside the row made for it.
                    const unsigned n = q[0] | (q[1] << 8);
                    std::memcpy(p, q + 6, std::min(n, RECLEN));
                    p += RECLEN;
                    q += 6 + n;
                }
                ++batches;
            }
            req = &next;
            // 0 and 60 mean that the read goes on with the next request; any other status ends it.
            if (st != 0 && st != 60)
                break;
        }
    }
};

// Both files are written at the first call, and the directory is removed when the static object is
// destroyed at exit.
Data& data()
{
    static Data d;
    return d;
}

// A wrong row count turns the run into an error, so a read that stopped early cannot pass for a
// fast one.
void check(benchmark::State& state, std::size_t rows, std::size_t expected)
{
    if (rows != expected)
        state.SkipWithError(("rows " + std::to_string(rows) + ", expected " + std::to_string(expected)).c_str());
}

void recordsetFill(benchmark::State& state)
{
    Data& d = data();
    recordset rs;
    double bytesPerRow = 0, newsPerBatch = 0;
    for (auto _ : state)
    {
        // Emptied before the heap is measured, so the rows of the previous iteration are not part
        // of the starting value.
        rs.clear();
        const std::size_t before = mallinfo2().uordblks;
        const std::size_t news = g_news;
        d.fill(rs);
        newsPerBatch = static_cast<double>(g_news - news) / static_cast<double>(d.batches ? d.batches : 1);
        // Growth of the bytes malloc has in use, spread over the rows. Printed beside the record
        // length of 64, it shows what the set adds to the bare data. The value of the last
        // iteration is the one reported.
        bytesPerRow = static_cast<double>(mallinfo2().uordblks - before) / RECORDS;
        check(state, rs.size(), RECORDS);
    }
    state.counters["heap_bytes_per_row"] = bytesPerRow;
    state.counters["record_length"] = RECLEN;
    state.counters["allocs_per_batch"] = newsPerBatch;
    state.counters["batches"] = static_cast<double>(d.batches);
    state.SetItemsProcessed(state.iterations() * RECORDS);
}
BENCHMARK(recordsetFill)->Unit(benchmark::kMillisecond);

// Runs a prepared statement to its end, hands each row to the callable and returns their number.
// The reset leaves the statement ready for the next iteration.
template <class Row>
std::size_t stepAll(sqlite3_stmt* s, Row row)
{
    std::size_t rows = 0;
    while (sqlite3_step(s) == SQLITE_ROW)
    {
        row(s);
        ++rows;
    }
    sqlite3_reset(s);
    return rows;
}

plainRow copyRow(sqlite3_stmt* s)
{
    plainRow r;
    r.id = sqlite3_column_int(s, 0);
    r.k = sqlite3_column_int(s, 1);
    r.v = sqlite3_column_double(s, 2);
    const unsigned char* t = sqlite3_column_text(s, 3);
    // strncpy writes no terminator when the source fills all 20 characters, as these names do, so
    // it is set separately. A NULL column becomes an empty name.
    std::strncpy(r.name, t ? reinterpret_cast<const char*>(t) : "", 20);
    r.name[20] = 0;
    return r;
}

// Preparing the statement and reserving room for the rows happen outside the timed loop. Items are
// counted as rows of the table and not as rows returned, so the filter's rate can be set beside
// the others.
void sqliteSelect(benchmark::State& state, const char* sql, std::size_t expected)
{
    Data& d = data();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(d.db, sql, -1, &s, nullptr);
    std::vector<plainRow> out;
    out.reserve(RECORDS);
    for (auto _ : state)
    {
        out.clear();
        check(state, stepAll(s, [&](sqlite3_stmt* st) { out.push_back(copyRow(st)); }), expected);
        benchmark::DoNotOptimize(out.data());
    }
    sqlite3_finalize(s);
    state.SetItemsProcessed(state.iterations() * RECORDS);
}

void sqliteFill(benchmark::State& state) { sqliteSelect(state, "SELECT id, k, v, name FROM t", RECORDS); }
BENCHMARK(sqliteFill)->Unit(benchmark::kMillisecond);

void recordsetSortV(benchmark::State& state)
{
    recordset rs;
    for (auto _ : state)
    {
        // Filled again in each iteration, since the last sort left the set in order. The time
        // therefore covers read and sort, as SQLite's ORDER BY does.
        data().fill(rs);
        rs.orderBy("v");
    }
    state.SetItemsProcessed(state.iterations() * RECORDS);
}
BENCHMARK(recordsetSortV)->Unit(benchmark::kMillisecond);

void sqliteSortV(benchmark::State& state) { sqliteSelect(state, "SELECT id, k, v, name FROM t ORDER BY v", RECORDS); }
BENCHMARK(sqliteSortV)->Unit(benchmark::kMillisecond);

void recordsetSortName(benchmark::State& state)
{
    recordset rs;
    for (auto _ : state)
    {
        data().fill(rs);
        rs.orderBy("name");
    }
    state.SetItemsProcessed(state.iterations() * RECORDS);
}
BENCHMARK(recordsetSortName)->Unit(benchmark::kMillisecond);

void sqliteSortName(benchmark::State& state)
{
    sqliteSelect(state, "SELECT id, k, v, name FROM t ORDER BY name", RECORDS);
}
BENCHMARK(sqliteSortName)->Unit(benchmark::kMillisecond);

void recordsetGroup(benchmark::State& state)
{
    recordset rs;
    fieldNames v;
    v.keyField("v");
    for (auto _ : state)
    {
        data().fill(rs);
        // The functions are made anew for each iteration, so no totals carry over. The query is
        // given their addresses, so they have to live until groupBy() has returned.
        client::sum s(v, "s");
        client::count n(fieldNames(), "n");
        client::avg a(v, "a");
        client::min mn(v, "mn");
        client::max mx(v, "mx");
        groupQuery q;
        q.keyField("k").addFunction(&s).addFunction(&n).addFunction(&a).addFunction(&mn).addFunction(&mx);
        rs.groupBy(q);
        // After grouping the set holds one row for each value of k.
        check(state, rs.size(), 1000);
    }
    state.SetItemsProcessed(state.iterations() * RECORDS);
}
BENCHMARK(recordsetGroup)->Unit(benchmark::kMillisecond);

void sqliteGroup(benchmark::State& state)
{
    Data& d = data();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(d.db, "SELECT k, SUM(v), COUNT(*), AVG(v), MIN(v), MAX(v) FROM t GROUP BY k", -1, &s, nullptr);
    std::vector<double> out;
    for (auto _ : state)
    {
        out.clear();
        check(state, stepAll(s, [&](sqlite3_stmt* st) {
                  // Six numbers a group are copied out: k and the five aggregates that the record
                  // set computes as well.
                  out.push_back(sqlite3_column_int(st, 0));
                  for (int c = 1; c < 6; ++c)
                      out.push_back(sqlite3_column_double(st, c));
              }),
              1000);
        benchmark::DoNotOptimize(out.data());
    }
    sqlite3_finalize(s);
    state.SetItemsProcessed(state.iterations() * RECORDS);
}
BENCHMARK(sqliteGroup)->Unit(benchmark::kMillisecond);

// Counts the matches straight from the raw records, so both filter benchmarks are checked against
// a number that neither side produced. The comparison is strict: a v of exactly 5000 does not
// count.
std::size_t matchesOfV()
{
    std::size_t n = 0;
    for (const auto& r : data().records)
    {
        double v;
        std::memcpy(&v, r.data() + 8, 8);
        n += v > 5000 ? 1 : 0;
    }
    return n;
}

void recordsetMatch(benchmark::State& state)
{
    recordset rs;
    const std::size_t expected = matchesOfV();
    for (auto _ : state)
    {
        data().fill(rs);
        recordsetQuery q;
        // The value is given as text, while v is a double field.
        q.when("v", ">", "5000");
        rs.matchBy(q);
        check(state, rs.size(), expected);
    }
    state.SetItemsProcessed(state.iterations() * RECORDS);
}
BENCHMARK(recordsetMatch)->Unit(benchmark::kMillisecond);

void sqliteWhere(benchmark::State& state)
{
    sqliteSelect(state, "SELECT id, k, v, name FROM t WHERE v > 5000", matchesOfV());
}
BENCHMARK(sqliteWhere)->Unit(benchmark::kMillisecond);

// Prints the usual console output and keeps one time for each benchmark function, from which the
// ratios are formed at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions the median is reported after the single runs and replaces their times;
        // without them the plain run's time stays.
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median")
                times[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const char* pairs[][2] = {{"recordsetFill", "sqliteFill"},       {"recordsetSortV", "sqliteSortV"},
                                  {"recordsetSortName", "sqliteSortName"}, {"recordsetGroup", "sqliteGroup"},
                                  {"recordsetMatch", "sqliteWhere"}};
        // A pair is left out when a filter on the command line kept one of its sides from running.
        // With 20 ms against 50 ms the line shows time 0.40 and 2.50x the rows per second.
        for (const auto& p : pairs)
            if (times.count(p[0]) && times.count(p[1]) && times[p[0]] > 0)
                std::printf("RATIO %s/%s time %.2f (rows/s %.2fx SQLite's)\n", p[0], p[1], times[p[0]] / times[p[1]],
                            times[p[1]] / times[p[0]]);
    }

private:
    std::map<std::string, double> times;
};

}  // namespace

// Written out in place of the library's ready-made main, because the reporter has to be passed to
// the run.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

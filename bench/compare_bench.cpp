// A filtered scan judged by the bound compare functions against the same scan
// in SQLite: 200,000 record images in memory, the two terms
// `amount > 5000` (4-byte integer) and a prefix match of the myvarchar `name`
// on "a", bound once.  Both report rows examined per second (items/s) and
// must find the same rows.
#include "db/protocol/qorp/fieldComp.h"
#include "db/protocol/qorp/fieldTypes.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace hvn::db::protocol::qorp;

namespace {

// Two benchmarks share one set of pseudo-random rows, built on first use and kept both as packed
// record images and as plain values. One walks the images and puts every record through a small
// table of bound terms. The other loads the plain values into SQLite before its timed loop and
// then repeats a prepared count query. The builder counts the matching rows as it draws them, and
// each benchmark holds its last count against that number, so a fast but wrong scan is reported as
// an error.
constexpr int ROWS = 200000;
constexpr int NAME_ROOM = 32;                        // myvarchar(32): 1-byte length
constexpr int AMOUNT_POS = 0;
constexpr int NAME_POS = 4;
// This makes 4 + 1 + 32 = 37 bytes, so three records in four begin at an offset that is not a
// multiple of 4; the amount is therefore written with memcpy and not through an int pointer.
constexpr int RECORD_LEN = NAME_POS + 1 + NAME_ROOM;

struct rows
{
    std::vector<char> images;  // ROWS records of RECORD_LEN bytes
    std::vector<std::int32_t> amounts;
    std::vector<std::string> names;
    int expected = 0;

    rows() : images(static_cast<std::size_t>(ROWS) * RECORD_LEN, 0)
    {
        std::mt19937 rnd(14);
        for (int i = 0; i < ROWS; ++i)
        {
            const std::int32_t amount = static_cast<std::int32_t>(rnd() % 10000);
            std::string name;
            // n runs from 3 to 31, so the text fits the 32 bytes behind the length byte, and
            // name[0] exists when the expected count is taken.
            const std::size_t n = 3 + rnd() % (NAME_ROOM - 3);
            for (std::size_t k = 0; k < n; ++k)
                name.push_back(static_cast<char>('a' + rnd() % 26));
            char* rec = &images[static_cast<std::size_t>(i) * RECORD_LEN];
            std::memcpy(rec + AMOUNT_POS, &amount, 4);
            rec[NAME_POS] = static_cast<char>(n);
            std::memcpy(rec + NAME_POS + 1, name.data(), n);
            amounts.push_back(amount);
            names.push_back(name);
            if (amount > 5000 && name[0] == 'a')
                ++expected;
        }
    }
};

const rows& data()
{
    static const rows r;
    return r;
}

struct term
{
    compareFunc compare;
    judgeFunc judge;
    int pos;
    int len;
    const char* value;
};

void BM_CompareFunctionsFilteredScan(benchmark::State& state)
{
    const rows& r = data();
    const std::int32_t limit = 5000;
    // The value is laid out like the field it is compared with: a length byte, here 1, and then
    // the text. Like limit, it must outlive the loop, because the terms keep only pointers.
    const char prefix[2] = {1, 'a'};
    // Bound once, as a filter binds its terms.
    const term terms[2] = {
        {selectCompareFunc(ft_integer, 4, eGreater, 0), selectJudgeFunc(eGreater), AMOUNT_POS, 4,
         reinterpret_cast<const char*>(&limit)},
        {selectCompareFunc(ft_myvarchar, RECORD_LEN - NAME_POS, eEqual, 1), selectJudgeFunc(eEqual), NAME_POS,
         RECORD_LEN - NAME_POS, prefix},
    };
    int matched = 0;
    for (auto _ : state)
    {
        // Each pass counts from zero, so after the loop this holds the count of the last pass and
        // not a sum over all passes.
        matched = 0;
        const char* rec = r.images.data();
        for (int i = 0; i < ROWS; ++i, rec += RECORD_LEN)
        {
            // Both terms are judged (no branch on the data between them).
            bool ok = true;
            for (const term& t : terms)
                ok &= t.judge(t.compare(rec + t.pos, t.value, t.len));
            matched += ok;
        }
        benchmark::DoNotOptimize(matched);
    }
    if (matched != r.expected)
        state.SkipWithError("wrong rows");
    state.SetItemsProcessed(state.iterations() * ROWS);
    state.counters["matched"] = matched;
}
BENCHMARK(BM_CompareFunctionsFilteredScan)->Unit(benchmark::kMillisecond);

void check(int rc, sqlite3* db)
{
    // SQLITE_DONE and SQLITE_ROW are normal results of sqlite3_step, so one check serves the steps
    // as well as the calls that return SQLITE_OK.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

void BM_SqliteFilteredScan(benchmark::State& state)
{
    const rows& r = data();
    sqlite3* db = nullptr;
    check(sqlite3_open(":memory:", &db), db);
    check(sqlite3_exec(db, "CREATE TABLE t(amount INTEGER, name TEXT)", nullptr, nullptr, nullptr), db);
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* ins = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?)", -1, &ins, nullptr), db);
    for (int i = 0; i < ROWS; ++i)
    {
        sqlite3_bind_int(ins, 1, r.amounts[static_cast<std::size_t>(i)]);
        // SQLITE_STATIC lets SQLite use the text without a copy; that holds because the names
        // belong to the static rows object and do not change after it is built.
        sqlite3_bind_text(ins, 2, r.names[static_cast<std::size_t>(i)].c_str(), -1, SQLITE_STATIC);
        check(sqlite3_step(ins), db);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);

    sqlite3_stmt* scan = nullptr;
    // LIKE ignores ASCII case by default, but the names hold only lowercase letters, so it picks
    // the same rows as the byte comparison.
    check(sqlite3_prepare_v2(db, "SELECT count(*) FROM t WHERE amount > 5000 AND name LIKE 'a%'", -1, &scan, nullptr),
          db);
    int matched = 0;
    for (auto _ : state)
    {
        // count(*) gives a single row. The reset after reading it makes the next step run the
        // whole scan again.
        check(sqlite3_step(scan), db);
        matched = sqlite3_column_int(scan, 0);
        sqlite3_reset(scan);
    }
    sqlite3_finalize(scan);
    sqlite3_close(db);
    if (matched != r.expected)
        state.SkipWithError("wrong rows");
    state.SetItemsProcessed(state.iterations() * ROWS);
    state.counters["matched"] = matched;
}
BENCHMARK(BM_SqliteFilteredScan)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Field reads over record images in memory beside SQLite reading the same
// four columns through a kept statement: rows per second of each.
#include "db/protocol/qorp/client/field.h"
#include "db/protocol/qorp/client/fielddefs.h"
#include "db/protocol/qorp/mysql/characterset.h"
#include "db/protocol/qorp/tabledef.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace hvn::db::protocol::qorp::client {

// The typed setters are the library's own: the bench fills records as a
// record class of the library would.
struct fieldAccess
{
    static void setFVA(field& f, const char* s) { f.setFVA(s); }
    static void setFV(field& f, std::int64_t v) { f.setFV(v); }
    static void setFV(field& f, double v) { f.setFV(v); }
};

}  // namespace hvn::db::protocol::qorp::client

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;

namespace {

// Both sides are filled and read over this same count, so the rows per second of the two can be
// compared.
const int ROWS = 200000;
// The field lengths of images() add up to this: 8 + 8 + 121 + 5 + 31 = 173. A field added or
// resized there needs this number and the later positions changed with it, or rows would overlap.
const std::size_t RECORD_LEN = 173;

// Starts from a value-initialised descriptor and sets just what the bench needs; pos is the byte
// offset of the field inside the record image.
fielddef def(std::uint8_t type, std::uint16_t len, std::uint8_t charset, std::uint16_t pos, const char* name)
{
    fielddef fd = fielddef();
    fd.type = type;
    fd.len = len;
    fd.pos = pos;
    fd.setName(name);
    fd.setCharsetIndex(charset);
    fd.padCharOptions = PADCHAR_SAVED;
    return fd;
}

// The literal is split after \x9F because a hex escape takes in every hex digit that follows, and
// the e of the next word is one. The non-ASCII letters and the euro sign make the UTF-8 text hold
// sequences of two and three bytes.
std::string nameOf(int r) { return "Stra\xC3\x9F" "e " + std::to_string(r) + " \xE2\x82\xAC caf\xC3\xA9"; }

// Days stop at 28, so the date exists in any month. Row 0 gives 2024-01-01 00:00:00 and row 61
// gives 2024-02-06 13:01:01.
std::string stampOf(int r)
{
    char b[32];
    std::snprintf(b, sizeof(b), "2024-%02d-%02d %02d:%02d:%02d", 1 + r % 12, 1 + r % 28, r % 24, r % 60, (r / 60) % 60);
    return b;
}

// 200,000 images of an integer, a double, a UTF-8 text, a date-time and a
// cp1252 text, written through the field setters.
struct images
{
    // Builds a table definition in scratch memory, takes a field list from it, then writes the
    // rows through views over the zeroed buffer, so the setters lay out the bytes that the passes
    // later read.
    images()
    {
        const fielddef fds[] = {def(ft_integer, 8, 0, 0, "id"), def(ft_float, 8, 0, 8, "price"),
                                def(ft_myvarchar, 121, mysql::CHARSET_UTF8B4, 16, "name"),
                                def(ft_mydatetime, 5, 0, 137, "stamp"),
                                def(ft_myvarchar, 31, mysql::CHARSET_LATIN1, 142, "latin")};
        // The descriptors lie behind the header in the same block, which is why the block is sized
        // for the header plus 124 bytes for each of the five fields and the object is constructed
        // in place.
        void* mem = std::calloc(1, TABLEDEF_HEADER_SIZE + 124 * 5);
        tabledef* td = new (mem) tabledef();
        td->fieldCount = 5;
        fielddef* out = td->setFielddefsPtr();
        td->setKeydefsPtr();
        for (int i = 0; i < 5; ++i)
            out[i] = fds[i];
        list = fielddefs::create();
        list->addAllFields(td);
        std::free(mem);
        // The pointers go into list and not into out, since the scratch block behind out has just
        // been freed.
        for (int i = 0; i < 5; ++i)
            defs[i] = &(*list)[i];
        // Sized once, here. The views hold raw pointers into this buffer, so it must not grow or
        // move while one is in use.
        data.assign(ROWS * RECORD_LEN, 0);
        for (int r = 0; r < ROWS; ++r)
        {
            field f[5];
            views(r, f);
            // The cast picks the overload: a plain int converts equally well to std::int64_t and
            // to double, and the call would be ambiguous.
            fieldAccess::setFV(f[0], static_cast<std::int64_t>(r));
            fieldAccess::setFV(f[1], r * 0.25);
            fieldAccess::setFVA(f[2], nameOf(r).c_str());
            fieldAccess::setFVA(f[3], stampOf(r).c_str());
            fieldAccess::setFVA(f[4], "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln");
        }
    }
    ~images() { list->release(); }

    // Points the five entries of f at row r without copying the record; f must have room for five.
    // Row 2, for example, starts at byte 346.
    void views(int r, field* f)
    {
        unsigned char* rec = data.data() + static_cast<std::size_t>(r) * RECORD_LEN;
        for (int i = 0; i < 5; ++i)
            f[i] = field(rec, *defs[i], list);
    }

    fielddefs* list;
    const fielddef* defs[5];
    std::vector<unsigned char> data;
};

// Built at the first call and shared by the benchmarks, which call it ahead of their timed loops
// so that the filling is not measured.
images& theImages()
{
    static images im;
    return im;
}

// One pass over every image: the integer, the double, a text, the date-time.
std::int64_t fieldPass(images& im, int textField)
{
    // Something from each value read goes into the sum, so the compiler cannot drop the reads. One
    // character of a text is enough, as c_str() has to deliver the string first.
    std::int64_t sum = 0;
    for (int r = 0; r < ROWS; ++r)
    {
        field f[5];
        im.views(r, f);
        sum += f[0].i64();
        sum += static_cast<std::int64_t>(f[1].d());
        sum += f[textField].c_str()[0];
        sum += f[3].c_str()[0];
        im.list->resetStrBufs();  // as a table does when it moves
    }
    return sum;
}

void BM_FieldReads(benchmark::State& state)
{
    images& im = theImages();
    const int textField = static_cast<int>(state.range(0));
    std::int64_t sum = 0;
    for (auto _ : state)
        sum += fieldPass(im, textField);
    benchmark::DoNotOptimize(sum);
    // Iterations times rows, marked as a rate, so the library divides it by the measured time.
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * ROWS,
                                                  benchmark::Counter::kIsRate);
}
// The argument is the index of the text field in images::defs: 2 is the UTF-8 name, 4 the cp1252
// text.
BENCHMARK(BM_FieldReads)->Arg(2)->ArgName("utf8text")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FieldReads)->Arg(4)->ArgName("cp1252text")->Unit(benchmark::kMillisecond);

// The SQLite side: the same ids, prices, names and stamps in a database in memory, with the SELECT
// prepared once and kept for all passes.
struct sqliteTable
{
    sqliteTable()
    {
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db, "CREATE TABLE t(id INTEGER, price REAL, name TEXT, stamp TEXT)", nullptr, nullptr, nullptr);
        // One transaction around all inserts spares a commit for each row.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?,?,?,?)", -1, &ins, nullptr);
        for (int r = 0; r < ROWS; ++r)
        {
            const std::string name = nameOf(r), stamp = stampOf(r);
            sqlite3_bind_int64(ins, 1, r);
            sqlite3_bind_double(ins, 2, r * 0.25);
            // SQLITE_TRANSIENT makes SQLite take its own copy, so the strings may end with the
            // loop body.
            sqlite3_bind_text(ins, 3, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 4, stamp.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(ins);
            // A stepped statement has to be reset before new values can be bound to it.
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, "SELECT id, price, name, stamp FROM t", -1, &select, nullptr);
    }
    ~sqliteTable()
    {
        // The statement goes first, because sqlite3_close refuses to close a connection that still
        // has one.
        sqlite3_finalize(select);
        sqlite3_close(db);
    }
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
};

sqliteTable& theTable()
{
    static sqliteTable t;
    return t;
}

// Resetting at the start puts the kept statement back before the first row, so passes can follow
// one another without preparing again. The text read here is name, whichever text field the other
// side was given.
std::int64_t sqlitePass(sqliteTable& t)
{
    std::int64_t sum = 0;
    sqlite3_reset(t.select);
    while (sqlite3_step(t.select) == SQLITE_ROW)
    {
        sum += sqlite3_column_int64(t.select, 0);
        sum += static_cast<std::int64_t>(sqlite3_column_double(t.select, 1));
        sum += sqlite3_column_text(t.select, 2)[0];
        sum += sqlite3_column_text(t.select, 3)[0];
    }
    return sum;
}

void BM_SqliteReads(benchmark::State& state)
{
    sqliteTable& t = theTable();
    std::int64_t sum = 0;
    for (auto _ : state)
        sum += sqlitePass(t);
    benchmark::DoNotOptimize(sum);
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * ROWS,
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SqliteReads)->Unit(benchmark::kMillisecond);

// The two passes in turn, each round timed on its own: on a busy machine the
// median of the per-round ratios is steadier than two separate runs.
void BM_RatioToSqlite(benchmark::State& state)
{
    images& im = theImages();
    sqliteTable& t = theTable();
    const int textField = static_cast<int>(state.range(0));
    std::vector<double> ratios;
    std::int64_t sum = 0;
    for (auto _ : state)
    {
        const auto a = std::chrono::steady_clock::now();
        sum += fieldPass(im, textField);
        const auto b = std::chrono::steady_clock::now();
        sum += sqlitePass(t);
        const auto c = std::chrono::steady_clock::now();
        // SQLite's time over the field pass's time, so above 1 the field reads are faster: 10 ms
        // against 25 ms gives 2.5.
        ratios.push_back(std::chrono::duration<double>(c - b).count() / std::chrono::duration<double>(b - a).count());
    }
    benchmark::DoNotOptimize(sum);
    std::sort(ratios.begin(), ratios.end());
    // The middle of the sorted ratios, the upper one of the two when their number is even: of
    // four, index 2.
    state.counters["fieldRowsPerSqliteRow"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
}
// The minimum time of two seconds gives the median more rounds to choose from.
BENCHMARK(BM_RatioToSqlite)->Arg(2)->ArgName("utf8text")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_RatioToSqlite)->Arg(4)->ArgName("cp1252text")->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();

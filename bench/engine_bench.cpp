// The engine library through BTRCALLID beside SQLite's C API doing the same
// work on the same data in the same run, SQLite at its best for that work:
//   insert in a transaction   200,000 records, 19 ... 20    / INSERT in one transaction
//   insert extended           100 records a call, 19 ... 20 / (the same SQLite run)
//   insert committed          one record per call           / INSERT, autocommit
//   get equal                 key 0 in random order         / primary key, autocommit and
//                                                             inside one read transaction
//   get next                  key 1 (duplicates) in order   / a cursor over the index of k
//   step next                 physical order                / a scan of the table
// Both sides hold the same records: 64 bytes, key 0 a unique integer, key 1 an
// integer with duplicates placed at random (its order is not the row order).
// Every figure is wall-clock rows per second, the median of interleaved
// repetitions (one round runs every measurement once), with the CPU rate
// beside it.  One RESULT line per measurement, then one RATIO line per
// comparison; no figure fails the run.
#include <sqlite3.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

extern "C" short BTRCALLID(unsigned short op, void* posblk, void* data, unsigned int* datalen, void* keybuf,
                           unsigned short keylen, char keynum, unsigned char* clientId);

namespace {

namespace fs = std::filesystem;

constexpr int RECORDS = 200000;
constexpr unsigned RECLEN = 64;
constexpr int KEY1_VALUES = RECORDS / 4;  // about four records share a key 1 value
constexpr int BATCH = 100;                // records per insert extended call
constexpr int LOOKUPS = 100000;           // reads per round
constexpr int COMMITTED = 100;            // committed inserts per round
constexpr std::uint32_t SEED = 20240613;

int g_rounds = 5;
std::string g_only;  // runs only the measurements whose names hold it (profiling)
bool g_keep = false;  // keeps the files for a look at their pages

void removeFile(const std::string& path)
{
    if (!g_keep)
        fs::remove(path);
}
fs::path g_dir;

double wallNow()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

double cpuNow()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

/// The records both sides hold: key 0 (bytes 0-3) is the record's number,
/// key 1 (bytes 4-7) a value drawn at random with duplicates.
struct DataSet {
    std::vector<std::int32_t> key1;
    std::vector<std::int32_t> lookupOrder;  // key 0 values in random order

    DataSet()
    {
        std::mt19937 g(SEED);
        key1.resize(RECORDS);
        for (auto& k : key1)
            k = static_cast<std::int32_t>(g() % KEY1_VALUES);
        lookupOrder.resize(RECORDS);
        std::iota(lookupOrder.begin(), lookupOrder.end(), 0);
        std::shuffle(lookupOrder.begin(), lookupOrder.end(), g);
    }

    void record(std::int32_t id, unsigned char* r) const
    {
        std::memset(r, 'x', RECLEN);
        const std::int32_t k1 = id < RECORDS ? key1[id] : id % KEY1_VALUES;
        std::memcpy(r, &id, 4);
        std::memcpy(r + 4, &k1, 4);
    }
};

const DataSet& data()
{
    static DataSet d;
    return d;
}

std::uintmax_t fileBytes(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uintmax_t>(st.st_size) : 0;
}

// ---- the engine through its call entry

struct EngineFile {
    std::string path;
    unsigned char posblk[128] = {};
    unsigned char client[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'G', 'X', 1, 0};
    bool open = false;

    short call(unsigned short op, void* buf, unsigned int len, void* key, unsigned short keylen, char keynum = 0)
    {
        return BTRCALLID(op, posblk, buf, &len, key, keylen, keynum, client);
    }

    explicit EngineFile(const std::string& p) : path(p)
    {
        // Key 0: a unique integer at byte 1; key 1: an integer with duplicates at byte 5.
        unsigned char spec[48] = {};
        const std::uint16_t header[8] = {RECLEN, 4096, 2, 0, 0, 0, 0, 0};
        std::memcpy(spec, header, sizeof header);
        const std::uint16_t seg0[3] = {1, 4, 0x0100};
        const std::uint16_t seg1[3] = {5, 4, 0x0100 | 0x0001};
        std::memcpy(spec + 16, seg0, sizeof seg0);
        std::memcpy(spec + 32, seg1, sizeof seg1);
        spec[16 + 10] = spec[32 + 10] = 1;  // integer
        std::vector<char> name(path.begin(), path.end());
        name.push_back(0);
        unsigned char pb[128] = {};
        unsigned int len = sizeof spec;
        BTRCALLID(14, pb, spec, &len, name.data(), static_cast<unsigned short>(path.size()), 0, client);
        unsigned char owner[2] = {};
        open = call(0, owner, 2, name.data(), static_cast<unsigned short>(name.size())) == 0;
    }
    ~EngineFile()
    {
        if (open)
            call(1, nullptr, 0, nullptr, 0);
        removeFile(path);
    }

    bool begin() { return call(19, nullptr, 0, nullptr, 0) == 0; }
    bool end() { return call(20, nullptr, 0, nullptr, 0) == 0; }

    bool insert(std::int32_t id)
    {
        unsigned char r[RECLEN], k[4];
        data().record(id, r);
        return call(2, r, RECLEN, k, 4) == 0;
    }

    bool insertBatch(std::int32_t first, int count)
    {
        std::vector<unsigned char> req(2);
        for (int i = 0; i < count; ++i) {
            const unsigned char n[2] = {RECLEN, 0};
            req.insert(req.end(), n, n + 2);
            unsigned char r[RECLEN];
            data().record(first + i, r);
            req.insert(req.end(), r, r + RECLEN);
        }
        const std::uint16_t c = static_cast<std::uint16_t>(count);
        std::memcpy(req.data(), &c, 2);
        unsigned char k[4];
        return call(40, req.data(), static_cast<unsigned int>(req.size()), k, 4) == 0;
    }
};

// ---- SQLite through its C API

struct SqliteFile {
    std::string path;
    sqlite3* db = nullptr;
    sqlite3_stmt* ins = nullptr;

    explicit SqliteFile(const std::string& p) : path(p)
    {
        sqlite3_open(path.c_str(), &db);
        // The engine's journal: rollback (DELETE), synchronous at its durable
        // default; the page cache and memory map the engine gives a file.
        sqlite3_exec(db,
                     "PRAGMA page_size=4096; PRAGMA journal_mode=DELETE;"
                     "PRAGMA cache_size=-16384; PRAGMA mmap_size=268435456;"
                     "CREATE TABLE IF NOT EXISTS t(id INTEGER PRIMARY KEY, k INTEGER NOT NULL, data BLOB NOT NULL);"
                     "CREATE INDEX IF NOT EXISTS tk ON t(k);",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?1,?2,?3)", -1, &ins, nullptr);
    }
    ~SqliteFile()
    {
        sqlite3_finalize(ins);
        sqlite3_close(db);
        removeFile(path);
    }

    bool insert(std::int32_t id)
    {
        unsigned char r[RECLEN];
        data().record(id, r);
        std::int32_t k1;
        std::memcpy(&k1, r + 4, 4);
        sqlite3_bind_int(ins, 1, id);
        sqlite3_bind_int(ins, 2, k1);
        sqlite3_bind_blob(ins, 3, r, RECLEN, SQLITE_STATIC);
        const bool ok = sqlite3_step(ins) == SQLITE_DONE;
        sqlite3_reset(ins);
        return ok;
    }
    void exec(const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
};

// ---- measurements

struct Sample {
    double rate = 0, cpuRate = 0;
    bool ok = true;
};

struct Measurement {
    std::string name;
    std::function<Sample()> run;
    std::vector<double> rates, cpuRates;
    bool failed = false;
};

/// Times `rows` rows of `body`; `failed` (a set-up failure) or a failed
/// body marks the sample as failed.
Sample timed(long rows, const std::function<bool()>& body, bool failed)
{
    const double w0 = wallNow(), c0 = cpuNow();
    const bool ok = body() && !failed;
    const double w = wallNow() - w0, c = cpuNow() - c0;
    return Sample{rows / w, c > 0 ? rows / c : 0, ok};
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

/// COMMITTED inserts, each committed, on top of a filled file, which then goes.
template <class File>
Sample committedInserts(std::unique_ptr<File>& f)
{
    Sample s = timed(COMMITTED, [&] {
        bool ok = true;
        for (int i = 0; ok && i < COMMITTED; ++i)
            ok = f->insert(RECORDS + i);
        return ok;
    }, false);
    f.reset();
    return s;
}

/// The files the reads use, filled once.
struct ReadFiles {
    EngineFile engine{(g_dir / "read-engine.dat").string()};
    SqliteFile sqlite{(g_dir / "read-sqlite.db").string()};
    bool ok = true;

    ReadFiles()
    {
        ok = engine.open && engine.begin();
        for (int id = 0; ok && id < RECORDS; id += BATCH)
            ok = engine.insertBatch(id, std::min(BATCH, RECORDS - id));
        ok = ok && engine.end();
        sqlite.exec("BEGIN");
        for (int id = 0; ok && id < RECORDS; ++id)
            ok = sqlite.insert(id);
        sqlite.exec("COMMIT");
    }
};

struct Sizes {
    std::vector<double> engine, sqlite, extended;
};

std::vector<Measurement> measurements(ReadFiles& rf, Sizes& sizes, bool& failedSetup)
{
    failedSetup = !rf.ok;
    std::vector<Measurement> m;
    auto add = [&m](const char* name, std::function<Sample()> run) {
        m.push_back(Measurement{name, std::move(run), {}, {}, false});
    };
    const auto& order = data().lookupOrder;
    static int round = 0;
    auto path = [](const char* what) { return (g_dir / (what + std::to_string(round))).string(); };

    // Writes: each round fills new files; the committed inserts then go on
    // top of the filled files.
    auto engineTxn = std::make_shared<std::unique_ptr<EngineFile>>();
    auto sqliteTxn = std::make_shared<std::unique_ptr<SqliteFile>>();
    add("engine_insert_in_transaction", [=, &sizes]() {
                     ++round;
                     engineTxn->reset(new EngineFile(path("ins-engine-")));
                     EngineFile& f = **engineTxn;
                     bool failed = !f.open;
                     Sample s = timed(RECORDS, [&] {
                         bool ok = f.begin();
                         for (int id = 0; ok && id < RECORDS; ++id)
                             ok = f.insert(id);
                         return f.end() && ok;
                     }, failed);
                     sizes.engine.push_back(double(fileBytes(f.path)) / RECORDS);
                     return s;
                 });
    add("sqlite_insert_in_transaction", [=, &sizes]() {
                     sqliteTxn->reset(new SqliteFile(path("ins-sqlite-")));
                     SqliteFile& f = **sqliteTxn;
                     bool failed = false;
                     Sample s = timed(RECORDS, [&] {
                         f.exec("BEGIN");
                         bool ok = true;
                         for (int id = 0; ok && id < RECORDS; ++id)
                             ok = f.insert(id);
                         return sqlite3_exec(f.db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
                     }, failed);
                     sizes.sqlite.push_back(double(fileBytes(f.path)) / RECORDS);
                     return s;
                 });
    add("engine_insert_extended_in_transaction", [=, &sizes]() {
                     EngineFile f(path("ext-engine-"));
                     bool failed = !f.open;
                     Sample s = timed(RECORDS, [&] {
                         bool ok = f.begin();
                         for (int id = 0; ok && id < RECORDS; id += BATCH)
                             ok = f.insertBatch(id, std::min(BATCH, RECORDS - id));
                         return f.end() && ok;
                     }, failed);
                     sizes.extended.push_back(double(fileBytes(f.path)) / RECORDS);
                     return s;
                 });
    add("engine_insert_committed", [=]() { return committedInserts(*engineTxn); });
    add("sqlite_insert_autocommit", [=]() { return committedInserts(*sqliteTxn); });

    // Reads on the files filled once; each round starts where the last ended.
    static int lookupAt = 0;
    add("engine_get_equal", [&rf, &order]() {
                     bool failed = false;
                     Sample s = timed(LOOKUPS, [&] {
                         unsigned char buf[RECLEN];
                         for (int i = 0; i < LOOKUPS; ++i) {
                             std::int32_t id = order[(lookupAt + i) % RECORDS];
                             if (rf.engine.call(5, buf, RECLEN, &id, 4) != 0)
                                 return false;
                         }
                         return true;
                     }, failed);
                     return s;
                 });
    auto sqliteLookups = [&rf, &order](bool oneTransaction) {
        sqlite3_stmt* s;
        sqlite3_prepare_v2(rf.sqlite.db, "SELECT data FROM t WHERE id=?1", -1, &s, nullptr);
        unsigned char buf[RECLEN];
        bool ok = true;
        if (oneTransaction)
            rf.sqlite.exec("BEGIN");
        for (int i = 0; ok && i < LOOKUPS; ++i) {
            sqlite3_bind_int(s, 1, order[(lookupAt + i) % RECORDS]);
            ok = sqlite3_step(s) == SQLITE_ROW;
            if (ok)
                std::memcpy(buf, sqlite3_column_blob(s, 0), RECLEN);
            sqlite3_reset(s);
        }
        if (oneTransaction)
            rf.sqlite.exec("COMMIT");
        sqlite3_finalize(s);
        return ok;
    };
    add("sqlite_pk_lookup_in_transaction", [=]() {
                     bool failed = false;
                     Sample s = timed(LOOKUPS, [&] { return sqliteLookups(true); }, failed);
                     return s;
                 });
    add("sqlite_pk_lookup_autocommit", [=]() {
                     bool failed = false;
                     Sample s = timed(LOOKUPS, [&] { return sqliteLookups(false); }, failed);
                     lookupAt = (lookupAt + LOOKUPS) % RECORDS;
                     return s;
                 });
    // Runs of reads in order: from the first record on, LOOKUPS rows.
    auto engineRun = [&rf](unsigned short first, unsigned short next, char keynum) {
        unsigned char buf[RECLEN], key[4];
        if (rf.engine.call(first, buf, RECLEN, key, 4, keynum) != 0)
            return false;
        for (int i = 1; i < LOOKUPS; ++i)
            if (rf.engine.call(next, buf, RECLEN, key, 4, keynum) != 0)
                return false;
        return true;
    };
    auto sqliteRun = [&rf](const char* sql) {
        sqlite3_stmt* s;
        sqlite3_prepare_v2(rf.sqlite.db, sql, -1, &s, nullptr);
        unsigned char buf[RECLEN];
        bool ok = true;
        for (int i = 0; ok && i < LOOKUPS; ++i) {
            ok = sqlite3_step(s) == SQLITE_ROW;
            if (ok)
                std::memcpy(buf, sqlite3_column_blob(s, 1), RECLEN);
        }
        sqlite3_finalize(s);
        return ok;
    };
    add("engine_get_next_key1", [=]() {
                     bool failed = false;
                     Sample s = timed(LOOKUPS, [&] { return engineRun(12, 6, 1); }, failed);
                     return s;
                 });
    add("sqlite_index_cursor", [=]() {
                     bool failed = false;
                     Sample s = timed(LOOKUPS, [&] {
                         return sqliteRun("SELECT k, data FROM t INDEXED BY tk ORDER BY k");
                     }, failed);
                     return s;
                 });
    add("engine_step_next", [=]() {
                     bool failed = false;
                     Sample s = timed(LOOKUPS, [&] { return engineRun(33, 24, 0); }, failed);
                     return s;
                 });
    add("sqlite_table_scan", [=]() {
                     bool failed = false;
                     Sample s = timed(LOOKUPS, [&] { return sqliteRun("SELECT rowid, data FROM t"); }, failed);
                     return s;
                 });
    return m;
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            g_rounds = std::max(1, std::atoi(argv[i] + 9));
        else if (std::strncmp(argv[i], "--only=", 7) == 0)
            g_only = argv[i] + 7;
        else if (std::strcmp(argv[i], "--keep") == 0)
            g_keep = true;
    g_dir = fs::temp_directory_path() / ("qvengine-bench-" + std::to_string(::getpid()));
    fs::create_directories(g_dir);
    int result = 0;
    {
        ReadFiles rf;
        Sizes sizes;
        bool failedSetup = false;
        std::vector<Measurement> m = measurements(rf, sizes, failedSetup);
        if (failedSetup) {
            std::fprintf(stderr, "engine_bench: the read files could not be filled\n");
            result = 1;
        }
        for (int round = 0; round < g_rounds && !result; ++round)
            for (Measurement& x : m) {
                if (x.name.find(g_only) == std::string::npos)
                    continue;
                const Sample s = x.run();
                x.failed = x.failed || !s.ok;
                x.rates.push_back(s.rate);
                x.cpuRates.push_back(s.cpuRate);
            }
        std::map<std::string, const std::vector<double>*> rates;
        for (const Measurement& x : m) {
            if (x.rates.empty())
                continue;
            rates[x.name] = &x.rates;
            std::printf("RESULT %-40s %12.0f rows/s wall  %12.0f rows/s cpu  (median of %zu, min %.0f, max %.0f)%s\n",
                        x.name.c_str(), median(x.rates), median(x.cpuRates), x.rates.size(),
                        *std::min_element(x.rates.begin(), x.rates.end()),
                        *std::max_element(x.rates.begin(), x.rates.end()), x.failed ? "  FAILED" : "");
        }
        std::printf("RESULT %-40s %12.1f bytes/record\n", "engine_file_size", median(sizes.engine));
        std::printf("RESULT %-40s %12.1f bytes/record\n", "engine_file_size_extended", median(sizes.extended));
        std::printf("RESULT %-40s %12.1f bytes/record\n", "sqlite_file_size", median(sizes.sqlite));
        // A ratio is the median of the ratios of each round: the two figures
        // of one round were measured close together, on the same machine load.
        auto ratio = [](const char* what, const std::vector<double>* a, const std::vector<double>* b,
                        const char* target) {
            std::vector<double> r;
            for (std::size_t i = 0; a && b && i < a->size() && i < b->size(); ++i)
                if ((*b)[i] > 0)
                    r.push_back((*a)[i] / (*b)[i]);
            if (!r.empty())
                std::printf("RATIO  %-56s %6.2f  (target %s; rounds %.2f to %.2f)\n", what, median(r), target,
                            *std::min_element(r.begin(), r.end()), *std::max_element(r.begin(), r.end()));
        };
        ratio("insert in transaction / sqlite in transaction", rates["engine_insert_in_transaction"],
              rates["sqlite_insert_in_transaction"], ">= 0.6");
        ratio("insert extended / engine single inserts", rates["engine_insert_extended_in_transaction"],
              rates["engine_insert_in_transaction"], ">= 1.5");
        ratio("insert extended / sqlite in transaction", rates["engine_insert_extended_in_transaction"],
              rates["sqlite_insert_in_transaction"], ">= 0.8");
        ratio("insert committed / sqlite autocommit", rates["engine_insert_committed"],
              rates["sqlite_insert_autocommit"], ">= 0.9");
        ratio("get equal / sqlite lookup in read transaction", rates["engine_get_equal"],
              rates["sqlite_pk_lookup_in_transaction"], ">= 1.0");
        ratio("get equal / sqlite lookup autocommit", rates["engine_get_equal"],
              rates["sqlite_pk_lookup_autocommit"], "none");
        ratio("get next / sqlite index cursor", rates["engine_get_next_key1"], rates["sqlite_index_cursor"],
              "none");
        ratio("step next / sqlite table scan", rates["engine_step_next"], rates["sqlite_table_scan"], "none");
        ratio("file bytes per record / sqlite", &sizes.engine, &sizes.sqlite, "<= 1.25");
    }
    if (g_keep)
        std::printf("files kept in %s\n", g_dir.c_str());
    else
        fs::remove_all(g_dir);
    std::fflush(stdout);
    return result;
}

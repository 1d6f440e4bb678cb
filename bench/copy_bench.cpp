// copyTableData of 100,000 records between tables of the same definition in
// one transaction on the local engine, beside SQLite's INSERT INTO ... SELECT
// in one transaction over the same rows and index.  Prints RESULT lines.
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "db/protocol/qorp/client/database.h"
#include "db/protocol/qorp/client/table.h"

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;

namespace {

// Each side fills a source table, copies it into an empty second table, and turns the time of that
// copy into rows per second. The engine side first creates a schema and defines both tables
// through one helper, while the SQLite side does its set-up in SQL. Both work in the same
// temporary directory, one after the other. A failure of the engine's schema open, table
// definitions or copy comes back as a rate of 0, which the program turns into exit code 1.
constexpr int ROWS = 100000;

double seconds(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Returns the status of the definition, where 0 is success, so a caller can test the result
// directly as a failure. The four fields add up to 4 + 24 + 4 + 8 = 40 bytes.
short addTable(dbdef& d, short id, const char* name)
{
    tabledef head;
    head.id = static_cast<std::uint16_t>(id);
    head.setTableName(name);
    head.setFileName((std::string(name) + ".dat").c_str());
    head.charsetIndex = 22;
    d.insertTable(&head);
    const struct { const char* n; unsigned char t; unsigned short l; } f[] = {
        {"id", ft_integer, 4}, {"name", ft_zstring, 24}, {"qty", ft_integer, 4}, {"price", ft_float, 8}};
    for (short i = 0; i < 4 && d.stat() == 0; ++i) {
        fielddef* fd = d.insertField(id, i);
        fd->setName(f[i].n);
        fd->type = f[i].t;
        fd->len = f[i].l;
    }
    keydef* kd = d.insertKey(id, 0);
    kd->segmentCount = 1;
    // The key's only segment is field 0, the id, which is also the primary key on the SQLite side.
    kd->segments[0].fieldNum = 0;
    kd->segments[0].flags.all = 0;
    d.updateTableDef(id, true);
    return d.stat();
}

double engineRate(const std::string& dir)
{
    const std::string schema = dir + "/bench.bdf";
    database* maker = database::create();
    maker->create(schema.c_str());
    maker->release();
    database* db = database::create();
    // The order matters: || stops at the first failure, so tables are added only after the schema
    // has opened.
    if (!db->open(schema.c_str(), TYPE_SCHEMA_ZDF, QV_OPEN_NORMAL) || addTable(*db->dbDef(), 1, "src") ||
        addTable(*db->dbDef(), 2, "dst"))
        return 0;
    table* src = db->openTable("src");
    db->beginTrn(200);
    for (int i = 0; i < ROWS; ++i) {
        src->clearBuffer();
        src->setFV("id", i);
        src->setFV("name", ("name" + std::to_string(i)).c_str());
        src->setFV("qty", i % 100);
        src->setFV("price", i * 0.25);
        src->insert();
    }
    db->endTrn();
    table* dst = db->openTable("dst");
    // The clock starts once the source is filled and both tables are open, and it is read after
    // endTrn, so the end of the transaction counts as part of the copy.
    const auto t0 = std::chrono::steady_clock::now();
    db->beginTrn(200);
    const short st = db->copyTableData(dst, src, false, -1, 0);
    db->endTrn();
    const double s = seconds(t0);
    dst->release();
    src->release();
    db->release();
    return st ? 0 : ROWS / s;
}

double sqliteRate(const std::string& dir)
{
    sqlite3* h = nullptr;
    sqlite3_open((dir + "/bench.sqlite").c_str(), &h);
    // The recursive query counts i from 0 to 99999, giving the same ids, names, quantities and
    // prices as the engine's loop. The literal 99999 is ROWS - 1 and has to change with it.
    sqlite3_exec(h,
                 "CREATE TABLE src(id INTEGER PRIMARY KEY, name TEXT, qty INTEGER, price REAL);"
                 "CREATE TABLE dst(id INTEGER PRIMARY KEY, name TEXT, qty INTEGER, price REAL);"
                 "BEGIN; WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM c WHERE i<99999) "
                 "INSERT INTO src SELECT i, 'name'||i, i%100, i*0.25 FROM c; COMMIT;",
                 nullptr, nullptr, nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    sqlite3_exec(h, "BEGIN; INSERT INTO dst SELECT * FROM src; COMMIT;", nullptr, nullptr, nullptr);
    const double s = seconds(t0);
    sqlite3_close(h);
    return ROWS / s;
}

}  // namespace

int main()
{
    // mkdtemp writes the unique suffix over the X characters, so the template must be a writable
    // array.
    char tmpl[] = "/tmp/qvcopy-bench-XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    const double engine = engineRate(dir);
    const double lite = sqliteRate(dir);
    std::printf("RESULT copy_engine rows_per_s=%.0f\n", engine);
    std::printf("RESULT copy_sqlite rows_per_s=%.0f\n", lite);
    // The target is only printed beside the ratio; the exit code depends on the engine's rate
    // alone.
    std::printf("RESULT copy_engine_vs_sqlite ratio=%.3f target=0.25\n", lite > 0 ? engine / lite : 0.0);
    std::filesystem::remove_all(dir);
    return engine > 0 ? 0 : 1;
}

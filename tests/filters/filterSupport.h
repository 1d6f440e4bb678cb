/*
 * Gives each test a fresh table of 60 computed rows, in a started server process or in the local
 * engine, and the means to check filtered reads of it. SetUp puts recordingEntry::entry in front
 * of the engine's entry point, then creates schema, table and rows; TearDown restores the saved
 * pointer. A filterCase states one condition both as a query and as a C++ predicate, and
 * extendedRead returns the ids the query yields. The recorder's state is static and outlives a
 * test, so SetUp clears it at its start and again after the inserts.
 */
#pragma once
// The items table of the filtered-read tests on both back ends: its fixture,
// its rows and the table of filters with the rows each one keeps.

#include "db/protocol/qorp/client/dbdef.h"
#include "db/protocol/qorp/client/filter.h"
#include "db/protocol/qorp/client/multiRecordAlocator.h"
#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/client/query.h"
#include "db/protocol/qorp/client/table.h"
#include "db/protocol/qorp/fieldTypes.h"
#include "db/protocol/qorp/flags.h"
#include "db/protocol/qorp/statusCodes.h"
#include "db/protocol/qorp/tabledef.h"
#include "tests/schema/engineSupport.h"
#include "tests/schema/schemaSupport.h"
#include "tests/server/serverProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>



namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

struct tableTestAccess : public table
{
    explicit tableTestAccess(nsdatabase* db) : table(db) {}

    // The schema store and the field layout are attached only after a successful open. On failure
    // the method returns early with stat() holding the reason, so check that before using the
    // table.
    void openWith(dbdef* store, short id, const std::string& uri, bool mysqlNull)
    {
        open(uri.c_str());
        if (stat())
            return;
        setSchemaStore(store);
        init(store->tableDefPtr(id), id, true, mysqlNull);
    }
};

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn


namespace qvfilters {

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;
using namespace qvtest;


typedef tableTestAccess testedTable;

struct tableRelease
{
    void operator()(testedTable* t) const { t->release(); }
};
typedef std::unique_ptr<testedTable, tableRelease> tablePtr;

/// Keeps the requests of extended calls the table makes.
struct recordingEntry
{
    // Held in a function-local static because the hook is a plain function pointer with no object
    // behind it. Being inline members, real() and requests() give the test files of one program
    // the same pointer and list.
    static BTRCALLID_PTR& real()
    {
        static BTRCALLID_PTR r = nullptr;
        return r;
    }
    static std::vector<std::pair<unsigned short, std::vector<unsigned char>>>& requests()
    {
        static std::vector<std::pair<unsigned short, std::vector<unsigned char>>> v;
        return v;
    }
    // Copies the request of the chosen operations, then passes the call on unchanged. real() must
    // be set before this is installed, or a null pointer would be called. The copy is taken first
    // because the buffer may come back holding the reply.
    static short entry(unsigned short op, void* posblk, void* data, unsigned int* datalen, void* keybuf,
                       unsigned short keylen, char keynum, unsigned char* cid)
    {
        // The remainder picks the operation, so 236 is recorded as 36, while the full number goes
        // on to the engine.
        const unsigned short base = op % 100;
        if ((base >= 36 && base <= 39) || base == 72 || base == 73 || base == 95 || base == 74)
        {
            const unsigned char* p = static_cast<const unsigned char*>(data);
            std::uint32_t word = 0;
            std::memcpy(&word, p, 4);
            // The two request forms keep their length differently. With 'U' or 'E' as third byte,
            // the first two bytes hold it, so 29, 0, 'U', 'C' means 29; otherwise it is the low 28
            // bits of the first word, below the flag bits. The copy is cut at *datalen, so no more
            // than the caller's data is read.
            std::size_t n = (p[2] == 'U' || p[2] == 'E') ? (p[0] | (p[1] << 8)) : (word & 0x0FFFFFFF);
            requests().emplace_back(base, std::vector<unsigned char>(p, p + std::min<std::size_t>(n, *datalen)));
        }
        return real()(op, posblk, data, datalen, keybuf, keylen, keynum, cid);
    }
};

/// A row allocator that keeps every row it is handed.
struct keptRows : public multiRecordAlocator
{
    std::vector<std::vector<unsigned char>> rows;
    std::vector<bool> invalid;
    // Row and count of each duplicateRow call as handed over. allocRecords does not clear this
    // list, so it gathers over all reads made with one object.
    std::vector<std::pair<int, int>> duplicated;
    int recordLen = 0;
    int blockStart = 0;
    int join = 0;

    void allocRecords(int n, int len, int addType, table*) override
    {
        // The previous block has to be settled first, while recordLen and blockStart still
        // describe it; with the new values its bytes would land in the wrong rows.
        settle();
        if (addType == 0)
        {
            rows.clear();
            invalid.clear();
        }
        recordLen = len;
        blockStart = static_cast<int>(rows.size());
        rows.resize(rows.size() + n, std::vector<unsigned char>(len, 0));
        invalid.resize(rows.size(), false);
        // One block: the rows are contiguous for rowPtr.
        block.assign(static_cast<std::size_t>(n) * len, 0);
    }
    unsigned char* allocBlobBlock(int) override { return nullptr; }
    unsigned char* rowPtr(int row, int) override { return block.data() + static_cast<std::size_t>(row) * recordLen; }
    void setJoinType(int v) override { join = v; }
    void setInvalidRecord(int row, bool v) override { invalid[blockStart + row] = v; }
    void setJoinRowMap(const std::vector<std::vector<int>>*) override {}
    const std::vector<std::vector<int>>* joinRowMap() const override { return nullptr; }
    void duplicateRow(int row, int count) override { duplicated.emplace_back(row, count); }
    void removeLastMemBlock(int) override {}
    int joinType() const override { return join; }

    /// Moves the block into the rows (called after each reply).
    void settle()
    {
        // recordLen is 0 until the first allocation, and testing it first avoids a division by
        // zero. Clearing the block afterwards makes a second settle do nothing. A test calls this
        // itself after the last reply, as no further allocRecords follows to do it.
        for (std::size_t r = 0; recordLen && r < block.size() / recordLen; ++r)
            std::memcpy(rows[blockStart + r].data(), block.data() + r * recordLen, recordLen);
        block.clear();
    }
    std::vector<unsigned char> block;
};

enum backEnd
{
    LOCAL_ENGINE,
    SERVER
};

const short ITEMS = 1;
const int RECORDS = 60;
const char* const NAMES[] = {"alpha", "bravo", "charlie", "delta", "echo", "bravissimo"};

struct record
{
    int id, a, u, b;
    std::int64_t big;
    double amount;
    float ratio;
    std::string name, z, born, v, w, longText;
    bool vNull;
};

// Row i is computed, so a test can rebuild what a record holds from its id: id 2 is i = 1, with a
// = -13, u = 1111, b = -2 and name bravo. Apart from vNull the values are the same on both back
// ends.
inline record recordOf(int i, bool server)
{
    record r;
    r.id = i + 1;
    // 37 and 101 have no common factor, so a differs in each of the 60 rows, spread over -50 to 50
    // and not in id order.
    r.a = (i * 37) % 101 - 50;
    // Values pass 32767 from i = 30 to 58, where a signed comparison would go wrong; i = 59 wraps
    // round to 14.
    r.u = (i * 1111) % 65535;
    r.b = i % 7 - 3;
    r.big = std::int64_t(i - 30) * 100000000000LL;
    // Six rows (i = 0, 11, 22, 33, 44, 55) hold NaN. The others end in .5 and are exact in a
    // double.
    r.amount = i % 11 == 0 ? std::nan("") : (i * 173) % 1000 - 200.5;
    r.ratio = i * 0.25f;
    r.name = NAMES[i % 6];
    r.z = "z" + std::to_string(i % 5);
    char d[16];
    std::snprintf(d, sizeof d, "2001-01-%02d", 1 + i % 28);
    r.born = d;
    r.v = "v" + std::string(static_cast<std::size_t>(i % 4 + 1), 'x');
    // Seven rows are null, on the server alone, because only its table declares v nullable.
    r.vNull = server && i % 9 == 0;
    r.w = i % 3 ? "wide" : "weit";
    // On the server the field passes 255 bytes: its prefix takes 2.
    r.longText = std::string(90, 'l') + std::to_string(i % 4);
    return r;
}

class Filters : public ::testing::TestWithParam<backEnd>
{
protected:
    tempDir dir;
    TempDir serverDir;
    ServerProcess server;
    nsdatabase* db = nullptr;
    std::unique_ptr<schemaOn> store;
    std::string uri;
    BTRCALLID_PTR saved = nullptr;

    bool onServer() const { return GetParam() == SERVER; }

    void SetUp() override
    {
        g_enableAutoReconnect = false;
        recordingEntry::requests().clear();
        if (onServer())
        {
            // The hook calls whatever real() holds, so that is set before the hook goes in, and
            // both before the server is contacted.
            saved = getQvrllaEntryPoint();
            recordingEntry::real() = saved;
            setQvrllaEntryPoint(&recordingEntry::entry);
            ASSERT_TRUE(server.start(serverDir.path()));
            db = new nsdatabase();
            ASSERT_TRUE(db->connect(server.uri("shop").c_str())) << db->stat();
            std::string key = server.uri("shop", "dbfile=quorvella_schema");
            unsigned char posblk[128] = {};
            uint_qv len = 0;
            ASSERT_EQ(0, db->qorp(14, posblk, nullptr, &len, &key[0], static_cast<keylen_qv>(key.size()), -125));
            store.reset(new schemaOn(db, TYPE_SCHEMA_ZDF_NOPRELOAD));
        }
        else
        {
            wrappedEngine::install();
            saved = getBtrvEntryPoint();
            recordingEntry::real() = saved;
            setBtrvEntryPoint(&recordingEntry::entry);
            rootedHandle* h = new rootedHandle();
            h->root = dir.path();
            db = h;
            store.reset(new schemaOn(db, TYPE_SCHEMA_ZDF));
            const std::string schema = dir.file("schema.dat");
            (*store)->create(schema.c_str());
            ASSERT_EQ(0, (*store)->stat());
            (*store)->open(schema.c_str(), QV_OPEN_NORMAL);
            ASSERT_EQ(0, (*store)->stat());
        }
        // Positions matter here and in the tests: key 1 is on field 7, the type changes below use
        // 10 and 12, and the expected request bytes have a at offset 4 with u right after it.
        std::vector<fieldSpec> fields = {
            {"id", ft_integer, 4, 0},    {"a", ft_integer, 4, 0},   {"u", ft_uinteger, 2, 0},
            {"b", ft_integer, 1, 0},     {"big", ft_integer, 8, 0}, {"amount", ft_float, 8, 0},
            {"ratio", ft_float, 4, 0},   {"name", ft_string, 20, 0}, {"z", ft_zstring, 12, 0},
            {"born", ft_mydate, 3, 0},   {"v", ft_myvarchar, 31, 0}, {"w", ft_wstring, 20, 0},
            {"long", ft_myvarchar, 301, 0},
        };
        if (!onServer())
        {
            // Fixed-length records there.
            fields[10].type = ft_lstring;
            fields[12].type = ft_lstring;
            fields[12].len = 255;  // the longest there: a 1-byte prefix
        }
        // Key 0 on id (unique), key 1 on name (duplicates).
        ASSERT_EQ(0, addTable(*store->store, ITEMS, "items", fields, {{{0, 0x0002}}, {{7, 0x0003}}}));
        tabledef* def = (*store)->tableDefs(ITEMS);
        ASSERT_NE(nullptr, def);
        if (onServer())
        {
            // v is made nullable before the record length is computed, and the definition's bytes
            // are copied only after both, so that the image passed to the server describes the
            // final layout.
            def->setMysqlNullMode(true);
            def->setFielddefsPtr()[10].setNullable(true, true);
            def->calcReclordlen(true);
            uri = server.uri("shop", "dbfile=items");
            std::vector<unsigned char> image(reinterpret_cast<unsigned char*>(def),
                                             reinterpret_cast<unsigned char*>(def) + def->size());
            unsigned char posblk[128] = {};
            uint_qv len = static_cast<uint_qv>(image.size());
            std::string key = uri;
            ASSERT_EQ(0, db->qorp(14, posblk, image.data(), &len, &key[0], static_cast<keylen_qv>(key.size()), 2));
        }
        else
        {
            uri = dir.file("items.dat");
            def->calcReclordlen(true);
            // The fixed length has to equal the whole record length before getFileSpec fills the
            // specification that createTable uses.
            def->fixedRecordLen = def->m_recordlen;
            std::vector<unsigned char> spec(16 + 16 * 8, 0);
            (*store)->getFileSpec(reinterpret_cast<fileSpec*>(spec.data()), ITEMS, static_cast<uint_qv>(spec.size()));
            ASSERT_EQ(0, (*store)->stat());
            db->createTable(reinterpret_cast<fileSpec*>(spec.data()), static_cast<uint_qv>(spec.size()), uri.c_str(), 0);
            ASSERT_EQ(0, db->stat());
        }
        auto t = openItems();
        ASSERT_EQ(0, t->stat());
        for (int i = 0; i < RECORDS; ++i)
        {
            const record r = recordOf(i, onServer());
            t->clearBuffer();
            t->setFV("id", r.id);
            t->setFV("a", r.a);
            t->setFV("u", r.u);
            t->setFV("b", r.b);
            t->setFV("big", r.big);
            t->setFV("amount", r.amount);
            t->setFV("ratio", r.ratio);
            t->setFV("name", r.name.c_str());
            t->setFV("z", r.z.c_str());
            t->setFV("born", r.born.c_str());
            t->setFV("v", r.v.c_str());
            if (r.vNull)
                t->setFVNull("v", true);
            t->setFV("w", r.w.c_str());
            t->setFV("long", r.longText.c_str());
            t->insert();
            ASSERT_EQ(0, t->stat()) << i;
        }
        recordingEntry::requests().clear();
    }
    void TearDown() override
    {
        // The store goes while the hook is still installed, so calls it may make on the way out
        // still pass through it. The clock is reset because a counting test may have replaced it.
        store.reset();
        setFilterClock(nullptr);
        if (onServer())
            setQvrllaEntryPoint(saved);
        else
            setBtrvEntryPoint(saved);
    }

    tablePtr openItems()
    {
        tablePtr t(new testedTable(db));
        t->openWith(store->store, ITEMS, uri, onServer());
        return t;
    }
};

/// The ids of kept rows: the whole record (id behind the table's null
/// bytes), or with offset -1 the selection name, id.
inline std::vector<int> idsOf(const keptRows& kept, testedTable& t, int offset)
{
    std::vector<int> ids;
    // A negative offset stands for rows selected as name, id: name fills 20 bytes, so id starts at
    // 20. All other offsets are treated alike. A row marked invalid gives -1, which no id equals.
    const unsigned at = offset < 0 ? 20u : t.tableDef()->nullbytes();
    for (std::size_t r = 0; r < kept.rows.size(); ++r)
    {
        int id;
        std::memcpy(&id, kept.rows[r].data() + at, 4);
        ids.push_back(kept.invalid[r] ? -1 : id);
    }
    return ids;
}

typedef std::function<bool(testedTable&)> predicate;

// make and keep state one condition twice, as a query and as a comparison on the table's getters,
// and must be changed together. serverOnly marks the null tests, since v is never null in the
// local table.
struct filterCase
{
    const char* what;
    std::function<void(query&)> make;
    predicate keep;
    bool serverOnly;
};

// A filter added here has to keep at least one row but not all 60, as the comparison with the
// in-memory rows demands.
inline std::vector<filterCase> filterCases()
{
    return {
        {"signed 4 >", [](query& q) { q.where("a", ">", "0"); }, [](testedTable& t) { return t.getFVint("a") > 0; }, false},
        {"signed 1 <>", [](query& q) { q.where("b", "<>", "0"); }, [](testedTable& t) { return t.getFVint("b") != 0; }, false},
        {"unsigned 2 range",
         [](query& q) { q.where("u", ">=", "20000").and_("u", "<", "50000"); },
         [](testedTable& t) { return t.getFVint("u") >= 20000 && t.getFVint("u") < 50000; }, false},
        {"signed 8 <", [](query& q) { q.where("big", "<", "-500000000000"); },
         [](testedTable& t) { return t.getFV64("big") < -500000000000LL; }, false},
        // NaN compares equal to every value.
        {"double > with NaN", [](query& q) { q.where("amount", ">", "100"); },
         [](testedTable& t) { return t.getFVdbl("amount") > 100; }, false},
        {"double <= with NaN", [](query& q) { q.where("amount", "<=", "-50"); },
         [](testedTable& t) { return std::isnan(t.getFVdbl("amount")) || t.getFVdbl("amount") <= -50; }, false},
        {"double <> with NaN", [](query& q) { q.where("amount", "<>", "99.5"); },
         [](testedTable& t) { return !std::isnan(t.getFVdbl("amount")) && t.getFVdbl("amount") != 99.5; }, false},
        {"float >=", [](query& q) { q.where("ratio", ">=", "5.5"); },
         [](testedTable& t) { return t.getFVflt("ratio") >= 5.5f; }, false},
        {"string prefix", [](query& q) { q.where("name", "=", "bra*"); },
         [](testedTable& t) { return std::string(t.getFVstr("name")).compare(0, 3, "bra") == 0; }, false},
        {"string =", [](query& q) { q.where("name", "=", "charlie"); },
         [](testedTable& t) { return std::string(t.getFVstr("name")) == "charlie"; }, false},
        {"string > case-insensitive", [](query& q) { q.where("name", ">i", "CHARLIE"); },
         [](testedTable& t) { return std::string(t.getFVstr("name")) > "charlie"; }, false},
        {"zstring <>", [](query& q) { q.where("z", "<>", "z1"); },
         [](testedTable& t) { return std::string(t.getFVstr("z")) != "z1"; }, false},
        {"date >=", [](query& q) { q.where("born", ">=", "2001-01-15"); },
         [](testedTable& t) { return std::string(t.getFVstr("born")) >= "2001-01-15"; }, false},
        {"var 1-byte prefix =", [](query& q) { q.where("v", "=", "vxx"); },
         [](testedTable& t) { return !t.getFVNull("v") && std::string(t.getFVstr("v")) == "vxx"; }, false},
        {"var prefix", [](query& q) { q.where("v", "=", "vxxx*"); },
         [](testedTable& t) { return !t.getFVNull("v") && std::string(t.getFVstr("v")).compare(0, 4, "vxxx") == 0; },
         false},
        {"field against field", [](query& q) { q.where("a", ">", "[id]"); },
         [](testedTable& t) { return t.getFVint("a") > t.getFVint("id"); }, false},
        {"and then or: a and (b or c)",
         [](query& q) { q.where("name", "=", "b*").and_("a", ">", "0").or_("b", "=", "1"); },
         [](testedTable& t) {
             // The query groups to the right: a and (b or c). Id 5 is echo with b = 1; read as (a
             // and b) or c the filter would keep that row, while here its name drops it.
             return std::string(t.getFVstr("name"))[0] == 'b' && (t.getFVint("a") > 0 || t.getFVint("b") == 1);
         },
         false},
        {"or only", [](query& q) { q.where("id", "<", "5").or_("id", ">", "55"); },
         [](testedTable& t) { return t.getFVint("id") < 5 || t.getFVint("id") > 55; }, false},
        {"wide text =", [](query& q) { q.where("w", "=", "weit"); },
         [](testedTable& t) { return std::string(t.getFVstr("w")) == "weit"; }, false},
        {"var 2-byte prefix =", [](query& q) { q.where("long", "=", (std::string(90, 'l') + "2").c_str()); },
         [](testedTable& t) { return std::string(t.getFVstr("long")) == std::string(90, 'l') + "2"; }, false},
        {"var 2-byte prefix <>", [](query& q) { q.where("long", "<>", (std::string(90, 'l') + "2").c_str()); },
         [](testedTable& t) { return std::string(t.getFVstr("long")) != std::string(90, 'l') + "2"; }, false},
        {"is null", [](query& q) { q.whereIsNull("v"); }, [](testedTable& t) { return t.getFVNull("v"); }, true},
        {"is not null and", [](query& q) { q.whereIsNotNull("v").and_("a", "<", "0"); },
         [](testedTable& t) { return !t.getFVNull("v") && t.getFVint("a") < 0; }, true},
    };
}

// Needs a filter set on the table; key number -1 makes the read physical. A read has to end in
// STATUS_EOF. Any other status is reported as a failure, yet the ids read so far are still
// returned, since EXPECT does not stop the test.
inline std::vector<int> extendedRead(testedTable& t, bool back, bool physical)
{
    std::vector<int> ids;
    t.setKeyNum(physical ? -1 : 0);
    for (back ? t.findLast() : t.findFirst(); t.stat() == 0; back ? t.findPrev() : t.findNext())
        ids.push_back(t.getFVint("id"));
    EXPECT_EQ(STATUS_EOF, t.stat());
    return ids;
}


}  // namespace qvfilters

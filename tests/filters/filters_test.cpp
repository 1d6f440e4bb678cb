// Filtered reads of the typed table on both back ends.  The rows of every
// extended read are checked against rows chosen by brute force: records read
// with plain steps and decided from the table's getters with plain C++
// comparisons.  Requests are kept small so that each read spans several.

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

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;
using namespace qvtest;

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

struct tableTestAccess : public table
{
    explicit tableTestAccess(nsdatabase* db) : table(db) {}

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

namespace {

typedef tableTestAccess testedTable;

struct tableRelease
{
    void operator()(testedTable* t) const { t->release(); }
};
typedef std::unique_ptr<testedTable, tableRelease> tablePtr;

/// Keeps the requests of extended calls the table makes.
struct recordingEntry
{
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
    static short entry(unsigned short op, void* posblk, void* data, unsigned int* datalen, void* keybuf,
                       unsigned short keylen, char keynum, unsigned char* cid)
    {
        const unsigned short base = op % 100;
        if ((base >= 36 && base <= 39) || base == 72 || base == 73 || base == 95 || base == 74)
        {
            const unsigned char* p = static_cast<const unsigned char*>(data);
            std::uint32_t word = 0;
            std::memcpy(&word, p, 4);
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
    std::vector<std::pair<int, int>> duplicated;
    int recordLen = 0;
    int blockStart = 0;
    int join = 0;

    void allocRecords(int n, int len, int addType, table*) override
    {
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

record recordOf(int i, bool server)
{
    record r;
    r.id = i + 1;
    r.a = (i * 37) % 101 - 50;
    r.u = (i * 1111) % 65535;
    r.b = i % 7 - 3;
    r.big = std::int64_t(i - 30) * 100000000000LL;
    r.amount = i % 11 == 0 ? std::nan("") : (i * 173) % 1000 - 200.5;
    r.ratio = i * 0.25f;
    r.name = NAMES[i % 6];
    r.z = "z" + std::to_string(i % 5);
    char d[16];
    std::snprintf(d, sizeof d, "2001-01-%02d", 1 + i % 28);
    r.born = d;
    r.v = "v" + std::string(static_cast<std::size_t>(i % 4 + 1), 'x');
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
std::vector<int> idsOf(const keptRows& kept, testedTable& t, int offset)
{
    std::vector<int> ids;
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

struct filterCase
{
    const char* what;
    std::function<void(query&)> make;
    predicate keep;
    bool serverOnly;
};

std::vector<filterCase> filterCases()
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

struct readShape
{
    int reject;
    bool back;
    bool physical;
};

/// Which ids an extended read with maxRows rows per request and the reject
/// count returns, simulating the requests over records in read order.
std::vector<int> bruteForce(testedTable& t, const predicate& keep, int maxRows, const readShape& s)
{
    std::vector<std::pair<int, bool>> all;
    t.setKeyNum(s.physical ? -1 : 0);
    for (s.physical ? t.stepFirst() : t.seekFirst(); t.stat() == 0; s.physical ? t.stepNext() : t.seekNext())
        all.emplace_back(t.getFVint("id"), keep(t));
    if (s.back)
        std::reverse(all.begin(), all.end());
    std::vector<int> ids;
    int rows = 0, rejects = 0;
    for (const auto& r : all)
    {
        if (r.second)
        {
            ids.push_back(r.first);
            if (++rows == maxRows)
                rows = rejects = 0;  // the next request
        }
        else if (s.reject && ++rejects == s.reject)
            break;
    }
    return ids;
}

std::vector<int> extendedRead(testedTable& t, bool back, bool physical)
{
    std::vector<int> ids;
    t.setKeyNum(physical ? -1 : 0);
    for (back ? t.findLast() : t.findFirst(); t.stat() == 0; back ? t.findPrev() : t.findNext())
        ids.push_back(t.getFVint("id"));
    EXPECT_EQ(STATUS_EOF, t.stat());
    return ids;
}

TEST_P(Filters, RowsOfEveryFilterEqualBruteForceAcrossRequests)
{
    auto t = openItems();
    const int maxRows = 4;
    const std::vector<readShape> shapes = {
        {0, false, false}, {1, false, false}, {3, false, false}, {0, true, false}, {3, true, false},
        {0, false, true},  {0, true, true},
    };
    for (const filterCase& c : filterCases())
    {
        if (c.serverOnly && !onServer())
            continue;
        for (const readShape& s : shapes)
        {
            SCOPED_TRACE(std::string(c.what) + " reject " + std::to_string(s.reject) + (s.back ? " back" : "") +
                         (s.physical ? " physical" : ""));
            t->setQuery(nullptr);
            const std::vector<int> expected = bruteForce(*t, c.keep, maxRows, s);
            query q;
            c.make(q);
            q.reject(s.reject).limit(maxRows);
            ASSERT_TRUE(t->setQuery(&q)) << t->stat();
            recordingEntry::requests().clear();
            EXPECT_EQ(expected, extendedRead(*t, s.back, s.physical));
            if (expected.size() > 2u * maxRows)
                EXPECT_GE(recordingEntry::requests().size(), 3u);
            if (s.reject == 0 && !s.physical)
            {
                // Count-only rows: the same number, the position kept.
                t->setKeyNum(0);
                t->seekFirst();
                EXPECT_EQ(expected.size(), t->recordCount());
                EXPECT_EQ(0, t->stat());
            }
        }
    }
}

TEST_P(Filters, SelectedFieldsAndTheRowAllocatorGiveTheSameRows)
{
    auto t = openItems();
    const predicate keep = [](testedTable& x) { return x.getFVint("a") > -20; };
    const std::vector<int> expected = bruteForce(*t, keep, 5, {0, false, false});
    query q;
    q.select("id", "name", "v").where("a", ">", "-20").reject(0).limit(5);
    ASSERT_TRUE(t->setQuery(&q));
    t->setKeyNum(0);
    std::vector<int> ids;
    for (t->findFirst(); t->stat() == 0; t->findNext())
    {
        ids.push_back(t->getFVint("id"));
        const record r = recordOf(t->getFVint("id") - 1, onServer());
        EXPECT_EQ(r.name, t->getFVstr("name"));
        EXPECT_EQ(r.vNull, t->getFVNull("v"));
        if (!r.vNull)
            EXPECT_EQ(r.v, t->getFVstr("v"));
        EXPECT_EQ(0, t->getFVint("a")) << "a field not selected stays empty";
    }
    EXPECT_EQ(expected, ids);
    EXPECT_EQ(3, t->getCurProcFieldCount());

    // The same read handed to a row allocator: id at the row's start, behind
    // the selection's null bytes.
    keptRows kept;
    query whole;
    whole.where("a", ">", "-20").reject(0).limit(5);
    ASSERT_TRUE(t->setQuery(&whole));
    t->setMra(&kept);
    t->setKeyNum(0);
    t->seekFirst();
    ASSERT_EQ(0, t->stat());
    t->find(table::findForword);
    kept.settle();
    t->setMra(nullptr);
    EXPECT_EQ(STATUS_EOF, t->stat());
    EXPECT_EQ(expected, idsOf(kept, *t, 0));

    // Selected fields arrive one after another behind their null bytes.
    query some;
    some.select("name", "id").where("a", ">", "-20").reject(0).limit(5);
    ASSERT_TRUE(t->setQuery(&some));
    t->setMra(&kept);
    t->seekFirst();
    t->find(table::findForword);
    kept.settle();
    t->setMra(nullptr);
    EXPECT_EQ(expected, idsOf(kept, *t, -1));
    ASSERT_FALSE(kept.rows.empty());
    EXPECT_EQ(recordOf(expected[0] - 1, onServer()).name,
              std::string(reinterpret_cast<const char*>(kept.rows[0].data()), 5));
}

TEST_P(Filters, CountingReadCountsKeepsBookmarksAndRestoresThePosition)
{
    auto t = openItems();
    const predicate keep = [](testedTable& x) { return x.getFVint("a") > 0; };
    const std::vector<int> expected = bruteForce(*t, keep, 1000, {0, false, false});
    query q;
    q.where("a", ">", "0").reject(0).bookmarkAlso(true);
    t->setKeyNum(0);
    t->clearBuffer();
    t->setFV("id", 17);
    t->seek();
    ASSERT_EQ(0, t->stat());
    ASSERT_TRUE(t->setQuery(&q));
    EXPECT_EQ(expected.size(), t->recordCount());
    EXPECT_EQ(0, t->stat());
    EXPECT_EQ(17, t->getFVint("id")) << "the position is re-read";
    ASSERT_EQ(static_cast<int>(expected.size()), t->bookmarksCount());
    for (std::size_t n = 0; n < expected.size(); ++n)
    {
        t->moveBookmarks(static_cast<unsigned int>(n));
        ASSERT_EQ(0, t->stat());
        EXPECT_EQ(expected[n], t->getFVint("id"));
    }

    // A callback that stops after the first reply: the rows counted so far.
    static unsigned int seen;
    seen = 0;
    t->setOnRecordCount([](table*, int count, bool& cancel) {
        seen = static_cast<unsigned int>(count);
        cancel = true;
    });
    // Every request takes 1000 ms: 100 rows, then 10.
    static long long now;
    now = 0;
    setFilterClock([]() { return now += 500; });
    t->setFV("id", 3);
    t->seek();
    recordingEntry::requests().clear();
    const unsigned int stopped = t->recordCount();
    EXPECT_EQ(seen, stopped);
    EXPECT_LE(stopped, 100u);
    EXPECT_EQ(3, t->getFVint("id"));
    EXPECT_EQ(1u, recordingEntry::requests().size());
    t->setOnRecordCount(nullptr);

    // Requests that take no time double the rows asked: 100, then 200.
    setFilterClock([]() { return 0LL; });
    query few;
    few.where("a", ">", "0").reject(1);
    ASSERT_TRUE(t->setQuery(&few));
    static std::vector<unsigned> asked;
    asked.clear();
    recordingEntry::requests().clear();
    t->recordCount();
    for (const auto& r : recordingEntry::requests())
        asked.push_back(r.second[r.second.size() - 4] | (r.second[r.second.size() - 3] << 8));
    ASSERT_GE(asked.size(), 1u);
    EXPECT_EQ(100u, asked[0]);
    if (asked.size() > 1)
        EXPECT_EQ(200u, asked[1]);
}

TEST(CountRows, AdaptToTheTimeARequestTook)
{
    struct c { unsigned last; long long ms; unsigned next; };
    for (const c& x : std::vector<c>{{100, 0, 200}, {100, 50, 200}, {100, 1000, 10}, {100, 200, 50},
                                     {9000, 0, 9500}, {1, 100000, 1}, {100, 150, 66}})
        EXPECT_EQ(x.next, nextCountRows(x.last, x.ms)) << x.last << " " << x.ms;
}

TEST_P(Filters, PlaceholdersGiveTheRowsOfTheSuppliedValues)
{
    auto t = openItems();
    query q;
    q.where("a", ">", "?").and_("name", "=", "?").reject(0).limit(3);
    pq_handle prepared = t->setQuery(&q, true);
    ASSERT_TRUE(prepared) << t->stat();
    EXPECT_EQ(onServer(), prepared->preparedHandle != 0);
    for (const auto& v : std::vector<std::pair<const char*, const char*>>{{"0", "b*"}, {"-30", "alpha"}, {"20", "e*"}})
    {
        SCOPED_TRACE(v.first);
        const char* values[2] = {v.first, v.second};
        ASSERT_TRUE(supplyValues(prepared, values, 2));
        t->setPrepare(prepared);
        const std::vector<int> got = extendedRead(*t, false, false);

        query plain;
        plain.where("a", ">", v.first).and_("name", "=", v.second).reject(0).limit(3);
        ASSERT_TRUE(t->setQuery(&plain));
        EXPECT_EQ(extendedRead(*t, false, false), got);
        EXPECT_FALSE(got.empty());
    }
    const char* one[1] = {"1"};
    EXPECT_FALSE(supplyValues(prepared, one, 1));
    const char* withNull[2] = {"1", nullptr};
    EXPECT_FALSE(supplyValues(prepared, withNull, 2));
    EXPECT_FALSE(supplyValue(prepared, 2, "1"));
    if (onServer())
    {
        // A prepared read goes one way only.
        t->setPrepare(prepared);
        t->setKeyNum(0);
        t->findLast();
        EXPECT_EQ(STATUS_PROGRAM_ERROR, t->stat());
    }
}

TEST_P(Filters, PreparedFilterReadsTheSameRowsAfterAServerRestart)
{
    if (!onServer())
        GTEST_SKIP() << "filters are prepared on servers only";
    auto t = openItems();
    query q;
    q.where("a", ">", "?").reject(0).limit(4);
    pq_handle prepared = t->setQuery(&q, true);
    ASSERT_TRUE(prepared) << t->stat();
    ASSERT_NE(0, prepared->preparedHandle);
    const char* v[1] = {"10"};
    ASSERT_TRUE(supplyValues(prepared, v, 1));
    t->setPrepare(prepared);
    const std::vector<int> before = extendedRead(*t, false, false);
    ASSERT_FALSE(before.empty());

    const unsigned short port = server.port();
    server.kill9();
    ASSERT_TRUE(server.start(serverDir.path(), port));
    ASSERT_TRUE(db->reconnect()) << db->stat();
    // The current filter itself must not send the stale handle.
    EXPECT_EQ(before, extendedRead(*t, false, false));
    t->setPrepare(prepared);
    EXPECT_EQ(0, prepared->preparedHandle);
    EXPECT_EQ(before, extendedRead(*t, false, false));
}

TEST_P(Filters, MultiKeySeeksOnUniqueAndDuplicateKeys)
{
    auto t = openItems();
    keptRows kept;
    t->setMra(&kept);
    t->setKeyNum(0);
    query q;
    q.addSeekKeyValue("3").addSeekKeyValue("999").addSeekKeyValue("7");
    ASSERT_TRUE(t->setQuery(&q)) << t->stat();
    t->find(table::findForword);
    kept.settle();
    EXPECT_EQ(STATUS_EOF, t->stat());
    ASSERT_EQ(3u, kept.rows.size());
    EXPECT_FALSE(kept.invalid[0]);
    EXPECT_TRUE(kept.invalid[1]);
    EXPECT_FALSE(kept.invalid[2]);
    const unsigned nb = t->tableDef()->nullbytes();
    int id0, id2;
    std::memcpy(&id0, kept.rows[0].data() + nb, 4);
    std::memcpy(&id2, kept.rows[2].data() + nb, 4);
    EXPECT_EQ(3, id0);
    EXPECT_EQ(7, id2);

    // Names repeat every 6 records: each name key finds 10.
    t->setKeyNum(1);
    kept.join = 2;
    query names;
    names.addSeekKeyValue("delta").addSeekKeyValue("nobody").addSeekKeyValue("alpha");
    ASSERT_TRUE(t->setQuery(&names)) << t->stat();
    t->find(table::findForword);
    kept.settle();
    EXPECT_EQ(STATUS_EOF, t->stat());
    std::vector<int> ids = idsOf(kept, *t, 0);
    std::vector<int> delta, alpha, rest;
    for (int i = 0; i < RECORDS; ++i)
        (i % 6 == 3 ? delta : i % 6 == 0 ? alpha : rest).push_back(i + 1);
    // One row per record found, the missing key's row without record.
    std::vector<int> want = delta;
    want.push_back(-1);
    want.insert(want.end(), alpha.begin(), alpha.end());
    EXPECT_EQ(want, ids);
    if (onServer())
    {
        ASSERT_EQ(2u, kept.duplicated.size());
        EXPECT_EQ(std::make_pair(0, 9), kept.duplicated[0]);
        EXPECT_EQ(std::make_pair(11, 9), kept.duplicated[1]);
    }
    else
    {
        // Key by key: each further record of a key duplicates the row before.
        std::vector<std::pair<int, int>> dups;
        for (int h = 0; h < 9; ++h)
            dups.emplace_back(h, 1);
        for (int h = 11; h < 20; ++h)
            dups.emplace_back(h, 1);
        EXPECT_EQ(dups, kept.duplicated);
    }
    t->setMra(nullptr);

    if (onServer())
    {
        // Without a row allocator: rows one by one, status 4 and the sought
        // key in the record for the missing one.
        t->setKeyNum(0);
        query three;
        three.addSeekKeyValue("3").addSeekKeyValue("999").addSeekKeyValue("7");
        ASSERT_TRUE(t->setQuery(&three));
        t->find(table::findForword);
        EXPECT_EQ(0, t->stat());
        EXPECT_EQ(3, t->getFVint("id"));
        t->findNext();
        EXPECT_EQ(STATUS_NOT_FOUND_TI, t->stat());
        EXPECT_EQ(999, t->getFVint("id"));
        t->findNext();
        EXPECT_EQ(0, t->stat());
        EXPECT_EQ(7, t->getFVint("id"));
        t->findNext();
        EXPECT_EQ(STATUS_EOF, t->stat());
    }
}

TEST(ReplyRows, RowsBeyondWhatArrivedAreRefused)
{
    struct c { const char* what; std::vector<unsigned char> bytes; unsigned slot, maxData; bool ok; int rows; };
    const std::vector<c> cases = {
        {"two whole rows", {2, 0, 1, 0, 9, 9, 9, 9, 7, 0, 0, 0, 0, 0, 0}, 4, 10, true, 2},
        {"count beyond", {3, 0, 1, 0, 9, 9, 9, 9, 7, 0, 0, 0, 0, 0}, 4, 10, false, 0},
        {"length beyond", {1, 0, 5, 0, 9, 9, 9, 9, 7, 7}, 4, 10, false, 0},
        {"row longer than a record", {1, 0, 3, 0, 7, 7, 7}, 0, 2, false, 0},
        {"slot cut", {1, 0, 0, 0, 9, 9}, 4, 10, false, 0},
        {"no count", {1}, 0, 10, false, 0},
        {"empty reply", {0, 0}, 4, 10, true, 0},
    };
    for (const c& x : cases)
    {
        filterRows rows;
        EXPECT_EQ(x.ok, rows.load(x.bytes.data(), static_cast<unsigned>(x.bytes.size()), x.slot, x.maxData)) << x.what;
        EXPECT_EQ(x.rows, rows.count()) << x.what;
    }
}

TEST_P(Filters, CompilationFailuresAndTheRequestBytes)
{
    auto t = openItems();
    struct c { const char* what; std::vector<const char*> tokens; bool ok; };
    const std::vector<c> cases = {
        {"one term", {"a", "=", "1"}, true},
        {"trailing link", {"a", "=", "1", "AND"}, true},
        {"one token", {"a"}, false},
        {"two tokens", {"a", "="}, false},
        {"five tokens", {"a", "=", "1", "and", "b"}, false},
        {"bad link", {"a", "=", "1", "xor", "b", "=", "2"}, false},
        {"unknown operator", {"a", "=~", "1"}, false},
        {"unknown field", {"nope", "=", "1"}, false},
        {"bracket without end", {"a", "=", "[id"}, false},
        {"bracket unknown field", {"a", "=", "[nope]"}, false},
    };
    for (const c& x : cases)
    {
        std::string text;
        for (const char* tok : x.tokens)
            text += std::string(tok) + " ";
        query r;
        r.queryString(text.c_str());
        EXPECT_EQ(x.ok, static_cast<bool>(t->setQuery(&r))) << x.what << " [" << text << "]";
        EXPECT_EQ(x.ok ? 0 : STATUS_FILTERSTRING_ERROR, t->stat()) << x.what;
    }
    query bad;
    bad.where("a", "=", "?").optimize(queryBase::combineCondition);
    EXPECT_FALSE(t->setQuery(&bad));
    t->setQuery(nullptr);
    t->find();
    EXPECT_EQ(STATUS_FILTERSTRING_ERROR, t->stat());

    // a = 5 and u = 7 on adjacent fields combine into one term of both.
    query comb;
    comb.where("a", "=", "5").and_("u", "=", "7").optimize(queryBase::combineCondition).limit(2);
    pq_handle f = t->setQuery(&comb);
    ASSERT_TRUE(f);
    std::vector<unsigned char> req;
    f->flags = static_cast<unsigned char>(f->flags & ~(filter::F_CALL_LIBRARY | filter::F_CALL_LIBRARY_COPY));
    ASSERT_TRUE(f->buildRequest(req, true));
    const unsigned nb = t->tableDef()->nullbytes();
    const unsigned reclen = t->tableDef()->m_recordlen;
    std::vector<unsigned char> expected = {0, 0, 'U', 'C', 1, 0, 1, 0,
                                           0, 6, 0, static_cast<unsigned char>(4), 0, 1, 0,
                                           5, 0, 0, 0, 7, 0,
                                           2, 0, 1, 0,
                                           static_cast<unsigned char>(reclen), static_cast<unsigned char>(reclen >> 8), 0, 0};
    expected[0] = static_cast<unsigned char>(expected.size());
    (void)nb;
    EXPECT_EQ(expected, req);

    // The call library's header word: length, with current, no bookmarks.
    f->flags |= filter::F_CALL_LIBRARY;
    ASSERT_TRUE(f->buildRequest(req, true));
    std::uint32_t word;
    std::memcpy(&word, req.data(), 4);
    EXPECT_EQ(expected.size() | (1u << 28) | (1u << 29), word);
    EXPECT_TRUE(std::equal(expected.begin() + 4, expected.end(), req.begin() + 4));
}

/// Little-endian bytes of v in n bytes.
std::vector<unsigned char> le(std::uint32_t v, int n)
{
    std::vector<unsigned char> r;
    for (int i = 0; i < n; ++i)
        r.push_back(static_cast<unsigned char>(v >> (8 * i)));
    return r;
}

std::vector<unsigned char> cat(std::initializer_list<std::vector<unsigned char>> parts)
{
    std::vector<unsigned char> r;
    for (const auto& p : parts)
        r.insert(r.end(), p.begin(), p.end());
    return r;
}

TEST_P(Filters, GoldenRequestBytes)
{
    if (onServer())
        GTEST_SKIP() << "the request forms are chosen by flags, one table suffices";
    auto t = openItems();
    const unsigned reclen = t->tableDef()->m_recordlen;
    // a (4 bytes at 4) = 5; a placeholder term has the link 0x20 added
    // when the request prepares the filter.
    const std::vector<unsigned char> term = {1, 4, 0, 4, 0, 1, 0, 5, 0, 0, 0};
    const std::vector<unsigned char> placeholderTerm = {1, 4, 0, 4, 0, 1, 0x20, 0, 0, 0, 0};
    const std::vector<unsigned char> tail = cat({le(2, 2), le(1, 2), le(reclen, 2), le(0, 2)});
    const std::vector<unsigned char> countTail = cat({le(2, 2), le(0, 2)});
    const std::uint32_t current = 1u << 28, noBookmarks = 1u << 29, prepared = 1u << 30, multi = 1u << 31;
    enum form { LOCAL, CALL_LIBRARY };
    struct c
    {
        const char* what;
        form f;
        const char* value;
        bool withCurrent, bookmarks, countOnly, preparing;
        unsigned short handle;
        std::vector<unsigned char> body;  // behind the header
        std::uint32_t bits;               // call library header bits
        const char* local;                // "UC" / "EG"
    };
    const std::vector<c> cases = {
        {"local with current", LOCAL, "5", true, false, false, false, 0, cat({le(1, 2), le(1, 2), term, tail}), 0, "UC"},
        {"local after current", LOCAL, "5", false, false, false, false, 0, cat({le(1, 2), le(1, 2), term, tail}), 0, "EG"},
        {"local count only", LOCAL, "5", true, false, true, false, 0, cat({le(1, 2), le(1, 2), term, countTail}), 0, "UC"},
        {"call library with current", CALL_LIBRARY, "5", true, true, false, false, 0,
         cat({le(1, 2), le(1, 2), term, tail}), current, nullptr},
        {"call library without bookmarks", CALL_LIBRARY, "5", false, false, false, false, 0,
         cat({le(1, 2), le(1, 2), term, tail}), noBookmarks, nullptr},
        {"call library count only", CALL_LIBRARY, "5", false, true, true, false, 0,
         cat({le(1, 2), le(1, 2), term, countTail}), 0, nullptr},
        {"prepared handle", CALL_LIBRARY, "5", false, true, false, false, 7, cat({le(7, 2), le(1, 2), term}), prepared,
         nullptr},
        {"preparing a placeholder forward", CALL_LIBRARY, "?", false, true, false, true, 0,
         cat({le(1, 2), le(1, 2), placeholderTerm, tail}), prepared, nullptr},
    };
    for (const c& x : cases)
    {
        SCOPED_TRACE(x.what);
        query q;
        q.where("a", "=", x.value).limit(2).bookmarkAlso(x.bookmarks);
        pq_handle f = t->setQuery(&q);
        ASSERT_TRUE(f);
        f->flags = static_cast<unsigned char>(f->flags & ~(filter::F_CALL_LIBRARY | filter::F_CALL_LIBRARY_COPY));
        if (x.f == CALL_LIBRARY)
            f->flags |= filter::F_CALL_LIBRARY;
        if (x.countOnly)
            f->flags |= filter::F_COUNT_ONLY;
        if (x.preparing)
            f->flags |= filter::F_PREPARING;
        f->preparedHandle = x.handle;
        std::vector<unsigned char> req;
        ASSERT_TRUE(f->buildRequest(req, x.withCurrent));
        const std::uint32_t length = static_cast<std::uint32_t>(x.body.size() + 4);
        const std::vector<unsigned char> header =
            x.f == LOCAL ? cat({le(length, 2), {static_cast<unsigned char>(x.local[0]), static_cast<unsigned char>(x.local[1])}})
                         : le(length | x.bits, 4);
        EXPECT_EQ(cat({header, x.body}), req);
    }

    // A prepared stop-at-limit read near its limit sends the whole filter
    // with the rows still allowed: a handle carries no row count.
    {
        query q;
        q.where("a", "=", "5").limit(2).stopAtLimit(true).bookmarkAlso(true);
        pq_handle f = t->setQuery(&q);
        ASSERT_TRUE(f);
        f->flags |= filter::F_CALL_LIBRARY;
        f->preparedHandle = 7;
        std::vector<unsigned char> req;
        ASSERT_TRUE(f->buildRequest(req, false));
        std::uint32_t word;
        std::memcpy(&word, req.data(), 4);
        EXPECT_EQ(19u | prepared, word) << "the whole limit is left: the handle goes";
        f->rowsRead = 1;
        ASSERT_TRUE(f->buildRequest(req, false));
        EXPECT_EQ(cat({le(static_cast<std::uint32_t>(8 + 11 + 8), 4), le(1, 2), le(1, 2), term, le(1, 2), le(1, 2),
                       le(reclen, 2), le(0, 2)}),
                  req);
    }

    // Seek keys: the key count, each key's length and image, one row per key.
    query seek;
    t->setKeyNum(0);
    seek.addSeekKeyValue("3").addSeekKeyValue("7").bookmarkAlso(true);
    pq_handle f = t->setQuery(&seek);
    ASSERT_TRUE(f);
    f->flags |= filter::F_CALL_LIBRARY;
    std::vector<unsigned char> req;
    ASSERT_TRUE(f->buildRequest(req, false));
    const std::vector<unsigned char> body =
        cat({le(0, 2), le(2, 2), le(4, 2), le(3, 4), le(4, 2), le(7, 4), le(2, 2), le(1, 2), le(reclen, 2), le(0, 2)});
    EXPECT_EQ(cat({le(static_cast<std::uint32_t>(body.size() + 4) | multi, 4), body}), req);
    // A filter with seek keys cannot be prepared.
    f->flags |= filter::F_PREPARING;
    f->setSeekIndex(0);
    EXPECT_FALSE(f->buildRequest(req, false));
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, Filters, ::testing::Values(LOCAL_ENGINE, SERVER),
                         [](const ::testing::TestParamInfo<backEnd>& i) {
                             return std::string(i.param == SERVER ? "Server" : "LocalEngine");
                         });

}  // namespace

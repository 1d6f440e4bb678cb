// The schema store on a schema file of the local engine library loaded by
// name: create, write, close, reopen, the owner-name version, read-only
// opens and drop.

#include "db/protocol/qorp/client/dbdef.h"
#include "db/protocol/qorp/statusCodes.h"
#include "tests/schema/engineSupport.h"
#include "tests/schema/schemaSupport.h"

#include <gtest/gtest.h>

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;
using namespace qvtest;

namespace {

// Runs the schema store against real files in a temporary directory, through the wrapped local
// engine. Each test creates a schema file, closes or reopens it through a second store or a raw
// table, and compares what comes back with what was written. The raw table opens the file by its
// owner name directly, which shows the stored state without the store's own view of it.
class SchemaFileOnEngine : public ::testing::Test
{
protected:
    tempDir dir;
    rootedHandle* db = nullptr;
    std::string path;

    void SetUp() override
    {
        wrappedEngine::install();
        db = new rootedHandle();
        db->root = dir.path();
        path = dir.file("schema.dat");
    }
    void TearDown() override
    {
        db->release();
        // The failure hook is shared by the tests, so it is emptied here and cannot act on the
        // next one.
        wrappedEngine::fail() = nullptr;
    }
    void build(dbdef& d)
    {
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_EQ(0, addTable(d, 1, "customer",
                              {{"id", ft_autoinc, 4, 0}, {"name", ft_myvarchar, 61, 0}, {"born", ft_mydate, 3, 0},
                               {"memo", ft_mytext, 10, 0}},
                              {{{0, 0x0102}}, {{1, 0x0103}, {2, 0x0002}}}));
        ASSERT_EQ(0, addTable(d, 2, "order", {{"no", ft_integer, 8, 0}, {"at", ft_mydatetime, 8, 6}},
                              {{{0, 0}}}));
        // Ids 3 and 4 stay unused, so that reloading has to cope with a gap.
        ASSERT_EQ(0, addTable(d, 5, "note", {{"k", ft_uinteger, 2, 0}, {"text", ft_note, 200, 0}},
                              {{{0, 0x0001}}}, TABLEFLAG_VAR_LEN));
    }
};

}  // namespace

TEST_F(SchemaFileOnEngine, DefinitionsSurviveCloseAndReopenByteForByte)
{
    std::vector<std::vector<unsigned char>> written;
    {
        schemaOn s(db, TYPE_SCHEMA_ZDF);
        s->create(path.c_str());
        ASSERT_EQ(0, s->stat());
        s->open(path.c_str(), QV_OPEN_NORMAL);
        ASSERT_EQ(0, s->stat());
        EXPECT_EQ(0, s->version());
        build(*s.store);
        // The bytes are copied while the store lives, since its definitions go away with it.
        for (short i : {1, 2, 5})
            written.push_back(bytesOf(s->tableDefs(i)));
    }
    // One record per table, found under the owner name that a newly created schema file carries.
    EXPECT_EQ(3u, rawTable::records(db, path, "2.000.00").size());

    schemaOn s(db, TYPE_SCHEMA_ZDF);
    s->open(path.c_str(), QV_OPEN_NORMAL);
    ASSERT_EQ(0, s->stat());
    EXPECT_EQ(5, s->tableCount());
    int n = 0;
    for (short i : {1, 2, 5})
    {
        const tabledef* def = s->tableDefs(i);
        ASSERT_NE(nullptr, def) << i;
        EXPECT_EQ(written[n++], bytesOf(def)) << "table " << i;
    }
    EXPECT_EQ(nullptr, s->tableDefs(3));
    // Asking for an empty slot gives null but is not an error.
    EXPECT_EQ(0, s->stat());
    EXPECT_EQ(5, s->tableNumByName("note"));

    // Changes, renumbering and deletion reach the file.
    s->renumberTable(2, 9);
    ASSERT_EQ(0, s->stat());
    s->deleteTable(1);
    ASSERT_EQ(0, s->stat());
    s->reopen(QV_OPEN_NORMAL);
    ASSERT_EQ(0, s->stat());
    // A second store has to load everything from the file, so it shows what was written and not
    // what the first one holds in memory.
    schemaOn again(db, TYPE_SCHEMA_ZDF);
    again->open(path.c_str(), QV_OPEN_NORMAL);
    EXPECT_EQ(9, again->tableCount());
    EXPECT_EQ(nullptr, again->tableDefs(1));
    ASSERT_NE(nullptr, again->tableDefs(9));
    EXPECT_STREQ("order", again->tableDefs(9)->tableName());
}

TEST_F(SchemaFileOnEngine, VersionIsTheDigitOfTheOwnerName)
{
    {
        schemaOn s(db, TYPE_SCHEMA_ZDF);
        s->create(path.c_str());
        ASSERT_EQ(0, s->stat());
    }
    // Another version of the schema tools owns the file.
    rawTable* t = new rawTable(db);
    t->open(path.c_str(), QV_OPEN_NORMAL, "2.000.00");
    ASSERT_EQ(0, t->stat());
    // The old owner name is cleared before the new one is set.
    t->clearOwnerName();
    ASSERT_EQ(0, t->stat());
    t->setOwnerName("2.000.03", 0);
    ASSERT_EQ(0, t->stat());
    t->release();

    schemaOn s(db, TYPE_SCHEMA_ZDF);
    s->open(path.c_str(), QV_OPEN_READONLY);
    ASSERT_EQ(0, s->stat());
    // The version is read from the last digit of the owner name: 2.000.03 gives 3, and a fresh
    // file with 2.000.00 gives 0.
    EXPECT_EQ(3, s->version());
    EXPECT_EQ(QV_OPEN_READONLY, s->openMode());
    tabledef head = header(1, "t1");
    s->insertTable(&head);  // in memory only
    EXPECT_EQ(0, s->stat());
    s->updateTableDef(1);
    // The insert above passes in read-only mode because it touches memory alone; writing the
    // definition out is what gets refused.
    EXPECT_EQ(STATUS_ACCESS_DENIED, s->stat());
    EXPECT_TRUE(rawTable::records(db, path, "2.000.03").empty());
}

TEST_F(SchemaFileOnEngine, DropDeletesTheFile)
{
    schemaOn s(db, TYPE_SCHEMA_ZDF);
    s->create(path.c_str());
    s->open(path.c_str(), QV_OPEN_NORMAL);
    ASSERT_EQ(0, s->stat());
    s->drop();
    EXPECT_EQ(0, s->stat());
    EXPECT_FALSE(nstable::existsFile(path.c_str()));
    s->open(path.c_str(), QV_OPEN_NORMAL);
    // Opening does not create a missing file, so the store reports that it is not open.
    EXPECT_EQ(STATUS_TABLE_NOTOPEN, s->stat());
}

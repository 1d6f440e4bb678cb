// The schema store on a schema table of a real server, reached through the
// call library loaded by name: created, written, closed and reopened.

#include "db/protocol/qorp/client/dbdef.h"
#include "db/protocol/qorp/statusCodes.h"
#include "tests/schema/schemaSupport.h"
#include "tests/server/serverProcess.h"

#include <gtest/gtest.h>

#include <string>

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;
using namespace qvtest;

namespace {

// Runs the schema store against a live server process started for each test. SetUp starts the
// server, connects a handle and creates the empty database; the test then creates the schema table
// in it, writes two definitions, closes, and reads them back through a second store. The order
// matters, since the schema table needs its database to exist first.
class SchemaTableOnServer : public ::testing::Test
{
protected:
    TempDir dir;
    ServerProcess server;
    // Null until the server is up. TearDown also runs when SetUp fails early, which is why it
    // tests this pointer.
    nsdatabase* db = nullptr;
    std::string schemaUri;

    void SetUp() override
    {
        ASSERT_TRUE(server.start(dir.path()));
        db = new nsdatabase();
        ASSERT_TRUE(db->connect(server.uri("shop").c_str())) << db->stat();
        schemaUri = server.uri("shop", "dbfile=quorvella_schema");
        // The database itself, as the database object creates it.
        std::string key = schemaUri;
        unsigned char posblk[128] = {};
        uint_qv len = 0;
        // The key number carries the sub-operation that creates the database alone, without a
        // table. The key is passed from a writable copy of the address, and its length leaves out
        // the terminator.
        ASSERT_EQ(0, db->qorp(OP_CREATE, posblk, nullptr, &len, &key[0], static_cast<keylen_qv>(key.size()),
                              CR_SUBOP_CREATE_DBONLY));
    }
    void TearDown() override
    {
        if (db)
        {
            db->disconnect();
            db->release();
        }
    }
};

}  // namespace

TEST_F(SchemaTableOnServer, DefinitionsSurviveCloseAndReopenByteForByte)
{
    std::vector<std::vector<unsigned char>> written;
    {
        schemaOn s(db, TYPE_SCHEMA_ZDF);
        s->create(schemaUri.c_str());
        ASSERT_EQ(0, s->stat());
        s->open(schemaUri.c_str(), QV_OPEN_NORMAL);
        ASSERT_EQ(0, s->stat());
        // Makes sure the address was really served by the call library, as the rest would
        // otherwise test the wrong path.
        ASSERT_TRUE(s->isUseQuorvella());
        EXPECT_EQ(0, s->tableCount());
        ASSERT_EQ(0, addTable(*s.store, 1, "customer",
                              {{"id", ft_autoinc, 4, 0}, {"name", ft_myvarchar, 61, 0},
                               {"born", ft_mydate, 3, 0}},
                              {{{0, 0x0102}}, {{1, 0x0103}, {2, 0x0002}}}));
        // Id 2 is left out, so the reloaded store has an empty slot to report.
        ASSERT_EQ(0, addTable(*s.store, 3, "order", {{"no", ft_integer, 8, 0}}, {{{0, 0}}}));
        for (short i : {1, 3})
            written.push_back(bytesOf(s->tableDefs(i)));
        s->close();
        // Checked after an explicit close, since an error during destruction could not be seen.
        EXPECT_EQ(0, s->stat());
    }
    schemaOn s(db, TYPE_SCHEMA_ZDF);
    s->open(schemaUri.c_str(), QV_OPEN_READONLY);
    ASSERT_EQ(0, s->stat());
    EXPECT_EQ(0, s->version());
    // The highest id, although two tables are stored.
    EXPECT_EQ(3, s->tableCount());
    int n = 0;
    for (short i : {1, 3})
    {
        const tabledef* def = s->tableDefs(i);
        ASSERT_NE(nullptr, def) << i;
        EXPECT_EQ(written[n++], bytesOf(def)) << "table " << i;
    }
    EXPECT_EQ(nullptr, s->tableDefs(2));
    EXPECT_EQ(0, s->stat());
    s->updateTableDef(1);
    // Reading works in this mode, but a write is refused.
    EXPECT_EQ(STATUS_ACCESS_DENIED, s->stat());
}

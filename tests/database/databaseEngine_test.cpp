// The database object on the local engine library loaded by name: a schema
// file, tables by name and index, creation of missing tables, the read-only
// database, drop and existence, and the release orders of its references.
#include <gtest/gtest.h>

#include <filesystem>

#include "db/protocol/qorp/client/database.h"
#include "db/protocol/qorp/client/table.h"
#include "tests/engine/engineTestSupport.h"
#include "tests/schema/schemaSupport.h"

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;

namespace {

class DatabaseOnEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        schemaPath = dir.file("shop.bdf");
        database* maker = database::create();
        ASSERT_NE(nullptr, maker);
        maker->create(schemaPath.c_str());
        ASSERT_EQ(0, maker->stat());
        maker->release();  // a create that made its own store leaves one reference
        db = database::create();
        ASSERT_TRUE(db->open(schemaPath.c_str(), TYPE_SCHEMA_ZDF, QV_OPEN_NORMAL)) << db->stat();
        ASSERT_EQ(0, qvtest::addTable(*db->dbDef(), 1, "users",
                                      {{"id", ft_integer, 4, 0}, {"name", ft_zstring, 20, 0}}, {{{0, 0}}}));
    }
    void TearDown() override
    {
        if (db)
            db->release();
    }

    enginetest::TempDir dir;
    std::string schemaPath;
    database* db = nullptr;
};

}  // namespace

TEST_F(DatabaseOnEngine, AMissingTableIsMadeFromTheSchemaAndOpened)
{
    EXPECT_EQ(std::filesystem::path(schemaPath).parent_path().string(), std::string(db->rootDir()));
    EXPECT_FALSE(db->existsTableFile(1));
    table* none = db->openTable("users", QV_OPEN_NORMAL, false);
    EXPECT_EQ(nullptr, none);
    EXPECT_EQ(12, db->stat()) << "without auto-creation";

    table* users = db->openTable("users");
    ASSERT_NE(nullptr, users) << db->stat();
    EXPECT_EQ(0, db->stat());
    EXPECT_TRUE(db->existsTableFile(1));
    users->setFV("id", 7);
    users->setFV("name", "ann");
    users->insert();
    ASSERT_EQ(0, users->stat());
    users->release();

    table* byIndex = db->openTable(static_cast<short>(1));
    ASSERT_NE(nullptr, byIndex);
    byIndex->seekFirst();
    EXPECT_EQ(0, byIndex->stat());
    EXPECT_EQ(7, byIndex->getFVint("id"));
    EXPECT_STREQ("ann", byIndex->getFVstr("name"));
    byIndex->release();

    EXPECT_EQ(nullptr, db->openTable("nothing"));
    EXPECT_EQ(-18, db->stat()) << "a name the schema does not have";
    EXPECT_EQ(nullptr, db->openTable(static_cast<short>(9)));
    EXPECT_EQ(-21, db->stat());

    db->dropTable("users");
    EXPECT_EQ(0, db->stat());
    EXPECT_FALSE(db->existsTableFile(1));
    db->dropTable("nothing");
    EXPECT_EQ(-18, db->stat());
}

TEST_F(DatabaseOnEngine, AReadOnlyDatabaseOpensItsTablesReadOnly)
{
    table* made = db->openTable("users");
    ASSERT_NE(nullptr, made);
    made->release();
    db->setTableReadOnly(true);
    const struct {
        short mode;
        char opened;
    } cases[] = {{QV_OPEN_EXCLUSIVE, -6}, {QV_OPEN_READONLY, -2}, {QV_OPEN_NORMAL, -2}};
    for (const auto& c : cases) {
        table* t = db->openTable("users", c.mode);
        ASSERT_NE(nullptr, t) << c.mode;
        EXPECT_EQ(c.opened, t->mode()) << c.mode;
        t->release();
    }
}

TEST_F(DatabaseOnEngine, ReferencesEndInAnyOrder)
{
    // Each order runs under the sanitizer: no leak, no use after free.
    enum Step { RELEASE_TABLE, RELEASE_DB, CLOSE_DB };
    const std::vector<std::vector<Step>> orders = {
        {RELEASE_TABLE, RELEASE_DB},
        {CLOSE_DB, RELEASE_DB},
        {RELEASE_TABLE, CLOSE_DB, RELEASE_DB},
    };
    table* made = db->openTable("users");
    ASSERT_NE(nullptr, made);
    made->release();
    db->release();
    db = nullptr;
    for (const auto& order : orders) {
        database* d = database::create();
        ASSERT_TRUE(d->open(schemaPath.c_str(), TYPE_SCHEMA_ZDF, QV_OPEN_NORMAL));
        table* t = d->openTable("users");
        ASSERT_NE(nullptr, t);
        bool tableGone = false;
        for (Step s : order) {
            if (s == RELEASE_TABLE && !tableGone) {
                t->release();
                tableGone = true;
            } else if (s == CLOSE_DB) {
                tableGone = true;  // closing deletes the database's tables
                d->close();
            } else if (s == RELEASE_DB) {
                d->release();
            }
        }
    }
    database* created = database::create();
    created->create(dir.file("other.bdf").c_str());
    EXPECT_EQ(0, created->stat());
    EXPECT_EQ(1, created->refCount()) << "the store it made is gone with its reference";
    created->release();
}

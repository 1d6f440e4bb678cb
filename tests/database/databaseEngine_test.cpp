// The database object on the local engine library loaded by name: a schema
// file, tables by name and index, creation of missing tables, the read-only
// database, drop and existence, and the release orders of its references.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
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
        // Only the definition is added here. The data file of users appears when a test opens the
        // table with auto-creation on.
        ASSERT_EQ(0, qvtest::addTable(*db->dbDef(), 1, "users",
                                      {{"id", ft_integer, 4, 0}, {"name", ft_zstring, 20, 0}}, {{{0, 0}}}));
    }
    void TearDown() override
    {
        // Null when SetUp stopped early or a test has released the object itself and cleared the
        // pointer.
        if (db)
            db->release();
    }

    enginetest::TempDir dir;
    std::string schemaPath;
    database* db = nullptr;
};

}  // namespace

// Follows one table from definition to drop: the open that fails without creation, the open that
// makes the file, access by number, a stay under an owner name and the removal of the file.
TEST_F(DatabaseOnEngine, AMissingTableIsMadeFromTheSchemaAndOpened)
{
    EXPECT_EQ(std::filesystem::path(schemaPath).parent_path().string(), std::string(db->rootDir()));
    EXPECT_FALSE(db->existsTableFile(1));
    // The third argument switches auto-creation off, so the missing file is reported as status 12.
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

    // Opens by table number. Finding the record inserted through the name shows that both ways
    // lead to the same file.
    table* byIndex = db->openTable(static_cast<short>(1));
    ASSERT_NE(nullptr, byIndex);
    byIndex->seekFirst();
    EXPECT_EQ(0, byIndex->stat());
    EXPECT_EQ(7, byIndex->getFVint("id"));
    EXPECT_STREQ("ann", byIndex->getFVstr("name"));
    byIndex->release();

    // Unknown tables fail in the schema, with -18 for a name and -21 for a number. Auto-creation
    // does not help, as there is no definition to build from.
    EXPECT_EQ(nullptr, db->openTable("nothing"));
    EXPECT_EQ(-18, db->stat()) << "a name the schema does not have";
    EXPECT_EQ(nullptr, db->openTable(static_cast<short>(9)));
    EXPECT_EQ(-21, db->stat());

    table* owned = db->openTable("users");
    ASSERT_NE(nullptr, owned);
    // The owner name is stored with the file, so it outlasts the release and applies to the next
    // open.
    owned->setOwnerName("keeper", 0);
    ASSERT_EQ(0, owned->stat());
    owned->release();
    EXPECT_EQ(nullptr, db->openTable("users"));
    EXPECT_EQ(51, db->stat()) << "the owner name is asked for";
    EXPECT_TRUE(db->existsTableFile(1)) << "a file under another owner name exists";
    // The existence check leaves status 0, although the open before it had set 51 and the file
    // cannot be opened without its name.
    EXPECT_EQ(0, db->stat());
    table* withName = db->openTable("users", QV_OPEN_NORMAL, true, "keeper");
    ASSERT_NE(nullptr, withName) << db->stat();
    // The name can be cleared here because the table was opened with it. The drop below then deals
    // with a table that has no owner name.
    withName->clearOwnerName();
    withName->release();

    db->dropTable("users");
    EXPECT_EQ(0, db->stat());
    EXPECT_FALSE(db->existsTableFile(1));
    // A name missing from the schema gives -18, the same status as opening it.
    db->dropTable("nothing");
    EXPECT_EQ(-18, db->stat());
}

TEST_F(DatabaseOnEngine, AMissingTableMadeForAnOwnerNameTakesIt)
{
    // Made without the name, reopened without it, then given it.
    table* made = db->openTable("users", QV_OPEN_NORMAL, true, "keeper");
    ASSERT_NE(nullptr, made) << db->stat();
    EXPECT_EQ(0, db->stat());
    made->setFV("id", 3);
    made->insert();
    ASSERT_EQ(0, made->stat());
    made->release();

    EXPECT_EQ(nullptr, db->openTable("users"));
    EXPECT_EQ(51, db->stat()) << "the file asks for the name";
    // Auto-creation is on in this call, so it shows that status 51 is not taken for a missing
    // file, which would replace the existing one.
    EXPECT_EQ(nullptr, db->openTable("users", QV_OPEN_NORMAL, true, "other"));
    EXPECT_EQ(51, db->stat()) << "a wrong name makes no new file";
    EXPECT_TRUE(db->existsTableFile(1));
    // With auto-creation off, this open can only succeed on the file that is already there, and id
    // 3 proves that it is the same one.
    table* named = db->openTable("users", QV_OPEN_NORMAL, false, "keeper");
    ASSERT_NE(nullptr, named) << db->stat();
    named->seekFirst();
    EXPECT_EQ(0, named->stat());
    EXPECT_EQ(3, named->getFVint("id")) << "the record of the first open";
    named->clearOwnerName();
    EXPECT_EQ(0, named->stat());
    named->release();
}

// Opens the same schema through four URI forms, then tries another host, then repeats the path
// check with dictionary files.
TEST_F(DatabaseOnEngine, ABtrvUriOpensTheLocalFiles)
{
    const std::filesystem::path schema(schemaPath);
    const std::string dirPath = schema.parent_path().string();
    const std::string leaf = schema.parent_path().filename().string();
    const std::string above = schema.parent_path().parent_path().string();
    table* made = db->openTable("users");
    ASSERT_NE(nullptr, made) << db->stat();
    made->setFV("id", 5);
    made->insert();
    ASSERT_EQ(0, made->stat());
    made->release();
    // The fixture's database is given up before the URIs are tried, so they open the files on
    // their own. The cleared pointer keeps TearDown from releasing it again.
    db->release();
    db = nullptr;

    // The forms differ in host, user, trailing slash and further parameters. The third has no
    // host, so the path's own slash gives three in a row. The last keeps the schema's directory in
    // dbfile, behind a backslash.
    const std::string forms[] = {
        "btrv://localhost" + dirPath + "?dbfile=shop.bdf",
        "btrv://ann@127.0.0.1" + dirPath + "/?dbfile=shop.bdf&pwd=secret",
        "btrv://" + dirPath + "?dbfile=shop.bdf",
        "btrv://localhost" + above + "?dbfile=" + leaf + "\\shop.bdf",
    };
    for (const std::string& uri : forms) {
        SCOPED_TRACE(uri);
        database* d = database::create();
        ASSERT_TRUE(d->open(uri.c_str(), TYPE_SCHEMA_ZDF, QV_OPEN_NORMAL)) << d->stat();
        // The root directory comes out the same for the four forms, without the trailing slash of
        // the second and with the directory part that the last one has in dbfile.
        EXPECT_EQ(dirPath, std::string(d->rootDir()));
        EXPECT_TRUE(d->existsTableFile(1));
        // Creation is off, so the record with id 5 must come from the existing file and not from a
        // new one under a wrongly parsed path.
        table* users = d->openTable("users", QV_OPEN_NORMAL, false);
        ASSERT_NE(nullptr, users) << d->stat();
        users->seekFirst();
        EXPECT_EQ(0, users->stat());
        EXPECT_EQ(5, users->getFVint("id")) << "the file the plain path made";
        users->release();
        d->release();
    }

    // Open and create must both fail with 11. The check for x.bdf shows that the path was not
    // simply used on the local machine.
    database* remote = database::create();
    EXPECT_FALSE(remote->open(("btrv://db.example.net" + dirPath + "?dbfile=shop.bdf").c_str(), TYPE_SCHEMA_ZDF,
                              QV_OPEN_NORMAL));
    EXPECT_EQ(11, remote->stat()) << "the local engine reaches no other host";
    remote->create(("btrv://db.example.net" + dirPath + "?dbfile=x.bdf").c_str());
    EXPECT_EQ(11, remote->stat());
    EXPECT_FALSE(std::filesystem::exists(dirPath + "/x.bdf"));
    remote->release();

    // Dictionary files made and opened by URI hold their tables.
    const std::string ddfUri = "btrv://localhost" + dirPath + "?dbfile=FILE.DDF";
    database* maker = database::create();
    maker->create(ddfUri.c_str(), TYPE_SCHEMA_DDF);
    ASSERT_EQ(0, maker->stat());
    maker->release();
    EXPECT_TRUE(std::filesystem::exists(dirPath + "/FILE.DDF"));
    database* ddf = database::create();
    ASSERT_TRUE(ddf->open(ddfUri.c_str(), TYPE_SCHEMA_DDF, QV_OPEN_NORMAL)) << ddf->stat();
    ASSERT_EQ(0, qvtest::addTable(*ddf->dbDef(), 1, "parts", {{"id", ft_integer, 4, 0}}, {{{0, 0}}}));
    // This open makes the data file, which the existence check after the reopening needs.
    table* parts = ddf->openTable("parts");
    ASSERT_NE(nullptr, parts) << ddf->stat();
    parts->release();
    // Closing and opening again by the plain path makes the definitions come from the files, not
    // from the memory of the first open.
    ddf->close();
    ASSERT_TRUE(ddf->open((dirPath + "/FILE.DDF").c_str(), TYPE_SCHEMA_DDF, QV_OPEN_READONLY)) << ddf->stat();
    // The test asks for the number by name and wants only a positive one, so it does not depend on
    // how the dictionary numbers its tables.
    EXPECT_GT(ddf->dbDef()->tableNumByName("parts"), 0) << "the same files as the plain path";
    EXPECT_TRUE(ddf->existsTableFile(ddf->dbDef()->tableNumByName("parts")));
    ddf->release();
}

TEST_F(DatabaseOnEngine, AReadOnlyDatabaseOpensItsTablesReadOnly)
{
    // The data file is made before the database turns read-only, so the opens below find an
    // existing table.
    table* made = db->openTable("users");
    ASSERT_NE(nullptr, made);
    made->release();
    db->setTableReadOnly(true);
    const struct {
        short mode;
        // The mode the table reports: a request for exclusive use becomes -6, and normal and
        // read-only requests both become -2.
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
    // No order releases a table after CLOSE_DB, because the close has already deleted it and t
    // would dangle.
    const std::vector<std::vector<Step>> orders = {
        {RELEASE_TABLE, RELEASE_DB},
        {CLOSE_DB, RELEASE_DB},
        {RELEASE_TABLE, CLOSE_DB, RELEASE_DB},
    };
    // The data file is made once beforehand, and the fixture's own object is released so that it
    // takes no part in the orders.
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
            // The flag guards against a second release, and CLOSE_DB sets it as well, so an order
            // added later cannot touch a deleted table.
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
    // A clone shares the store and counts one reference for it.
    const std::vector<std::vector<int>> cloneOrders = {
        // 0 release the original, 1 release the clone, 2 close the clone
        {0, 1, 1}, {1, 1, 0}, {2, 1, 0}, {0, 2, 1}, {1, 0, 1},
    };
    // Each order gives the original one release. The clone needs two, one for itself and one for
    // the store, or a close that gives back the store's reference followed by one release. An
    // order with any other count would leak or release too often.
    for (const auto& order : cloneOrders) {
        database* d = database::create();
        ASSERT_TRUE(d->open(schemaPath.c_str(), TYPE_SCHEMA_ZDF, QV_OPEN_NORMAL));
        database* c = d->clone();
        ASSERT_NE(nullptr, c);
        // The same pointer, not an equal copy: both objects work on one schema object.
        EXPECT_EQ(d->dbDef(), c->dbDef());
        EXPECT_STREQ(d->rootDir(), c->rootDir());
        EXPECT_NE(0, std::memcmp(d->clientID(), c->clientID(), 16)) << "its own identifier";
        table* t = c->openTable("users");
        ASSERT_NE(nullptr, t) << c->stat();
        // Released before the steps begin, since closing the clone would delete its tables.
        t->release();
        for (int step : order) {
            if (step == 0)
                d->release();
            else if (step == 1)
                c->release();
            else
                c->close();
        }
    }
    database* created = database::create();
    created->create(dir.file("other.bdf").c_str());
    EXPECT_EQ(0, created->stat());
    // Read while created is still held, so the 1 left is the caller's own reference, and the
    // single release below ends the object.
    EXPECT_EQ(1, created->refCount()) << "the store it made is gone with its reference";
    created->release();
}

TEST_F(DatabaseOnEngine, DropTakesEveryTableAndTheSchema)
{
    ASSERT_EQ(0, qvtest::addTable(*db->dbDef(), 2, "orders", {{"no", ft_integer, 4, 0}}, {{{0, 0}}}));
    // The opens are there to make the two data files; without them drop would have only the schema
    // file to remove.
    for (const char* name : {"users", "orders"}) {
        table* t = db->openTable(name);
        ASSERT_NE(nullptr, t) << name;
        t->release();
    }
    const std::string dirPath = std::filesystem::path(schemaPath).parent_path().string();
    // Confirms that the files lie where the checks below look. Otherwise a wrong path would pass
    // as a deleted file.
    ASSERT_TRUE(std::filesystem::exists(dirPath + "/users.dat"));
    db->drop();
    EXPECT_EQ(0, db->stat());
    EXPECT_FALSE(db->isOpened());
    for (const char* f : {"/users.dat", "/orders.dat", "/shop.bdf"})
        EXPECT_FALSE(std::filesystem::exists(dirPath + f)) << f;
    // The object itself survives the drop and can still be called; without an open schema it
    // answers -17.
    db->drop();
    EXPECT_EQ(-17, db->stat()) << "nothing open to drop";
    EXPECT_FALSE(db->open(schemaPath.c_str(), TYPE_SCHEMA_ZDF, QV_OPEN_NORMAL));
}

TEST_F(DatabaseOnEngine, CloseWithTheFlagDeletesALocalSchemaFile)
{
    db->close(true);
    EXPECT_FALSE(db->isOpened());
    // The remaining reference is the test's own, so db stays usable for the checks below and
    // TearDown can release it.
    EXPECT_EQ(1, db->refCount()) << "the store's reference went with it";
    EXPECT_FALSE(std::filesystem::exists(schemaPath)) << "a temporary schema";
    EXPECT_FALSE(db->open(schemaPath.c_str(), TYPE_SCHEMA_ZDF, QV_OPEN_NORMAL));
}

TEST_F(DatabaseOnEngine, TheDictionaryFilesServeAsSchema)
{
    const std::string dirPath = std::filesystem::path(schemaPath).parent_path().string();
    database* maker = database::create();
    maker->create((dirPath + "/FILE.DDF").c_str(), TYPE_SCHEMA_DDF);
    ASSERT_EQ(0, maker->stat());
    maker->release();
    database* ddf = database::create();
    ASSERT_TRUE(ddf->open((dirPath + "/FILE.DDF").c_str(), TYPE_SCHEMA_DDF, QV_OPEN_NORMAL)) << ddf->stat();
    ASSERT_EQ(0, qvtest::addTable(*ddf->dbDef(), 1, "parts", {{"id", ft_integer, 4, 0}}, {{{0, 0}}}));
    table* parts = ddf->openTable("parts");
    ASSERT_NE(nullptr, parts) << ddf->stat();
    parts->release();
    // The close forgets the definitions in memory, so the table found after the reopening must
    // have been read from the dictionary files.
    ddf->close();
    ASSERT_TRUE(ddf->open((dirPath + "/FILE.DDF").c_str(), TYPE_SCHEMA_DDF, QV_OPEN_READONLY));
    EXPECT_GT(ddf->dbDef()->tableNumByName("parts"), 0) << "kept in the files";
    ddf->release();
}

namespace {

/// The engine's entry with drops answered 84 (locked) a given number of
/// times, the calls counted.
struct lockedDrops
{
    // Static members, because the entry is handed over as a plain function pointer and has no
    // object to work on.
    static BTRCALLID_PTR engine;
    static int refusals;
    static int calls;
    static short entry(unsigned short op, void* pb, void* data, unsigned int* len, void* key, unsigned short keylen,
                       char keynum, unsigned char* id)
    {
        // Only drops are counted and refused, recognised by operation 14 with key number -128. Any
        // other call goes straight to the engine.
        if (op % 100 == 14 && keynum == -128) {
            ++calls;
            // Counts down to 0 and then lets drops through: with 3 refusals the first three calls
            // get 84 and the fourth reaches the engine. Refused calls are counted as well.
            if (refusals > 0) {
                --refusals;
                return 84;
            }
        }
        return engine(op, pb, data, len, key, keylen, keynum, id);
    }
};
BTRCALLID_PTR lockedDrops::engine = nullptr;
int lockedDrops::refusals = 0;
int lockedDrops::calls = 0;

// Makes the inherited setBtrvFunc public, so the test can exchange the entry of this one object
// and leave the global entry alone.
class entryDatabase : public database
{
public:
    using nsdatabase::setBtrvFunc;
};

}  // namespace

TEST_F(DatabaseOnEngine, DropTableWaitsOutALockTenTimes)
{
    const struct {
        int refusals;
        // One more than the refusals while that stays within ten tries: 3 refusals need 4 calls
        // and 9 need 10. With 25 the tenth try is the last, and status 84 remains.
        int calls;
        short status;
    } cases[] = {{0, 1, 0}, {3, 4, 0}, {9, 10, 0}, {25, 10, 84}};
    entryDatabase* e = new entryDatabase();
    ASSERT_TRUE(e->open(schemaPath.c_str(), TYPE_SCHEMA_ZDF, QV_OPEN_NORMAL));
    for (const auto& c : cases) {
        // Opening makes the table again after the previous case has dropped it, so each case has a
        // file to drop.
        table* t = e->openTable("users");
        ASSERT_NE(nullptr, t);
        t->release();
        // The engine's entry is saved before the exchange, as the refusing entry forwards to it
        // and it is put back afterwards.
        lockedDrops::engine = e->btrvFunc();
        lockedDrops::refusals = c.refusals;
        lockedDrops::calls = 0;
        e->setBtrvFunc(&lockedDrops::entry);
        const auto before = std::chrono::steady_clock::now();
        e->dropTable("users");
        const auto waited = std::chrono::steady_clock::now() - before;
        // Put back before anything else is called. After the case with 25 refusals 15 are still
        // left, and they would also block the drop that cleans up.
        e->setBtrvFunc(lockedDrops::engine);
        EXPECT_EQ(c.status, e->stat()) << c.refusals;
        EXPECT_EQ(c.calls, lockedDrops::calls) << c.refusals;
        // Only a lower bound, as a busy machine may take longer. Waits lie between the tries, so 4
        // calls need at least 150 ms, 10 calls 450 ms and a single call none.
        EXPECT_GE(waited, std::chrono::milliseconds(50 * (c.calls - 1))) << "50 ms between the tries";
        // After a failed case the table still exists, and this drop through the engine's own entry
        // removes it.
        if (c.status) {
            e->dropTable("users");
            ASSERT_EQ(0, e->stat());
        }
    }
    e->release();
}

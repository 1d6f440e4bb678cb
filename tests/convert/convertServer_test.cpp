// Copying and converting tables on a server started by the test: bulk
// inserts (operation 40) only on the call library and without skips, counted through a wrapping call entry; filtered reads of the source.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "db/protocol/qorp/client/database.h"
#include "db/protocol/qorp/client/table.h"
#include "tests/server/serverProcess.h"

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;
using namespace qvtest;

namespace {

// Set in SetUp before countingEntry is installed, because the counting entry forwards through it
// unconditionally.
BTRCALLID_PTR g_real = nullptr;
// Indexed by the operation code without its hundreds. The tests clear it just before the copy they
// measure.
int g_calls[256];

short countingEntry(unsigned short op, void* pb, void* data, unsigned int* len, void* key, unsigned short keylen,
                    char keynum, unsigned char* cid)
{
    ++g_calls[op % 100];
    return g_real(op, pb, data, len, key, keylen, keynum, cid);
}

const char* const SRC = "CREATE TABLE src (id INT NOT NULL, name VARCHAR(20) NOT NULL, qty INT NULL, "
                        "PRIMARY KEY (id)) DEFAULT CHARSET=utf8mb4";
// The same columns as in src but in reverse order, so a copy gives correct values only when it
// matches them by name.
const char* const PLAIN = "CREATE TABLE plain (qty INT NULL, name VARCHAR(20) NOT NULL, id INT NOT NULL, "
                          "PRIMARY KEY (id)) DEFAULT CHARSET=utf8mb4";

class ConvertOnServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the database object is made, since the tests store NULL in qty and expect to
        // read it back as NULL.
        database::setCompatibleMode(database::CMP_MODE_MYSQL_NULL);
        ASSERT_TRUE(server.start(dir.path()));
        g_real = getQvrllaEntryPoint();
        ASSERT_NE(nullptr, g_real);
        // The counting entry goes in before the database is created and opened, so the connection
        // is made with it in place.
        setQvrllaEntryPoint(countingEntry);
        db = database::create();
        ASSERT_NE(nullptr, db);
        db->create(server.uri("shop").c_str());
        ASSERT_EQ(0, db->stat());
        ASSERT_TRUE(db->open(server.uri("shop").c_str())) << db->stat();
        for (const char* sql : {SRC, PLAIN})
            ASSERT_TRUE(db->createTable(sql)) << db->stat();
    }
    void TearDown() override
    {
        // Null if SetUp stopped early. The release comes before the entry is put back, so its
        // calls still have a working target.
        if (db)
            db->release();
        setQvrllaEntryPoint(g_real);
    }

    void fill(int n)
    {
        table* tb = db->openTable("src");
        ASSERT_NE(nullptr, tb) << db->stat();
        for (int i = 1; i <= n; ++i) {
            tb->clearBuffer();
            tb->setFV("id", i);
            tb->setFV("name", ("n" + std::to_string(i)).c_str());
            // Each third record has a NULL qty: of ten records these are ids 3, 6 and 9, of 1200
            // there are 400.
            if (i % 3)
                tb->setFV("qty", i);
            else
                tb->setFVNull("qty", true);
            tb->insert();
            ASSERT_EQ(0, tb->stat()) << i;
        }
        tb->release();
    }

    // Members are destroyed in reverse order, so the server goes before the directory it was
    // started on. TearDown has released db by then.
    TempDir dir;
    ServerProcess server;
    database* db = nullptr;
};

}  // namespace

// Copies 1200 records by three read orders and tells from the counted operations how they
// travelled: in batches by operation 40, with no single insert.
TEST_F(ConvertOnServer, BulkInsertOnlyWithoutLongValues)
{
    fill(1200);
    const struct {
        const char* dest;
        short keyNum;
        // Selects the expected calls: true wants operation 40 and no operation 2, false wants 1200
        // single inserts and no operation 40.
        bool bulk;
    } cases[] = {
        {"plain", 0, true}, {"plain", -1, true}, {"plain", -2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dest << " " << c.keyNum);
        // The drop and the open that follows give each read order an empty destination, so no
        // earlier record can cause a duplicate.
        db->dropTable(c.dest);
        table* src = db->openTable("src");
        table* dest = db->openTable(c.dest);
        ASSERT_NE(nullptr, src);
        ASSERT_NE(nullptr, dest) << db->stat();
        // Cleared after both opens, so only the calls of the copy are counted.
        std::fill(std::begin(g_calls), std::end(g_calls), 0);
        ASSERT_EQ(0, db->copyTableData(dest, src, false, c.keyNum, 0));
        if (c.bulk)
            EXPECT_GT(g_calls[40], 0);
        else
            EXPECT_EQ(0, g_calls[40]);
        EXPECT_EQ(c.bulk ? 0 : 1200, g_calls[2]) << "inserts one by one";
        // Either filtered operation will do, so their counts are added.
        if (c.keyNum == -2)
            EXPECT_GT(g_calls[36] + g_calls[38], 0) << "filtered reads";
        int n = 0;
        dest->setKeyNum(0);
        for (dest->seekFirst(); dest->stat() == 0; dest->seekNext()) {
            ++n;
            // An ASSERT, because after one missing or extra record the later comparisons would all
            // be off by one.
            ASSERT_EQ(n, dest->getFVint("id"));
            {
                EXPECT_EQ("n" + std::to_string(n), std::string(dest->getFVstr("name")));
                // Checks the NULL state itself: ids 3, 6, 9 and so on must not turn into a plain
                // value on the way.
                EXPECT_EQ(n % 3 == 0, dest->getFVNull("qty"));
                if (n % 3)
                    EXPECT_EQ(n, dest->getFVint("qty"));
            }
        }
        EXPECT_EQ(1200, n);
        src->release();
        dest->release();
    }
}

// Id 4 is already in the destination when ten records are copied with unlimited skips. Nine are
// added and one is skipped, so ten remain.
TEST_F(ConvertOnServer, ASkippingCopyGoesOneByOne)
{
    fill(10);
    table* src = db->openTable("src");
    table* dest = db->openTable("plain");
    ASSERT_NE(nullptr, dest);
    dest->clearBuffer();
    dest->setFV("id", 4);
    dest->setFV("name", "there");
    dest->insert();
    ASSERT_EQ(0, dest->stat());
    std::fill(std::begin(g_calls), std::end(g_calls), 0);
    EXPECT_EQ(0, db->copyTableData(dest, src, false, 0, -1));
    // Checked before the second copy, which allows no skips and may therefore use batches again.
    EXPECT_EQ(0, g_calls[40]) << "a duplicate in a batch would take the rest of it";
    EXPECT_EQ(10u, dest->recordCount(false, false));
    // With a maxSkip of 0 the first record is already a duplicate, so the copy ends with status 5.
    EXPECT_EQ(5, db->copyTableData(dest, src, false, 0, 0)) << "all duplicates now";
    src->release();
    dest->release();
}

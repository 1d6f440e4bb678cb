// The database manager on a server process started by the test and on the
// local engine through a plain path: the table cache, open-once, the
// messages of failed opens, reset, and destruction after its database was
// closed elsewhere with table-pointer checking on and off.

#include <gtest/gtest.h>

#include "db/protocol/qorp/client/connectParams.h"
#include "db/protocol/qorp/client/database.h"
#include "db/protocol/qorp/client/databaseManager.h"
#include "db/protocol/qorp/client/table.h"
#include "managerBackends.h"
#include "rtl/exception.h"

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;
using namespace qvtest;

namespace {

// Derives from the shared fixture without adding anything, so that its tests get their own suite
// name and the instantiation further down can run them once per backend.
class Manager : public backendTest
{
};

TEST_P(Manager, ATableIsOpenedOnceAndShared)
{
    databaseManager m;
    const connectParams p = params();
    m.use(&p);
    ASSERT_TRUE(m.isOpened());
    table_ptr a = m.table("users");
    ASSERT_NE(nullptr, a);
    // The count is taken after the first open, so an unchanged value after the second request
    // shows that the cache answered it.
    const short before = m.db()->openTableCount();
    table_ptr b = m.table("users");
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(before, m.db()->openTableCount()) << "no second open";
    a->setFV("id", 1);
    a->setFV("name", "ann");
    a->insert();
    EXPECT_EQ(0, a->stat());
    // The row is read back through the second pointer, although it was written through the first;
    // both must reach the same table object and its field buffer.
    b->seekFirst();
    EXPECT_EQ(0, b->stat());
    EXPECT_STREQ("ann", b->getFVstr("name"));
}

TEST_P(Manager, UseOnAnOpenManagerDoesNothing)
{
    databaseManager m;
    const connectParams p = params();
    m.use(&p);
    const std::string uri = m.uri();
    // An attempt to open this URI could not go unnoticed: it would throw or change uri(). The
    // checks below therefore show that use returns early while a database is open, for other
    // parameters as well as for null.
    const connectParams other("qorp://127.0.0.1:1/elsewhere?dbfile=x");
    m.use(&other);
    m.use(nullptr);
    EXPECT_TRUE(m.isOpened());
    EXPECT_EQ(uri, m.uri());
    EXPECT_NE(nullptr, m.table("users"));
}

TEST_P(Manager, AMissingTableThrowsWithItsName)
{
    databaseManager m;
    const connectParams p = params();
    m.use(&p);
    try {
        m.table("nosuch");
        // Reached only if table() did not throw; without it a silent null result would let the
        // test pass.
        ADD_FAILURE() << "opened a table the schema does not have";
    } catch (const hvn::rtl::exception& e) {
        ASSERT_NE(nullptr, hvn::rtl::getMsg(e));
        // A find result of 0 means the message starts with this text, and the line break right
        // after the name pins the name's end, so "nosuch2" would not match.
        EXPECT_EQ(0u, hvn::rtl::getMsg(e)->find("Open table nosuch\n")) << *hvn::rtl::getMsg(e);
        // The code carried by the exception and the manager's own status must agree, and must not
        // be 0, so a caller may use either one.
        EXPECT_EQ(m.stat(), *hvn::rtl::getCode(e));
        EXPECT_NE(0, m.stat());
    }
}

TEST_P(Manager, ResetEmptiesTheCache)
{
    databaseManager m;
    const connectParams p = params();
    m.use(&p);
    {
        // The block ends the test's own pointer before the reset, so the cache is the last place
        // in this test that could still keep the table.
        table_ptr t = m.table("users");
        t->setFV("id", 5);
        t->setFV("name", "bo");
        t->insert();
        ASSERT_EQ(0, t->stat());
    }
    m.reset(0);
    EXPECT_FALSE(m.isOpened());
    m.use(&p);
    ASSERT_TRUE(m.isOpened());
    table_ptr t = m.table("users");
    ASSERT_NE(nullptr, t);
    // Exactly one open table after the reopening: the one opened before the reset no longer
    // counts, and the request just made opened one anew.
    EXPECT_EQ(1, m.db()->openTableCount());
    t->seekFirst();
    EXPECT_EQ(0, t->stat());
    // The reset drops the handles, not the data: the row inserted before it is still read.
    EXPECT_EQ(5, t->getFVint("id"));
}

TEST_P(Manager, AClosedDatabaseReleasesNothingTwice)
{
    const connectParams p = params();
    // Runs the same sequence with table-pointer checking off and then on, because a table may be
    // released after its database has already deleted it, and both settings have to survive that.
    for (bool check : {false, true}) {
        nsdatabase::setCheckTablePtr(check);
        // Declared outside the blocks so that it outlives the managers below and is the last to
        // let go of the table.
        table_ptr kept;
        {
            databaseManager m;
            m.use(&p);
            kept = m.table("users");
            ASSERT_NE(nullptr, m.table("users"));
            m.db()->close(false);  // deletes the tables
        }
        // At this point the database is closed and the manager gone. Dropping the pointer must not
        // release the table a second time.
        kept.reset();
        {
            databaseManager m;
            m.use(&p);
            kept = m.table("users");
            // Unlike the first block, the manager stays in use after its database was closed
            // behind its back, with an entry for "users" still requested earlier.
            m.db()->close(false);
            m.use(&p);  // open again: the old table is not handed out
            table_ptr fresh = m.table("users");
            ASSERT_NE(nullptr, fresh) << check;
            EXPECT_EQ(1, m.db()->openTableCount());
            fresh->seekFirst();
            // This test inserts nothing, so the read normally finds no record and ends with 9, the
            // status of a read past the last record. What matters is that the new table answers
            // with an ordinary status.
            EXPECT_TRUE(fresh->stat() == 0 || fresh->stat() == 9) << fresh->stat();
        }
        kept.reset();
    }
    // The setting is static and outlives this test, so it is put back to off for the tests that
    // follow in the same process.
    nsdatabase::setCheckTablePtr(false);
}

// Makes two runs of each TEST_P above, with backendName supplying the ending of the test name,
// "Server" or "Engine".
INSTANTIATE_TEST_SUITE_P(Backends, Manager, ::testing::Values(onServer, onEngine), backendName);

// Used with TEST_F, so there is no parameter, and the base fixture then falls back to the server
// process.
class ManagerOnServer : public backendTest
{
};

TEST_F(ManagerOnServer, AFailedOpenNamesTheUriWithoutThePassword)
{
    const std::string base = server.uri("nosuch", "dbfile=none&");
    // The key is matched in any letter case but shown as it was written: for "PWD=" the message
    // has to start with "Open database : ", the URI up to and including "PWD=", and a line break.
    for (const char* key : {"pwd=", "PWD=", "Pwd="}) {
        connectParams p((base + key + "topsecret").c_str());
        databaseManager m;
        try {
            m.use(&p);
            ADD_FAILURE() << "opened a database that does not exist";
        } catch (const hvn::rtl::exception& e) {
            const std::string msg = *hvn::rtl::getMsg(e);
            EXPECT_EQ(0u, msg.find("Open database : " + base + key + "\n")) << msg;
            // The prefix check above covers only the first line; this one searches the whole
            // message, including whatever follows the line break.
            EXPECT_EQ(std::string::npos, msg.find("topsecret")) << msg;
            EXPECT_EQ(m.stat(), *hvn::rtl::getCode(e));
            EXPECT_NE(0, m.stat());
        }
        // A failed open must leave the manager closed, not half opened.
        EXPECT_FALSE(m.isOpened());
    }
}

TEST_F(ManagerOnServer, AFailedLocalOpenShowsTheWholePath)
{
    // The folder "missing" is not created, so the open must fail. A plain path has no "://" and no
    // password part, so the message has to show it uncut.
    const std::string path = dir.path() + "/missing/none.bdf";
    connectParams p(path.c_str());
    databaseManager m;
    try {
        m.use(&p);
        ADD_FAILURE() << "opened a schema file that does not exist";
    } catch (const hvn::rtl::exception& e) {
        EXPECT_EQ(0u, hvn::rtl::getMsg(e)->find("Open database : " + path + "\n"));
    }
}

}  // namespace

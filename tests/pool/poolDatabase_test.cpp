// The pool with its own database managers on a server process: what one
// borrower leaves is gone for the next, many threads over two databases,
// failed connections, and borrowing with nothing open.

#include <gtest/gtest.h>

#include "db/protocol/qorp/client/database.h"
#include "db/protocol/qorp/client/query.h"
#include "db/protocol/qorp/client/table.h"
#include "managerBackends.h"
#include "poolSupport.h"
#include "rtl/exception.h"

#include <map>
#include <mutex>
#include <thread>

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;
using namespace qvtest;
using namespace std::chrono_literals;

namespace {

// The pool is one object for the whole process, so this fixture empties it and sets its limits
// before and after each test; otherwise managers for a stopped server would reach the next one.
class PooledOnServer : public backendTest
{
protected:
    dbManagerPool& pool = dbManagerPool::instance();

    void SetUp() override
    {
        backendTest::SetUp();
        // Managers left by an earlier test go first, without waiting for borrowers. The maker is
        // then cleared because the other pool tests install one that builds managers without
        // tables and leave it set.
        pool.reset(0);
        pool.setMaker(nullptr);
        // With a maximum of 0 a borrow is refused, so a test has to choose its own maximum before
        // it borrows.
        pool.setMaxConnections(0);
        pool.setWaitLimit(10s);
    }
    void TearDown() override
    {
        // Runs while the server, a member of the fixture, is still up, so the pooled connections
        // are closed against a living server.
        pool.reset(0);
        pool.setMaxConnections(0);
        pool.setWaitLimit(dbManagerPool::DEFAULT_WAIT_LIMIT);
    }

    /// Another database with the same table.
    std::string secondDatabase()
    {
        const std::string u = server.uri("shop2");
        database* db = database::create();
        db->create(u.c_str());
        // EXPECT instead of ASSERT here and in recordsOf: googletest's fatal assertions return
        // without a value and do not compile in a function that returns one.
        EXPECT_EQ(0, db->stat());
        EXPECT_TRUE(db->open(u.c_str(), TYPE_SCHEMA_ZDF, QV_OPEN_NORMAL));
        EXPECT_TRUE(db->createTable("CREATE TABLE users (id INT NOT NULL, name VARCHAR(20) NOT NULL, "
                                    "PRIMARY KEY (id)) DEFAULT CHARSET=utf8mb4"));
        db->release();
        return u;
    }

    /// The records of users, read by a database object of the test's own.
    int recordsOf(const std::string& u)
    {
        database* db = database::create();
        EXPECT_TRUE(db->open(u.c_str(), TYPE_SCHEMA_ZDF, QV_OPEN_NORMAL));
        table* t = db->openTable("users");
        int n = 0;
        for (t->stepFirst(); t->stat() == 0; t->stepNext())
            ++n;
        // The loop stops at the first status other than 0. Only 9 means the end of the table; any
        // other status would mean an error had cut the count short.
        EXPECT_EQ(9, t->stat());
        t->release();
        db->release();
        return n;
    }
};

TEST_F(PooledOnServer, TheNextBorrowerSeesNothingOfTheLast)
{
    // A maximum of 1 forces the second borrower onto the manager the first one used, which is what
    // makes leftovers visible.
    pool.setMaxConnections(1);
    const connectParams p = params();
    database* first;
    {
        pooledDbManager a(&p);
        first = a.db();
        table_ptr t = a.table("users");
        t->setFV("id", 1);
        t->setFV("name", "kept");
        t->insert();
        ASSERT_EQ(0, t->stat());
        t->setFV("id", 3);
        t->setFV("name", "third");
        t->insert();
        ASSERT_EQ(0, t->stat());
        // The filter on id 3 is left on the table on purpose. While it is active, the first record
        // found is 3 although 1 comes before it.
        query q;
        q.where("id", "=", "3").reject(0);
        ASSERT_TRUE(t->setQuery(&q));
        t->setKeyNum(0);
        t->findFirst();
        ASSERT_EQ(0, t->stat());
        ASSERT_EQ(3, t->getFVint("id")) << "the filter reads";
        // Begun twice and never ended, so the give-back has to undo two levels, not just one.
        a.beginTrn(TRN_ISO_READ_COMMITED);
        a.beginTrn(TRN_ISO_READ_COMMITED);
        // Written inside the open transaction; the block ends without endTrn, so this row must not
        // survive.
        t->setFV("id", 2);
        t->setFV("name", "aborted");
        t->insert();
        ASSERT_EQ(0, t->stat());
    }
    {
        pooledDbManager b(&p);
        ASSERT_EQ(first, b.db()) << "the same manager";
        EXPECT_EQ(0, b.enableTrn());
        table_ptr t = b.table("users");
        t->setKeyNum(0);
        // Without a filter the lowest id, 1, is found first. A filter left by the last borrower
        // would give 3.
        t->findFirst();
        ASSERT_EQ(0, t->stat());
        EXPECT_EQ(1, t->getFVint("id")) << "no filter of the last borrower";
        t->setFV("id", 2);
        t->seek();
        // Status 4 is the answer for a key that has no record.
        EXPECT_EQ(4, t->stat()) << "the aborted write is gone";
        t->setFV("id", 1);
        // Takes a record lock and leaves it held when the block ends, for the check that follows.
        t->seek(LOCK_SINGLE_NOWAIT);
        ASSERT_EQ(0, t->stat());
        EXPECT_STREQ("kept", t->getFVstr("name"));
    }
    // The record lock of the last borrower is gone with its give-back.
    database* other = database::create();
    ASSERT_TRUE(other->open(uri.c_str(), TYPE_SCHEMA_ZDF, QV_OPEN_NORMAL));
    table* t = other->openTable("users");
    ASSERT_NE(nullptr, t);
    t->setFV("id", 1);
    // The pooled manager is still connected, so its lock did not vanish through a disconnect. A
    // separate database object gets the same lock only if the give-back itself released it.
    t->seek(LOCK_SINGLE_NOWAIT);
    EXPECT_EQ(0, t->stat());
    t->release();
    other->release();
}

TEST_F(PooledOnServer, AGiveBackEndsTheSnapshot)
{
    countingEntry counting;  // before the manager binds its entry
    pool.setMaxConnections(1);
    const connectParams p = params();
    {
        pooledDbManager a(&p);
        ASSERT_NE(nullptr, a.table("users"));
        const long before = counting.calls();
        a.beginSnapshot();
        ASSERT_EQ(0, a.stat());
        // The borrower leaves with two levels open, of which the server has seen one.
        a.beginSnapshot();  // nested: on the client only
        ASSERT_EQ(before + 1, counting.calls());
    }
    pooledDbManager b(&p);
    // Read again after the give-back, so that the calls it made to end the old snapshot are not
    // counted below.
    const long before = counting.calls();
    b.beginSnapshot();
    EXPECT_EQ(0, b.stat());
    // Had a level been left over, this begin would have been handled on the client and the count
    // would not have moved.
    EXPECT_EQ(before + 1, counting.calls()) << "a new snapshot, not a nested one";
    b.endSnapshot();
    // One more call shows that a single endSnapshot reaches the server, so just one level was
    // open.
    EXPECT_EQ(before + 2, counting.calls());
}

TEST_F(PooledOnServer, AFailedConnectionNamesNoPassword)
{
    pool.setMaxConnections(2);
    // Covers the connect that fails; the part below covers an open that fails on a server that
    // does answer, where the message starts differently.
    expectFailedConnectHidesPassword(pool);
    // An open that fails after the connection names it the same way.
    connectParams missing(server.uri("nosuch", "dbfile=none&pwd=topsecret").c_str());
    try {
        pooledDbManager m(&missing);
        ADD_FAILURE() << "opened a database that does not exist";
    } catch (const hvn::rtl::exception& e) {
        const std::string msg = *hvn::rtl::getMsg(e);
        EXPECT_EQ(0u, msg.find("Open database : " + server.uri("nosuch", "dbfile=none&pwd=") + "\n"))
            << msg;
        EXPECT_EQ(std::string::npos, msg.find("topsecret"));
    }
    // A manager whose opening threw must not stay in the pool, where it would use up one of the
    // two places.
    EXPECT_EQ(0, pool.size());
}

TEST_F(PooledOnServer, ABorrowWithNothingOpenMakesNoCall)
{
    countingEntry counting;
    pool.setMaxConnections(1);
    const connectParams p = params();
    {
        // The first borrow opens the connection; its calls are made here, ahead of the starting
        // count.
        pooledDbManager warm(&p);
    }
    const long before = counting.calls();
    EXPECT_GT(before, 0) << "the wrapping entry is the one called";
    for (int i = 0; i < 100; ++i) {
        pooledDbManager m(&p);
        EXPECT_TRUE(m.isOpened());
    }
    // Each of the 100 rounds is a borrow and a give-back. With no transaction, snapshot or table
    // open, there is nothing to undo and so no call to make.
    EXPECT_EQ(before, counting.calls());
    // Drops the manager while the counting entry it was opened under still exists.
    pool.reset(0);
}

TEST_F(PooledOnServer, ManyThreadsBorrowWriteAndGiveBack)
{
    const std::string two = secondDatabase();
    // Counted before the pool opens anything, so the same number must come back once the pool is
    // emptied.
    const int socketsBefore = openSockets();
    connectParams p1 = params();
    connectParams p2(two.c_str());
    p2.setMode(QV_OPEN_NORMAL);
    pooledDbManager::reserve(2, &p1);
    pooledDbManager::reserve(2, &p2);
    // reserve sets the maximum to the number it was given, so after the two calls it is 2 although
    // the pool holds four managers. It is raised to match them.
    pooledDbManager::setMaxConnections(4);

    std::mutex markers;
    // Counts the borrowers per database object. The map is not thread-safe, so it is touched only
    // under the mutex.
    std::map<database*, int> holders;
    std::atomic<int> shared{0}, lost{0}, committed1{0}, committed2{0}, thrown{0};
    std::vector<std::thread> threads;
    for (int th = 0; th < 16; ++th)
        threads.emplace_back([&, th] {
            for (int i = 0; i < 100; ++i) {
                // Neighbouring threads and successive rounds alternate between the databases, so
                // requests for both are waiting at the same time.
                const bool first = (i + th) % 2 == 0;
                // Unique over all threads because i stays below 1000: thread 3 in round 7 writes
                // 3007. A failed insert therefore cannot come from a duplicate key.
                const int id = th * 1000 + i;
                try {
                    pooledDbManager m(first ? &p1 : &p2);
                    {
                        std::lock_guard<std::mutex> g(markers);
                        // The count goes from 0 to 1 for a sole borrower; any other value means
                        // that two threads hold the same manager.
                        if (++holders[m.db()] != 1)
                            ++shared;
                    }
                    // Declared after the manager and so destroyed before it, also when an
                    // exception leaves the block. If the mark went after the give-back, the next
                    // borrower could count 2 without any sharing.
                    struct unmark
                    {
                        std::mutex& mx;
                        std::map<database*, int>& h;
                        database* db;
                        ~unmark()
                        {
                            std::lock_guard<std::mutex> g(mx);
                            --h[db];
                        }
                    } un{markers, holders, m.db()};
                    table_ptr t = m.table("users");
                    m.beginTrn(TRN_ISO_READ_COMMITED);
                    t->setFV("id", id);
                    t->setFV("name", "x");
                    t->insert();
                    if (t->stat())
                        ++lost;
                    // Rounds 0, 5, ... 95 leave with the transaction open, 20 per thread and 320
                    // in all. The manager's destructor has to abort it during unwinding.
                    if (i % 5 == 0)
                        throw std::runtime_error("from inside the transaction");
                    m.endTrn();
                    // Reads the row back after the commit, on the same table, to see that the
                    // write took effect.
                    t->setFV("id", id);
                    t->seek();
                    if (t->stat() || t->getFVint("id") != id)
                        ++lost;
                    // Each thread commits 80 rounds, 40 on either database, so each database
                    // should end up with 16 * 40 = 640 rows.
                    ++(first ? committed1 : committed2);
                } catch (const std::runtime_error&) {
                    ++thrown;
                }
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(0, shared.load()) << "a manager held by two borrowers";
    EXPECT_EQ(0, lost.load());
    EXPECT_EQ(16 * 20, thrown.load());
    EXPECT_EQ(0, pooledDbManager::usingCount());
    EXPECT_EQ(4, pool.size());
    // The free connections stay open in the pool, so it has to be emptied before the sockets are
    // compared.
    pool.reset(0);
    EXPECT_EQ(socketsBefore, openSockets()) << "every pooled connection is closed";
    // Counted through a connection outside the pool. A row from a round that threw would make the
    // table larger than the number of commits.
    EXPECT_EQ(committed1.load(), recordsOf(uri)) << "no aborted write landed";
    EXPECT_EQ(committed2.load(), recordsOf(two));
}

}  // namespace

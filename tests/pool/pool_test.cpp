// The connection pool over real connections to a server process: matching
// of free managers, waiting for a give-back, reserve, reset, the counts,
// failed connections and requests that no give-back can serve.

#include <gtest/gtest.h>

#include "poolSupport.h"
#include "rtl/exception.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;
using namespace qvtest;
using namespace std::chrono_literals;

namespace {

/// Polls a condition of the pool up to 20 s (the pool state it waits for is
/// set by another thread).
template <class F>
bool eventually(F f)
{
    // 20000 rounds with a sleep of 1 ms come to at least 20 s. The last call after the loop
    // catches a change during the final sleep.
    for (int i = 0; i < 20000; ++i) {
        if (f())
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return f();
}

// Works only with managers built by connManager::make, whose option() returns their own address.
// The pooled manager must have a current one when this is called.
connManager* managerOf(pooledDbManager& m)
{
    return reinterpret_cast<connManager*>(static_cast<std::intptr_t>(m.option()));
}

std::string messageOf(const hvn::rtl::exception& e)
{
    const std::string* m = hvn::rtl::getMsg(e);
    // An exception without a message gives an empty string, so the searches in the tests fail
    // normally instead of following a null pointer.
    return m ? *m : std::string();
}

// Folder and server are shared by the whole suite, since starting a process per test would be
// slow; the pool is emptied around each test instead.
class Pool : public ::testing::Test
{
protected:
    static TempDir* dir;
    static ServerProcess* server;
    dbManagerPool& pool = dbManagerPool::instance();

    static void SetUpTestSuite()
    {
        dir = new TempDir();
        server = new ServerProcess();
        ASSERT_TRUE(server->start(dir->path()));
    }
    static void TearDownTestSuite()
    {
        // The server is stopped before the folder it was started on is removed.
        delete server;
        delete dir;
    }
    void SetUp() override
    {
        // A failed start is noticed here too, so each test stops at this line instead of failing
        // later in a borrow.
        ASSERT_GT(server->port(), 0);
        pool.reset(0);
        pool.setMaxConnections(0);
        pool.setWaitLimit(10s);
        // These managers hold a real connection but no database object or tables, so the tests
        // look at the pool's own bookkeeping.
        pool.setMaker(connManager::make);
    }
    void TearDown() override
    {
        pool.reset(0);
        pool.setMaxConnections(0);
        pool.setWaitLimit(dbManagerPool::DEFAULT_WAIT_LIMIT);
        // The locals of the test body are gone by now and the pool has just been emptied, so any
        // manager still alive has been leaked.
        EXPECT_EQ(0, connManager::live.load()) << "a manager outlived the pool and its borrowers";
    }
    static connectParams params(const std::string& db, char mode = QV_OPEN_NORMAL,
                                const std::string& query = std::string())
    {
        connectParams p(server->uri(db, query).c_str());
        p.setMode(mode);
        return p;
    }
};

TempDir* Pool::dir = nullptr;
ServerProcess* Pool::server = nullptr;

// Two URIs match when they differ only in letter case outside the password's value. The value ends
// at the next "&", so a dbfile after it is folded again. Nothing else is evened out: "/shop" and
// "/shop/" stay different.
TEST(PoolMatch, KeyFoldsAllButThePassword)
{
    const struct
    {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"qorp://h/shop?dbfile=s", "QORP://H/SHOP?DBFILE=S", true},
        {"qorp://u@h/shop?dbfile=s&pwd=Secret", "qorp://U@H/Shop?DBFILE=s&PWD=Secret", true},
        {"qorp://u@h/shop?dbfile=s&pwd=Secret", "qorp://u@h/shop?dbfile=s&pwd=secret", false},
        {"qorp://u@h/shop?pwd=Secret&dbfile=s", "qorp://u@h/shop?PWD=Secret&DBFILE=S", true},
        {"qorp://u@h/shop?pwd=Secret&dbfile=s", "qorp://u@h/shop?pwd=SECRET&dbfile=s", false},
        {"qorp://u@h/shop?pwd=", "qorp://u@h/shop?PWD=", true},
        {"qorp://h/shop?dbfile=s", "qorp://h/shop?dbfile=t", false},
        {"qorp://h/shop", "qorp://h/shop/", false},
    };
    // Compares the keys with each other rather than with fixed text, so the form of the key is
    // free to change.
    for (const auto& c : cases)
        EXPECT_EQ(c.same, poolMatchKey(c.a) == poolMatchKey(c.b)) << c.a << " / " << c.b;
}

// The search for the key starts behind "://", so a "pwd=" ahead of it is kept and text without a
// scheme is shown whole. Everything after the key is cut, later parameters included:
// "?Pwd=secret&dbfile=s" becomes "?Pwd=".
TEST(PoolMatch, MessagesCutThePassword)
{
    const struct
    {
        const char* uri;
        const char* shown;
    } cases[] = {
        {"qorp://u@h/d?dbfile=s&pwd=secret", "qorp://u@h/d?dbfile=s&pwd="},
        {"qorp://u@h/d?dbfile=s&PWD=secret", "qorp://u@h/d?dbfile=s&PWD="},
        {"qorp://u@h/d?Pwd=secret&dbfile=s", "qorp://u@h/d?Pwd="},
        {"qorp://u@h/d?dbfile=s", "qorp://u@h/d?dbfile=s"},
        {"pwd=x://h/d?pwd=secret", "pwd=x://h/d?pwd="},
        {"no scheme pwd=secret", "no scheme pwd=secret"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shown, uriCutAtPassword(c.uri)) << c.uri;
    EXPECT_EQ("", uriCutAtPassword(nullptr));
}

TEST_F(Pool, LetterCaseSharesAManagerAndModeOrPasswordDoNot)
{
    // Exactly the number of different managers this test needs: normal, read-only and one for each
    // of two passwords. The maximum never forces a wait.
    pool.setMaxConnections(4);
    const connectParams lower = params("shop");
    const connectParams upper = params("SHOP");
    const connectParams readOnly = params("shop", QV_OPEN_READONLY);
    connManager* first;
    {
        pooledDbManager a(&lower);
        // Kept for comparison. The manager stays in the pool after the block, so its address
        // cannot be reused by another one.
        first = managerOf(a);
    }
    {
        pooledDbManager b(&upper);
        EXPECT_EQ(first, managerOf(b)) << "the same URI in another letter case";
        EXPECT_EQ(1, pool.size());
    }
    {
        pooledDbManager c(&readOnly);
        EXPECT_NE(first, managerOf(c)) << "another open mode";
        EXPECT_EQ(2, pool.size());
    }
    const connectParams pwd = params("shop", QV_OPEN_NORMAL, "pwd=Secret");
    const connectParams otherCase = params("SHOP", QV_OPEN_NORMAL, "PWD=secret");
    const connectParams sameCase = params("SHOP", QV_OPEN_NORMAL, "PWD=Secret");
    connManager* withPwd;
    {
        pooledDbManager d(&pwd);
        withPwd = managerOf(d);
    }
    {
        pooledDbManager e(&otherCase);
        EXPECT_NE(withPwd, managerOf(e)) << "a password in another letter case is another login";
    }
    {
        pooledDbManager f(&sameCase);
        EXPECT_EQ(withPwd, managerOf(f));
    }
    // Six borrows were served by four managers, and all of them have been given back.
    EXPECT_EQ(4, pool.size());
    EXPECT_EQ(0, pool.usingCount());
}

TEST_F(Pool, ThirdUseWaitsForAGiveBack)
{
    pool.setMaxConnections(2);
    const connectParams p = params("shop");
    pooledDbManager a(&p);
    pooledDbManager b(&p);
    std::atomic<bool> served{false};
    connManager* got = nullptr;
    std::thread third([&] {
        pooledDbManager c(&p);
        got = managerOf(c);
        served = true;
    });
    // Waiting for the count shows that the thread is really blocked inside the pool; without it,
    // served could be false just because the thread had not started.
    ASSERT_TRUE(eventually([&] { return pool.waitingCount() == 1; }));
    EXPECT_FALSE(served.load());
    // Has to be read before unUse, after which there is no current manager to ask.
    connManager* back = managerOf(b);
    b.unUse();
    // The join also makes it correct to read got, which is not atomic.
    third.join();
    EXPECT_TRUE(served.load());
    EXPECT_EQ(back, got);
    // The waiter received the returned manager and no third was opened. It has already given it
    // back, so only the first one is still in use.
    EXPECT_EQ(2, pool.size());
    EXPECT_EQ(1, pool.usingCount());
}

TEST_F(Pool, ReserveAddsWhateverThePoolHolds)
{
    const connectParams p = params("shop");
    pool.setMaxConnections(2);
    {
        pooledDbManager a(&p);
        pooledDbManager b(&p);
    }
    ASSERT_EQ(2, pool.size());
    // reserve opens three new managers even though two matching ones are free: 2 + 3 = 5. The
    // maximum becomes 3, the number asked for, not the size of the pool.
    pooledDbManager::reserve(3, &p);
    EXPECT_EQ(5, pool.size());
    EXPECT_EQ(3, pooledDbManager::maxConnections());
    EXPECT_EQ(5, connManager::live.load());

    pooledDbManager::reserve(0, &p);
    // Without parameters nothing can be opened, yet the maximum still takes the number given.
    pooledDbManager::reserve(2, nullptr);
    EXPECT_EQ(5, pool.size());
    EXPECT_EQ(2, pooledDbManager::maxConnections());
}

TEST_F(Pool, ReserveKeepsWhatWasAddedBeforeAFailure)
{
    const std::string uri = "qorp://127.0.0.1:" + std::to_string(unusedLoopbackPort()) + "/shop";
    connectParams bad(uri.c_str());
    bad.setMode(QV_OPEN_NORMAL);
    const connectParams p = params("shop");
    pooledDbManager::reserve(1, &p);
    // The first of the two connections already fails. The manager reserved earlier stays, and the
    // maximum is the new 2 although the call threw.
    EXPECT_THROW(pooledDbManager::reserve(2, &bad), hvn::rtl::exception);
    EXPECT_EQ(1, pool.size());
    EXPECT_EQ(2, pooledDbManager::maxConnections());
}

TEST_F(Pool, WaitersForDifferentUrisAreBothServed)
{
    const connectParams one = params("one");
    const connectParams two = params("two");
    // Tried in both orders, because a give-back that woke just the longest waiter would go wrong
    // when that waiter wants the other URI.
    for (bool oneWaitsFirst : {true, false}) {
        pool.reset(0);
        pool.setMaxConnections(2);
        pooledDbManager holdOne(&one);
        pooledDbManager holdTwo(&two);
        std::atomic<int> servedOne{0}, servedTwo{0};
        auto waiter = [](const connectParams* p, std::atomic<int>* served) {
            pooledDbManager m(p);
            ++*served;
        };
        std::thread first, second;
        if (oneWaitsFirst)
            first = std::thread(waiter, &one, &servedOne);
        else
            first = std::thread(waiter, &two, &servedTwo);
        // The second waiter starts only once the first is known to be waiting, which fixes their
        // order.
        ASSERT_TRUE(eventually([&] { return pool.waitingCount() == 1; }));
        if (oneWaitsFirst)
            second = std::thread(waiter, &two, &servedTwo);
        else
            second = std::thread(waiter, &one, &servedOne);
        ASSERT_TRUE(eventually([&] { return pool.waitingCount() == 2; }));

        // Frees a manager for the second URI only. Its waiter must be served even when the other
        // one has waited longer.
        holdTwo.unUse();
        EXPECT_TRUE(eventually([&] { return servedTwo.load() == 1; })) << oneWaitsFirst;
        // The manager for the first URI is still held, so its waiter has to go on waiting.
        EXPECT_EQ(0, servedOne.load());
        EXPECT_TRUE(eventually([&] { return pool.waitingCount() == 1; }));
        holdOne.unUse();
        first.join();
        second.join();
        EXPECT_EQ(1, servedOne.load());
        // Both waiters were served by the two managers already there; none was opened in addition.
        EXPECT_EQ(2, pool.size());
    }
}

TEST_F(Pool, UsingCountCountsOnlyBorrowedManagers)
{
    pool.setMaxConnections(3);
    const connectParams p = params("shop");
    EXPECT_EQ(0, pooledDbManager::usingCount());
    // Made without parameters, it borrows nothing, so it must not appear in the count.
    pooledDbManager idle;
    EXPECT_EQ(0, pooledDbManager::usingCount());
    pooledDbManager a(&p);
    pooledDbManager b(&p);
    EXPECT_EQ(2, pooledDbManager::usingCount());
    a.unUse();
    EXPECT_EQ(1, pooledDbManager::usingCount());
    // The manager given back still belongs to the pool; only the count of those in use went down.
    EXPECT_EQ(2, pool.size());
    EXPECT_FALSE(a.inUse());
    EXPECT_TRUE(b.inUse());
    // A manager without a current one answers without failing.
    EXPECT_EQ(0, a.enableTrn());
    EXPECT_STREQ("", a.uri());
    EXPECT_FALSE(a.isOpened());
    EXPECT_EQ(nullptr, a.db());
    EXPECT_EQ(nullptr, a.table("x"));
}

TEST_F(Pool, ResetDropsEveryManagerWhileABorrowedOneKeepsWorking)
{
    pool.setMaxConnections(3);
    const connectParams p = params("shop");
    pooledDbManager a(&p);
    {
        pooledDbManager b(&p);
    }
    // Returns true because one manager was still borrowed when the pool was emptied; the limit of
    // 0 means it does not wait for it.
    EXPECT_TRUE(pool.reset(0)) << "one was still in use";
    EXPECT_EQ(0, pool.size());
    EXPECT_EQ(0, pooledDbManager::usingCount());
    // The free manager was destroyed at once. The borrowed one left the pool too, but its borrower
    // keeps it alive.
    EXPECT_EQ(1, connManager::live.load());
    // Goes over the real connection, so it shows that the reset did not disconnect the borrower.
    a.beginTrn(0);
    EXPECT_EQ(0, a.stat());
    a.endTrn();
    EXPECT_EQ(0, a.stat());
    a.unUse();
    EXPECT_EQ(0, connManager::live.load()) << "an unpooled manager ends with its borrower";
    EXPECT_FALSE(pool.reset(0));
}

TEST_F(Pool, ResetWaitsForAGiveBack)
{
    pool.setMaxConnections(1);
    const connectParams p = params("shop");
    // Held through a pointer so that the test can end the borrow at a chosen moment.
    auto a = std::make_unique<pooledDbManager>(&p);
    // Starts as true, so the false expected at the end must come from reset, meaning that nothing
    // was in use when it finished.
    std::atomic<bool> inUse{true};
    std::thread resetter([&] { inUse = pool.reset(30); });
    // The give-back needs the pool mutex, which reset must not hold while it
    // waits.
    ASSERT_TRUE(eventually([&] { return pool.waitingCount() == 1; }));
    // This is unique_ptr's reset: it destroys the pooled manager, which gives its manager back and
    // lets the waiting thread go on.
    a.reset();
    resetter.join();
    EXPECT_FALSE(inUse.load());
    EXPECT_EQ(0, pool.size());
}

TEST_F(Pool, FailedConnectionNamesTheUriWithoutItsPassword)
{
    pool.setMaxConnections(1);
    expectFailedConnectHidesPassword(pool);
}

TEST_F(Pool, RequestsNoGiveBackCanServeFailAtOnce)
{
    // A wait would outlast the test's time limit.
    pool.setWaitLimit(std::chrono::hours(1));
    const connectParams one = params("one", QV_OPEN_NORMAL, "pwd=topsecret");
    const connectParams two = params("two");
    const connectParams oneReadOnly = params("one", QV_OPEN_READONLY, "pwd=topsecret");
    try {
        // The maximum is 0 and the pool is empty, so nothing may be opened and nobody can give
        // anything back; waiting would be pointless.
        pooledDbManager m(&one);
        ADD_FAILURE() << "served with a maximum of 0";
    } catch (const hvn::rtl::exception& e) {
        EXPECT_NE(std::string::npos, messageOf(e).find(server->uri("one", "pwd="))) << messageOf(e);
        EXPECT_EQ(std::string::npos, messageOf(e).find("topsecret"));
    }
    // A request without parameters can only take a manager that already exists, and there is none.
    EXPECT_THROW(pooledDbManager m(nullptr), hvn::rtl::exception) << "no parameters, empty pool";

    pool.setMaxConnections(1);
    pooledDbManager held(&one);
    // The single place is taken by a manager for another URI, and in the next line by one with
    // another open mode. Even its give-back would not provide a match, so both requests throw
    // without waiting.
    EXPECT_THROW(pooledDbManager m(&two), hvn::rtl::exception);
    EXPECT_THROW(pooledDbManager m(&oneReadOnly), hvn::rtl::exception);
    // The refused requests must leave no trace in the counts, neither as waiters nor as managers
    // in use.
    EXPECT_EQ(1, pool.size());
    EXPECT_EQ(1, pool.usingCount());
    EXPECT_EQ(0, pool.waitingCount());
}

TEST_F(Pool, AWaitEndsAtTheWaitLimit)
{
    pool.setWaitLimit(100ms);
    pool.setMaxConnections(1);
    const connectParams p = params("shop", QV_OPEN_NORMAL, "pwd=topsecret");
    pooledDbManager held(&p);
    // Here a null request does wait, since the manager that is held could serve it once it is
    // free. The cast gives both list elements the same type, which the braced list needs.
    for (const connectParams* q : {&p, static_cast<const connectParams*>(nullptr)}) {
        try {
            pooledDbManager m(q);
            ADD_FAILURE() << "served while the only manager is held";
        } catch (const hvn::rtl::exception& e) {
            EXPECT_NE(std::string::npos, messageOf(e).find("timed out")) << messageOf(e);
            EXPECT_EQ(std::string::npos, messageOf(e).find("topsecret"));
        }
        EXPECT_EQ(1, pool.size());
        EXPECT_EQ(1, pool.usingCount());
        // A waiter that gave up must have taken itself off the count.
        EXPECT_EQ(0, pool.waitingCount());
    }
}

TEST_F(Pool, ARaisedMaximumServesAWaiter)
{
    pool.setMaxConnections(1);
    const connectParams p = params("shop");
    pooledDbManager held(&p);
    std::atomic<bool> served{false};
    std::thread waiter([&] {
        pooledDbManager m(&p);
        served = true;
    });
    ASSERT_TRUE(eventually([&] { return pool.waitingCount() == 1; }));
    // No manager is given back in this test, so the waiter can be served only if raising the
    // maximum wakes it and lets it open a second one.
    pooledDbManager::setMaxConnections(2);
    waiter.join();
    EXPECT_TRUE(served.load());
    EXPECT_EQ(2, pool.size());
}

TEST_F(Pool, GivingBackAbortsTheTransaction)
{
    pool.setMaxConnections(1);
    const connectParams p = params("shop");
    pooledDbManager a(&p);
    a.beginTrn(0);
    a.beginTrn(0);
    // enableTrn gives the nesting depth, so both levels have to be gone after the give-back.
    ASSERT_EQ(2, a.enableTrn());
    connManager* m = managerOf(a);
    a.unUse();
    pooledDbManager b(&p);
    EXPECT_EQ(m, managerOf(b));
    EXPECT_EQ(0, b.enableTrn());
}

TEST_F(Pool, ManyThreadsNeverShareAManager)
{
    const int socketsBefore = openSockets();
    const connectParams one = params("one");
    const connectParams two = params("two");
    pooledDbManager::reserve(2, &one);
    pooledDbManager::reserve(2, &two);
    // The second reserve left the maximum at 2; it is set to the four managers now in the pool.
    pooledDbManager::setMaxConnections(4);
    std::atomic<int> shared{0}, thrown{0}, wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const connectParams* p = ((i + t) % 2) ? &one : &two;
                try {
                    pooledDbManager m(p);
                    connManager* c = managerOf(m);
                    // The counter sits in the manager itself, so a value above 1 means that two
                    // threads were handed the same one.
                    if (++c->holders != 1)
                        ++shared;
                    // Compared exactly, which is possible because the parameters here do not vary
                    // in letter case.
                    if (std::string(c->uri()) != p->uri())
                        ++wrong;
                    m.beginTrn(0);
                    const bool fail = (i % 5) == 0;
                    if (!fail)
                        m.endTrn();
                    // Lowered before the throw and before the give-back; later, the next borrower
                    // might already have raised it. The transaction of a failing round stays open
                    // for the give-back to abort.
                    --c->holders;
                    if (fail)
                        throw std::runtime_error("from inside");
                } catch (const std::runtime_error&) {
                    ++thrown;
                }
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(0, shared.load());
    EXPECT_EQ(0, wrong.load());
    // Every fifth of 200 rounds throws, 40 per thread and 640 in all. Fewer would mean that a
    // round ended in some other way.
    EXPECT_EQ(16 * 40, thrown.load());
    EXPECT_EQ(0, pooledDbManager::usingCount());
    EXPECT_EQ(4, pool.size());
    pool.reset(0);
    EXPECT_EQ(0, connManager::live.load());
    EXPECT_EQ(socketsBefore, openSockets()) << "every connection is closed";
}

TEST_F(Pool, ABorrowWithNothingOpenMakesNoCall)
{
    countingEntry counting;
    pool.setMaxConnections(1);
    const connectParams p = params("shop");
    {
        // Opens the one connection up front, so the loop below reuses it and the count starts
        // after the connect.
        pooledDbManager warm(&p);
    }
    const long before = counting.calls();
    EXPECT_GT(before, 0) << "the wrapping entry is the one called";
    for (int i = 0; i < 100; ++i) {
        pooledDbManager m(&p);
        EXPECT_EQ(0, m.enableTrn());
    }
    // Neither handing out nor taking back an idle manager may cost a round trip, for instance to
    // abort a transaction that was never begun.
    EXPECT_EQ(before, counting.calls());
    pool.reset(0);
}

}  // namespace

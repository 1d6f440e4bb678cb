// Several client processes on one server: each sees the other's record
// locks (84 after the lock-wait timeout) and committed records, never the
// uncommitted ones; a server killed in the middle of a transaction keeps
// every committed transaction and nothing of the open one.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "remoteSupport.h"

using namespace qvtest;

namespace {

/// A pipe between the test and a child process, for small integers.
struct Channel {
    // pipe() puts the read end in fd[0] and the write end in fd[1]. Both processes keep both ends
    // after the fork, so each channel is used in one direction by convention.
    int fd[2] = {-1, -1};
    Channel() { EXPECT_EQ(0, ::pipe(fd)); }
    ~Channel()
    {
        ::close(fd[0]);
        ::close(fd[1]);
    }
    void send(int v) { EXPECT_EQ(static_cast<ssize_t>(sizeof v), ::write(fd[1], &v, sizeof v)); }
    // Returns -1 when the read brings anything but a whole int, so -1 cannot serve as a value of
    // its own.
    int receive()
    {
        int v = -1;
        return ::read(fd[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v) ? v : -1;
    }
};

// The count goes first so that receiveIds() knows how many to take: {10, 20} travels as 2, 10, 20.
void sendIds(Channel& ch, const std::vector<int>& ids)
{
    ch.send(static_cast<int>(ids.size()));
    for (int v : ids)
        ch.send(v);
}

std::vector<int> receiveIds(Channel& ch)
{
    // A failed read gives -1, which max() turns into an empty list and not into a huge size.
    std::vector<int> ids(static_cast<std::size_t>(std::max(0, ch.receive())));
    for (int& v : ids)
        v = ch.receive();
    return ids;
}

// Holds the people table with rows 10 and 20, and the connection of the test process. The 900 ms
// bound in the two-process test measures the one-second timeout given here.
class Clients : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start(dir.path(), 0, {"--lock-wait-timeout", "1"}));
        people = server.uri("shop", "dbfile=people");
        ASSERT_EQ(0, connection(id, server.uri("shop"), CONNECT));
        ASSERT_EQ(0, createDatabase(id, server.uri("shop", "dbfile=x")));
        ASSERT_EQ(0, createPeople(id, people));
        ASSERT_EQ(0, t.open(people));
        for (int v : {10, 20})
            ASSERT_EQ(0, t.insert(person(v)));
    }
    void TearDown() override
    {
        t.close();
        plain(id, OP_STOP);
    }

    TempDir dir;
    ServerProcess server;
    ClientId id{1};
    std::string people;
    Table t{callEntry(), &id};
};

/// The other process: its own connection and table handle.
void otherProcess(const std::string& db, const std::string& people, Channel& toTest, Channel& fromTest)
{
    ClientId me(1);
    // Asks for a new connection because the fork also copied the parent's connection state, and
    // two processes on one socket would mix their requests.
    connection(me, db, CONNECT_NEW);
    Table t(callEntry(), &me);
    // The test receives in exactly this order: open status, ids, lock status, waited milliseconds,
    // ids after the commit, insert status. A change on one side needs the same change on the
    // other.
    toTest.send(t.open(people));
    sendIds(toTest, idsSeenBy(me, people));
    const auto start = std::chrono::steady_clock::now();
    toTest.send(t.seek(OP_GET_EQUAL + SINGLE_WAIT_LOCK, 0, idKey(20)));
    toTest.send(static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()));
    fromTest.receive();  // the test has committed
    sendIds(toTest, idsSeenBy(me, people));
    toTest.send(t.insert(person(40)));
    t.close();
    plain(me, OP_STOP);
}

}  // namespace

TEST_F(Clients, TwoProcessesSeeEachOthersLocksAndCommits)
{
    // The lock on 20 and the insert of 30 are made before the fork, so the other process finds
    // both in place from its first request.
    ASSERT_EQ(0, plain(id, OP_BEGIN));
    ASSERT_EQ(0, t.seek(OP_GET_EQUAL + SINGLE_WAIT_LOCK, 0, idKey(20)));
    ASSERT_EQ(0, t.insert(person(30)));

    Channel toTest, fromTest;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit(), so it does not run the fixture's destructors, which would
    // stop the parent's server.
    if (child == 0) {
        otherProcess(server.uri("shop"), people, toTest, fromTest);
        ::_exit(0);
    }
    EXPECT_EQ(0, toTest.receive()) << "the other process opens the table";
    EXPECT_EQ(std::vector<int>({10, 20}), receiveIds(toTest)) << "nothing uncommitted";
    EXPECT_EQ(84, toTest.receive()) << "the locked record";
    EXPECT_GE(toTest.receive(), 900) << "after the server's lock-wait timeout";

    // The commit comes before the signal, so the second list of the other process is read after it
    // for certain.
    ASSERT_EQ(0, plain(id, OP_END));
    fromTest.send(1);
    EXPECT_EQ(std::vector<int>({10, 20, 30}), receiveIds(toTest)) << "the commit is seen";
    EXPECT_EQ(0, toTest.receive());
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ClientId other(2);
    EXPECT_EQ(std::vector<int>({10, 20, 30, 40}), idsSeenBy(other, people)) << "and the other's insert here";
    plain(other, OP_STOP);
}

TEST_F(Clients, KillingTheServerKeepsCommittedTransactionsOnly)
{
    ASSERT_EQ(0, plain(id, OP_BEGIN));
    ASSERT_EQ(0, t.insert(person(1)));
    ASSERT_EQ(0, t.insert(person(2)));
    ASSERT_EQ(0, plain(id, OP_END));
    // This transaction stays open, with 3 inserted and 10 deleted. The expected list lacks 3 and
    // still has 10, so both changes were undone.
    ASSERT_EQ(0, plain(id, OP_BEGIN));
    ASSERT_EQ(0, t.insert(person(3)));
    ASSERT_EQ(0, t.seek(OP_GET_EQUAL, 0, idKey(10)));
    ASSERT_EQ(0, t.call(OP_DELETE, 0));

    // The same port again, because people already carries it in its URI.
    const unsigned short port = server.port();
    server.kill9();
    ASSERT_TRUE(server.start(dir.path(), port));
    ClientId other(2);
    EXPECT_EQ(std::vector<int>({1, 2, 10, 20}), idsSeenBy(other, people));
    plain(other, OP_STOP);
}

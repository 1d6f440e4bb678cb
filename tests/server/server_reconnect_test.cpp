// Reconnection end to end: a table handle in the middle of a read goes on
// with the next record after a reconnect and the reopen with the position
// data the server kept in its position block, after a drop for a reconnect
// test and after the server was killed and started again on its port.  An
// open transaction is reported lost, never replayed.
#include <gtest/gtest.h>

#include "remoteSupport.h"

using namespace qvtest;
using namespace hvn::db::layout;

namespace {

// Each test starts with the table t open on four records, 10 to 40. The tests stop at 20, which
// leaves two records to show that reading really goes on after a reconnect.
class Reconnect : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start(dir.path()));
        db = server.uri("shop");
        people = server.uri("shop", "dbfile=people");
        ASSERT_EQ(0, connection(id, db, CONNECT));
        ASSERT_EQ(0, createDatabase(id, server.uri("shop", "dbfile=x")));
        ASSERT_EQ(0, createPeople(id, people));
        ASSERT_EQ(0, t.open(people));
        for (int v : {10, 20, 30, 40})
            ASSERT_EQ(0, t.insert(person(v)));
    }
    void TearDown() override
    {
        // The results are not checked, because a test may end with the handle or its connection
        // already gone.
        t.close();
        plain(id, OP_STOP);
    }

    /// Reads to the middle of the table and checks the reopen data.
    void readToTwenty()
    {
        ASSERT_EQ(0, t.call(OP_GET_FIRST, 0));
        ASSERT_EQ(0, t.call(OP_GET_NEXT, 0));
        ASSERT_EQ(20, idOf(t));
        // The position data lies in the caller's position block. That is why it survives both a
        // dropped link and a killed server.
        EXPECT_EQ(QORP_REOPEN_POSITION, t.posblk[POSBLK_REOPEN_KIND]);
        EXPECT_LE(t.posblk[POSBLK_REOPEN_LEN], POSBLK_REOPEN_MAX);
        EXPECT_GE(t.posblk[POSBLK_REOPEN_LEN], 2);
    }

    void continuesWithThirty()
    {
        // Needs a connection that is up again and the block as the last read left it. Reading 10
        // next would mean the position was lost, reading 20 that it was set before the current
        // record.
        ASSERT_EQ(0, reopen(t, id, people, 0));
        ASSERT_EQ(0, t.call(OP_GET_NEXT, 0));
        EXPECT_EQ(30, idOf(t));
        ASSERT_EQ(0, t.call(OP_GET_NEXT, 0));
        EXPECT_EQ(40, idOf(t));
    }

    // The folder is declared before the server, so it is destroyed after it.
    TempDir dir;
    ServerProcess server;
    ClientId id{1};
    std::string db, people;
    // Takes the address of id, which is therefore declared earlier and outlives the table.
    Table t{callEntry(), &id};
};

}  // namespace

TEST_F(Reconnect, AfterADropForAReconnectTest)
{
    readToTwenty();
    const unsigned number = connectionOf(id.bytes);
    ASSERT_EQ(0, connection(id, "", DROP));
    EXPECT_EQ(3110, t.call(OP_GET_NEXT, 0));
    ASSERT_EQ(0, connection(id, db, RECONNECT));
    EXPECT_EQ(number, connectionOf(id.bytes)) << "handles keep finding their connection by its number";
    // The reconnect restores the link but no open tables; the handle answers 3 until the reopen.
    EXPECT_EQ(3, t.call(OP_GET_NEXT, 0)) << "the old handle went with the old connection";
    continuesWithThirty();
}

TEST_F(Reconnect, AfterTheServerWasKilledAndStartedAgain)
{
    readToTwenty();
    const unsigned short port = server.port();
    server.kill9();
    EXPECT_EQ(3801, t.call(OP_GET_NEXT, 0));
    EXPECT_EQ(3106, connection(id, db, RECONNECT)) << "nobody listens while it is down";
    // Must be the same port, since db and people are URIs that already contain it.
    ASSERT_TRUE(server.start(dir.path(), port));
    ASSERT_EQ(0, connection(id, db, RECONNECT));
    continuesWithThirty();
}

TEST_F(Reconnect, APlainReopenHasNoPositionAndAGoneRecordLeavesNone)
{
    ASSERT_EQ(0, t.call(OP_GET_LAST, 0));
    ASSERT_EQ(0, t.call(OP_CLOSE, 0));
    EXPECT_EQ(0, t.posblk[POSBLK_REOPEN_KIND]) << "closed: nothing to come back to";
    ASSERT_EQ(0, t.open(people));
    ASSERT_EQ(0, connection(id, "", DROP));
    ASSERT_EQ(0, connection(id, db, RECONNECT));
    // The table was opened but nothing was read, so the reopen succeeds without a current record.
    // Get next then gives 8 instead of starting at 10.
    ASSERT_EQ(0, reopen(t, id, people, 0));
    EXPECT_EQ(8, t.call(OP_GET_NEXT, 0)) << "no current record";

    readToTwenty();
    // A second client removes the record on which t stands, so the position kept in t's block
    // points to a record that no longer exists.
    ClientId other(2);
    Table o(callEntry(), &other);
    ASSERT_EQ(0, o.open(people));
    ASSERT_EQ(0, o.seek(OP_GET_EQUAL, 0, idKey(20)));
    ASSERT_EQ(0, o.call(OP_DELETE, 0));
    o.close();
    plain(other, OP_STOP);
    ASSERT_EQ(0, connection(id, "", DROP));
    ASSERT_EQ(0, connection(id, db, RECONNECT));
    ASSERT_EQ(0, reopen(t, id, people, 0)) << "the table opens again";
    EXPECT_EQ(8, t.call(OP_GET_NEXT, 0)) << "the position is reported gone, not guessed";

    // Forged reopen data is refused.
    std::vector<unsigned char> req = {0, 200};
    unsigned int len = static_cast<unsigned int>(req.size());
    std::string key = people;
    EXPECT_EQ(3021, callEntry()(OP_REOPEN_POSITION, t.posblk, req.data(), &len, &key[0],
                                static_cast<unsigned short>(key.size() + 1), 0, id.bytes));
}

TEST_F(Reconnect, AnOpenTransactionIsReportedLost)
{
    ASSERT_EQ(0, plain(id, OP_BEGIN));
    ASSERT_EQ(0, t.insert(person(50)));
    ASSERT_EQ(0, connection(id, "", DROP));
    ASSERT_EQ(0, connection(id, db, RECONNECT));
    ASSERT_EQ(0, reopen(t, id, people, 0));
    // The reopen succeeds although the transaction is gone, so the end is where the caller learns
    // of it. A 0 here would make 50 look committed.
    EXPECT_EQ(3801, plain(id, OP_END)) << "the end of a lost transaction commits nothing";
    ClientId other(2);
    EXPECT_EQ(std::vector<int>({10, 20, 30, 40}), idsSeenBy(other, people));
    plain(other, OP_STOP);

    // The next transaction is a new one and works.
    ASSERT_EQ(0, plain(id, OP_BEGIN));
    ASSERT_EQ(0, t.insert(person(60)));
    ASSERT_EQ(0, plain(id, OP_END));

    // An abort of a lost transaction has nothing left to undo.
    ASSERT_EQ(0, plain(id, OP_BEGIN));
    ASSERT_EQ(0, connection(id, "", DROP));
    ASSERT_EQ(0, connection(id, db, RECONNECT));
    // Unlike the end, the abort returns 0: the caller wanted the changes gone, and they are.
    EXPECT_EQ(0, plain(id, OP_ABORT));
    EXPECT_EQ(std::vector<int>({10, 20, 30, 40, 60}), idsSeenBy(other, people));
    plain(other, OP_STOP);
}

TEST_F(Reconnect, APositionOnAKeyLongerThan255BytesComesBack)
{
    const std::string wide = server.uri("shop", "dbfile=wide");
    // 300 does not fit one byte; a length cut to 8 bits would be 44.
    constexpr std::uint16_t LEN = 300, REC = 320;
    ASSERT_EQ(0, enginetest::createFile(callEntry(), wide, std::move(Spec(REC).key({{1, LEN, 0, 0}})), 0,
                                        id.bytes));
    Table w(callEntry(), &id);
    // The buffer has to take the whole 300-byte key.
    w.key.resize(1024);
    ASSERT_EQ(0, w.open(wide));
    // Each record is a single letter repeated, so its key is that letter 300 times and its first
    // byte tells which record was read.
    for (char c : {'a', 'b', 'c'})
        ASSERT_EQ(0, w.insert(std::vector<unsigned char>(REC, static_cast<unsigned char>(c))));
    ASSERT_EQ(0, w.call(OP_GET_FIRST, 0));
    ASSERT_EQ(0, w.call(OP_GET_NEXT, 0));
    ASSERT_EQ('b', w.data[0]);
    ASSERT_EQ(0, connection(id, "", DROP));
    ASSERT_EQ(0, connection(id, db, RECONNECT));
    ASSERT_EQ(0, reopen(w, id, wide, 0));
    ASSERT_EQ(0, w.call(OP_GET_NEXT, 0));
    EXPECT_EQ('c', w.data[0]);
    w.close();
}

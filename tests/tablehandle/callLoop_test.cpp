// The call loop of the table handle: lock-wait retries with their sleeps,
// reconnection after network failures, and the checks that end a call
// before it is sent.

#include "tests/tablehandle/tableFixture.h"

#include "rtl/platform/platform.h"

#include <cstring>
#include <functional>

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;
using namespace qvtest;

namespace {

constexpr unsigned short READ_OP = OP_STEP_NEXT;

// One scenario for the loop: the replies it meets, the retry settings of the database handle, and
// the calls and status that must come out.
struct loopCase
{
    const char* what;
    std::vector<short> replies;  // to the table's operation, in order; the last repeats
    // Counts retries and not calls: 3 gives four calls when the lock is not released.
    short lockWaitCount;
    bool autoReconnect;
    short reconnectReply;        // to operation 78
    unsigned short op;
    int expectedCalls;           // of the table's operation
    int expectedReconnects;
    short expectedStat;
};

}  // namespace

TEST_F(TableHandle, CallLoopRetriesLocksAndReconnects)
{
    // The restart case has a count of 2: two locked replies, a network failure, then two more
    // locked replies before the success make six calls. Without a fresh count after the
    // reconnection the fourth call would be the last, with status 84. The write cases reconnect
    // but send their operation once, since the first request could have taken effect before the
    // connection failed.
    static const loopCase cases[] = {
        {"locked until the count runs out", {84}, 3, false, 0, READ_OP, 4, 0, 84},
        {"table lock released", {85, 85, 0}, 3, false, 0, READ_OP, 3, 0, 0},
        {"locked with no retries", {84}, 0, false, 0, READ_OP, 1, 0, 84},
        {"negative count retries nothing", {84}, -1, false, 0, READ_OP, 1, 0, 84},
        {"other error ends at once", {4}, 3, false, 0, READ_OP, 1, 0, 4},
        {"reconnect and repeat", {3106, 0}, 3, true, 0, READ_OP, 2, 1, 0},
        {"a reconnection restarts the count", {84, 84, 3106, 84, 84, 0}, 2, true, 0, READ_OP, 6, 1, 0},
        {"too big data never reconnects", {3802}, 3, true, 0, READ_OP, 1, 0, 3802},
        {"auto reconnect off", {3106}, 3, false, 0, READ_OP, 1, 0, 3106},
        {"reconnect fails", {3106}, 3, true, 3106, READ_OP, 1, 1, 3106},
        {"peer keeps failing: bounded", {3110}, 3, true, 0, READ_OP, 4, 3, 3110},
        {"a write is not repeated", {3106, 0}, 3, true, 0, OP_INSERT, 1, 1, 3106},
        {"an update with check is not repeated", {3801, 0}, 3, true, 0, 103, 1, 1, 3801},
    };
    onCallLibrary();
    for (const loopCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        testTable* t = openTable("qorp://host/db?dbfile=t1");
        db->setLockWaitCount(c.lockWaitCount);
        db->setLockWaitTime(1);
        g_enableAutoReconnect = c.autoReconnect;
        for (short s : c.replies)
            script::push(s);
        // Twenty more copies of the last reply keep a loop that runs too long from reaching the
        // empty queue, whose status 0 would look like a success.
        for (int i = 0; i < 20; ++i)
            script::push(c.replies.back());
        // Connect and reopen are answered by operation, so a reconnection takes nothing from the
        // queue meant for the table's operation.
        script::answer(OP_CONNECT, reply::status(c.reconnectReply));
        script::answer(OP_REOPEN, reply::status(0));
        t->qorp(c.op);
        EXPECT_EQ(c.expectedStat, t->stat());
        EXPECT_EQ(size_t(c.expectedCalls), script::callsOf(c.op).size());
        EXPECT_EQ(size_t(c.expectedReconnects), script::callsOf(OP_CONNECT).size());
        // Every successful reconnection reopens the table before the repeat.
        if (c.reconnectReply == 0)
        {
            EXPECT_EQ(size_t(c.expectedReconnects), script::callsOf(OP_REOPEN).size());
        }
        // The flag is global, so it is reset before the next case and the tests after this one.
        g_enableAutoReconnect = false;
        // Cleared before the delete, so a call made by the destructor would get status 0 and not a
        // leftover failure.
        script::clear();
        delete t;  // only this case's table is open for the reopen walk
        tables.pop_back();
    }
}

TEST_F(TableHandle, CallLoopSleepsTheLockWaitTimeAfterEveryLockedReply)
{
    testTable* t = openTable();
    db->setLockWaitCount(3);
    db->setLockWaitTime(20);
    // An answer by operation does not run out, so the record stays locked however many calls the
    // loop makes.
    script::answer(READ_OP, reply::status(STATUS_LOCK_ERROR));
    std::uint64_t start = hvn::rtl::platform::tickCount();
    t->qorp(READ_OP);
    std::uint64_t end = hvn::rtl::platform::tickCount();
    std::vector<recordedCall> calls = script::callsOf(READ_OP);
    ASSERT_EQ(4u, calls.size());
    for (size_t i = 1; i < calls.size(); ++i)
        EXPECT_GE(calls[i].tick - calls[i - 1].tick, 20u) << i;
    EXPECT_GE(end - calls.back().tick, 20u);  // the fourth sleep
    // Four calls with a sleep after each, the last included, take at least 4 * 20 = 80 ticks.
    EXPECT_GE(end - start, 80u);
    EXPECT_EQ(STATUS_LOCK_ERROR, t->stat());
}

TEST_F(TableHandle, CallLoopSendsTheHandleState)
{
    testTable* t = openTable();
    // Key number, key length and data length get different values, so arguments passed in the
    // wrong place show up in the recorded call.
    t->setKeyNum(3);
    t->setKeylen(7);
    t->setDatalen(9);
    t->posblk()[0] = 0xAB;
    t->qorp(READ_OP);
    const recordedCall c = script::calls().at(0);
    EXPECT_EQ(READ_OP, c.op);
    EXPECT_EQ(static_cast<void*>(t->posblk()), c.posblkPtr);
    EXPECT_EQ(0xAB, c.posblk[0]);
    EXPECT_EQ(t->data(), c.dataPtr);
    EXPECT_EQ(9u, c.datalen);
    EXPECT_EQ(static_cast<void*>(t->key), c.keyPtr);
    EXPECT_EQ(7, c.keylen);
    EXPECT_EQ(3, c.keynum);
    EXPECT_EQ(0, std::memcmp(db->clientID(), c.cid.data(), 16));
}

TEST_F(TableHandle, ChecksThatSendNothing)
{
    testTable* closed = newTable();
    testTable* noRead = openTable();
    noRead->setAccessRights(0);
    testTable* inTrn = openTable("t2.dat");
    testTable* ownerTooLong = newTable();
    const struct
    {
        const char* what;
        std::function<void()> run;
        testTable* table;
        short expected;
    } cases[] = {
        {"read without read right", [&] { noRead->stepFirst(); }, noRead, STATUS_NO_ACR_READ},
        {"any operation on a closed handle", [&] { closed->stepNext(); }, closed, STATUS_TABLE_YET_OPEN},
        {"close inside a transaction", [&] { inTrn->close(); }, inTrn, STATUS_DURING_TRANSACTION},
        {"owner name of 11 characters", [&] { ownerTooLong->open("t3.dat", 0, "abcdefghijk"); },
         ownerTooLong, STATUS_TOO_LONG_OWNERNAME},
    };
    script::push(0);  // the transaction begin
    db->beginTrn(TRN_ISO_READ_COMMITED);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Drops the calls that came before, the transaction begin among them, so the list shows
        // what this case's run sent.
        script::clear();
        c.run();
        EXPECT_EQ(c.expected, c.table->stat());
        EXPECT_TRUE(script::calls().empty());
    }
    EXPECT_TRUE(inTrn->isOpen());
    // The refused close left inTrn open, and it can be closed once the transaction has ended.
    db->endTrn();

    // Operations up to 4 need no read right.
    script::clear();
    noRead->qorp(OP_CLOSE);
    EXPECT_EQ(1u, script::calls().size());
}

TEST_F(TableHandle, OpenOfAServerTableWithoutTheCallLibraryGivesStatus20)
{
    setQvrllaEntryPoint(nullptr);
    testTable* t = newTable();
    // This must be clear() and not install(), which would set the call library's entry again and
    // undo the null above.
    script::clear();
    t->open("qorp://host/db?dbfile=t1");
    EXPECT_EQ(STATUS_REQUESTER_DEACTIVE, t->stat());
    EXPECT_TRUE(script::calls().empty());
    EXPECT_FALSE(t->isOpen());
}

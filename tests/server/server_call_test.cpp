// Requests of the class library end to end through the call library and a
// real server: connect, open, every record operation, update and delete by
// key, transactions, associate and disconnect.
#include <gtest/gtest.h>

#include <chrono>

#include "remoteSupport.h"

using namespace qvtest;

namespace {

// Runs record operations through callEntry() against a server process that each test starts afresh
// in its own temporary folder. SetUp connects client id, creates the shop database before the
// people table in it, opens t on that table and inserts 10, 20, 30 and 40, the rows the expected
// lists build on. Changes go mostly through t, while ids() reads the result as client other, so
// those lists show what a second client sees. Members are destroyed in reverse order, so t goes
// before the client block whose address it was given, and the server stops before its folder is
// removed.
class ServerCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The one-second lock-wait timeout keeps the lock test short, and the 900 ms bound there
        // relies on it. A failed ASSERT here skips the test body.
        ASSERT_TRUE(server.start(dir.path(), 0, {"--lock-wait-timeout", "1"}));
        ASSERT_EQ(0, connection(id, server.uri("shop"), CONNECT));
        ASSERT_EQ(0, createDatabase(id, server.uri("shop", "dbfile=quorvella_schema")));
        people = server.uri("shop", "dbfile=people");
        ASSERT_EQ(0, createPeople(id, people));
        ASSERT_EQ(0, t.open(people));
        for (int v : {10, 20, 30, 40})
            ASSERT_EQ(0, t.insert(person(v)));
    }
    void TearDown() override
    {
        // TearDown also runs after a SetUp that failed part way, and one test disconnects id
        // itself, so neither result is checked.
        t.close();
        plain(id, OP_STOP);
    }

    std::vector<int> ids() { return idsSeenBy(other, people); }

    TempDir dir;
    ServerProcess server;
    ClientId id{1};
    ClientId other{2};
    std::string people;
    Table t{callEntry(), &id};
};

}  // namespace

TEST_F(ServerCalls, OpenRepliesTheBookmarkLengthAndBadNamesAreRefused)
{
    Table u(callEntry(), &id);
    ASSERT_EQ(0, u.open(people));
    EXPECT_EQ(2u, u.datalen);
    // The reply is two bytes, low byte first: a length of 4 arrives as 4 and 0. It is the same
    // length a get position returns for a bookmark.
    EXPECT_EQ(4, u.data[0] | (u.data[1] << 8));
    EXPECT_EQ(people, std::string(reinterpret_cast<char*>(u.key.data()))) << "the caller's key stays its URI";
    u.close();

    // The status tells which part of the URI was refused: 12 for a table that is missing, 176 for
    // a table name that is empty or leaves the folder, 172 for the database name.
    static const struct {
        const char* query;
        const char* database;
        short status;
    } cases[] = {
        {"dbfile=missing", "shop", 12},
        {"dbfile=../people", "shop", 176},
        {"dbfile=", "shop", 176},
        {"dbfile=people", "nosuchdb", 172},
        {"dbfile=people", "..", 172},
    };
    for (const auto& c : cases) {
        // A new handle for each case, so none starts from what an earlier open left in the
        // position block.
        Table v(callEntry(), &id);
        EXPECT_EQ(c.status, v.open(server.uri(c.database, c.query))) << c.database << "?" << c.query;
    }

    Table d(callEntry(), &id);
    EXPECT_EQ(0, d.call(OP_DIRECTORY, 0));
    EXPECT_STREQ("shop", reinterpret_cast<char*>(d.key.data())) << "a database, never a server path";
    EXPECT_EQ(0, d.call(OP_VERSION, 0));
    ASSERT_EQ(15u, d.datalen);
    EXPECT_EQ('M', d.data[9]);
}

TEST_F(ServerCalls, EveryReadTravelsAsOneRequest)
{
    // GET_LE with 25 lands on 20, the nearest lower key, while GET_GT with 20 passes the equal key
    // and gives 30. The last row repeats an equal seek with a lock bias added to the operation
    // code.
    static const struct {
        unsigned short op;
        int keyValue;  // for key seeks; 0 for positional ones
        int expected;
    } cases[] = {
        {OP_GET_FIRST, 0, 10}, {OP_GET_LAST, 0, 40},     {OP_GET_EQUAL, 20, 20}, {OP_GET_GT, 20, 30},
        {OP_GET_GE, 20, 20},   {OP_GET_LT, 20, 10},      {OP_GET_LE, 25, 20},    {OP_STEP_FIRST, 0, 10},
        {OP_STEP_LAST, 0, 40}, {OP_GET_EQUAL + SINGLE_WAIT_LOCK, 30, 30},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(0, t.seek(c.op, 0, idKey(c.keyValue))) << c.op;
        EXPECT_EQ(c.expected, idOf(t)) << c.op;
        EXPECT_EQ(RECLEN, t.datalen) << c.op;
        // The step operations follow the physical order and use no key, so the key buffer is
        // checked for the others only. One byte is enough, as the ids are below 256 and stored low
        // byte first.
        if (c.op != OP_STEP_FIRST && c.op != OP_STEP_LAST) {
            EXPECT_EQ(c.expected, static_cast<int>(t.key[0])) << "key image of " << c.op;
        }
    }
    // This seek sets the position that next and previous move from: 20, then 30, then back to 20.
    ASSERT_EQ(0, t.seek(OP_GET_EQUAL, 0, idKey(20)));
    ASSERT_EQ(0, t.call(OP_GET_NEXT, 0));
    EXPECT_EQ(30, idOf(t));
    ASSERT_EQ(0, t.call(OP_GET_PREV, 0));
    EXPECT_EQ(20, idOf(t));
    ASSERT_EQ(0, t.call(OP_STEP_FIRST, 0));
    ASSERT_EQ(0, t.call(OP_STEP_NEXT, 0));
    EXPECT_EQ(20, idOf(t));
    ASSERT_EQ(0, t.call(OP_STEP_PREV, 0));
    EXPECT_EQ(10, idOf(t));
    EXPECT_EQ(9, t.seek(OP_GET_GT, 0, idKey(40))) << "end of file";
    EXPECT_EQ(4, t.seek(OP_GET_EQUAL, 0, idKey(25))) << "not found";

    // Bookmark: get position, then get direct.
    ASSERT_EQ(0, t.seek(OP_GET_EQUAL, 0, idKey(30)));
    ASSERT_EQ(0, t.call(OP_GET_POSITION, 0));
    ASSERT_EQ(4u, t.datalen);
    // Copied out because the next read overwrites t.data. That read also moves the position to 10,
    // so 30 can only come from the bookmark.
    std::vector<unsigned char> bookmark(t.data.begin(), t.data.begin() + 4);
    ASSERT_EQ(0, t.call(OP_GET_FIRST, 0));
    ASSERT_EQ(0, t.callIn(OP_GET_DIRECT, 0, bookmark));
    EXPECT_EQ(30, idOf(t));
}

// Each part builds on the rows the one before left: 20 becomes 21, 30 is deleted, 40 is renamed
// and 21 is deleted, which leaves 10 and 40.
TEST_F(ServerCalls, ChangesByPositionAndByKey)
{
    ASSERT_EQ(0, t.seek(OP_GET_EQUAL, 0, idKey(20)));
    ASSERT_EQ(0, t.update(person(21)));
    ASSERT_EQ(0, t.seek(OP_GET_EQUAL, 0, idKey(30)));
    ASSERT_EQ(0, t.call(OP_DELETE, 0));
    EXPECT_EQ(std::vector<int>({10, 21, 40}), ids());
    EXPECT_EQ(5, t.insert(person(10))) << "duplicate key";

    // Update by key: the key names the record, wherever the position is.
    ASSERT_EQ(0, t.call(OP_GET_FIRST, 0));
    auto rec = person(40, "renamed");
    // The position is on 10 while the key buffer names 40, so an update that went by position
    // would miss the record that is read back below.
    std::fill(t.key.begin(), t.key.end(), 0);
    std::memcpy(t.key.data(), idKey(40).data(), 4);
    ASSERT_EQ(0, t.call(OP_UPDATE_BY_KEY, 0, rec.data(), RECLEN));
    ASSERT_EQ(0, t.seek(OP_GET_EQUAL, 0, idKey(40)));
    EXPECT_EQ("renamed", std::string(reinterpret_cast<char*>(t.data.data()) + 4));
    // Delete by key.
    ASSERT_EQ(0, t.call(OP_GET_FIRST, 0));
    // The position is on 10 again and the key names 21, so the list shows which of the two the
    // delete followed.
    std::memcpy(t.key.data(), idKey(21).data(), 4);
    ASSERT_EQ(0, t.call(OP_DELETE_BY_KEY, 0));
    EXPECT_EQ(std::vector<int>({10, 40}), ids());
    std::memcpy(t.key.data(), idKey(77).data(), 4);
    EXPECT_EQ(4, t.call(OP_DELETE_BY_KEY, 0)) << "no record with that key";
}

TEST_F(ServerCalls, TransactionsSpanTablesAndAbortRestoresThem)
{
    const std::string orders = server.uri("shop", "dbfile=orders");
    ASSERT_EQ(0, createPeople(id, orders));
    Table o(callEntry(), &id);
    ASSERT_EQ(0, o.open(orders));

    // One begin covers both tables, because it is sent for client id and both handles work under
    // that client.
    ASSERT_EQ(0, plain(id, OP_BEGIN));
    ASSERT_EQ(0, t.insert(person(50)));
    ASSERT_EQ(0, o.insert(person(1)));
    ASSERT_EQ(0, plain(id, OP_ABORT));
    EXPECT_EQ(std::vector<int>({10, 20, 30, 40}), ids());
    EXPECT_EQ(std::vector<int>(), idsSeenBy(other, orders));

    ASSERT_EQ(0, plain(id, 1000 + OP_BEGIN));  // a kind added to the code
    ASSERT_EQ(0, t.insert(person(60)));
    // 60 and 2 differ from the aborted 50 and 1, so a row that outlived the abort would show up in
    // the final lists.
    ASSERT_EQ(0, o.insert(person(2)));
    ASSERT_EQ(0, plain(id, OP_END));
    EXPECT_EQ(std::vector<int>({10, 20, 30, 40, 60}), ids());
    EXPECT_EQ(std::vector<int>({2}), idsSeenBy(other, orders));
    o.close();
}

TEST_F(ServerCalls, AnAssociateSharesTheConnectionAndItsTransaction)
{
    ClientId assoc(1);
    // The key of an associate request is the 16-byte identifier of a client that is already
    // connected, here id.
    std::string key(reinterpret_cast<char*>(id.bytes), 16);
    ASSERT_EQ(0, callEntry()(OP_CONNECTION, nullptr, nullptr, nullptr, &key[0], 16, ASSOCIATE, assoc.bytes));
    EXPECT_EQ(connectionOf(id.bytes), connectionOf(assoc.bytes));

    Table a(callEntry(), &assoc);
    ASSERT_EQ(0, a.open(people));
    // Begin and abort go out under id but the insert under assoc, so the rows are unchanged only
    // if both share one transaction.
    ASSERT_EQ(0, plain(id, OP_BEGIN));
    ASSERT_EQ(0, a.insert(person(70)));
    ASSERT_EQ(0, plain(id, OP_ABORT));
    EXPECT_EQ(std::vector<int>({10, 20, 30, 40}), ids()) << "the associate's insert was in the transaction";
    a.close();
    ASSERT_EQ(0, connection(assoc, "", DISCONNECT));
}

TEST_F(ServerCalls, LocksWaitTheTimeoutAndDisconnectReleasesThem)
{
    ASSERT_EQ(0, t.seek(OP_GET_EQUAL + SINGLE_WAIT_LOCK, 0, idKey(20)));

    // A connection of its own, so that the lock held by id is met from a second connection.
    ASSERT_EQ(0, connection(other, server.uri("shop"), CONNECT_NEW));
    Table b(callEntry(), &other);
    ASSERT_EQ(0, b.open(people));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(84, b.seek(OP_GET_EQUAL + SINGLE_WAIT_LOCK, 0, idKey(20)));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(900)) << "the server waits its lock-wait timeout";
    EXPECT_EQ(84, b.seek(OP_GET_EQUAL + 200, 0, idKey(20))) << "no-wait lock";
    EXPECT_EQ(0, b.seek(OP_GET_EQUAL + SINGLE_WAIT_LOCK, 0, idKey(30))) << "other records are free";

    // Disconnecting the holder releases its lock, its handles and all.
    ASSERT_EQ(0, connection(id, "", DISCONNECT));
    EXPECT_EQ(0, b.seek(OP_GET_EQUAL + SINGLE_WAIT_LOCK, 0, idKey(20)));
    // The handle t belonged to the connection that has ended, so its next call reports 3110 and
    // not a record.
    EXPECT_EQ(3110, t.call(OP_GET_FIRST, 0));
    b.close();
    plain(other, OP_STOP);
}

TEST_F(ServerCalls, ALongReplyAsksTheTablesDataBufferCallback)
{
    // Plays the part of the table object. The call library passes back the pointer stored in the
    // position block as tb and writes the reply into the buffer returned, so the vector has to
    // live until the call is over.
    struct Grown {
        std::vector<unsigned char> buffer;
        unsigned int asked = 0;
        static void* ddba(void* tb, unsigned int size)
        {
            Grown* g = static_cast<Grown*>(tb);
            g->asked = size;
            g->buffer.resize(size);
            return g->buffer.data();
        }
    } grown;
    Table small(callEntry(), &id);
    ASSERT_EQ(0, small.open(people));
    // Eight bytes are fewer than RECLEN, so the first read fails with 22 and the second has to ask
    // the callback for room.
    small.data.resize(8);
    EXPECT_EQ(22, small.call(OP_GET_FIRST, 0)) << "no callback: the buffer is too small";

    void* tb = &grown;
    hvn::db::layout::DDBA_PTR fn = &Grown::ddba;
    // Both pointers are copied as bytes, which puts no alignment demand on their offsets in the
    // position block.
    std::memcpy(small.posblk + hvn::db::layout::POSBLK_TABLE_PTR, &tb, sizeof tb);
    std::memcpy(small.posblk + hvn::db::layout::POSBLK_DDBA_PTR, &fn, sizeof fn);
    ASSERT_EQ(0, small.call(OP_GET_FIRST, 0));
    EXPECT_EQ(RECLEN, grown.asked);
    EXPECT_EQ(RECLEN, small.datalen);
    EXPECT_EQ(10, static_cast<int>(grown.buffer[0]));
    small.close();
}

TEST_F(ServerCalls, TheEnginesSideFilesAreNoTables)
{
    // While a transaction is open the table's rollback journal is on disk:
    // no request of another client may open, replace or drop it.
    ASSERT_EQ(0, plain(id, OP_BEGIN));
    ASSERT_EQ(0, t.insert(person(50)));
    for (const char* name : {"people-journal", "people-journal.db"}) {
        const std::string side = server.uri("shop", std::string("dbfile=") + name);
        Table v(callEntry(), &other);
        EXPECT_EQ(176, v.open(side)) << name;
        EXPECT_EQ(176, createPeople(other, side)) << name;
        unsigned char pb[128] = {};
        std::string key = side;
        unsigned int len = 0;
        // A create without data and with key number -128 is a drop.
        EXPECT_EQ(176, callEntry()(OP_CREATE, pb, nullptr, &len, &key[0], static_cast<unsigned short>(key.size()),
                                   -128, other.bytes))
            << "drop of " << name;
    }
    // The abort still needs the journal, so the old rows coming back show that the refused
    // requests left it alone.
    ASSERT_EQ(0, plain(id, OP_ABORT));
    EXPECT_EQ(std::vector<int>({10, 20, 30, 40}), ids());
}

TEST_F(ServerCalls, AnUpdateAfterAnotherProcessAddedKeys)
{
    // The local engine of this process adds keys to the file the server
    // has open; the server reads them again within the update.
    ASSERT_EQ(0, t.call(OP_GET_FIRST, 0));
    ClientId local{9};
    Table direct(enginetest::entry(), &local);
    // Opens the file by its path on disk, past the server, which holds it open through t at the
    // same time.
    ASSERT_EQ(0, direct.open(dir.path() + "/data/shop/people"));
    std::vector<unsigned char> segment = Spec(RECLEN).key({{1, 4, 0x0003, 1}}).bytes();
    segment.erase(segment.begin(), segment.begin() + 16);  // the key block alone
    // Four keys are added one after another, so what the server knows of the file's keys is out of
    // date when the update arrives.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(0, direct.call(31, 0, segment.data(), static_cast<unsigned int>(segment.size()))) << i;
    direct.close();
    std::vector<unsigned char> changed = person(10, "changed");
    // The update goes by the position that the get first set before the keys were added, so that
    // position must still hold.
    ASSERT_EQ(0, t.update(changed));
    EXPECT_EQ(10, static_cast<int>(t.key[0])) << "the key image of the update's key";
    ASSERT_EQ(0, t.seek(OP_GET_EQUAL, 0, idKey(10)));
    EXPECT_EQ(changed, t.record());
}

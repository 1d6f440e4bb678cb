// Snapshots on a real server: a connection in a snapshot keeps reading what
// was committed when it began while another connection commits on several
// tables; the position it reports counts the commits, also across a restart;
// the statuses of a snapshot mixed with transactions and writes; the end and
// a closed connection bring back current data.  Then the same through the
// class library's database handle.
#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include <sys/stat.h>

#include "db/protocol/qorp/client/binlogPos.h"
#include "db/protocol/qorp/client/nsdatabase.h"
#include "remoteSupport.h"
#include "tests/support/testTable.h"

using namespace qvtest;

namespace {

// The kind is added to the begin operation: a begin with position is sent as 88 + 4200 = 4288.
enum : unsigned short {
    OP_BEGIN_SNAPSHOT = 88, OP_END_SNAPSHOT = 89, CONSISTENT_READ = 4000, WITH_POSITION = 4200,
};

// The start values are none that a good begin reports, so a refused one cannot pass for it. Apart
// from status, the members are filled only when the begin succeeds with WITH_POSITION.
struct Position {
    short status = -1;
    std::uint64_t pos = 0;
    int type = -1;
    std::string file;
};

Position beginSnapshot(ClientId& id, unsigned short kind = WITH_POSITION)
{
    unsigned char reply[hvn::db::layout::BINLOG_POS_SIZE] = {};
    // A begin of another kind offers no room, as no position is expected back.
    unsigned int len = kind == WITH_POSITION ? sizeof reply : 0;
    Position p;
    p.status = callEntry()(OP_BEGIN_SNAPSHOT + kind, nullptr, reply, &len, nullptr, 0, 0, id.bytes);
    if (p.status == 0 && kind == WITH_POSITION) {
        // EXPECT and not ASSERT, because ASSERT returns without a value and would not compile in a
        // function that returns a Position.
        EXPECT_EQ(sizeof reply, len);
        std::memcpy(&p.pos, reply, 8);
        p.type = reply[hvn::db::layout::BINLOG_POS_TYPE];
        p.file = reinterpret_cast<const char*>(reply + hvn::db::layout::BINLOG_POS_FILENAME);
    }
    return p;
}

// Moves the table's current record, so callers seek again before they look at one. The walk stops
// at the first status other than 0; a failing first read gives an empty list.
std::vector<int> ids(Table& t)
{
    std::vector<int> v;
    for (short st = t.call(OP_GET_FIRST, 0); st == 0; st = t.call(OP_GET_NEXT, 0))
        v.push_back(idOf(t));
    return v;
}

/// Entries of a folder other than . and ..
int entriesIn(const std::string& path)
{
    // A folder that cannot be opened counts as 0, so the work folder may be asked for before it
    // exists. The test on the first character skips names that begin with a dot.
    int n = 0;
    if (DIR* d = ::opendir(path.c_str())) {
        while (dirent* e = ::readdir(d))
            n += e->d_name[0] != '.';
        ::closedir(d);
    }
    return n;
}

// Two clients work on the same database: reader takes the snapshots in most tests and reads
// through rp, writer commits through wp and wo.
class Snapshots : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The system's temporary folder stays unused: the copies live in
        // the server's work folder inside the data folder.
        const std::string systemTmp = dir.path() + "/tmp";
        // The folder and TMPDIR are set up before the start, because a process gets its
        // environment when it is started.
        ASSERT_EQ(0, ::mkdir(systemTmp.c_str(), 0700));
        ::setenv("TMPDIR", systemTmp.c_str(), 1);
        tmp = dir.path() + "/data/.qvwork";
        ASSERT_TRUE(server.start(dir.path(), 0, {"--lock-wait-timeout", "1"}));
        ASSERT_EQ(0, entriesIn(systemTmp));
        people = server.uri("shop", "dbfile=people");
        orders = server.uri("shop", "dbfile=orders");
        ASSERT_EQ(0, connection(reader, server.uri("shop"), CONNECT));
        // A snapshot belongs to a connection, so the writer needs one of its own; on a shared one
        // its commits would run inside the reader's snapshot. The inequality below checks this.
        ASSERT_EQ(0, connection(writer, server.uri("shop"), CONNECT_NEW));
        ASSERT_NE(connectionOf(reader.bytes), connectionOf(writer.bytes));
        ASSERT_EQ(0, createDatabase(writer, server.uri("shop", "dbfile=x")));
        ASSERT_EQ(0, createPeople(writer, people));
        ASSERT_EQ(0, createPeople(writer, orders));
        ASSERT_EQ(0, wp.open(people));
        ASSERT_EQ(0, wo.open(orders));
        for (int v : {10, 20})
            ASSERT_EQ(0, wp.insert(person(v)));
        ASSERT_EQ(0, wo.insert(person(1)));
        ASSERT_EQ(0, rp.open(people));
    }
    void TearDown() override
    {
        ::unsetenv("TMPDIR");
        // Unchecked, since some tests have already closed these connections.
        plain(reader, OP_STOP);
        plain(writer, OP_STOP);
    }

    TempDir dir;
    std::string tmp;
    ServerProcess server;
    ClientId reader{1}, writer{2};
    std::string people, orders;
    // These take the addresses of reader and writer, so the identifiers must be declared before
    // them.
    Table wp{callEntry(), &writer}, wo{callEntry(), &writer}, rp{callEntry(), &reader};
};

}  // namespace

TEST_F(Snapshots, ReadsStayAtTheBeginWhileAnotherConnectionCommits)
{
    ASSERT_EQ((std::vector<int>{10, 20}), ids(rp)) << "the table is in use before the snapshot";
    const Position begin = beginSnapshot(reader);
    ASSERT_EQ(0, begin.status);
    EXPECT_EQ(2, begin.type) << "a position in a named file";
    EXPECT_FALSE(begin.file.empty());
    EXPECT_EQ(1, entriesIn(tmp)) << "the copy of the database";

    // The other connection commits a transaction over both tables and one
    // change on its own, while the snapshot is open; a commit kept waiting by
    // the snapshot would fail or hang, so it must end in time with 0.
    auto commits = std::async(std::launch::async, [&]() -> short {
        // Each step runs only while st is 0, so the result is the status of the first step that
        // failed.
        short st = plain(writer, OP_BEGIN);
        if (!st) st = wp.insert(person(30));
        if (!st) st = wp.seek(OP_GET_EQUAL, 0, idKey(10));
        if (!st) st = wp.call(OP_DELETE, 0);
        if (!st) st = wp.seek(OP_GET_EQUAL, 0, idKey(20));
        if (!st) st = wp.update(person(20, "changed"));
        if (!st) st = wo.insert(person(2));
        if (!st) st = plain(writer, OP_END);
        if (!st) st = wo.insert(person(3));
        return st;
    });
    // A commit that hangs fails here. The future's destructor still waits for the thread, so the
    // references the lambda holds stay valid.
    ASSERT_EQ(std::future_status::ready, commits.wait_for(std::chrono::seconds(10)));
    ASSERT_EQ(0, commits.get());

    EXPECT_EQ((std::vector<int>{10, 20}), ids(rp));
    ASSERT_EQ(0, rp.seek(OP_GET_EQUAL, 0, idKey(20)));
    // The name follows the 4-byte id in the record. Record 20 was inserted with the name n, and
    // the writer has since committed the name changed.
    EXPECT_EQ(std::string("n"), reinterpret_cast<const char*>(rp.data.data() + 4)) << "not the update";
    Table ro(callEntry(), &reader);
    ASSERT_EQ(0, ro.open(orders)) << "a table first opened inside the snapshot";
    EXPECT_EQ((std::vector<int>{1}), ids(ro));

    // Inside the snapshot: no writes to its tables, no transaction, no second one.
    EXPECT_EQ(46, rp.insert(person(50)));
    EXPECT_EQ(204, plain(reader, OP_BEGIN));
    EXPECT_EQ(204, beginSnapshot(reader).status);
    EXPECT_EQ(204, beginSnapshot(reader, CONSISTENT_READ).status);

    ASSERT_EQ(0, plain(reader, OP_END_SNAPSHOT));
    EXPECT_EQ(0, entriesIn(tmp)) << "the copy is gone";
    // The handle was not reopened: the end alone moves it to current data, where 10 is deleted and
    // 30 added.
    EXPECT_EQ((std::vector<int>{20, 30}), ids(rp));
    ASSERT_EQ(0, rp.seek(OP_GET_EQUAL, 0, idKey(20)));
    EXPECT_EQ(std::string("changed"), reinterpret_cast<const char*>(rp.data.data() + 4));
    EXPECT_EQ((std::vector<int>{1, 2, 3}), ids(ro));
    EXPECT_EQ(0, rp.insert(person(50))) << "writes again after the end";
    EXPECT_EQ(0, plain(reader, OP_END_SNAPSHOT)) << "an end without a snapshot";

    // The three commits are the writer's transaction, its insert of order 3 and the reader's
    // insert of 50 after the end. The four changes of the transaction count once, and the insert
    // refused with 46 does not count.
    const Position after = beginSnapshot(reader);
    ASSERT_EQ(0, after.status);
    EXPECT_EQ(begin.pos + 3, after.pos) << "one per commit: the transaction, two single inserts";
    EXPECT_EQ(begin.file, after.file);
    ASSERT_EQ(0, plain(reader, OP_END_SNAPSHOT));
    ro.close();
}

TEST_F(Snapshots, TransactionAndSnapshotExcludeEachOther)
{
    ASSERT_EQ(0, plain(writer, OP_BEGIN));
    ASSERT_EQ(0, wp.insert(person(30)));
    // 205 is a snapshot asked for inside a transaction; the opposite order gives 204. The refusal
    // must leave the transaction open, or its end would not commit 30.
    EXPECT_EQ(205, beginSnapshot(writer).status);
    ASSERT_EQ(0, plain(writer, OP_END));
    EXPECT_EQ((std::vector<int>{10, 20, 30}), ids(rp)) << "the transaction was not disturbed";
    // Asked for after the transaction has ended, so the unknown kind is the one reason left for a
    // refusal.
    EXPECT_EQ(41, beginSnapshot(writer, 4100).status) << "not a snapshot kind";
}

TEST_F(Snapshots, AClosedConnectionEndsItsSnapshot)
{
    ASSERT_EQ(0, beginSnapshot(reader, CONSISTENT_READ).status);
    ASSERT_EQ(0, wp.insert(person(30)));
    EXPECT_EQ((std::vector<int>{10, 20}), ids(rp));
    rp.close();
    // No end of the snapshot is sent; the closed connection alone has to remove the copy.
    ASSERT_EQ(0, connection(reader, std::string(), DISCONNECT));
    // Polls for at most 200 times 10 ms, about 2 seconds, and stops as soon as the folder is
    // empty.
    for (int i = 0; i < 200 && entriesIn(tmp) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the server sees the link go
    EXPECT_EQ(0, entriesIn(tmp)) << "the copy went with the connection";
    ASSERT_EQ(0, connection(reader, server.uri("shop"), CONNECT));
    EXPECT_EQ((std::vector<int>{10, 20, 30}), idsSeenBy(reader, people));
}

TEST_F(Snapshots, ThePositionGoesOnGrowingAfterARestart)
{
    // This snapshot is not ended on its own; it is still open when the reader stops.
    const Position before = beginSnapshot(reader);
    ASSERT_EQ(0, before.status);
    rp.close();
    wp.close();
    wo.close();
    plain(reader, OP_STOP);
    plain(writer, OP_STOP);
    const unsigned short port = server.port();
    server.stop();
    // Started on the old port, because people still names it.
    ASSERT_TRUE(server.start(dir.path(), port));

    ClientId again(3);
    ASSERT_EQ(0, connection(again, server.uri("shop"), CONNECT_NEW));
    Table t(callEntry(), &again);
    ASSERT_EQ(0, t.open(people));
    const Position restarted = beginSnapshot(again);
    ASSERT_EQ(0, restarted.status);
    // Equal is enough here, as nothing is committed between the two begins; a smaller position
    // would mean that the count began anew.
    EXPECT_GE(restarted.pos, before.pos);
    ASSERT_EQ(0, plain(again, OP_END_SNAPSHOT));
    // Has to come after the end, since a write inside the snapshot is refused.
    ASSERT_EQ(0, t.insert(person(30)));
    const Position next = beginSnapshot(again);
    ASSERT_EQ(0, next.status);
    EXPECT_GT(next.pos, restarted.pos);
    EXPECT_GT(next.pos, before.pos);
    ASSERT_EQ(0, plain(again, OP_END_SNAPSHOT));
    t.close();
    plain(again, OP_STOP);
}

namespace {

using namespace hvn::db::protocol::qorp::client;

// Lets unique_ptr give the handle back by release() and not by delete, after closing its
// connection.
struct dbRelease {
    void operator()(nsdatabase* d) const
    {
        d->disconnect();
        d->release();
    }
};
struct tableRelease {
    void operator()(testTable* t) const { t->release(); }
};

std::vector<int> idsOf(testTable& t)
{
    std::vector<int> v;
    // stat() holds the result of the last seek, so the loop ends at the first one that finds no
    // record.
    for (t.seekFirst(); t.stat() == 0; t.seekNext()) {
        std::int32_t id;
        std::memcpy(&id, t.data(), 4);
        v.push_back(id);
    }
    return v;
}

}  // namespace

TEST_F(Snapshots, ThroughTheDatabaseHandle)
{
    std::unique_ptr<nsdatabase, dbRelease> db(new nsdatabase());
    ASSERT_TRUE(db->connect(server.uri("shop").c_str())) << db->stat();
    // Declared after db, so the table is released first, while the database it was made on still
    // exists.
    std::unique_ptr<testTable, tableRelease> t(new testTable(db.get()));
    t->open(people.c_str());
    ASSERT_EQ(0, t->stat());

    binlogPos first;
    db->beginSnapshot(hvn::db::protocol::qorp::CONSISTENT_READ_WITH_BINLOG_POS, &first);
    ASSERT_EQ(0, db->stat());
    EXPECT_EQ(hvn::db::protocol::qorp::REPL_POSTYPE_POS, first.type);
    EXPECT_NE('\0', first.filename[0]);
    // Committed through the writer's own connection, not through db, so the snapshot must hide it
    // until endSnapshot.
    ASSERT_EQ(0, wp.insert(person(30)));
    EXPECT_EQ((std::vector<int>{10, 20}), idsOf(*t));
    db->endSnapshot();
    ASSERT_EQ(0, db->stat());
    EXPECT_EQ((std::vector<int>{10, 20, 30}), idsOf(*t));

    binlogPos second;
    db->beginSnapshot(hvn::db::protocol::qorp::CONSISTENT_READ_WITH_BINLOG_POS, &second);
    ASSERT_EQ(0, db->stat());
    // Just one commit lies between the two begins, the insert of 30, so the position grows by
    // exactly 1.
    EXPECT_EQ(first.pos + 1, second.pos);
    db->endSnapshot();
    t->close();
}

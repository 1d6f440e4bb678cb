// The connection manager against a real server: forked client processes
// hold a transaction, a snapshot and table counts that the lists must show;
// the access rules of a users file; disconnection, the high-availability
// lock and the transaction block; the older record form.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <algorithm>
#include <map>

#include "db/protocol/qorp/client/connMgr.h"
#include "db/protocol/qorp/client/database.h"
#include "db/protocol/qorp/client/nsdatabase.h"
#include "tests/server/remoteSupport.h"
#include "tests/support/testTable.h"

using namespace qvtest;
using hvn::db::protocol::qorp::client::connMgr;
using hvn::db::protocol::qorp::client::connRecords;
using hvn::db::protocol::qorp::client::database;
using hvn::db::protocol::qorp::client::nsdatabase;
typedef hvn::db::quorvella::connection::record record;

namespace {

const unsigned short OP_SERVER_COMMAND = 94;
const unsigned short OP_ACL_RELOAD = 96;
const unsigned short OP_BEGIN_SNAPSHOT = 88;

// Carries ints one way between the test and a forked process. It must be made before the fork so
// that both sides hold the pipe; a talk in both directions takes two of them.
struct Channel {
    int fd[2] = {-1, -1};
    Channel() { EXPECT_EQ(0, ::pipe(fd)); }
    ~Channel()
    {
        ::close(fd[0]);
        ::close(fd[1]);
    }
    void send(int v) { EXPECT_EQ(static_cast<ssize_t>(sizeof v), ::write(fd[1], &v, sizeof v)); }
    int receive()
    {
        int v = -1;
        // A failed or short read gives -1, which differs from the 0 that tests expect for success,
        // so a broken pipe shows up as a failed check.
        return ::read(fd[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v) ? v : -1;
    }
};

std::string qvserverPath()
{
    const char* dir = std::getenv("QV_TEST_BINARY_DIR");
    return std::string(dir ? dir : ".") + "/bin/qvserver";
}

/// A users-file line made by the server program from a password on its
/// standard input.
std::string hashedLine(const std::string& user, const std::string& password)
{
    // User and password go into a shell command, the password inside single quotes, so callers
    // must pass plain words without quotes or spaces.
    const std::string cmd = "printf '%s\\n' '" + password + "' | " + qvserverPath() + " --hash-password " + user;
    FILE* p = ::popen(cmd.c_str(), "r");
    std::string out;
    char buf[256];
    while (p && std::fgets(buf, sizeof buf, p))
        out += buf;
    if (p)
        ::pclose(p);
    // The newline is cut off so that the caller can add to the line, as SetUp does with " admin"
    // for root.
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

/// A connection manager on a database handle of its own.
struct Manager {
    // Members are initialised in the order they are declared, so the handle must stand before the
    // manager made on it. The destructor goes the other way: disconnect, release the manager, then
    // the handle.
    nsdatabase* db = new nsdatabase();
    connMgr* mgr = connMgr::create(db);
    ~Manager()
    {
        mgr->disconnect();
        mgr->release();
        db->release();
    }
    connMgr* operator->() { return mgr; }
};

// Matches on a prefix because a listed name goes on after the user and address with a port that
// the test can't know. The result points into recs, so it lasts only as long as that list is
// neither refilled nor destroyed.
const record* byName(const connRecords& recs, const std::string& prefix)
{
    for (unsigned i = 0; i < recs.size(); ++i)
        if (std::string(recs[i].name).compare(0, prefix.size(), prefix) == 0)
            return &recs[i];
    return nullptr;
}

// Starts a server with four users, of whom only root has the admin mark, and fills database shop
// with a table of five people. rootId stays connected throughout, so it counts in every connection
// list.
class ConnMgrServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_enableAutoReconnect = false;
        const std::string users = dir.path() + "/users";
        {
            std::ofstream out(users);
            for (const char* u : {"alice", "bob", "carol"})
                out << hashedLine(u, std::string("pw-") + u) << "\n";
            out << hashedLine("root", "pw-root") << " admin\n";
        }
        ::chmod(users.c_str(), 0600);
        ASSERT_TRUE(server.start(dir.path(), 0, {"--users", users}));
        ASSERT_EQ(0, connection(rootId, uri("root", ""), CONNECT));
        ASSERT_EQ(0, createDatabase(rootId, uri("root", "dbfile=x")));
        ASSERT_EQ(0, createPeople(rootId, uri("root", "dbfile=people")));
        Table t(callEntry(), &rootId);
        ASSERT_EQ(0, t.open(uri("root", "dbfile=people")));
        for (int v = 1; v <= 5; ++v)
            ASSERT_EQ(0, t.insert(person(v)));
        t.close();
    }
    // Stops over rootId, so a test that ends that connection must put a live one in its place.
    void TearDown() override { plain(rootId, OP_STOP); }

    // The password is derived from the user name and always comes last. With a query such as
    // "dbfile=people" an "&" is put between the two; an empty query adds nothing, so no stray "&"
    // appears.
    std::string uri(const std::string& user, const std::string& query) const
    {
        std::string u = "qorp://" + user + "@127.0.0.1:" + std::to_string(server.port()) + "/shop?";
        if (!query.empty())
            u += query + "&";
        return u + "pwd=pw-" + user;
    }
    void connectAs(Manager& m, const std::string& user)
    {
        ASSERT_TRUE(m->connect(uri(user, "").c_str())) << m->stat();
    }

    // Destruction runs in reverse order of declaration, so the server object goes before the
    // directory it was started in.
    TempDir dir;
    ServerProcess server;
    ClientId rootId{1};
};

/// A client process: connects as `user`, runs `work`, tells the test the
/// status, and waits for the test before it ends.
pid_t client(const std::function<int(ClientId&)>& work, Channel& toTest, Channel& fromTest)
{
    const pid_t pid = ::fork();
    // The child leaves through _exit and never returns into the test, otherwise the fixture's
    // TearDown and destructors would run a second time in the child.
    if (pid == 0) {
        ClientId me(1);
        toTest.send(work(me));
        // Blocks here with transaction, snapshot and tables still open, which is the state the
        // test wants to see in the lists.
        fromTest.receive();
        plain(me, OP_STOP);
        ::_exit(0);
    }
    return pid;
}

/// Lets a client process end and waits for it, also when a check failed.
struct Finish {
    pid_t pid;
    Channel& fromTest;
    // Runs on each way out of the test, so a failed ASSERT doesn't leave a child waiting. The send
    // must come before waitpid, since the child doesn't end until it has received something.
    ~Finish()
    {
        fromTest.send(1);
        int status = 0;
        EXPECT_EQ(pid, ::waitpid(pid, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
};

}  // namespace

TEST_F(ConnMgrServer, ListsShowWhatTheClientsDo)
{
    Channel toA, fromA, toB, fromB, toC, fromC;
    const std::string people = "dbfile=people";
    // In these lambdas "st ? st : next" keeps the first failure and skips the later steps, so the
    // status sent to the test is that of the step that went wrong.
    const pid_t a = client(
        [&](ClientId& me) {
            int st = connection(me, uri("alice", ""), CONNECT_NEW);
            // On the heap and not deleted, so the table is still open after the lambda returns,
            // while the child waits.
            Table* t = new Table(callEntry(), &me);
            st = st ? st : t->open(uri("alice", people));
            return st ? st : plain(me, OP_BEGIN);
        },
        toA, fromA);
    const pid_t b = client(
        [&](ClientId& me) {
            int st = connection(me, uri("bob", ""), CONNECT_NEW);
            Table* t = new Table(callEntry(), &me);  // stays open until the process ends
            st = st ? st : t->open(uri("bob", people), -2);
            return st ? st : plain(me, OP_BEGIN_SNAPSHOT);
        },
        toB, fromB);
    const pid_t c = client(
        [&](ClientId& me) {
            int st = connection(me, uri("carol", ""), CONNECT_NEW);
            Table* t = new Table(callEntry(), &me);  // stays open until the process ends
            st = st ? st : t->open(uri("carol", people));
            // Three reads, which end on person 3, followed by two updates of that record. These
            // are the counts 3 and 2 expected in the table list further down.
            for (unsigned short op : {OP_GET_FIRST, OP_GET_NEXT, OP_GET_NEXT})
                st = st ? st : t->call(op, 0);
            for (int i = 0; i < 2 && !st; ++i)
                st = t->update(person(3, "changed" + std::to_string(i)));
            return st;
        },
        toC, fromC);
    // Declared after the channels, so these are destroyed first, while the pipes they send on are
    // still open.
    Finish endA{a, fromA}, endB{b, fromB}, endC{c, fromC};
    // The three statuses also serve as a barrier: once they are in, each client has reached its
    // final state and the lists can be read.
    ASSERT_EQ(0, toA.receive());
    ASSERT_EQ(0, toB.receive());
    ASSERT_EQ(0, toC.receive());

    Manager m;
    connectAs(m, "root");
    // A copy, because later commands refill the manager's list while alice, bob and carol keep
    // pointing into this one.
    const connRecords conns = m->connections();
    ASSERT_EQ(0, m->stat());
    const record* alice = byName(conns, "alice@127.0.0.1:");
    const record* bob = byName(conns, "bob@127.0.0.1:");
    const record* carol = byName(conns, "carol@127.0.0.1:");
    ASSERT_TRUE(alice && bob && carol);
    // The mask keeps the two low bits, which tell transaction and snapshot apart; other bits in
    // the status don't matter here.
    EXPECT_EQ(record::inTransaction, alice->status & 3);
    EXPECT_EQ(record::inSnapshot, bob->status & 3);
    EXPECT_EQ(0, carol->status & 3);
    EXPECT_NE(nullptr, byName(conns, "root@")) << "the manager lists itself";

    const connRecords dbs = m->inUseDatabases(carol->conId);
    ASSERT_EQ(1u, dbs.size());
    EXPECT_STREQ("shop", dbs[0].name);
    const connRecords tables = m->inUseTables(carol->conId, static_cast<int>(dbs[0].id));
    ASSERT_EQ(1u, tables.size());
    EXPECT_STREQ("people", tables[0].name);
    EXPECT_EQ(3u, tables[0].readCount);
    EXPECT_EQ(2u, tables[0].updCount);
    EXPECT_EQ(0u, tables[0].counts.insCount);
    EXPECT_EQ(0u, tables[0].counts.delCount);
    EXPECT_EQ(record::openNormal, tables[0].status);
    const connRecords bobTables = m->inUseTables(bob->conId, 0);
    ASSERT_EQ(1u, bobTables.size());
    // Bob opened the table with mode -2 inside a snapshot, so both flags must be present together.
    EXPECT_EQ(record::openReadOnly | record::inSnapshot, bobTables[0].status);
    EXPECT_EQ(0u, m->inUseTables(carol->conId, 1).size()) << "no second database";

    EXPECT_NE(nullptr, byName(m->databases(), "shop"));
    const connRecords shopTables = m->tables("shop");
    ASSERT_EQ(1u, shopTables.size());
    EXPECT_STREQ("people", shopTables[0].name);
    EXPECT_EQ(0u, m->schemaTables("shop").size());
    EXPECT_EQ(0u, m->views("shop").size());
    EXPECT_EQ(0u, m->slaveStatus(nullptr).size());
    EXPECT_EQ(0u, m->slaveHosts().size());
    EXPECT_EQ(0u, m->channels(false).size());

    char buf[32];
    const connRecords vars = m->sysvars();
    // The row counts agree with the name tables of the manager: 19 system variables (0 to 18), 8
    // status variables (0 to 7) and 4 extended ones (0 to 3).
    ASSERT_EQ(19u, vars.size());
    EXPECT_STREQ(std::to_string(server.port()).c_str(), vars[3].value(buf, sizeof buf));
    EXPECT_STREQ("127.0.0.1", vars[2].value(buf, sizeof buf));
    EXPECT_STREQ("50", vars[9].value(buf, sizeof buf));
    const connRecords status = m->statusvars();
    ASSERT_EQ(8u, status.size());
    EXPECT_EQ(5, status[0].longValue) << "three clients, the fixture's and the manager";
    EXPECT_EQ(1, status[6].longValue) << "one database in use";
    EXPECT_EQ(2, status[7].longValue) << "no role yet";
    const connRecords ext = m->extendedvars();
    ASSERT_EQ(0, m->stat());
    ASSERT_EQ(4u, ext.size());
    EXPECT_STREQ("qvserver-changes.000001", ext[1].value(buf, sizeof buf));
    EXPECT_GE(ext[2].longValue, 7) << "five inserts and two updates committed";
    // An empty text must not come back as null, since null is what a row has when its long text
    // couldn't be read.
    ASSERT_NE(nullptr, ext[3].longText());
    EXPECT_STREQ("", ext[3].longText());
}

TEST_F(ConnMgrServer, DisconnectionsFollowTheUsersRights)
{
    // alice twice and bob, each a process of its own reading on.
    struct Victim {
        // Channel closes its pipe in the destructor, so a Victim must not be copied. The map
        // builds each one in place and doesn't move it afterwards, which also keeps the reference
        // v valid as more are added.
        Channel to, from;
        pid_t pid = -1;
    };
    std::map<std::string, Victim> victims;
    for (const char* name : {"alice", "alice2", "bob"}) {
        // Cuts the name at the digit: "alice2" becomes "alice". For "bob" find gives npos and
        // substr takes the whole name.
        const std::string user = std::string(name).substr(0, std::string(name).find('2'));
        Victim& v = victims[name];
        v.pid = ::fork();
        if (v.pid == 0) {
            ClientId me(1);
            int st = connection(me, uri(user, ""), CONNECT_NEW);
            Table t(callEntry(), &me);
            st = st ? st : t.open(uri(user, "dbfile=people"));
            v.to.send(st);
            v.from.receive();
            v.to.send(t.call(OP_GET_FIRST, 0));  // the call after a disconnection
            // A new connection reads on.
            ClientId again(2);
            Table t2(callEntry(), &again);
            st = connection(again, uri(user, ""), CONNECT_NEW);
            // Sends the connection error if there is one, -1 if the table doesn't open, and
            // otherwise the status of the read; only a complete recovery gives 0.
            v.to.send(st ? st : t2.open(uri(user, "dbfile=people")) ? -1 : t2.call(OP_GET_FIRST, 0));
            ::_exit(0);
        }
        // Waiting for each victim before the next fork, and before the manager connects, fixes the
        // order in which the connections are made; the choice of ids further down depends on it.
        ASSERT_EQ(0, v.to.receive()) << name;
    }
    Manager am;
    connectAs(am, "alice");
    const connRecords conns = am->connections();
    std::vector<std::int64_t> aliceIds;
    std::int64_t bobId = 0;
    for (unsigned i = 0; i < conns.size(); ++i) {
        const std::string n = conns[i].name;
        if (n.rfind("alice@", 0) == 0)
            aliceIds.push_back(conns[i].conId);
        if (n.rfind("bob@", 0) == 0)
            bobId = conns[i].conId;
    }
    ASSERT_EQ(3u, aliceIds.size()) << "two clients and the manager";
    ASSERT_NE(0, bobId);

    struct Case {
        const char* what;
        std::function<void()> run;
        short stat;
    };
    // Status 46 is the refusal for lack of rights. None of these may have an effect, as the
    // victims must still be connected for the steps that follow.
    const std::vector<Case> refused = {
        {"another user's connection", [&] { am->postDisconnectOne(bobId); }, 46},
        {"all connections", [&] { am->postDisconnectAll(); }, 46},
        {"haLock", [&] { EXPECT_FALSE(am->haLock()); }, 46},
        {"haUnlock", [&] { am->haUnlock(); }, 46},
        {"setRole", [&] { EXPECT_FALSE(am->setRole(1)); }, 46},
        {"setTrxBlock", [&] { EXPECT_FALSE(am->setTrxBlock(true)); }, 46},
        {"setEnableFailover", [&] { EXPECT_FALSE(am->setEnableFailover(true)); }, 46},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        c.run();
        EXPECT_EQ(c.stat, am->stat());
    }
    // alice may end her own other connections (the manager's came last).
    std::sort(aliceIds.begin(), aliceIds.end());
    am->postDisconnectOne(aliceIds[0]);
    EXPECT_EQ(0, am->stat());
    am->postDisconnectOne(aliceIds[1]);
    EXPECT_EQ(0, am->stat());
    EXPECT_EQ(conns.size(), am->connections().size()) << "listed until their next call";
    Manager root;
    connectAs(root, "root");
    root->postDisconnectOne(bobId);
    EXPECT_EQ(0, root->stat());
    // The victims make their next call only now, after every disconnection has been posted, so the
    // first status they send back must be 3801.
    for (auto& v : victims) {
        v.second.from.send(1);
    }
    for (auto& v : victims) {
        EXPECT_EQ(3801, v.second.to.receive()) << v.first << ": ended by the monitor";
        EXPECT_EQ(0, v.second.to.receive()) << v.first << ": a new connection reads on";
        int status = 0;
        ::waitpid(v.second.pid, &status, 0);
    }
    EXPECT_NE(nullptr, byName(am->connections(), "alice@")) << "alice's manager stays";
    EXPECT_EQ(0, am->stat());
    // Checked both ways: the refusal must name the user, and the password must not appear in the
    // server's output.
    const std::string log = server.errors();
    EXPECT_NE(std::string::npos, log.find("refused to user \"alice\"")) << log;
    EXPECT_EQ(std::string::npos, log.find("pw-alice"));
}

TEST_F(ConnMgrServer, AdministratorControlsSpareTheCaller)
{
    // Two connections of the same user, which shows that the lock belongs to a connection and not
    // to a user.
    Manager first, second;
    connectAs(first, "root");
    connectAs(second, "root");
    EXPECT_TRUE(first->haLock());
    EXPECT_TRUE(first->haLock()) << "the holder again";
    EXPECT_FALSE(second->haLock()) << "one holder server-wide";
    first->disconnect();
    // The server frees it once it has seen the link close.
    bool taken = false;
    // Tries up to 200 times with 10 ms between, so about 2 seconds, and stops at the first
    // success. A single try could come before the server has noticed the closed link.
    for (int i = 0; i < 200 && !(taken = second->haLock()); ++i)
        ::usleep(10000);
    EXPECT_TRUE(taken) << "freed at the holder's disconnect";
    second->haUnlock();
    EXPECT_EQ(0, second->stat());

    EXPECT_TRUE(second->setRole(1));
    EXPECT_TRUE(second->setEnableFailover(true));
    // The role and the failover flag share one value: role 1 with the flag 8 gives 9. Below, role
    // 7 is taken as role 2 and the flag is cleared, which leaves 2.
    EXPECT_EQ(1 | 8, second->statusvars()[7].longValue);
    EXPECT_TRUE(second->setRole(7));
    EXPECT_TRUE(second->setEnableFailover(false));
    EXPECT_EQ(2, second->statusvars()[7].longValue);

    // The transaction block: no transaction and no write, for anyone.
    ClientId alice(5);
    ASSERT_EQ(0, connection(alice, uri("alice", ""), CONNECT_NEW));
    Table t(callEntry(), &alice);
    ASSERT_EQ(0, t.open(uri("alice", "dbfile=people")));
    EXPECT_TRUE(second->setTrxBlock(true));
    EXPECT_EQ(3812, plain(alice, OP_BEGIN));
    EXPECT_EQ(3812, t.insert(person(40)));
    EXPECT_EQ(0, t.call(OP_GET_FIRST, 0)) << "reads go on";
    EXPECT_TRUE(second->setTrxBlock(false));
    EXPECT_EQ(0, t.insert(person(40)));
    EXPECT_EQ(0, plain(alice, OP_BEGIN));
    EXPECT_EQ(0, plain(alice, OP_END));

    // Reloading the users needs the administrator.
    EXPECT_EQ(46, plain(alice, OP_ACL_RELOAD));
    EXPECT_EQ(0, plain(rootId, OP_ACL_RELOAD));

    // postDisconnectAll ends every other connection, never the caller's.
    second->postDisconnectAll();
    EXPECT_EQ(0, second->stat());
    EXPECT_EQ(3801, t.call(OP_GET_FIRST, 0));
    EXPECT_NE(nullptr, byName(second->connections(), "root@")) << "the caller goes on";
    EXPECT_EQ(0, second->stat());
    t.close();
    plain(alice, OP_STOP);
    ClientId again(1);
    ASSERT_EQ(0, connection(again, uri("root", ""), CONNECT_NEW));
    // TearDown stops over rootId, so it has to be a connection that is still alive.
    rootId = again;
}

TEST_F(ConnMgrServer, BadRequestsAreRefused)
{
    struct Case {
        const char* what;
        char keynum;
        unsigned short keylen;
        short stat;
    };
    // 23 is one past 22, the highest number the manager sends. The key areas are too short for
    // their command: 8 bytes instead of 16, 16 where a database name takes 128, and 64 where a
    // channel takes 65.
    for (const Case& c : {Case{"unknown command", 23, 16, 41}, Case{"negative command", -1, 16, 41},
                          Case{"short key area", 0, 8, 22}, Case{"database name in 16 bytes", 6, 16, 22},
                          Case{"channel in 64 bytes", 8, 64, 22}}) {
        SCOPED_TRACE(c.what);
        // Large enough for a normal answer, so that a refusal can't be put down to the data
        // buffer.
        std::vector<unsigned char> data(63976, 0);
        std::vector<unsigned char> key(c.keylen, 0);
        unsigned int len = static_cast<unsigned int>(data.size());
        unsigned char posblk[128] = {};
        EXPECT_EQ(c.stat, callEntry()(OP_SERVER_COMMAND, posblk, data.data(), &len, key.data(), c.keylen,
                                      c.keynum, rootId.bytes));
    }
    // A small buffer takes as many records as fit.
    std::vector<unsigned char> data(88 * 2, 0);
    std::vector<unsigned char> key(16, 0);
    unsigned int len = static_cast<unsigned int>(data.size());
    unsigned char posblk[128] = {};
    // Command 4 has 19 rows to give, but 176 bytes hold two. The call must succeed and report
    // exactly the length used, not fail for want of room.
    ASSERT_EQ(0, callEntry()(OP_SERVER_COMMAND, posblk, data.data(), &len, key.data(), 16, 4, rootId.bytes));
    EXPECT_EQ(88u * 2, len);
}

// Uses a server of its own because the record format is chosen at start. Raw calls check the size
// on the wire first, then a manager must turn the same form into its usual records.
TEST(ConnMgrOlderForm, ServerAnswersInHundredByteRecords)
{
    TempDir dir;
    ServerProcess server;
    ASSERT_TRUE(server.start(dir.path(), 0, {"--record-format", "100"}));
    ClientId id(1);
    ASSERT_EQ(0, connection(id, server.uri("shop"), CONNECT));
    ASSERT_EQ(0, createDatabase(id, server.uri("shop", "dbfile=x")));
    ASSERT_EQ(0, createPeople(id, server.uri("shop", "dbfile=people")));
    Table t(callEntry(), &id);
    ASSERT_EQ(0, t.open(server.uri("shop", "dbfile=people")));
    for (int v = 1; v <= 3; ++v)
        ASSERT_EQ(0, t.insert(person(v)));
    ASSERT_EQ(0, t.call(OP_GET_FIRST, 0));

    std::vector<unsigned char> data(63976, 0);
    std::vector<unsigned char> key(16, 0);
    unsigned int len = static_cast<unsigned int>(data.size());
    unsigned char posblk[128] = {};
    ASSERT_EQ(0, callEntry()(OP_SERVER_COMMAND, posblk, data.data(), &len, key.data(), 16, 0, id.bytes));
    std::uint32_t size = 0;
    // The server writes its record size over the start of the key area, which is how a client
    // tells the two forms apart.
    std::memcpy(&size, key.data(), 4);
    EXPECT_EQ(100u, size);
    EXPECT_EQ(0u, len % 100);

    database* db = database::create();
    connMgr* m = connMgr::create(db);
    EXPECT_EQ(db, m->db());
    ASSERT_TRUE(m->connect(server.uri("shop").c_str()));
    const connRecords conns = m->connections();
    ASSERT_EQ(2u, conns.size());
    std::int64_t mine = 0;
    // Two connections are listed, the test's and the manager's. The one wanted is found by its db
    // value of 1; without a users file the name starts directly with the address.
    for (unsigned i = 0; i < 2; ++i)
        if (conns[i].conId != 0 && std::string(conns[i].name).find("127.0.0.1:") == 0 && conns[i].db == 1)
            mine = conns[i].conId;
    ASSERT_NE(0, mine);
    const connRecords tables = m->inUseTables(mine, 0);
    ASSERT_EQ(1u, tables.size());
    EXPECT_STREQ("people", tables[0].name);
    // One read and three inserts were made above, so these counts show that the table fields
    // survive the conversion from the older form.
    EXPECT_EQ(1u, tables[0].readCount);
    EXPECT_EQ(3u, tables[0].counts.insCount);
    // Value rows of the long-text commands keep the current form.
    EXPECT_EQ(4u, m->extendedvars().size());
    m->disconnect();
    m->release();
    db->release();
    t.close();
    plain(id, OP_STOP);
}

TEST_F(ConnMgrServer, AutoReconnectedVictimReadsOn)
{
    Channel toTest, fromTest;
    const pid_t pid = ::fork();
    if (pid == 0) {
        nsdatabase* db = new nsdatabase();
        int st = db->connect(uri("carol", "").c_str()) ? 0 : db->stat();
        testTable* t = new testTable(db);
        if (!st) {
            t->open(uri("carol", "dbfile=people").c_str());
            st = t->stat();
        }
        // Set in the child after the fork, so the test process keeps its own flag off. It is
        // turned on only once the table is open, so the first connection is made without it.
        g_enableAutoReconnect = true;
        toTest.send(st);
        fromTest.receive();  // disconnected now
        // The first call after the disconnection, so it is the one that has to reconnect and still
        // deliver a record.
        t->seekFirst();
        std::int32_t first = 0;
        // The first 4 bytes of the record hold the number given to person(), so 1 proves that the
        // read really reached the first record.
        std::memcpy(&first, t->data(), 4);
        toTest.send(t->stat());
        toTest.send(first);
        ::_exit(0);
    }
    ASSERT_EQ(0, toTest.receive());
    Manager root;
    connectAs(root, "root");
    const record* carol = byName(root->connections(), "carol@");
    ASSERT_NE(nullptr, carol);
    // carol points into the manager's own list, so her id is read before any further command can
    // refill it.
    root->postDisconnectOne(carol->conId);
    EXPECT_EQ(0, root->stat());
    // Sent only after the disconnection was accepted; an earlier signal would let the child read
    // over its old connection.
    fromTest.send(1);
    EXPECT_EQ(0, toTest.receive()) << "the read goes on after the reconnection";
    EXPECT_EQ(1, toTest.receive());
    int status = 0;
    ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
    // Without this check the test would also pass if the connection had never been cut, as a plain
    // read gives the same status and value.
    EXPECT_NE(std::string::npos, server.errors().find("disconnected by the monitor"));
}

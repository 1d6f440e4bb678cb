// Requests on whole databases: continuous operation (42) holding files
// against writers of other connections, the drop of a database through its
// schema table, and the reload of the login settings (96).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sys/stat.h>

#include "shopFixture.h"

using namespace qvtest;

namespace {

// Tests requests that act on a whole database or on the server's settings: holding tables against
// writers, dropping a database and reading the login file again. continuous() and dropTable() send
// the raw calls and return their status. The ServerDatabase tests use two connections, id and
// other, so that one can hold or drop what the other works on. The login test starts a server of
// its own, because the user and the password file are given at the start.
enum : unsigned short { OP_CONTINUOUS = 42, OP_ACL_RELOAD = 96 };
enum : char { BACKUP_START = 0, BACKUP_END = 2 };

// The list is taken by value because the call gets a writable pointer into it. The length counts
// the closing zero byte, so an empty list is sent with length 1.
short continuous(ClientId& id, char mode, std::string list = std::string())
{
    unsigned char pb[128] = {};
    unsigned int len = static_cast<unsigned int>(list.size() + 1);
    return callEntry()(OP_CONTINUOUS, pb, &list[0], &len, nullptr, 0, mode, id.bytes);
}

// A drop is a create request without data and with key number -128. The key length counts the
// closing zero byte.
short dropTable(ClientId& id, const std::string& uri)
{
    unsigned char pb[128] = {};
    std::string key = uri;
    return callEntry()(OP_CREATE, pb, nullptr, nullptr, &key[0], static_cast<unsigned short>(key.size() + 1), -128,
                       id.bytes);
}

class ServerDatabase : public ShopServer {
protected:
    void SetUp() override
    {
        // The base comes first, because the creates need its server and its connected id; TearDown
        // goes the other way round.
        ShopServer::SetUp();
        ASSERT_EQ(0, createPeople(id, uri("people")));
        ASSERT_EQ(0, createPeople(id, uri("items")));
        ASSERT_EQ(0, connection(other, server.uri("shop"), CONNECT_NEW));
    }
    void TearDown() override
    {
        plain(other, OP_STOP);
        ShopServer::TearDown();
    }
    // Each table is named with a leading backslash, and the last entry is the server URI that
    // gives their database.
    std::string list() { return "\\people,\\items," + server.uri("shop"); }

    ClientId other{2};
};

}  // namespace

TEST_F(ServerDatabase, ContinuousOperationHoldsTheFilesFromOtherWriters)
{
    // The handles keep three cases apart: mine is the holder's, theirs is another connection's on
    // a held table, and free is that connection's on a table outside the list.
    Table mine(callEntry(), &id), theirs(callEntry(), &other), free(callEntry(), &other);
    ASSERT_EQ(0, createPeople(id, uri("free")));
    ASSERT_EQ(0, mine.open(uri("people")));
    ASSERT_EQ(0, theirs.open(uri("people")));
    ASSERT_EQ(0, free.open(uri("free")));
    ASSERT_EQ(0, theirs.insert(person(1)));

    EXPECT_EQ(0, continuous(id, BACKUP_END)) << "an end without a start";
    ASSERT_EQ(0, continuous(id, BACKUP_START, list()));
    EXPECT_EQ(88, continuous(id, BACKUP_START, list())) << "a second start";
    EXPECT_EQ(88, continuous(other, BACKUP_START, list())) << "nor a start of another connection";

    const auto before = std::chrono::steady_clock::now();
    // The same row goes in once the hold has ended, so it is the hold and not the record that is
    // refused here.
    EXPECT_EQ(85, theirs.insert(person(2))) << "held: the writer waits, then gives up";
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(900));
    EXPECT_EQ(85, dropTable(other, uri("items")));
    EXPECT_EQ(0, theirs.call(OP_GET_FIRST, 0)) << "reads go on";
    EXPECT_EQ(0, free.insert(person(3))) << "a table not in the list";
    EXPECT_EQ(0, mine.insert(person(4))) << "the holder writes";

    ASSERT_EQ(0, continuous(id, BACKUP_END));
    EXPECT_EQ(0, theirs.insert(person(2)));
    // This hold gets no end request, so the last insert can only succeed because the stop released
    // it.
    EXPECT_EQ(0, continuous(id, BACKUP_START, list())) << "and starts again";
    plain(id, OP_STOP);  // the connection's end lets its files go
    ASSERT_EQ(0, connection(id, server.uri("shop"), CONNECT));
    EXPECT_EQ(0, theirs.insert(person(5)));
}

TEST_F(ServerDatabase, ContinuousOperationNamesTablesOfTheDatabase)
{
    ASSERT_EQ(0, createDatabase(id, server.uri("other", "dbfile=quorvella_schema")));
    ASSERT_EQ(0, createPeople(id, server.uri("other", "dbfile=t")));
    // Each list has one wrong part: a missing table, a table of another database, a name with a
    // slash, an unknown database, or nothing at all. Where a good name comes first, it must not
    // stay held.
    const struct {
        std::string list;
        short status;
    } cases[] = {
        {"\\people,\\missing," + server.uri("shop"), 12},
        {server.uri("other", "dbfile=t") + "," + server.uri("shop"), 12},
        {"\\people,\\a/b," + server.uri("shop"), 176},
        {"\\people," + server.uri("nowhere"), 172},
        {"", 12},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.status, continuous(id, BACKUP_START, c.list)) << c.list;
        EXPECT_EQ(0, continuous(other, BACKUP_START, "\\items," + server.uri("shop"))) << "nothing was held";
        // Ended at once, so that the next case starts with nothing held.
        EXPECT_EQ(0, continuous(other, BACKUP_END));
    }
    // Mode 0 is the start and 2 the end; 1 is neither and gets 41.
    EXPECT_EQ(41, continuous(id, 1, list()));
}

TEST_F(ServerDatabase, DroppingTheSchemaTableDropsTheDatabase)
{
    ASSERT_EQ(0, createPeople(id, uri("quorvella_schema")));
    Table open(callEntry(), &other);
    ASSERT_EQ(0, open.open(uri("items")));
    // A drop of the schema table means the whole database, so an open handle on items blocks it
    // although items is not the table named.
    EXPECT_EQ(85, dropTable(id, uri("quorvella_schema"))) << "another connection has a table open";
    Table check(callEntry(), &id);
    EXPECT_EQ(0, check.open(uri("people"))) << "nothing went";
    EXPECT_EQ(0, check.close());
    // Closed so that no other connection has a table open when the drop is repeated.
    EXPECT_EQ(0, open.close());

    EXPECT_EQ(0, dropTable(id, uri("quorvella_schema")));
    struct stat st;
    EXPECT_NE(0, ::stat((dir.path() + "/data/shop").c_str(), &st)) << "the folder is gone";
    // 172 says that the database is unknown. Once it is made again the same open gives 12, because
    // the new database has no people table.
    EXPECT_EQ(172, check.open(uri("people")));
    EXPECT_EQ(0, createDatabase(id, server.uri("shop", "dbfile=quorvella_schema"))) << "made again";
    EXPECT_EQ(12, check.open(uri("people")));
    EXPECT_EQ(0, dropTable(id, uri("quorvella_schema"))) << "a database without a schema table";
    EXPECT_EQ(172, dropTable(id, uri("quorvella_schema")));
}

// The engine within this process answers the same request with status 1, so a caller can tell that
// it has no continuous operation.
TEST(LocalEngine, ContinuousOperationIsNotThere)
{
    ClientId id;
    unsigned char pb[128] = {};
    char list[] = "t";
    unsigned int len = sizeof list;
    EXPECT_EQ(1, enginetest::entry()(OP_CONTINUOUS, pb, list, &len, nullptr, 0, BACKUP_START, id.bytes));
}

TEST(ServerLogins, AReloadReadsThePasswordFileAgain)
{
    TempDir dir;
    const std::string file = dir.path() + "/password";
    // Truncates the file, so it holds one password at a time, and leaves it readable and writable
    // for its owner alone. The stream is closed before the mode is set, so the line is written out
    // by then.
    auto write = [&](const char* pw) {
        std::ofstream out(file, std::ios::trunc);
        out << pw << "\n";
        out.close();
        ::chmod(file.c_str(), 0600);
    };
    write("first-Pw1");
    ServerProcess server;
    ASSERT_TRUE(server.start(dir.path(), 0, {"--user", "ann", "--password-file", file}));
    const std::string base = "qorp://ann@127.0.0.1:" + std::to_string(server.port()) + "/mysql";
    ClientId admin{3};
    // This connection stays open through both changes of the file and carries the reload requests.
    ASSERT_EQ(0, connection(admin, base + "?pwd=first-Pw1", CONNECT_NEW));
    write("second-Pw2");
    ClientId probe{4};
    // The file already holds the second password, yet the first one still works: a login alone
    // does not make the server read the file.
    EXPECT_EQ(0, connection(probe, base + "?pwd=first-Pw1", CONNECT_NEW)) << "not read again yet";
    plain(probe, OP_STOP);
    unsigned char pb[128] = {};
    unsigned int len = 0;
    ASSERT_EQ(0, callEntry()(OP_ACL_RELOAD, pb, nullptr, &len, nullptr, 0, 0, admin.bytes));
    // One uses the old password and one the new, so together they show that the reload replaced
    // the setting and did not add to it.
    ClientId late{5}, fresh{6};
    EXPECT_NE(0, connection(late, base + "?pwd=first-Pw1", CONNECT_NEW));
    EXPECT_EQ(0, connection(fresh, base + "?pwd=second-Pw2", CONNECT_NEW));
    plain(fresh, OP_STOP);
    ::unlink(file.c_str());
    EXPECT_EQ(91, callEntry()(OP_ACL_RELOAD, pb, nullptr, &len, nullptr, 0, 0, admin.bytes))
        << "a file that cannot be read keeps the setting";
    ClientId still{7};
    EXPECT_EQ(0, connection(still, base + "?pwd=second-Pw2", CONNECT_NEW));
    // npos means that the password does not appear in what the server wrote to its standard error.
    EXPECT_EQ(std::string::npos, server.errors().find("Pw2"));
    plain(still, OP_STOP);
    plain(admin, OP_STOP);
}

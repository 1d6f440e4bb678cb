// End to end through the class library on a real server: a database handle
// switched to the call library by a server URI, a table handle reading
// through the call loop, and the loop's reconnection with the reopen walk
// when the server goes away and comes back on its port.

#include <gtest/gtest.h>

#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/client/nstable.h"
#include "db/protocol/qorp/fieldTypes.h"
#include "serverProcess.h"
#include "tests/support/testTable.h"

#include <cstring>
#include <memory>

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;
using namespace qvtest;

namespace {

// id (uint32, key 0, unique) and a name, in the test table's data buffer.
constexpr unsigned short RECLEN = 32;

// The data of the create request: a file header directly followed by one key block, as indexCount
// is 1. Both are sent as one run of sizeof(spec) bytes, so their order must stay.
struct peopleSpec
{
    fileSpec header;
    hvn::db::layout::keySpec key;
};

class peopleTable : public testTable
{
public:
    using testTable::testTable;

    // Fills the record and the key buffer alike, so one call prepares either an insert or a seek.
    // The record is cleared first, so nothing of an earlier read goes into an insert.
    void put(std::uint32_t id)
    {
        std::memset(m_pdata, 0, RECLEN);
        std::memcpy(m_pdata, &id, 4);
        std::memcpy(key, &id, 4);
    }
    std::uint32_t id() const
    {
        std::uint32_t v;
        std::memcpy(&v, m_pdata, 4);
        return v;
    }
    // The length is set after the base call, so RECLEN is the value that stands when the record is
    // sent.
    void writeRecordData() override
    {
        testTable::writeRecordData();
        setDatalen(RECLEN);
    }
};

// Handles are given back with release() and not with delete, so unique_ptr needs this deleter.
struct tableRelease
{
    void operator()(peopleTable* t) const { t->release(); }
};

// Gives each test a running server, one connected nsdatabase and an empty people table. The handle
// from openPeople() is local to the test body, so it is released before TearDown releases db.
class ClassLibraryOnServer : public ::testing::Test
{
protected:
    TempDir dir;
    ServerProcess server;
    nsdatabase* db = nullptr;
    std::string people;

    void SetUp() override
    {
        // The switch is global to the process, so it is turned off here and again in TearDown;
        // otherwise a test that turns it on would change the next one.
        g_enableAutoReconnect = false;
        ASSERT_TRUE(server.start(dir.path()));
        db = new nsdatabase();
        ASSERT_TRUE(db->connect(server.uri("shop").c_str())) << db->stat();
        ASSERT_TRUE(db->isUseQuorvella());
        EXPECT_EQ(0, db->lockWaitCount()) << "no client-side lock retry on the server";
        people = server.uri("shop", "dbfile=people");

        std::string key = people;
        unsigned char posblk[128] = {};
        uint_qv len = 0;
        // Operation 14 with key number -125 makes the database, which has to exist before
        // createTable() can put a table in it.
        ASSERT_EQ(0, db->qorp(14, posblk, nullptr, &len, &key[0], static_cast<keylen_qv>(key.size()), -125));
        peopleSpec spec = {};
        spec.header.recLen = RECLEN;
        spec.header.pageSize = 4096;
        spec.header.indexCount = 1;
        // Key positions count from 1, so this is the first byte of the record, where put() writes
        // the id.
        spec.key.keyPos = 1;
        spec.key.keyLen = 4;
        spec.key.keyFlags = 0x0100;  // extended type, unique
        spec.key.extendedType = ft_uinteger;
        db->createTable(&spec.header, sizeof(spec), people.c_str(), 0);
        ASSERT_EQ(0, db->stat());
    }
    void TearDown() override
    {
        g_enableAutoReconnect = false;
        // db is still null when the server did not start, as TearDown runs after a failed SetUp
        // too.
        if (db)
        {
            db->disconnect();
            db->release();
        }
    }

    std::unique_ptr<peopleTable, tableRelease> openPeople()
    {
        std::unique_ptr<peopleTable, tableRelease> t(new peopleTable(db));
        t->open(people.c_str());
        return t;
    }

    void insertAll(peopleTable& t, std::initializer_list<std::uint32_t> ids)
    {
        for (std::uint32_t id : ids)
        {
            t.put(id);
            t.insert();
            ASSERT_EQ(0, t.stat()) << id;
        }
    }
};

}  // namespace

TEST_F(ClassLibraryOnServer, TableOperationsThroughTheCallLoop)
{
    auto t = openPeople();
    ASSERT_EQ(0, t->stat());
    insertAll(*t, {30, 10, 40, 20});
    std::vector<std::uint32_t> ids;
    // The rows went in as 30, 10, 40, 20 and come back in key order; status 9, end of file, ends
    // the walk.
    for (t->seekFirst(); t->stat() == 0; t->seekNext())
        ids.push_back(t->id());
    EXPECT_EQ(9, t->stat());
    EXPECT_EQ((std::vector<std::uint32_t>{10, 20, 30, 40}), ids);

    t->put(20);
    t->seek();
    ASSERT_EQ(0, t->stat());
    // Deletes the current record, so the seek to 20 has to come first.
    t->del();
    ASSERT_EQ(0, t->stat());
    t->put(20);
    t->seek();
    EXPECT_EQ(4, t->stat());
    EXPECT_EQ(3u, t->recordCount(false));
}

TEST_F(ClassLibraryOnServer, AReadGoesOnWithTheNextRecordAfterTheServerCameBack)
{
    auto t = openPeople();
    ASSERT_EQ(0, t->stat());
    insertAll(*t, {10, 20, 30, 40});
    t->seekFirst();
    t->seekNext();
    ASSERT_EQ(20u, t->id());

    // The new server must take the old port, since the port is part of the URI the loop reconnects
    // to.
    const unsigned short port = server.port();
    server.kill9();
    ASSERT_TRUE(server.start(dir.path(), port));

    // Turned on after the restart, so the next read is the call that meets the broken link. The
    // position was on 20, so 30 shows that the walk was continued and not started over.
    g_enableAutoReconnect = true;
    t->seekNext();
    ASSERT_EQ(0, t->stat()) << "the loop reconnects, reopens and repeats the read";
    EXPECT_EQ(30u, t->id());
    EXPECT_TRUE(db->isReconnected());
    t->seekNext();
    ASSERT_EQ(0, t->stat());
    EXPECT_EQ(40u, t->id());
}

TEST_F(ClassLibraryOnServer, WithoutAutoReconnectTheBrokenLinkIsReported)
{
    auto t = openPeople();
    insertAll(*t, {10, 20});
    t->seekFirst();
    ASSERT_EQ(0, t->stat());

    // No server is started again and the switch is off, so the read can only report the lost link,
    // as 3801.
    server.kill9();
    t->seekNext();
    EXPECT_EQ(3801, t->stat());
}

TEST_F(ClassLibraryOnServer, ATransactionCutByTheServerIsLostNotReplayed)
{
    auto t = openPeople();
    insertAll(*t, {10});
    db->beginTrn(0);
    ASSERT_EQ(0, db->stat());
    insertAll(*t, {20});

    const unsigned short port = server.port();
    server.kill9();
    ASSERT_TRUE(server.start(dir.path(), port));
    g_enableAutoReconnect = true;

    // The commit may reach a connection that never saw the begin, so a status of 0 would be a
    // false report.
    db->endTrn();
    EXPECT_NE(0, db->stat()) << "the commit of a transaction the server lost must not report success";

    t->put(20);
    t->seek();
    EXPECT_EQ(4, t->stat()) << "nothing of the lost transaction is there";
    t->put(10);
    t->seek();
    EXPECT_EQ(0, t->stat()) << "what was committed before stays";
}

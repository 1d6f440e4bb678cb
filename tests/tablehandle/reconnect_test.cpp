// Reconnection: the reconnect request and the reopen walk over the handles
// of one connection (grouped by the connection bytes of the identifier).

#include "tests/tablehandle/tableFixture.h"

#include <cstring>

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;
using namespace qvtest;

namespace {

// Drives nsdatabase::reconnect() against the scripted entry, which answers with pushed replies and
// records the calls it gets. The Reconnect fixture connects three handles with connection()
// replies, which fill the first four identifier bytes with one value, so db and b share a
// connection and c has its own. The tests plant saved positions in the position blocks with
// saveReopenData(), reconnect, and compare the recorded operations: one connect request, then one
// reopen for each open table of the connection. Calls made while preparing are recorded too, so
// script::clear() has to come before the step being measured.
reply connection(unsigned char id)
{
    reply r;
    r.action = [id](recordedCall&, void*, void*, unsigned*, void*, unsigned char* cid) {
        std::memset(cid, id, 4);
    };
    return r;
}

// Writes a saved position by hand: the kind at byte 12, the length at byte 13, the data from byte
// 14. The length has one byte, so data must stay within 255 bytes.
void saveReopenData(testTable* t, unsigned char kind, std::vector<unsigned char> data)
{
    unsigned char* pb = t->posblk();
    pb[12] = kind;
    pb[13] = static_cast<unsigned char>(data.size());
    // data() of an empty vector may be null, which memcpy must not get even for a length of 0.
    if (!data.empty())
        std::memcpy(pb + 14, data.data(), data.size());
}

class Reconnect : public TableHandle
{
protected:
    handlePtr b, c, engine;

    void SetUp() override
    {
        TableHandle::SetUp();
        b.reset(new nsdatabase());
        c.reset(new nsdatabase());
        engine.reset(new nsdatabase());
        for (nsdatabase* h : {db.get(), b.get(), c.get()})
            ASSERT_TRUE(h->setUseQuorvella());
        // db and b name different databases but get identifier 1, while c names the database of db
        // and gets 9. Grouping by URI instead of by identifier would therefore fail the tests.
        const struct
        {
            nsdatabase* handle;
            const char* uri;
            unsigned char connectionId;
        } connections[] = {{db.get(), "qorp://host/db?dbfile=s", 1},
                           {b.get(), "qorp://host/db2", 1},
                           {c.get(), "qorp://host/db", 9}};
        for (const auto& k : connections)
        {
            k.handle->setUri(k.uri);
            script::push(connection(k.connectionId));
            ASSERT_TRUE(k.handle->connect(k.uri));
        }
        script::clear();
    }
    void TearDown() override
    {
        // Tables must go before their handles. A table deleted inside a test is still listed here,
        // so test() has to filter it out.
        for (testTable* t : tables)
            if (nstable::test(t))
                delete t;
        // The base TearDown() walks the same vector and must find nothing left to delete.
        tables.clear();
        b.reset();
        c.reset();
        engine.reset();
        TableHandle::TearDown();
    }
};

}  // namespace

TEST_F(Reconnect, ReopensTheOpenTablesOfTheConnection)
{
    // Registry entries 0 and 140 of the first handle, the others freed.
    std::vector<testTable*> mine;
    // The last of the 141 tables lands in entry 140, so the walk has to cross a long gap of freed
    // entries.
    for (int i = 0; i <= 140; ++i)
        mine.push_back(newTable());
    for (int i = 1; i < 140; ++i)
        delete mine[i];
    ASSERT_EQ(2, db->openTableCount());
    ASSERT_EQ(mine[140], db->tables()[140]);
    script::clear();
    mine[0]->open("qorp://host/db?dbfile=t0", QV_OPEN_READONLY);
    mine[140]->open("qorp://host/db?dbfile=t140");
    mine[140]->setKeyNum(3);
    saveReopenData(mine[0], 1, {});
    saveReopenData(mine[140], 0, {10, 11, 12, 13, 14});

    testTable* other = openTable("qorp://host/db2?dbfile=u", QV_OPEN_NORMAL, b.get());
    newTable(b.get());  // closed: not reopened
    openTable("qorp://host/db?dbfile=c", QV_OPEN_NORMAL, c.get());
    openTable("e.dat", QV_OPEN_NORMAL, engine.get());
    script::clear();

    EXPECT_TRUE(db->reconnect());
    // 297 stands for mine[0], opened read-only, and the two 97 for mine[140] and other. The closed
    // table and the tables of c and engine add nothing.
    EXPECT_EQ((std::vector<unsigned short>{OP_CONNECT, 297, 97, 97}), script::ops());
    const std::vector<recordedCall>& calls = script::calls();
    EXPECT_EQ(4, calls[0].keynum);
    // The text has 23 characters; the length 24 takes in the terminating zero.
    EXPECT_EQ(std::string("qorp://host/db?dbfile=s", 24), calls[0].key);

    const recordedCall& r0 = calls[1];
    EXPECT_EQ(static_cast<void*>(mine[0]->posblk()), r0.posblkPtr);
    EXPECT_EQ(std::string("qorp://host/db?dbfile=t0", 25), r0.key);
    EXPECT_EQ(QV_OPEN_READONLY, r0.keynum);
    EXPECT_EQ(testTable::DATA_SIZE, r0.datalen);
    EXPECT_EQ(0, r0.data[0]);
    EXPECT_EQ(0, r0.data[1]);

    const recordedCall& r140 = calls[2];
    EXPECT_EQ(static_cast<void*>(mine[140]->posblk()), r140.posblkPtr);
    // The key number 3 set above, the saved length 5, then the five saved bytes.
    EXPECT_EQ((std::vector<unsigned char>{3, 5, 10, 11, 12, 13, 14, 0}),
              std::vector<unsigned char>(r140.data.begin(), r140.data.begin() + 8));

    EXPECT_EQ(static_cast<void*>(other->posblk()), calls[3].posblkPtr);
    EXPECT_TRUE(db->isReconnected());
    EXPECT_TRUE(b->isReconnected());
    EXPECT_FALSE(c->isReconnected());
    EXPECT_FALSE(engine->isReconnected());

    // One handle alone.
    script::clear();
    EXPECT_TRUE(db->doReopenTables());
    EXPECT_EQ((std::vector<unsigned short>{297, 97}), script::ops());
}

TEST_F(Reconnect, RequestHoldsTheSavedPositionAlsoInASmallBuffer)
{
    testTable* t = openTable("qorp://host/db?dbfile=t1");
    // The request needs 2 + 5 = 7 bytes, more than the table's buffer now offers, and must still
    // go out whole.
    t->setBuflen(3);
    saveReopenData(t, 0, {1, 2, 3, 4, 5});
    EXPECT_TRUE(db->reconnect());
    const recordedCall r = script::callsOf(OP_REOPEN).at(0);
    EXPECT_EQ(7u, r.datalen);
    EXPECT_EQ((std::vector<unsigned char>{0, 5, 1, 2, 3, 4, 5}), r.data);
}

TEST_F(Reconnect, FailuresEndTheWalk)
{
    testTable* t1 = openTable("qorp://host/db?dbfile=t1");
    openTable("qorp://host/db2?dbfile=t2", QV_OPEN_NORMAL, b.get());

    // A reopen that fails ends the walk: the other handle stays as it was.
    script::answer(OP_REOPEN, reply::status(STATUS_TABLE_NOTOPEN));
    EXPECT_FALSE(db->reconnect());
    EXPECT_EQ(STATUS_TABLE_NOTOPEN, db->stat());
    EXPECT_EQ(1u, script::callsOf(OP_REOPEN).size());

    // A saved position longer than its place is refused, not read past.
    script::clear();
    t1->posblk()[13] = 99;
    EXPECT_FALSE(db->reconnect());
    EXPECT_EQ(STATUS_INVALID_BOOKMARK, db->stat());
    EXPECT_TRUE(script::callsOf(OP_REOPEN).empty());
    t1->posblk()[13] = 0;

    // The reconnect request itself fails.
    script::clear();
    script::push(ERROR_QV_CONNECTION_FAILURE);
    EXPECT_FALSE(db->reconnect());
    EXPECT_EQ(ERROR_QV_CONNECTION_FAILURE, db->stat());
    EXPECT_EQ((std::vector<unsigned short>{OP_CONNECT}), script::ops());
}

TEST_F(Reconnect, RefusedInsideATransactionOrSnapshotOrOnAnEngine)
{
    db->beginTrn(TRN_ISO_READ_COMMITED);
    script::clear();
    // dropTable() takes this 7 and leaves it as the status, so finding 7 after the refusal shows
    // that reconnect() did not touch it.
    script::push(7);
    db->dropTable("x.dat");
    script::clear();
    EXPECT_FALSE(db->reconnect());
    EXPECT_EQ(7, db->stat());
    db->endTrn();

    db->beginSnapshot(CONSISTENT_READ, nullptr);
    script::clear();
    EXPECT_FALSE(db->reconnect());
    db->endSnapshot();

    EXPECT_FALSE(engine->reconnect());
    EXPECT_FALSE(engine->disconnectForReconnectTest());
    EXPECT_TRUE(script::callsOf(OP_CONNECT).empty());
}

TEST_F(Reconnect, SchemaHookFailureEndsTheWalk)
{
    struct schemaDatabase : nsdatabase
    {
        int reopens = 0;
        bool doReopenDatabaseSchema() override
        {
            ++reopens;
            return false;
        }
    };
    schemaDatabase* s = new schemaDatabase();
    ASSERT_TRUE(s->setUseQuorvella());
    s->setUri("qorp://host/db3");
    script::push(connection(1));
    s->connect("qorp://host/db3");
    openTable("qorp://host/db3?dbfile=t", QV_OPEN_NORMAL, s);
    script::clear();
    EXPECT_FALSE(s->reconnect());
    EXPECT_EQ(1, s->reopens);
    EXPECT_TRUE(script::callsOf(OP_REOPEN).empty());
    // These tables are on s, so they must be deleted before s is released and cannot wait for
    // TearDown().
    for (testTable* t : tables)
        delete t;
    tables.clear();
    s->release();
}

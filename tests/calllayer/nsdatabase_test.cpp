// The database handle over scripted entries: binding, engine slots and
// client identifiers, settings, the table registry, reset and the reconnect
// test after a failed request.

#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/client/nstable.h"
#include "db/protocol/qorp/statusCodes.h"
#include "rtl/exception.h"
#include "tests/support/handles.h"
#include "tests/support/scriptedEntry.h"
#include "tests/support/testTable.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;
using qvtest::handlePtr;
using qvtest::script;

namespace {

// Follows a database handle from construction to destruction over scripted entries. Construction
// binds an entry and takes an engine slot, whose number becomes part of the client identifier;
// tables then register with the handle and hold references to it, and reset or deletion takes all
// this down again. Most checks read the handle's state and the recorded operations side by side.
// The entry points, the reconnect flag and the table check are shared by the whole process, so the
// fixture puts them back after each test.
std::array<unsigned char, 16> cidOf(const nsdatabase& db)
{
    std::array<unsigned char, 16> a;
    std::copy(db.clientID(), db.clientID() + 16, a.begin());
    return a;
}

// The slot number is stored low byte first in the last two bytes of the identifier: 5 and 1 there
// give 5 + 256 = 261.
unsigned slotOf(const nsdatabase& db)
{
    return db.clientID()[14] | (db.clientID()[15] << 8);
}

class DatabaseHandle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        script::install();
        g_enableAutoReconnect = false;
    }
    // Restores what tests change for the whole process. One that removed the call library's entry
    // would otherwise leave later tests unable to switch to it.
    void TearDown() override
    {
        g_enableAutoReconnect = false;
        nsdatabase::setCheckTablePtr(false);
        setQvrllaEntryPoint(&qvtest::callLibraryEntry);
    }
};

}  // namespace

TEST_F(DatabaseHandle, ConstructionBindsTheEngineAndMakesTheIdentifier)
{
    handlePtr db(new nsdatabase());
    EXPECT_EQ(0, db->stat());
    EXPECT_EQ(&qvtest::engineEntry, db->btrvFunc());
    EXPECT_FALSE(db->isUseQuorvella());
    // The creator holds this first reference; each registered table adds another.
    EXPECT_EQ(1, db->refCount());
    EXPECT_EQ(10, db->lockWaitCount());
    EXPECT_EQ(100, db->lockWaitTime());
    EXPECT_EQ(0, db->openTableCount());
    EXPECT_STREQ("", db->uri());
    // The call library's entry is known: long file names without asking.
    EXPECT_TRUE(db->useLongFilename());
    EXPECT_TRUE(script::calls().empty());

    std::array<unsigned char, 16> cid = cidOf(*db);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(0, cid[i]) << i;
    EXPECT_EQ('G', cid[12]);
    EXPECT_EQ('X', cid[13]);
    // Slot numbers start at 1, which keeps 0 free to mean that a handle has no slot.
    EXPECT_GE(slotOf(*db), 1u);
}

TEST_F(DatabaseHandle, ConstructionAsksTheEngineVersionForLongFileNames)
{
    static const struct
    {
        unsigned char client, engine;
        bool longNames;
    } cases[] = {{8, 8, false}, {9, 0, true}, {0, 9, true}, {10, 7, true}};
    // With this entry known, construction would allow long file names without sending the version
    // request under test.
    setQvrllaEntryPoint(nullptr);  // and none can be loaded here
    for (const auto& c : cases)
    {
        script::clear();
        // The first record stands for the client and the second for the engine. A major number of
        // 9 or more in either one is enough: 10 with 7 allows long names, 8 with 8 does not.
        script::push(qvtest::reply::withData({c.client, 0, 0, 0, 'N', c.engine, 0, 0, 0, 'W'}));
        handlePtr db(new nsdatabase());
        EXPECT_EQ(c.longNames, db->useLongFilename()) << int(c.client) << "/" << int(c.engine);
        ASSERT_EQ(1u, script::calls().size());
        const qvtest::recordedCall& v = script::calls()[0];
        EXPECT_EQ(OP_VERSION, v.op);
        EXPECT_EQ(std::vector<unsigned char>(128, 0), v.posblk);
        EXPECT_EQ(20u, v.datalen);
        EXPECT_EQ(0, v.keynum);
    }
}

TEST_F(DatabaseHandle, The2001stHandleHasNoSlotAndFreedSlotsAreReused)
{
    // The handles have to stay alive together, since each gives its slot back when it is
    // destroyed.
    std::vector<handlePtr> live;
    std::vector<unsigned> used;
    for (int i = 0; i < ENGINE_SLOT_COUNT; ++i)
    {
        live.emplace_back(new nsdatabase());
        ASSERT_EQ(0, live.back()->stat()) << i;
    }
    handlePtr extra(new nsdatabase());
    // Running out of slots does not throw; it shows as status -1 and an identifier of zeros.
    EXPECT_EQ(-1, extra->stat());
    EXPECT_EQ((std::array<unsigned char, 16>{}), cidOf(*extra));
    // Without a slot it still calls its entry.
    script::clear();
    extra->dropTable("t1");
    EXPECT_EQ(1u, script::calls().size());
    extra.reset();  // frees no slot

    // Still no slot is free, which shows that destroying the handle without one gave nothing back.
    EXPECT_EQ(-1, handlePtr(new nsdatabase())->stat());

    unsigned freedA = slotOf(*live[7]), freedB = slotOf(*live[1500]);
    // The higher slot is released first, so handing slots out in order of release would give a the
    // wrong one.
    live[1500].reset();
    live[7].reset();
    handlePtr a(new nsdatabase());
    handlePtr b(new nsdatabase());
    EXPECT_EQ(0, a->stat());
    EXPECT_EQ(freedA, slotOf(*a));  // the lowest free slot first
    EXPECT_EQ(freedB, slotOf(*b));
}

TEST_F(DatabaseHandle, CloneAndAssignmentCopyTheSettings)
{
    handlePtr src(new nsdatabase());
    // The switch comes before the waits are set, because a handle that moves to the call library
    // has its waits set to 0.
    ASSERT_TRUE(src->setUseQuorvella());
    src->setLockWaitCount(5);
    src->setLockWaitTime(300);
    src->setLocalSharing(true);
    src->setAssociate();
    src->setUri("qorp://host/db?dbfile=schema");

    handlePtr copy(src->clone());
    EXPECT_EQ(5, copy->lockWaitCount());
    EXPECT_EQ(300, copy->lockWaitTime());
    EXPECT_TRUE(copy->isAssociate());
    EXPECT_TRUE(copy->uriMode());
    EXPECT_TRUE(copy->useLongFilename());
    // Local sharing is the one setting here that a clone does not take over.
    EXPECT_FALSE(copy->localSharing());
    EXPECT_STREQ(src->uri(), copy->uri());
    EXPECT_TRUE(copy->isUseQuorvella());
    // A clone is a client of its own, with its own slot and a reference count starting at 1.
    EXPECT_NE(slotOf(*src), slotOf(*copy));
    EXPECT_EQ(1, copy->refCount());

    handlePtr target(new nsdatabase());
    unsigned slot = slotOf(*target);
    *target = *src;
    EXPECT_EQ(5, target->lockWaitCount());
    EXPECT_EQ(300, target->lockWaitTime());
    EXPECT_TRUE(target->isAssociate());
    EXPECT_TRUE(target->isUseQuorvella());
    EXPECT_STREQ("qorp://host/db?dbfile=schema", target->uri());
    // Assignment replaces the settings but not the identity: the target keeps its slot.
    EXPECT_EQ(slot, slotOf(*target));

    *target = *target;
    // Assigning a handle to itself must not empty the URI before it is copied.
    EXPECT_STREQ("qorp://host/db?dbfile=schema", target->uri());
}

TEST_F(DatabaseHandle, SetUriKeepsUrisAndChecksLocalPaths)
{
    handlePtr db(new nsdatabase());
    EXPECT_TRUE(db->setUri("btrv://host/db?dbfile=s.dat"));
    EXPECT_TRUE(db->uriMode());
    // A local path is checked for existence. The false result is a report only, since the path is
    // stored all the same.
    EXPECT_FALSE(db->setUri("/no/such/qv/folder"));
    EXPECT_FALSE(db->uriMode());
    EXPECT_STREQ("/no/such/qv/folder", db->uri());
    EXPECT_TRUE(db->setUri("/tmp"));

    // Without long names a relative path becomes absolute, case kept.
    db->setUseLongFilename(false);
    EXPECT_TRUE(db->setUri("."));
    EXPECT_EQ('/', db->uri()[0]);
    EXPECT_TRUE(db->setUri("qorp://Host/Db"));
    // A URI is exempt from the change to an absolute path and keeps its text.
    EXPECT_STREQ("qorp://Host/Db", db->uri());

    // Too long for the URI area: refused, not cut.
    std::string longUri = "qorp://host/" + std::string(300, 'd');
    EXPECT_FALSE(db->setUri(longUri.c_str()));
    // Unlike a missing folder, a text of 312 characters is not kept, and the old URI is gone too.
    EXPECT_STREQ("", db->uri());
}

TEST_F(DatabaseHandle, TablesRegisterAndHoldAReference)
{
    handlePtr db(new nsdatabase());
    qvtest::testTable* t1 = new qvtest::testTable(db.get());
    qvtest::testTable* t2 = new qvtest::testTable(db.get());
    EXPECT_EQ(2, db->openTableCount());
    // One reference belongs to the creator and one to each of the two tables.
    EXPECT_EQ(3, db->refCount());
    EXPECT_TRUE(db->findTable(t2));
    EXPECT_EQ(t1, db->tables()[0]);
    EXPECT_EQ(t2, db->tables()[1]);
    delete t1;
    EXPECT_EQ(1, db->openTableCount());
    EXPECT_EQ(2, db->refCount());
    // The entry is left empty and later tables do not move up, so code walking the registry must
    // expect null entries.
    EXPECT_EQ(nullptr, db->tables()[0]);
    qvtest::testTable* t3 = new qvtest::testTable(db.get());
    EXPECT_EQ(t3, db->tables()[0]);  // the first free entry
    // Releasing a table with a single reference has the same effect on the registry and the count
    // as deleting it.
    t2->release();
    t3->release();
    EXPECT_EQ(0, db->openTableCount());
    EXPECT_EQ(1, db->refCount());
}

TEST_F(DatabaseHandle, The151stTableIsRefused)
{
    handlePtr db(new nsdatabase());
    std::vector<qvtest::testTable*> tables;
    for (int i = 0; i < nsdatabase::maxtables; ++i)
        tables.push_back(new qvtest::testTable(db.get()));
    EXPECT_EQ(150, db->openTableCount());
    qvtest::testTable* extra = new qvtest::testTable(db.get());
    // A constructor can return no status, so the refusal is stored in the table, which then has no
    // database.
    EXPECT_EQ(STATUS_LMITS_MAX_TABLES, extra->stat());
    EXPECT_EQ(nullptr, extra->nsdb());
    // 150 registered tables and the creator; the refused one took no reference.
    EXPECT_EQ(151, db->refCount());
    script::clear();
    // Clearing the status makes sure that the value seen after open was set by open itself.
    extra->setStat(0);
    extra->open("t.dat");
    EXPECT_EQ(STATUS_LMITS_MAX_TABLES, extra->stat());
    EXPECT_TRUE(script::calls().empty());
    delete extra;
    EXPECT_EQ(150, db->openTableCount());
    // Deleting a table that was never registered must not give up a reference it did not hold.
    EXPECT_EQ(151, db->refCount());
    for (qvtest::testTable* t : tables)
        delete t;
    EXPECT_EQ(1, db->refCount());
}

TEST_F(DatabaseHandle, TestTablePtrWithTheCheckOnAndOff)
{
    handlePtr db(new nsdatabase());
    qvtest::testTable* tb = new qvtest::testTable(db.get());
    int notATable = 0;
    // The address of a local int, which can never be that of a registered table.
    nstable* stranger = reinterpret_cast<nstable*>(&notATable);

    EXPECT_TRUE(nsdatabase::testTablePtr(stranger));  // check off: anything passes
    nsdatabase::setCheckTablePtr(true);
    EXPECT_TRUE(nsdatabase::testTablePtr(tb));
    EXPECT_FALSE(nsdatabase::testTablePtr(stranger));

    db->setTestPtrIgnore(true);
    // The ignore flag makes the next check fail even for a real table and is used up by it.
    EXPECT_FALSE(nsdatabase::testTablePtr(tb));  // once
    EXPECT_FALSE(db->isTestPtrIgnore());
    EXPECT_TRUE(nsdatabase::testTablePtr(tb));

    delete tb;
    EXPECT_FALSE(nsdatabase::testTablePtr(tb));
}

TEST_F(DatabaseHandle, ResetDeletesTablesEndsWorkAndRestoresDefaults)
{
    handlePtr db(new nsdatabase());
    ASSERT_TRUE(db->setUseQuorvella());
    db->setUri("qorp://host/db");
    qvtest::testTable* plain = new qvtest::testTable(db.get());
    qvtest::testTable* shared = new qvtest::testTable(db.get());
    shared->setShared();
    // Marking a table as shared takes it out of the open count, from 2 to 1.
    EXPECT_EQ(1, db->openTableCount());
    db->beginTrn(TRN_ISO_READ_COMMITED);
    // Two nested begins must still be ended by a single OP_END_TRANSACTION in the reset.
    db->beginTrn(TRN_ISO_READ_COMMITED);
    db->beginSnapshot(CONSISTENT_READ, nullptr);
    script::clear();
    // Three good replies cover the snapshot end, the transaction end and the reset; the error then
    // meets OP_STOP, and the status must remain 0 in spite of it.
    script::push(0, 3);
    script::push(ERROR_QV_NOT_CONNECTED);  // from the stop

    db->reset();
    EXPECT_EQ(0, db->stat());
    // The order matters: open work is ended before the engine side is reset and stopped.
    EXPECT_EQ((std::vector<unsigned short>{OP_END_SNAPSHOT, OP_END_TRANSACTION, OP_RESET, OP_STOP}),
              script::ops());
    for (const qvtest::recordedCall& c : script::callsOf(OP_RESET))
    {
        EXPECT_EQ(nullptr, c.posblkPtr);
        EXPECT_EQ(nullptr, c.dataPtr);
        EXPECT_EQ(0, c.keynum);
    }
    EXPECT_FALSE(nstable::test(plain));
    EXPECT_TRUE(nstable::test(shared));
    EXPECT_EQ(0, db->enableTrn());
    EXPECT_EQ(0, db->openTableCount());
    EXPECT_EQ(10, db->lockWaitCount());
    EXPECT_EQ(100, db->lockWaitTime());
    EXPECT_STREQ("", db->uri());
    EXPECT_FALSE(db->isUseQuorvella());  // back on the engine
    // The creator's reference and the one of the surviving shared table.
    EXPECT_EQ(2, db->refCount());        // the shared table keeps its reference

    shared->release();
    db->release();  // the shared table's reference, dropped by its owner
}

TEST_F(DatabaseHandle, ResetKeepsAHandleThatOnlyItsTablesHeld)
{
    // A plain pointer is used because the handle destroys itself during the test; a handlePtr
    // would release it a second time.
    nsdatabase* db = new nsdatabase();
    qvtest::testTable* tb = new qvtest::testTable(db);
    db->release();  // the tables hold the handle now
    EXPECT_EQ(1, db->refCount());
    script::clear();
    // Deleting the table gives up the last reference while reset is still running, so the handle
    // must outlive that step and go at the end. After this call neither db nor tb may be used.
    tb->nsdb()->reset();  // deletes the table, then the handle itself
    EXPECT_FALSE(nstable::test(tb));
    // The reset asked for, then the one of the handle's destruction.
    EXPECT_EQ((std::vector<unsigned short>{OP_RESET, OP_STOP, OP_RESET, OP_STOP}), script::ops());
}

TEST_F(DatabaseHandle, DeletionDeletesItsTablesAndResetsTheEngineSide)
{
    nsdatabase* db = new nsdatabase();
    qvtest::testTable* tb = new qvtest::testTable(db);
    script::clear();
    // The count is 2 here, yet a direct delete does not look at it and takes the table along.
    delete db;  // the table's reference does not keep it
    EXPECT_FALSE(nstable::test(tb));
    EXPECT_EQ((std::vector<unsigned short>{OP_RESET, OP_STOP}), script::ops());
}

TEST_F(DatabaseHandle, QorpUriWithoutCallLibraryGivesStatus20)
{
    handlePtr db(new nsdatabase());
    // Removed after construction, so the handle is on the engine and the switch fails at the
    // request.
    setQvrllaEntryPoint(nullptr);
    script::clear();
    db->dropTable("qorp://host/db/t1");
    EXPECT_EQ(STATUS_REQUESTER_DEACTIVE, db->stat());
    // The request is not sent to the engine in place of the missing library.
    EXPECT_TRUE(script::calls().empty());
    EXPECT_EQ(&qvtest::engineEntry, db->btrvFunc());
    EXPECT_FALSE(db->setUseQuorvella());
    EXPECT_EQ(10, db->lockWaitCount());
}

TEST_F(DatabaseHandle, ReconnectTestAfterAFailedRequest)
{
    static const struct
    {
        short stat;
        bool autoReconnect;
        // Being a connection error is not enough: 3899 leads to a reconnect, while 3102, too much
        // data or an already reconnected state do not.
        bool reconnects;
    } cases[] = {
        {ERROR_QV_CONNECTION_FAILURE, true, true},
        {ERROR_QV_HOSTNAME_NOT_FOUND, true, true},
        {3899, true, true},
        {ERROR_QV_NET_TOO_BIGDATA, true, false},
        {3102, true, false},
        {ERROR_QV_RECONNECTED, true, false},
        {ERROR_QV_CONNECTION_FAILURE, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.stat << (c.autoReconnect ? " on" : " off"));
        handlePtr db(new nsdatabase());
        ASSERT_TRUE(db->setUseQuorvella());
        // The reconnect uses the URI set here, not the one named in the failing request.
        db->setUri("qorp://host/db?dbfile=s");
        g_enableAutoReconnect = c.autoReconnect;
        script::clear();
        script::push(c.stat);
        db->dropTable("qorp://host/db/t1");
        EXPECT_EQ(c.stat, db->stat());  // not repeated; its own status stays
        std::vector<qvtest::recordedCall> rc = script::callsOf(OP_CONNECT);
        // Exactly one attempt is made for each failed request.
        ASSERT_EQ(c.reconnects ? 1u : 0u, rc.size());
        EXPECT_EQ(c.reconnects, db->isReconnected());
        if (c.reconnects)
        {
            EXPECT_EQ(4, rc[0].keynum);
            // The length 24 takes in the zero after the 23 characters, which is sent as part of
            // the key.
            EXPECT_EQ(std::string("qorp://host/db?dbfile=s", 24), rc[0].key);
            EXPECT_EQ(nullptr, rc[0].posblkPtr);
            EXPECT_EQ(nullptr, rc[0].dataPtr);
            EXPECT_EQ(0u, rc[0].datalen);
        }
        // Switched off before db is destroyed, since its destruction sends a reset and a stop that
        // should not start reconnects.
        g_enableAutoReconnect = false;
    }
}

TEST_F(DatabaseHandle, NoReconnectOnTheEngineOrInsideATransaction)
{
    g_enableAutoReconnect = true;
    handlePtr engine(new nsdatabase());
    script::push(ERROR_QV_CONNECTION_FAILURE);
    engine->dropTable("t1");
    // Handles on the engine do not reconnect, even for a status that triggers it on the call
    // library.
    EXPECT_TRUE(script::callsOf(OP_CONNECT).empty());

    handlePtr db(new nsdatabase());
    ASSERT_TRUE(db->setUseQuorvella());
    db->beginTrn(TRN_ISO_READ_COMMITED);
    script::clear();
    script::push(ERROR_QV_CONNECTION_FAILURE);
    db->dropTable("qorp://host/db/t1");
    EXPECT_EQ(ERROR_QV_CONNECTION_FAILURE, db->stat());
    // A new connection would not carry the open transaction, so the error is passed on and nothing
    // follows the failed request.
    EXPECT_EQ((std::vector<unsigned short>{OP_CREATE}), script::ops());
    db->abortTrn();
}

TEST_F(DatabaseHandle, ThrowErrorWithATableNamesItsUri)
{
    handlePtr db(new nsdatabase());
    qvtest::testTable* tb = new qvtest::testTable(db.get());
    script::push(STATUS_TABLE_NOTOPEN);
    // The open fails, but the table remembers its name, which the message below needs.
    tb->open("t1.dat");
    ASSERT_EQ(STATUS_TABLE_NOTOPEN, tb->stat());
    try
    {
        nstable::throwError("open", tb);
        FAIL();
    }
    catch (const hvn::rtl::exception& e)
    {
        EXPECT_EQ(STATUS_TABLE_NOTOPEN, *hvn::rtl::getCode(e));
        // The thrown text is the table's own status message with the caption in front and a line
        // break at the end; statMsg below gives it without either.
        EXPECT_EQ("[open]\ntable_name:t1.dat \nThe error occurred by database operation. \n"
                  "The error code is 12.\nProcessing is stopped.\n",
                  *hvn::rtl::getMsg(e));
    }
    char buf[1024] = "";
    EXPECT_STREQ("table_name:t1.dat \nThe error occurred by database operation. \n"
                 "The error code is 12.\nProcessing is stopped.",
                 tb->statMsg(buf));
    tb->release();
}

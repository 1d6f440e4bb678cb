// Transactions, snapshots and connections of the database handle.

#include "tests/tablehandle/tableFixture.h"

#include "db/protocol/qorp/blobHeader.h"
#include "db/protocol/qorp/client/binlogPos.h"

#include <cstring>

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;
using namespace qvtest;

// Checks what a database handle sends for transactions, snapshots and connections, and what it
// refuses without sending. Replies are pushed in the order in which the coming calls will take
// them; then the recorded operations and the handle's status are compared. Nested begins are
// counted in the handle, so the outermost begin and its matching end reach the entry, while an
// abort or a snapshot reset drops all levels with one call. Some tests first plant a known status
// through dropTable(), so that a status left over from before can be told from a new one.
TEST_F(TableHandle, NestedTransactionsSendTheOutermostOnly)
{
    db->beginTrn(TRN_ISO_READ_COMMITED);
    db->beginTrn(TRN_ISO_READ_COMMITED);
    // The depth is 2 although one begin was sent: the inner begin and the first endTrn() just move
    // the counter.
    EXPECT_EQ(2, db->enableTrn());
    db->endTrn();
    EXPECT_EQ((std::vector<unsigned short>{19}), script::ops());
    db->endTrn();
    EXPECT_EQ((std::vector<unsigned short>{19, 20}), script::ops());
    EXPECT_EQ(0, db->enableTrn());
    EXPECT_TRUE(nsdatabase::trnsactionFlushWaitStatus());

    for (const recordedCall& c : script::calls())
    {
        EXPECT_EQ(nullptr, c.posblkPtr);
        EXPECT_EQ(nullptr, c.dataPtr);
        EXPECT_FALSE(c.hasDatalen);
        EXPECT_EQ(0, c.keynum);
    }

    script::clear();
    db->endTrn();  // without a transaction: nothing
    EXPECT_TRUE(script::calls().empty());
    EXPECT_EQ(0, db->enableTrn());

    db->beginTrn(MULTILOCK_GAP);
    db->beginTrn(MULTILOCK_GAP);
    db->beginTrn(MULTILOCK_GAP);
    db->abortTrn();
    // Three begins and one abort make one call each, and the depth falls from 3 straight to 0.
    EXPECT_EQ((std::vector<unsigned short>{19 + 2800, 21}), script::ops());
    EXPECT_EQ(0, db->enableTrn());

    script::clear();
    // A begin that the entry refuses must not raise the depth, or the next begin would count as
    // nested and not be sent.
    script::push(STATUS_ALREADY_INTRANSACTION);
    db->beginTrn(PARALLEL_TRN);
    EXPECT_EQ(STATUS_ALREADY_INTRANSACTION, db->stat());
    EXPECT_EQ(0, db->enableTrn());
}

TEST_F(TableHandle, AssociateHandlesRefuseTransactionsAndConnections)
{
    db->setAssociate();
    db->beginTrn(TRN_ISO_READ_COMMITED);
    EXPECT_EQ(STATUS_NOSUPPORT_OP, db->stat());
    // The 0 replaces the status that beginTrn() left, so the STATUS_NOSUPPORT_OP read below must
    // come from connect() itself.
    script::push(0);
    db->dropTable("x.dat");
    script::clear();
    EXPECT_FALSE(db->connect("qorp://host/db"));
    EXPECT_EQ(STATUS_NOSUPPORT_OP, db->stat());
    EXPECT_FALSE(db->disconnect());
    // Off the call library beginSnapshot() does nothing and keeps the status, as the next test
    // shows; the switch is needed to reach the refusal.
    onCallLibrary();
    db->beginSnapshot(CONSISTENT_READ, nullptr);
    EXPECT_EQ(STATUS_NOSUPPORT_OP, db->stat());
    EXPECT_TRUE(script::calls().empty());
    EXPECT_FALSE(db->checkAssociate());
}

TEST_F(TableHandle, SnapshotsOnlyOnTheCallLibrary)
{
    // The planted 5 must survive both snapshot calls, which shows that they leave the status alone
    // as well as the entry.
    script::push(5);
    db->dropTable("x.dat");
    script::clear();
    db->beginSnapshot(CONSISTENT_READ, nullptr);
    db->endSnapshot();
    EXPECT_TRUE(script::calls().empty());
    EXPECT_EQ(5, db->stat());

    onCallLibrary();
    db->beginSnapshot(CONSISTENT_READ, nullptr);
    db->beginSnapshot(CONSISTENT_READ, nullptr);
    db->endSnapshot();
    db->endSnapshot();
    db->endSnapshot();  // one too many: nothing
    EXPECT_EQ((std::vector<unsigned short>{4088, 89}), script::ops());
    EXPECT_EQ(0u, script::calls()[0].datalen);

    script::clear();
    db->beginSnapshot(MULTILOCK_GAP_SHARE, nullptr);
    db->beginSnapshot(MULTILOCK_GAP_SHARE, nullptr);
    db->resetSnapshot();
    EXPECT_EQ((std::vector<unsigned short>{2088, 89}), script::ops());
}

TEST_F(TableHandle, SnapshotWithTheReplicationPosition)
{
    onCallLibrary();
    // Builds a reply from the raw bytes of a binlogPosWire. The bytes are copied into the vector
    // before w goes out of scope; both texts must fit their arrays with the terminating zero,
    // since strcpy checks nothing.
    auto position = [](char type, const char* gtid) {
        binlogPosWire w = {};
        w.pos = 0x1122334455667788ull;
        w.type = type;
        std::strcpy(w.filename, "binlog.000042");
        std::strcpy(w.gtidBuffer, gtid);
        const unsigned char* p = reinterpret_cast<const unsigned char*>(&w);
        return reply::withData(std::vector<unsigned char>(p, p + sizeof(w)));
    };

    binlogPos maria;
    script::push(position(REPL_POSTYPE_MARIA_GTID, "0-1-42"));
    db->beginSnapshot(CONSISTENT_READ_WITH_BINLOG_POS, &maria);
    EXPECT_EQ(4288, script::calls()[0].op);
    EXPECT_EQ(192u, script::calls()[0].datalen);
    EXPECT_EQ(0x1122334455667788ull, maria.pos);
    EXPECT_STREQ("binlog.000042", maria.filename);
    // A short GTID stays inside the object, with gtid pointing at the object's own buffer.
    EXPECT_EQ(maria.gtidBuffer, maria.gtid);
    EXPECT_STREQ("0-1-42", maria.gtid);
    db->endSnapshot();

    // A long GTID comes as the first long value of the header.
    std::string longGtid(100, 'g');
    // One header, 8 bytes ahead of the field's data, and the 100 text bytes. hd and f point into
    // this block, so it must not be resized and must live until the snapshot has read it.
    std::vector<unsigned char> block(sizeof(hvn::db::blobHeader) + 8 + longGtid.size());
    hvn::db::blobHeader* hd = reinterpret_cast<hvn::db::blobHeader*>(block.data());
    hd->rows = 1;
    hd->fieldCount = 1;
    hvn::db::blobField* f = reinterpret_cast<hvn::db::blobField*>(block.data() + sizeof(*hd));
    f->size = static_cast<std::uint32_t>(longGtid.size());
    std::memcpy(block.data() + sizeof(*hd) + 8, longGtid.data(), longGtid.size());
    hd->nextField = reinterpret_cast<std::uintptr_t>(f);
    reply blob;
    blob.action = [hd](recordedCall&, void*, void* data, unsigned* datalen, void*, unsigned char*) {
        // The reply carries the address of the header in 8 bytes, not the block itself.
        std::uint64_t address = reinterpret_cast<std::uintptr_t>(hd);
        std::memcpy(data, &address, 8);
        *datalen = 8;
    };
    binlogPos mysql;
    script::clear();
    // The first reply has an empty GTID, upon which the handle asks again with operation 93; the
    // blob therefore has to be pushed second.
    script::push(position(REPL_POSTYPE_GTID, ""));
    script::push(blob);
    db->beginSnapshot(CONSISTENT_READ_WITH_BINLOG_POS, &mysql);
    EXPECT_EQ((std::vector<unsigned short>{4288, 93}), script::ops());
    EXPECT_EQ(longGtid, mysql.gtid);

    binlogPos copy(mysql);
    EXPECT_EQ(mysql.gtid, copy.gtid);  // the long text is shared
    binlogPos assigned;
    // Assignment must point gtid at the target's own buffer. A plainly copied pointer would still
    // lead into maria.
    assigned = maria;
    EXPECT_EQ(assigned.gtidBuffer, assigned.gtid);
    EXPECT_STREQ("0-1-42", assigned.gtid);
    db->endSnapshot();

    binlogPos failed;
    script::clear();
    script::push(position(REPL_POSTYPE_GTID, ""));
    // When the second request fails, the position falls back to REPL_POSTYPE_POS with an empty
    // text, so no GTID type is left without its GTID.
    script::push(STATUS_IO_ERROR);
    db->beginSnapshot(CONSISTENT_READ_WITH_BINLOG_POS, &failed);
    EXPECT_EQ(REPL_POSTYPE_POS, failed.type);
    EXPECT_STREQ("", failed.gtid);
    db->endSnapshot();
}

TEST_F(TableHandle, ServerIsolationFromTheClientIdentifier)
{
    EXPECT_EQ(0xFFFF, db->trxIsolationServer());
    EXPECT_EQ(0xFFFF, db->trxLockWaitTimeoutServer());
    onCallLibrary();
    reply r;
    r.action = [](recordedCall&, void*, void*, unsigned*, void*, unsigned char* cid) {
        cid[4] = SRV_ISO_REPEATABLE_READ;
        // The timeout is read low byte first: 0x32 + 0x01 * 256 = 0x132.
        cid[6] = 0x32;
        cid[7] = 0x01;
    };
    script::push(r);
    EXPECT_TRUE(db->connect("qorp://host/db"));
    EXPECT_EQ(SRV_ISO_REPEATABLE_READ, db->trxIsolationServer());
    EXPECT_EQ(0x132, db->trxLockWaitTimeoutServer());
}

TEST_F(TableHandle, ConnectAndDisconnect)
{
    EXPECT_TRUE(db->connect("/data/db"));  // a local path needs no connection
    EXPECT_TRUE(script::calls().empty());

    EXPECT_TRUE(db->connect("qorp://host/db", true));
    EXPECT_TRUE(db->isUseQuorvella());
    EXPECT_TRUE(db->connect("qorp://host/db", false));
    EXPECT_TRUE(db->disconnect("qorp://host/db"));
    EXPECT_TRUE(db->disconnect());
    EXPECT_TRUE(db->disconnectForReconnectTest());
    const std::vector<recordedCall>& c = script::calls();
    // The local path sent nothing, so the five requests are the two connects, the two disconnects
    // and disconnectForReconnectTest(). They share one operation and differ in the key number.
    ASSERT_EQ(5u, c.size());
    EXPECT_EQ(3, c[0].keynum);
    EXPECT_EQ(std::string("qorp://host/db", 15), c[0].key);
    EXPECT_EQ(nullptr, c[0].posblkPtr);
    EXPECT_EQ(nullptr, c[0].dataPtr);
    EXPECT_EQ(0u, c[0].datalen);
    EXPECT_EQ(0, c[1].keynum);
    EXPECT_EQ(1, c[2].keynum);
    EXPECT_EQ(1, c[3].keynum);
    // Without a URI the key is just its terminating zero.
    EXPECT_EQ(std::string(1, '\0'), c[3].key);
    EXPECT_EQ(5, c[4].keynum);
    for (const recordedCall& call : c)
        EXPECT_EQ(OP_CONNECT, call.op);

    script::push(ERROR_QV_CONNECTION_FAILURE);
    EXPECT_FALSE(db->connect("qorp://host/db"));
    EXPECT_EQ(ERROR_QV_CONNECTION_FAILURE, db->stat());
}

TEST_F(TableHandle, ConnectRefusedWhileOpened)
{
    // The override makes the handle look opened without any database, so the refusal can come from
    // this check alone.
    struct openedDatabase : nsdatabase
    {
        bool isOpened() const override { return true; }
    };
    openedDatabase* odb = new openedDatabase();
    script::clear();
    EXPECT_FALSE(odb->connect("qorp://host/db"));
    EXPECT_EQ(STATUS_DB_YET_OPEN, odb->stat());
    EXPECT_TRUE(script::calls().empty());
    odb->release();
}

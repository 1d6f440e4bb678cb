// The connection manager over scripted entries: what each command sends,
// the older record form, the long texts and the refusals made without a
// request.
#include "db/protocol/qorp/blobHeader.h"
#include "db/protocol/qorp/client/connMgr.h"
#include "db/protocol/qorp/statusCodes.h"
#include "tests/support/handles.h"
#include "tests/support/scriptedEntry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace qvtest {
namespace {

using hvn::db::protocol::qorp::client::connMgr;
using hvn::db::protocol::qorp::client::connRecords;
using hvn::db::protocol::qorp::client::nsdatabase;
typedef hvn::db::quorvella::connection::record record;
namespace layout = hvn::db::layout;

const unsigned short OP_SERVER_COMMAND = 94;
const unsigned short OP_GET_BLOB = 93;

// Builds three 5-byte entries, each a 16-bit major, a 16-bit minor and a type letter. Only the
// server type in the second entry and the version in the third vary, so a test can move one
// without touching the rest: versions(4, 0, 'A') ends in 'A', 4, 0, 0, 0, 'L'.
std::vector<unsigned char> versions(unsigned char pluginMajor, unsigned char pluginMinor, char serverType = 'M')
{
    return {3, 0, 8, 0, 'N', 5, 0, 7, 0, static_cast<unsigned char>(serverType), pluginMajor, 0, pluginMinor, 0, 'L'};
}

// Writes the low n bytes of v, lowest first, so put(b, 0, 0x0102, 2) stores 02 01. The caller must
// have sized b to at least at + n, as nothing grows it here, and n must not pass 8, the width of
// v.
void put(std::vector<unsigned char>& b, std::size_t at, std::uint64_t v, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

/// A reply of operation 94 whose key tells the record size.
reply listReply(std::vector<unsigned char> data, std::uint32_t recordSize)
{
    reply r = reply::withData(std::move(data));
    // The size is captured by value because the action runs long after listReply has returned. It
    // overwrites the first 4 bytes of the key area, which is where the manager learns whether
    // 88-byte or 100-byte records came back.
    r.action = [recordSize](recordedCall&, void*, void*, unsigned int*, void* keybuf, unsigned char*) {
        std::memcpy(keybuf, &recordSize, 4);
    };
    return r;
}

// Each test gets a fresh, unconnected manager over the scripted entry. Tests that need a session
// call connect() themselves, which leaves the refusals before a connection open to testing.
class ConnMgrClient : public ::testing::Test
{
protected:
    handlePtr db;
    connMgr* mgr = nullptr;

    void SetUp() override
    {
        script::install();
        g_enableAutoReconnect = false;
        db.reset(new nsdatabase());
        mgr = connMgr::create(db.get());
        // Drops whatever creating the handle and manager recorded, so a test counts only calls it
        // caused itself.
        script::clear();
    }
    void TearDown() override
    {
        // The manager was made on the handle's raw pointer, so it is released while the handle
        // still exists.
        mgr->release();
        db.reset();
    }
    void connect(unsigned char major = 3, unsigned char minor = 8, char serverType = 'M')
    {
        // The version answer must be scripted before connect(), which asks for it with operation
        // 26. The log is cleared afterwards for the same reason as in SetUp. A failed ASSERT here
        // returns from this helper only; the calling test runs on.
        script::answer(26, reply::withData(versions(major, minor, serverType)));
        ASSERT_TRUE(mgr->connect("qorp://127.0.0.1/db"));
        ASSERT_EQ(0, mgr->stat());
        script::clear();
    }
};

TEST_F(ConnMgrClient, RefusalsBeforeConnectSendNothing)
{
    struct Case {
        const char* what;
        std::function<void()> run;
        short stat;
    };
    // Two refusals are told apart. Commands without a version condition report that no connection
    // is open, while tables, views, extendedvars and slaveStatus report an unsupported operation,
    // since no server version is known yet to let them through.
    const std::vector<Case> cases = {
        {"postDisconnectOne", [&] { mgr->postDisconnectOne(5); }, hvn::db::protocol::qorp::STATUS_TABLE_YET_OPEN},
        {"postDisconnectAll", [&] { mgr->postDisconnectAll(); }, hvn::db::protocol::qorp::STATUS_TABLE_YET_OPEN},
        {"haLock", [&] { EXPECT_FALSE(mgr->haLock()); }, hvn::db::protocol::qorp::STATUS_TABLE_YET_OPEN},
        {"setRole", [&] { EXPECT_FALSE(mgr->setRole(1)); }, hvn::db::protocol::qorp::STATUS_TABLE_YET_OPEN},
        {"setTrxBlock", [&] { EXPECT_FALSE(mgr->setTrxBlock(true)); }, hvn::db::protocol::qorp::STATUS_TABLE_YET_OPEN},
        {"tables", [&] { EXPECT_EQ(0u, mgr->tables("db").size()); }, hvn::db::protocol::qorp::STATUS_NOSUPPORT_OP},
        {"views", [&] { EXPECT_EQ(0u, mgr->views("db").size()); }, hvn::db::protocol::qorp::STATUS_NOSUPPORT_OP},
        {"extendedvars", [&] { mgr->extendedvars(); }, hvn::db::protocol::qorp::STATUS_NOSUPPORT_OP},
        {"slaveStatus", [&] { mgr->slaveStatus(nullptr); }, hvn::db::protocol::qorp::STATUS_NOSUPPORT_OP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing per case makes the empty-log check below speak for this command alone.
        script::clear();
        c.run();
        EXPECT_EQ(c.stat, mgr->stat());
        EXPECT_TRUE(script::calls().empty());
    }
}

TEST_F(ConnMgrClient, VersionGateComparesTheVersionAsAWhole)
{
    struct Case {
        unsigned char major, minor;
        bool sent;
    };
    // The border lies at 3.2. 2.9 must fail although its minor 9 is above 2, and 4.0 must pass
    // although its minor 0 is below 2; comparing major and minor separately would get one of them
    // wrong.
    for (const Case& c : {Case{3, 1, false}, Case{2, 9, false}, Case{3, 2, true}, Case{4, 0, true}, Case{3, 8, true}}) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
        // The version is taken at connect, so each round starts over with a new handle and
        // manager, again releasing the manager before its handle goes.
        mgr->release();
        db.reset(new nsdatabase());
        mgr = connMgr::create(db.get());
        connect(c.major, c.minor);
        script::answer(OP_SERVER_COMMAND, listReply(std::vector<unsigned char>(88, 0), 88));
        mgr->tables("db");
        const auto sent = script::callsOf(OP_SERVER_COMMAND);
        ASSERT_EQ(c.sent ? 1u : 0u, sent.size());
        // A gated command must also leave status 41, so the caller can tell a refusal from a list
        // that is really empty.
        EXPECT_EQ(c.sent ? 0 : 41, mgr->stat());
        if (c.sent) {
            EXPECT_EQ(6, sent[0].keynum);
            EXPECT_EQ(128u, sent[0].keylen);
            EXPECT_EQ("db", sent[0].keyText());
        }
    }
}

TEST_F(ConnMgrClient, CommandsSendTheirKeyNumberAndKey)
{
    connect();
    // The 16-byte key area is compared as two 64-bit integers, first and second; commands without
    // arguments must send both as zero.
    struct Case {
        const char* what;
        std::function<void()> run;
        char keynum;
        unsigned short keylen;
        std::int64_t first, second;
    };
    // inUseDatabases and inUseTables share key number 0 with connections and differ in the key
    // alone: a second half of -1 asks for databases, 3 for the tables of database 3. The id
    // 0x123456789 needs more than 32 bits, so a cut to 32 would show. Role 7 goes out as 18, the
    // same as role 2.
    const std::vector<Case> cases = {
        {"connections", [&] { mgr->connections(); }, 0, 16, 0, 0},
        {"inUseDatabases", [&] { mgr->inUseDatabases(77); }, 0, 16, 77, -1},
        {"inUseTables", [&] { mgr->inUseTables(77, 3); }, 0, 16, 77, 3},
        {"postDisconnectOne", [&] { mgr->postDisconnectOne(0x123456789); }, 1, 16, 0x123456789, 0},
        {"postDisconnectAll", [&] { mgr->postDisconnectAll(); }, 2, 16, 0, 0},
        {"databases", [&] { mgr->databases(); }, 3, 16, 0, 0},
        {"sysvars", [&] { mgr->sysvars(); }, 4, 16, 0, 0},
        {"statusvars", [&] { mgr->statusvars(); }, 9, 16, 0, 0},
        {"channels", [&] { mgr->channels(false); }, 12, 16, 0, 0},
        {"channels locked", [&] { mgr->channels(true); }, 13, 16, 0, 0},
        {"haLock", [&] { mgr->haLock(); }, 14, 16, 0, 0},
        {"haUnlock", [&] { mgr->haUnlock(); }, 15, 16, 0, 0},
        {"setRole 1", [&] { mgr->setRole(1); }, 16, 16, 0, 0},
        {"setRole 0", [&] { mgr->setRole(0); }, 17, 16, 0, 0},
        {"setRole 2", [&] { mgr->setRole(2); }, 18, 16, 0, 0},
        {"setRole 7", [&] { mgr->setRole(7); }, 18, 16, 0, 0},
        {"setTrxBlock on", [&] { mgr->setTrxBlock(true); }, 19, 16, 0, 0},
        {"setTrxBlock off", [&] { mgr->setTrxBlock(false); }, 20, 16, 0, 0},
        {"failover on", [&] { mgr->setEnableFailover(true); }, 21, 16, 0, 0},
        {"failover off", [&] { mgr->setEnableFailover(false); }, 22, 16, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script::clear();
        c.run();
        const auto sent = script::callsOf(OP_SERVER_COMMAND);
        ASSERT_EQ(1u, sent.size());
        EXPECT_EQ(c.keynum, sent[0].keynum);
        // This has to stop the test on a mismatch, because the memcpy below reads 16 bytes from
        // the key.
        ASSERT_EQ(c.keylen, sent[0].keylen);
        std::int64_t k[2];
        std::memcpy(k, sent[0].key.data(), 16);
        EXPECT_EQ(c.first, k[0]);
        EXPECT_EQ(c.second, k[1]);
    }
    // A channel name goes in a zeroed 65-byte area.
    script::clear();
    mgr->slaveStatus("ch1");
    auto sent = script::callsOf(OP_SERVER_COMMAND);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(8, sent[0].keynum);
    ASSERT_EQ(65u, sent[0].keylen);
    // The explicit length 5 keeps the two zero bytes, which a plain C string would drop. The next
    // check covers the remainder: 65 bytes less the 3 of "ch1" leaves 62 zeros.
    EXPECT_EQ(std::string("ch1\0\0", 5), sent[0].key.substr(0, 5));
    EXPECT_EQ(std::string(62, '\0'), sent[0].key.substr(3));
}

/// Older records with a distinct value in every field.
std::vector<unsigned char> oldRecords(unsigned n, std::size_t extra)
{
    // The buffer starts zeroed, so the names copied in below are terminated without writing a
    // zero, and the extra tail is an incomplete record of zero bytes.
    std::vector<unsigned char> b(n * 100 + extra, 0);
    for (unsigned i = 0; i < n; ++i) {
        const std::size_t o = i * 100;
        put(b, o + 0, 0x01010101u + i, 4);
        put(b, o + 4, 0x02020202u + i, 4);
        put(b, o + 8, 0x03030303u + i, 4);
        put(b, o + 12, 0xF004u + i, 2);      // unsigned 16 bits
        // Row 0 holds 0xFFFE, which is -2 in 16 bits, and row 1 holds 0xFFFD, which is -3. The
        // neighbouring field at offset 12 also has its top bit set but must stay positive.
        put(b, o + 14, 0xFFFEu - i, 2);      // signed: -2 - i
        const std::string name = "name" + std::to_string(i);
        std::memcpy(&b[o + 16], name.data(), name.size());
        put(b, o + 84, 0x84848484u + i, 4);
        put(b, o + 88, 0x88888888u + i, 4);
        put(b, o + 92, 0x92929292u + i, 4);
        put(b, o + 96, 0x96969696u + i, 4);
    }
    return b;
}

TEST_F(ConnMgrClient, OlderRecordsAreConverted)
{
    connect();
    // 250 bytes: two records and half of one more.
    script::answer(OP_SERVER_COMMAND, listReply(oldRecords(2, 50), 100));
    // This is a reference to the list inside the manager, so it is checked in full before the next
    // command refills that list.
    const connRecords& plain = mgr->connections();
    ASSERT_EQ(0, mgr->stat());
    ASSERT_EQ(2u, plain.size());
    for (unsigned i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const record& r = plain[i];
        EXPECT_EQ(0x01010101u + i, r.counts.delCount);
        EXPECT_EQ(0x02020202u + i, r.counts.insCount);
        EXPECT_EQ(0x03030303u + i, r.id);
        EXPECT_EQ(0xF004u + i, r.db);
        // The 16-bit value has to be sign-extended into the 32-bit field: row 0 becomes
        // 0xFFFFFFFE. Zero extension would give 0x0000FFFE and fail.
        EXPECT_EQ(static_cast<std::uint32_t>(-2 - static_cast<int>(i)), r.updCount);
        EXPECT_STREQ(("name" + std::to_string(i)).c_str(), r.name);
        EXPECT_EQ(0, r.status);
    }
    // The same scripted bytes are read again, but for tables in use the counts come from other
    // offsets: deletes from 92 instead of 0, inserts from 96 instead of 4, and updates from 88
    // instead of 14, with reads from 84.
    const connRecords& rows = mgr->inUseTables(1, 0);
    ASSERT_EQ(2u, rows.size());
    for (unsigned i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(0x92929292u + i, rows[i].counts.delCount);
        EXPECT_EQ(0x96969696u + i, rows[i].counts.insCount);
        EXPECT_EQ(0x03030303u + i, rows[i].id);
        EXPECT_EQ(0x84848484u + i, rows[i].readCount);
        EXPECT_EQ(0x88888888u + i, rows[i].updCount);
        EXPECT_STREQ(("name" + std::to_string(i)).c_str(), rows[i].name);
    }
    // Fewer than 100 bytes of the older form hold no record.
    script::answer(OP_SERVER_COMMAND, listReply(std::vector<unsigned char>(99, 1), 100));
    EXPECT_EQ(0u, mgr->connections().size());
}

TEST_F(ConnMgrClient, CurrentRecordsAndFailures)
{
    connect();
    std::vector<unsigned char> b(3 * 88, 0);
    // The current form takes 88 bytes: the connection id in the first 8, the name from offset 20
    // and the status in the last byte, 87. Three records with different ids and names show that
    // the step between them is right.
    for (unsigned i = 0; i < 3; ++i) {
        put(b, i * 88, 1000 + i, 8);
        b[i * 88 + 20] = static_cast<unsigned char>('a' + i);
        b[i * 88 + 87] = record::inTransaction;
    }
    script::answer(OP_SERVER_COMMAND, listReply(b, 88));
    const connRecords& recs = mgr->connections();
    ASSERT_EQ(3u, recs.size());
    EXPECT_EQ(1002, recs[2].conId);
    EXPECT_STREQ("c", recs[2].name);
    EXPECT_EQ(record::inTransaction, recs[2].status);
    // A failure leaves an empty list and the key area as it was.
    script::answer(OP_SERVER_COMMAND, reply::status(46));
    EXPECT_EQ(0u, mgr->connections().size());
    EXPECT_EQ(46, mgr->stat());
}

/// A long-value block as the call library keeps it: header, then values.
struct Block {
    std::vector<unsigned char> bytes;
    hvn::db::blobHeader* header() { return reinterpret_cast<hvn::db::blobHeader*>(bytes.data()); }
};

// Lays out each value as an 8-byte header, with a 4-byte length and a 2-byte row number, followed
// by its text. dataSize adds up the texts only: for "abc" and "de" it is 5, not 21.
Block blockOf(const std::vector<std::pair<std::uint16_t, std::string>>& values, std::uint16_t curRow = 0)
{
    Block b;
    b.bytes.assign(layout::BLOB_HEADER_SIZE, 0);
    std::uint32_t total = 0;
    for (const auto& v : values) {
        std::vector<unsigned char> h(8, 0);
        put(h, 0, v.second.size(), 4);
        put(h, 4, v.first, 2);
        b.bytes.insert(b.bytes.end(), h.begin(), h.end());
        b.bytes.insert(b.bytes.end(), v.second.begin(), v.second.end());
        total += static_cast<std::uint32_t>(v.second.size());
    }
    hvn::db::blobHeader* h = b.header();
    h->dataSize = total;
    h->rows = 1;
    h->fieldCount = static_cast<std::uint16_t>(values.size());
    h->curRow = curRow;
    // An absolute address into the vector, so it is set after the last insert, which could have
    // moved the bytes. Moving the block keeps the address valid; copying it does not.
    h->nextField = reinterpret_cast<std::uintptr_t>(b.bytes.data() + layout::BLOB_HEADER_SIZE);
    return b;
}

TEST_F(ConnMgrClient, LongTextsAreSharedByCopiesAndCheckedAgainstTheList)
{
    connect();
    std::vector<unsigned char> rows(4 * 88, 0);
    // Rows 1 and 3 are long texts and must match the row numbers given to blockOf below; rows 0
    // and 2 are integers and take no text.
    for (unsigned i = 0; i < 4; ++i)
        put(rows, i * 88 + 16, i == 1 || i == 3 ? record::typeLongText : record::typeInteger, 4);
    Block good = blockOf({{1, "first text"}, {3, std::string(300, 'x')}});
    script::answer(OP_SERVER_COMMAND, listReply(rows, 88));
    hvn::db::blobHeader* header = good.header();
    reply blob;
    // The reply hands over the address of the block, not its bytes, so the block must stay alive
    // and unmoved while the manager reads it.
    blob.action = [header](recordedCall&, void*, void* data, unsigned int*, void*, unsigned char*) {
        std::memcpy(data, &header, sizeof header);
    };
    script::answer(OP_GET_BLOB, blob);
    const connRecords& recs = mgr->extendedvars();
    ASSERT_EQ(0, mgr->stat());
    ASSERT_EQ(4u, recs.size());
    char buf[32];
    EXPECT_STREQ("first text", recs[1].value(buf, sizeof buf));
    // The text is 300 characters and buf holds 32, so a long text must come back from its own
    // storage and not by way of buf.
    EXPECT_EQ(std::string(300, 'x'), recs[3].value(buf, sizeof buf));
    EXPECT_STREQ("0", recs[0].value(buf, sizeof buf));

    // A copy keeps its texts after the list is refilled and the block gone.
    connRecords* copy = connRecords::create(recs);
    // Overwrites the bytes in place, so a copy that still pointed into the block would now read
    // zeros.
    good.bytes.assign(good.bytes.size(), 0);
    script::answer(OP_GET_BLOB, reply::status(8));
    mgr->extendedvars();
    EXPECT_EQ(0, mgr->stat());  // the list command's status stays
    EXPECT_STREQ("first text", (*copy)[1].value(buf, sizeof buf));
    EXPECT_EQ(nullptr, mgr->extendedvars()[1].longText());
    copy->release();

    struct Case {
        const char* what;
        Block block;
        std::function<void(Block&)> spoil;
    };
    // The last spoil writes at offset 11 past the block header, that is 8 bytes of value header
    // plus "abc", where the second length stands. Raising it from 2 to 3 makes the texts 6 bytes
    // against a total of 5.
    std::vector<Case> bad = {
        {"row past the list", blockOf({{1, "a"}, {4, "b"}}), [](Block&) {}},
        {"current row not below the row count", blockOf({{1, "a"}}, 1), [](Block&) {}},
        {"value running past the block", blockOf({{1, "abc"}}),
         [](Block& b) { put(b.bytes, layout::BLOB_HEADER_SIZE, 1u << 20, 4); }},
        {"second value running past the total", blockOf({{1, "abc"}, {2, "de"}}),
         [](Block& b) { put(b.bytes, layout::BLOB_HEADER_SIZE + 11, 3, 4); }},
    };
    for (Case& c : bad) {
        SCOPED_TRACE(c.what);
        // Filling the vector copied the blocks, so nextField still points at the buffer of the
        // source. It is set again here, before spoil, so that the one fault meant by the case is
        // the only one.
        c.block.header()->nextField = reinterpret_cast<std::uintptr_t>(c.block.bytes.data() + layout::BLOB_HEADER_SIZE);
        c.spoil(c.block);
        hvn::db::blobHeader* h = c.block.header();
        reply r;
        r.action = [h](recordedCall&, void*, void* data, unsigned int*, void*, unsigned char*) {
            std::memcpy(data, &h, sizeof h);
        };
        script::answer(OP_GET_BLOB, r);
        const connRecords& got = mgr->extendedvars();
        // The rows themselves stay, but no text is kept, even where an earlier value was good: in
        // the first case "a" for row 1 is dropped along with "b" for row 4.
        ASSERT_EQ(4u, got.size());
        for (unsigned i = 0; i < 4; ++i)
            EXPECT_EQ(nullptr, got[i].longText());
    }
}

TEST_F(ConnMgrClient, RemoveSystemDbKeepsOthersInOrder)
{
    connect();
    // The names probe exact, case-sensitive matching: "MySQL" and "sys2" must stay. System names
    // stand first, last and between others, so removal at both ends and in the middle is covered.
    const std::vector<std::string> names = {"sys", "shop", "mysql", "MySQL", "information_schema", "sys2",
                                            "performance_schema"};
    std::vector<unsigned char> b(names.size() * 88, 0);
    for (std::size_t i = 0; i < names.size(); ++i)
        std::memcpy(&b[i * 88 + 20], names[i].data(), names[i].size());
    script::answer(OP_SERVER_COMMAND, listReply(b, 88));
    // Taken by value, so the removal works on a copy and not on the manager's own list.
    connRecords recs = mgr->databases();
    connMgr::removeSystemDb(recs);
    std::vector<std::string> left;
    for (unsigned i = 0; i < recs.size(); ++i)
        left.push_back(recs[i].name);
    EXPECT_EQ((std::vector<std::string>{"shop", "MySQL", "sys2"}), left);
}

TEST_F(ConnMgrClient, NameTables)
{
    // For each table the last valid index is checked together with the one after it, which must
    // give an empty string and not a null pointer.
    EXPECT_STREQ("database_version", connMgr::sysvarName(0));
    EXPECT_STREQ("startup_ha", connMgr::sysvarName(18));
    EXPECT_STREQ("", connMgr::sysvarName(19));
    EXPECT_STREQ("ha", connMgr::statusvarName(7));
    EXPECT_STREQ("", connMgr::statusvarName(8));
    EXPECT_STREQ("Executed_Gtid_Set/Gtid_Cur_Pos", connMgr::extendedVarName(3));
    EXPECT_STREQ("", connMgr::extendedVarName(4));
    struct Case {
        char type;
        unsigned index;
        const char* name;
    };
    // The two server types part at index 45, and their lists end at different places: 55 is the
    // last name for 'M', 52 for 'A'.
    for (const Case& c : {Case{'M', 0, "Slave_IO_State"}, Case{'M', 39, "Master_Server_Id"},
                          Case{'M', 44, "Slave_SQL_Running_State"}, Case{'M', 45, "Master_Retry_Count"},
                          Case{'M', 55, "Channel_Name"}, Case{'M', 56, ""}, Case{'A', 45, "Replicate_Ignore_Domain_Ids"},
                          Case{'A', 52, "Gtid_Slave_Pos"}, Case{'A', 53, ""}, Case{'A', 60, ""}}) {
        SCOPED_TRACE(std::string(1, c.type) + std::to_string(c.index));
        // The server type arrives with the version answer, so every case needs a new connection.
        mgr->release();
        db.reset(new nsdatabase());
        mgr = connMgr::create(db.get());
        connect(3, 8, c.type);
        EXPECT_STREQ(c.name, mgr->slaveStatusName(c.index));
    }
}

}  // namespace
}  // namespace qvtest

// Operations of the table handle over scripted entries: what each sends and
// how it takes the reply.

#include "tests/tablehandle/tableFixture.h"

#include "db/protocol/qorp/blobHeader.h"

#include <cstring>
#include <functional>

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;
using namespace qvtest;

namespace {

// Reads four bytes at the given offset in the byte order of the host. It copies them because bytes
// in a vector need not be aligned for an integer. The vector must hold at least at + 4 bytes.
std::int32_t le32(const std::vector<unsigned char>& v, size_t at = 0)
{
    std::int32_t x;
    std::memcpy(&x, v.data() + at, 4);
    return x;
}

}  // namespace

// The operation sent is the code of the read plus the bias of its lock: a plain seek is 5, and
// with LOCK_SINGLE_WAIT it becomes 105. The step reads leave the key length alone, the first,
// last, next and previous seeks announce the whole key area, and the searches by key value send a
// length of 4.
TEST_F(TableHandle, ReadsSendTheirCodeBiasAndKeyLength)
{
    testTable* t = openTable();
    const struct
    {
        const char* what;
        std::function<void()> read;
        unsigned short op;
        unsigned short keylen;  // 9: left as it was
    } cases[] = {
        {"stepFirst", [&] { t->stepFirst(); }, 33, 9},
        {"stepLast", [&] { t->stepLast(LOCK_SINGLE_NOWAIT); }, 234, 9},
        {"stepNext", [&] { t->stepNext(); }, 24, 9},
        {"stepPrev", [&] { t->stepPrev(ROW_LOCK_S); }, 5235, 9},
        {"seekFirst", [&] { t->seekFirst(); }, 12, testTable::KEY_SIZE},
        {"seekLast", [&] { t->seekLast(LOCK_MULTI_WAIT); }, 313, testTable::KEY_SIZE},
        {"seekNext", [&] { t->seekNext(); }, 6, testTable::KEY_SIZE},
        {"seekPrev", [&] { t->seekPrev(); }, 7, testTable::KEY_SIZE},
        {"seek", [&] { t->seek(LOCK_SINGLE_WAIT); }, 105, 4},
        {"seekGreater or equal", [&] { t->seekGreater(true); }, 9, 4},
        {"seekGreater", [&] { t->seekGreater(false); }, 8, 4},
        {"seekLessThan or equal", [&] { t->seekLessThan(true); }, 11, 4},
        {"seekLessThan", [&] { t->seekLessThan(false, NOWAIT_WRITE); }, 510, 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        script::clear();
        // Both lengths start at values that no read would choose. The 9 must survive a step read
        // and be replaced by the others, and the 1 must become DATA_SIZE in each case.
        t->setKeylen(9);
        t->setDatalen(1);
        // One handle serves the whole table and its hook count keeps growing, so each case
        // compares with the count at its own start.
        int reads = t->readsAfter;
        c.read();
        ASSERT_EQ(1u, script::calls().size());
        EXPECT_EQ(c.op, script::calls()[0].op);
        EXPECT_EQ(c.keylen, script::calls()[0].keylen);
        EXPECT_EQ(testTable::DATA_SIZE, script::calls()[0].datalen);
        EXPECT_EQ(reads + 1, t->readsAfter);

        // A failed read runs no hook.
        script::push(STATUS_EOF);
        c.read();
        EXPECT_EQ(STATUS_EOF, t->stat());
        EXPECT_EQ(reads + 1, t->readsAfter);
    }
}

TEST_F(TableHandle, InsertSendsTheImageAndKeepsTheKeyNumber)
{
    testTable* t = openTable();
    t->setKeyNum(2);
    // With true the call carries key number -1, and the handle's own 2 is put back afterwards. The
    // plain insert further down sends the 2 itself.
    EXPECT_EQ(1, t->insert(true));
    const recordedCall c = script::calls().at(0);
    EXPECT_EQ(OP_INSERT, c.op);
    EXPECT_EQ(-1, c.keynum);
    EXPECT_EQ(testTable::KEY_SIZE, c.keylen);
    EXPECT_EQ(testTable::DATA_SIZE, c.datalen);
    EXPECT_EQ(2, t->keyNum());
    EXPECT_EQ(1, t->recordWrites);
    EXPECT_EQ(1, t->readsAfter);  // the insert hook reads the new record

    script::clear();
    // A refused insert returns 0 and runs no read hook, so the count stays at the 1 left by the
    // first insert.
    script::push(STATUS_DUPPLICATE_KEYVALUE);
    EXPECT_EQ(0, t->insert());
    EXPECT_EQ(2, script::calls().at(0).keynum);
    EXPECT_EQ(1, t->readsAfter);

    // The rights add up to 11 and lack the bit 4, so the insert is refused before anything is
    // sent.
    t->setAccessRights(1 | 2 | 8);
    script::clear();
    EXPECT_EQ(0, t->insert());
    EXPECT_EQ(STATUS_NO_ACR_INSERT, t->stat());
    EXPECT_TRUE(script::calls().empty());
}

TEST_F(TableHandle, AFailingHookStopsTheChangeAndAbortsItsTransaction)
{
    testTable* t = openTable();
    // The hook opens a transaction and then sets an error. The insert has to notice the status,
    // send no OP_INSERT and abort the transaction that was begun during the change, which leaves
    // the count at 0.
    t->beforeHook = [this](testTable& tb) {
        db->beginTrn(TRN_ISO_READ_COMMITED);
        tb.setStat(STATUS_INVALID_FIELDVALUE);
    };
    EXPECT_EQ(0, t->insert());
    EXPECT_EQ(STATUS_INVALID_FIELDVALUE, t->stat());
    EXPECT_EQ((std::vector<unsigned short>{OP_BEGIN_TRANSACTION, OP_ABORT_TRANSACTION}), script::ops());
    EXPECT_EQ(0, db->enableTrn());

    // A transaction open before the change is the caller's and stays.
    db->beginTrn(TRN_ISO_READ_COMMITED);
    // Cleared after the begin, so that an empty record below proves that the update sent neither a
    // change nor an abort.
    script::clear();
    t->beforeHook = [](testTable& tb) { tb.setStat(STATUS_INVALID_FIELDVALUE); };
    t->update();
    EXPECT_TRUE(script::calls().empty());
    EXPECT_EQ(1, db->enableTrn());
    db->endTrn();
}

TEST_F(TableHandle, AnImageLongerThanTheBufferIsNotSent)
{
    struct longImage : testTable
    {
        using testTable::testTable;
        // One byte more than the data buffer holds is the smallest length that must be refused.
        uint_qv doGetWriteImageLen() override { return DATA_SIZE + 1; }
    };
    longImage* t = new longImage(db.get());
    // This handle is not made by newTable, so the test adds it to the list itself.
    tables.push_back(t);
    t->open("t1.dat");
    script::clear();
    EXPECT_EQ(0, t->insert());
    EXPECT_EQ(STATUS_INVALID_VALLEN, t->stat());
    t->update();
    EXPECT_EQ(STATUS_INVALID_VALLEN, t->stat());
    EXPECT_TRUE(script::calls().empty());
}

// The conflict check adds 100 to the code: 3 becomes 103 and 70 becomes 170. Code 70 is used for
// changeInKey through the call library, while a change of the current record keeps 3 there too.
// changeCurrentNcc sends key number -1 with the whole key area, the other types send key number 2
// with a key length of 4.
TEST_F(TableHandle, UpdateCodesByTypeEntryAndConflictCheck)
{
    static const struct
    {
        bool callLibrary;
        nstable::eUpdateType type;
        bool conflictCheck;
        unsigned short op;
        char keynum;
        unsigned short keylen;
    } cases[] = {
        {false, nstable::changeCurrentCc, false, 3, 2, 4},
        {false, nstable::changeCurrentNcc, false, 3, -1, testTable::KEY_SIZE},
        {false, nstable::changeInKey, false, 3, 2, 4},
        {false, nstable::changeInKey, true, 103, 2, 4},
        {true, nstable::changeInKey, false, 70, 2, 4},
        {true, nstable::changeInKey, true, 170, 2, 4},
        {true, nstable::changeCurrentCc, true, 103, 2, 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.callLibrary << " " << c.type << " " << c.conflictCheck);
        // The rows that need the call library stand last, because nothing in the loop switches it
        // off again.
        if (c.callLibrary)
            onCallLibrary();
        testTable* t = openTable(c.callLibrary ? "qorp://h/db?dbfile=t1" : "t1.dat");
        t->setKeyNum(2);
        t->setUpdateConflictCheck(c.conflictCheck);
        t->update(c.type);
        ASSERT_EQ(1u, script::calls().size());
        EXPECT_EQ(c.op, script::calls()[0].op);
        EXPECT_EQ(c.keynum, script::calls()[0].keynum);
        EXPECT_EQ(c.keylen, script::calls()[0].keylen);
        // The handle keeps 2 even where the call carried -1.
        EXPECT_EQ(2, t->keyNum());
        EXPECT_EQ(1, t->recordWrites);
    }
    testTable* t = openTable();
    t->stampEnabled = true;
    EXPECT_TRUE(t->setUpdateConflictCheck(true));
    EXPECT_TRUE(t->updateConflictCheck());
}

// A delete by key takes two calls on an engine, seek 5 and then delete 4, but a single call 71 on
// the server. A check with a stamp adds 100 to the deleting call, and a stamp of 0 adds nothing.
// On an engine the stamp is compared after the seek: 77 before and 78 after end with status 80 and
// no delete. A key that is not unique is refused with status 6 before any call.
TEST_F(TableHandle, DeleteCurrentAndByKey)
{
    static const struct
    {
        const char* what;
        bool callLibrary, inkey, check, unique;
        std::int64_t stamp, stampAfterSeek;
        std::vector<unsigned short> ops;
        short stat;
        bool stampSent;
    } cases[] = {
        {"current", false, false, false, true, 0, 0, {4}, 0, false},
        {"current with stamp", false, false, true, true, 77, 77, {104}, 0, false},
        {"current, check without stamp", false, false, true, true, 0, 0, {4}, 0, false},
        {"by key on an engine", false, true, false, true, 0, 0, {5, 4}, 0, false},
        {"by key on an engine, stamp kept", false, true, true, true, 77, 77, {5, 104}, 0, false},
        {"by key on an engine, changed meanwhile", false, true, true, true, 77, 78, {5}, 80, false},
        {"by key on the server", true, true, false, true, 77, 77, {71}, 0, false},
        {"by key with stamp on the server", true, true, true, true, 77, 77, {171}, 0, true},
        {"by key, key not unique", true, true, false, false, 0, 0, {}, 6, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.callLibrary)
            onCallLibrary();
        testTable* t = openTable(c.callLibrary ? "qorp://h/db?dbfile=t1" : "t1.dat");
        t->setUpdateConflictCheck(c.check);
        t->uniqueKey = c.unique;
        t->stamp = c.stamp;
        const std::int64_t after = c.stampAfterSeek;
        // The hook runs on the seek of an engine delete and sets the stamp that the record then
        // shows, which plays the part of a change made by someone else in between.
        t->readHook = [after](testTable& tb) { tb.stamp = after; };
        t->del(c.inkey);
        EXPECT_EQ(c.ops, script::ops());
        EXPECT_EQ(c.stat, t->stat());
        // The row with the key that is not unique sends nothing, and back() on an empty list is
        // undefined.
        if (!script::calls().empty())
        {
            const recordedCall last = script::calls().back();
            // The server compares the stamp itself, so there the 8 bytes of the stamp are the data
            // of the call. Otherwise the whole data buffer is announced.
            EXPECT_EQ(c.stampSent ? 8u : testTable::DATA_SIZE, last.datalen);
            if (c.stampSent)
            {
                // Only the lower four of the eight bytes are read, which is enough for 77.
                EXPECT_EQ(77, le32(last.data));
            }
            if (c.inkey)
            {
                EXPECT_EQ(4, last.keylen);
            }
        }
        // A delete that lent out the stamp as its data must restore both the length and the
        // pointer, or the next operation would work on the wrong area.
        EXPECT_EQ(t->buflen(), t->datalen());
        EXPECT_EQ(t->data(), t->m_pdata);
    }
    testTable* t = openTable();
    // These rights add up to 7 and lack the bit 8, which the insert test above grants while
    // leaving out 4.
    t->setAccessRights(1 | 2 | 4);
    t->del();
    EXPECT_EQ(STATUS_NO_ACR_UPDATE_DELETE, t->stat());
    EXPECT_TRUE(script::calls().empty());
}

TEST_F(TableHandle, BookmarksAndTheirRereads)
{
    testTable* t = openTable();
    // The four bytes of the reply are the bookmark itself. They are received outside the record
    // buffer, whose pointer must be back afterwards.
    script::push(reply::withData({1, 2, 3, 4}));
    BOOKMARK bm = t->bookmark();
    EXPECT_FALSE(bm.isEmpty());
    EXPECT_EQ(0, std::memcmp(bm.val, "\x01\x02\x03\x04", 4));
    EXPECT_EQ(OP_GET_POSITION, script::calls()[0].op);
    EXPECT_EQ(4u, script::calls()[0].datalen);
    EXPECT_EQ(t->data(), t->m_pdata);

    script::clear();
    script::push(STATUS_NO_CURRENT);
    // A failed request gives an empty bookmark, not the bytes of an earlier one.
    EXPECT_TRUE(t->bookmark().isEmpty());

    // Status 22 doubles the buffer and reads again with the same lock.
    script::clear();
    // The status is queued twice, so the third call succeeds and the lengths run 64, 128, 256. The
    // larger buffer stays with the handle.
    script::push(STATUS_BUFFERTOOSMALL, 2);
    t->seekByBookmark(bm, LOCK_SINGLE_WAIT);
    EXPECT_EQ(0, t->stat());
    EXPECT_EQ((std::vector<unsigned short>{123, 123, 123}), script::ops());
    EXPECT_EQ(64u, script::calls()[0].datalen);
    EXPECT_EQ(128u, script::calls()[1].datalen);
    EXPECT_EQ(256u, script::calls()[2].datalen);
    EXPECT_EQ(256u, t->buflen());
    // The bookmark lies at the front of the data buffer, where a reply may overwrite it, so it
    // must be there again for every retry.
    for (const recordedCall& c : script::calls())
        EXPECT_EQ(0, std::memcmp(c.data.data(), bm.val, 4));
    // Three calls count as one read for the hook.
    EXPECT_EQ(1, t->readsAfter);

    script::clear();
    // More failures are queued than the handle will use up: it gives up after the first call and
    // ten retries, 11 in all, and hands the status to the caller.
    script::push(STATUS_BUFFERTOOSMALL, 20);
    t->seekByBookmark();
    EXPECT_EQ(STATUS_BUFFERTOOSMALL, t->stat());
    EXPECT_EQ(11u, script::calls().size());

    script::clear();
    // The cast gives the null pointer the type of a bookmark pointer. It is refused before any
    // call.
    t->seekByBookmark(static_cast<BOOKMARK*>(nullptr));
    EXPECT_EQ(STATUS_INVALID_BOOKMARK, t->stat());
    EXPECT_TRUE(script::calls().empty());
}

TEST_F(TableHandle, Unlocks)
{
    testTable* t = openTable();
    BOOKMARK bm;
    std::memcpy(bm.val, "\x09\x08\x07\x06", 4);
    // With key number -1 the call points straight at the caller's bookmark. With key number 0 it
    // points at the handle's own data buffer instead.
    t->setKeyNum(-1);
    t->unlock(bm);
    EXPECT_EQ(OP_UNLOCK, script::calls()[0].op);
    EXPECT_EQ(static_cast<void*>(bm.val), script::calls()[0].dataPtr);
    EXPECT_EQ(4u, script::calls()[0].datalen);
    t->setKeyNum(0);
    t->unlock(bm);
    EXPECT_EQ(t->data(), script::calls()[1].dataPtr);
    // Without a bookmark one more call is sent, the third, and the data pointer is unchanged after
    // it.
    t->unlock();
    EXPECT_EQ(3u, script::calls().size());
    EXPECT_EQ(t->data(), t->m_pdata);
}

TEST_F(TableHandle, Percentages)
{
    testTable* t = openTable();
    script::push(reply::withData({0x10, 0x27, 1, 0}));  // 10000 in the low 16 bits, 1 above
    EXPECT_EQ(10000, t->getPercentage());
    EXPECT_EQ(OP_FIND_PERCENTAGE, script::calls()[0].op);
    EXPECT_EQ(4u, script::calls()[0].datalen);
    EXPECT_EQ(testTable::KEY_SIZE, script::calls()[0].keylen);

    BOOKMARK bm;
    std::memcpy(bm.val, "\x05\x00\x00\x00", 4);
    t->setKeyNum(3);
    script::clear();
    // 0x1388 is 5000; the 7 in the upper half must not reach the result. Asking for a given
    // bookmark sends key number -1 and then puts the 3 back.
    script::push(reply::withData({0x88, 0x13, 7, 0}));
    EXPECT_EQ(5000, t->getPercentage(bm));
    EXPECT_EQ(-1, script::calls()[0].keynum);
    EXPECT_EQ(4u, script::calls()[0].datalen);
    EXPECT_EQ(3, t->keyNum());

    static const struct
    {
        // Values outside 0 to 10000 are brought to the nearer limit before they are sent.
        int given, sent;
    } cases[] = {{12000, 10000}, {-5, 0}, {2500, 2500}};
    for (const auto& c : cases)
    {
        script::clear();
        t->seekByPercentage(c.given);
        EXPECT_EQ(OP_GET_BY_PERCENTAGE, script::calls()[0].op);
        EXPECT_EQ(c.sent, le32(script::calls()[0].data)) << c.given;
        EXPECT_EQ(testTable::DATA_SIZE, script::calls()[0].datalen);
    }
    script::clear();
    t->seekByPercentage();  // the stored 5000
    // The 5000 comes from the last getPercentage. The 2500 given to the seek in the loop has not
    // replaced it.
    EXPECT_EQ(5000, le32(script::calls()[0].data));

    // A 2-byte bookmark is sent in 4 bytes, padded with zeros.
    t->setBookmarkLen(2);
    // The buffer is filled with 0xFF first, so that padding left unwritten would show up as 0xFF
    // in the sent bytes.
    std::memset(t->data(), 0xFF, testTable::DATA_SIZE);
    std::memcpy(bm.val, "\x07\x01", 2);
    script::clear();
    t->getPercentage(bm);
    EXPECT_EQ((std::vector<unsigned char>{7, 1, 0, 0}), script::calls().at(0).data);
}

TEST_F(TableHandle, OwnerNames)
{
    testTable* t = openTable();
    // 11 characters are the most that is accepted, which makes 12 bytes with the closing zero.
    t->setOwnerName("abcdefghijkl", 1);  // 12 characters
    EXPECT_EQ(STATUS_TOO_LONG_OWNERNAME, t->stat());
    EXPECT_TRUE(script::calls().empty());

    t->setKeyNum(4);
    t->setOwnerName("abcdefghijk", 1);
    const recordedCall c = script::calls().at(0);
    EXPECT_EQ(OP_SET_OWNER, c.op);
    // The name goes out twice, as data and as key. The key buffer is lent for that and must be the
    // handle's own again afterwards.
    EXPECT_EQ(std::string("abcdefghijk", 12), c.dataText());
    EXPECT_EQ(std::string("abcdefghijk", 12), c.key);
    EXPECT_EQ(1, c.keynum);
    EXPECT_EQ(4, t->keyNum());
    EXPECT_EQ(static_cast<void*>(t->key), t->m_keybuf);
    t->clearOwnerName();
    EXPECT_EQ(OP_CLEAR_OWNER, script::calls().at(1).op);
}

TEST_F(TableHandle, StatisticsAndRecordCount)
{
    testTable* t = openTable();
    std::vector<unsigned char> stat(1920, 0);
    // The low byte comes first: 0x2C + 0x01 * 256 = 44 + 256 = 300.
    stat[0] = 0x2C;  // record length 300
    stat[1] = 0x01;
    // The count takes four bytes from offset 6, low byte first, so the 1 at offset 8 counts 65536
    // and the sum with 0x40 is 65600.
    stat[6] = 0x40;  // 0x00010040 records
    stat[8] = 0x01;
    script::push(reply::withData(stat));
    EXPECT_EQ(0x10040u, t->recordCount());
    const recordedCall c = script::calls().at(0);
    EXPECT_EQ(OP_STAT, c.op);
    EXPECT_EQ(1920u, c.datalen);
    EXPECT_EQ(255, c.keylen);
    EXPECT_EQ(1, c.keynum);

    script::clear();
    script::push(reply::withData(stat));
    t->recordCount(false);
    // The argument decides the key number of the request: 1 by default, 0 with false.
    EXPECT_EQ(0, script::calls().at(0).keynum);

    script::clear();
    script::push(reply::withData(stat));
    EXPECT_EQ(300, t->recordLength());

    // A failed request fills nothing: no count is read from it.
    script::clear();
    // The reply carries the full data along with the error, so a count of 65600 would appear if
    // the status were not looked at first.
    script::push(reply::withData(stat, STATUS_IO_ERROR));
    EXPECT_EQ(0u, t->recordCount());
    script::push(reply::withData(stat, STATUS_IO_ERROR));
    EXPECT_EQ(0, t->recordLength());
    EXPECT_EQ(t->data(), t->m_pdata);
}

TEST_F(TableHandle, CreateSqlOnlyOnTheServer)
{
    testTable* engine = openTable();
    // The text is a marker: a refused request must not write to the caller's buffer.
    char out[64] = "untouched";
    unsigned int len = sizeof(out);
    engine->getCreateSql(out, &len);
    EXPECT_EQ(STATUS_NOSUPPORT_OP, engine->stat());
    EXPECT_STREQ("untouched", out);

    onCallLibrary();
    testTable* t = openTable("qorp://h/db?dbfile=t1");
    // 23 characters and the closing zero make the 24 that the length reports.
    script::push(reply::withText(std::string("CREATE TABLE t1 (a INT)", 24)));
    len = sizeof(out);
    t->getCreateSql(out, &len);
    EXPECT_STREQ("CREATE TABLE t1 (a INT)", out);
    EXPECT_EQ(24u, len);
    const recordedCall c = script::calls().at(0);
    EXPECT_EQ(OP_SERVER_SQL, c.op);
    EXPECT_EQ(-1, c.keynum);
    EXPECT_EQ(std::string("qorp://h/db?dbfile=t1", 22), c.key);
    EXPECT_EQ(64u, c.datalen);

    script::clear();
    script::push(STATUS_TABLE_NOTOPEN);
    // The length is both input and output. The call before left 24 in it, so the size of the
    // buffer has to be set again.
    len = sizeof(out);
    t->getCreateSql(out, &len);
    EXPECT_STREQ("", out);
    EXPECT_EQ(0u, len);

    // A text that fills the buffer without its zero is not handed out unterminated.
    script::clear();
    // 64 characters fill the buffer to its last byte and leave no room for a zero. The caller gets
    // an empty text and a status instead.
    script::push(reply::withText(std::string(sizeof(out), 'x')));
    len = sizeof(out);
    t->getCreateSql(out, &len);
    EXPECT_EQ(STATUS_BUFFERTOOSMALL, t->stat());
    EXPECT_STREQ("", out);
}

TEST_F(TableHandle, LongValueHeader)
{
    testTable* t = openTable();
    hvn::db::blobHeader header = {};
    header.rows = 1;
    reply r;
    // The reply holds the address of the header, not its contents. It is widened to 64 bits so
    // that 8 bytes are written whatever the size of a pointer. The header is captured by reference
    // and has to outlive the call.
    r.action = [&header](recordedCall&, void*, void* data, unsigned* datalen, void*, unsigned char*) {
        std::uint64_t address = reinterpret_cast<std::uintptr_t>(&header);
        std::memcpy(data, &address, 8);
        *datalen = 8;
    };
    script::push(r);
    // The status and the length get recognisable values, because fetching the header must disturb
    // neither of them.
    t->setStat(STATUS_EOF);
    t->setDatalen(40);
    EXPECT_EQ(&header, t->getBlobHeader());
    EXPECT_EQ(OP_GET_BLOB, script::calls()[0].op);
    EXPECT_EQ(8u, script::calls()[0].datalen);
    EXPECT_EQ(STATUS_EOF, t->stat());  // left as it was
    EXPECT_EQ(40u, t->datalen());     // the record's length is kept
    EXPECT_EQ(t->data(), t->m_pdata);

    script::push(STATUS_IO_ERROR);
    EXPECT_EQ(nullptr, t->getBlobHeader());
    // The error shows only in the null result. The status still belongs to the read before it.
    EXPECT_EQ(STATUS_EOF, t->stat());
}

TEST_F(TableHandle, IndexesTestStoreAndTimestampMode)
{
    testTable* t = openTable();
    t->setKeyNum(2);
    // With true the key number is sent less 128, so 2 becomes -126; with false it goes out
    // unchanged. Dropping an index follows the same rule.
    t->createIndex(true);
    t->createIndex(false);
    t->dropIndex(true);
    t->dropIndex(false);
    t->test_store("hello");
    t->setTimestampMode(TIMESTAMP_ALWAYS);
    const std::vector<recordedCall>& c = script::calls();
    // Stops the test here if a call is absent, since the lines below index the list without a
    // check.
    ASSERT_EQ(6u, c.size());
    EXPECT_EQ(OP_BUILD_INDEX, c[0].op);
    EXPECT_EQ(2 - 128, c[0].keynum);
    EXPECT_EQ(2, c[1].keynum);
    EXPECT_EQ(OP_DROP_INDEX, c[2].op);
    EXPECT_EQ(2 - 128, c[2].keynum);
    EXPECT_EQ(2, c[3].keynum);
    EXPECT_EQ(OP_TEST_STORE, c[4].op);
    // The text is sent with its closing zero, 5 + 1 = 6 bytes.
    EXPECT_EQ(std::string("hello", 6), c[4].dataText());
    EXPECT_EQ(6u, c[4].datalen);
    EXPECT_EQ(testTable::KEY_SIZE, c[4].keylen);
    EXPECT_EQ(OP_SET_TIMESTAMP_MODE, c[5].op);
    EXPECT_EQ(1, c[5].keynum);
    // None of the six calls may leave its own key number behind in the handle.
    EXPECT_EQ(2, t->keyNum());
    EXPECT_EQ(t->data(), t->m_pdata);
}

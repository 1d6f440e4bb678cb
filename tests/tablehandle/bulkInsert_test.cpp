// Bulk insert: buffering, growth up to the limit, commits and the request.

#include "tests/tablehandle/tableFixture.h"

#include "db/protocol/qorp/client/bulkInsert.h"

#include <cstdlib>

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;
using namespace qvtest;

namespace {

// A table whose record image has a chosen length.
struct sizedTable : testTable
{
    uint_qv imageLen;
    sizedTable(nsdatabase* db, uint_qv len) : testTable(db), imageLen(len)
    {
        // realloc() keeps the buffer on the C heap, where the base class still owns and frees it.
        // The fill byte lets a test recognise the record image inside the request.
        m_pdata = std::realloc(m_pdata, len);
        std::memset(m_pdata, 'r', len);
        setBuflen(len);
    }
    uint_qv doGetWriteImageLen() override { return imageLen; }
};

// The reply is a two-byte count, low byte first: 300 becomes 2C 01.
reply insertedCount(unsigned short n)
{
    return reply::withData({static_cast<unsigned char>(n & 0xFF), static_cast<unsigned char>(n >> 8)});
}

}  // namespace

class BulkInsert : public TableHandle
{
protected:
    sizedTable* sized(uint_qv len)
    {
        sizedTable* t = new sizedTable(db.get(), len);
        tables.push_back(t);
        // The open's own calls are cleared afterwards, so a test sees just what the bulk insert
        // sends.
        t->open("t1.dat");
        script::clear();
        return t;
    }
};

TEST_F(BulkInsert, CommitsWhenARecordNoLongerFitsTheLimit)
{
    // The request is a two-byte record count, then a two-byte length and the image for each
    // record. Two records make 60006 bytes and fit one STEP; a third would need 90008.
    sizedTable* t = sized(30000);
    t->beginBulkInsert(bulkInsert::STEP);
    EXPECT_EQ(0, t->insert());
    EXPECT_EQ(0, t->insert());
    EXPECT_TRUE(script::calls().empty());
    script::push(insertedCount(2));
    EXPECT_EQ(2, t->insert());  // its put committed the first two
    ASSERT_EQ(1u, script::calls().size());
    const recordedCall c = script::calls()[0];
    EXPECT_EQ(OP_INSERT_EXTENDED, c.op);
    EXPECT_EQ(2u + 2 * (2 + 30000), c.datalen);
    EXPECT_EQ(2, c.data[0] | (c.data[1] << 8));
    EXPECT_EQ(30000, c.data[2] | (c.data[3] << 8));
    EXPECT_EQ('r', c.data[4]);
    EXPECT_EQ(testTable::KEY_SIZE, c.keylen);
    EXPECT_EQ(t->data(), t->m_pdata);
    EXPECT_EQ(1, t->bulkIns()->count());

    script::clear();
    script::push(insertedCount(1));
    EXPECT_EQ(1, t->commitBulkInsert());
    EXPECT_EQ(2u + 2 + 30000, script::calls().at(0).datalen);
    EXPECT_EQ(nullptr, t->bulkIns());
}

TEST_F(BulkInsert, GrowsBeforeCommittingWhenTheLimitAllows)
{
    sizedTable* t = sized(30000);
    // Three records need 90008 bytes and six need 180014, which takes a second and a third STEP. A
    // seventh would need 210016, more than the limit of 200000.
    t->beginBulkInsert(200000);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0, t->insert());
    EXPECT_EQ(2 * bulkInsert::STEP, t->bulkIns()->capacity());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0, t->insert());
    EXPECT_EQ(3 * bulkInsert::STEP, t->bulkIns()->capacity());
    EXPECT_TRUE(script::calls().empty());
    // The seventh no longer fits and a fourth step would pass the limit.
    script::push(insertedCount(6));
    EXPECT_EQ(6, t->insert());
    EXPECT_EQ(1, t->bulkIns()->count());
    EXPECT_EQ(6, script::calls().at(0).data[0]);
}

TEST_F(BulkInsert, CommitsAtTheRecordCountLimit)
{
    // One-byte images take three bytes each with their length, so the two-byte count runs out long
    // before a limit of 1 << 30 bytes does.
    sizedTable* t = sized(1);
    t->beginBulkInsert(1 << 30);
    for (int i = 0; i < bulkInsert::MAX_RECORDS; ++i)
        t->insert();
    EXPECT_TRUE(script::calls().empty());
    script::push(insertedCount(bulkInsert::MAX_RECORDS));
    EXPECT_EQ(bulkInsert::MAX_RECORDS, t->insert());
    EXPECT_EQ(bulkInsert::MAX_RECORDS,
              script::calls().at(0).data[0] | (script::calls().at(0).data[1] << 8));
    // The record that set off the commit is still buffered here, and the abort drops it.
    t->abortBulkInsert();
}

TEST_F(BulkInsert, RecordLargerThanTheLimitIsRefused)
{
    // With its length and the count this record needs 65004 bytes, more than one STEP, so even an
    // empty buffer cannot take it and committing first would not help.
    sizedTable* t = sized(65000);
    t->beginBulkInsert(bulkInsert::STEP);
    EXPECT_EQ(0, t->insert());
    // insert() also returns 0 for a record it has buffered, so the status is what tells a refusal
    // apart.
    EXPECT_EQ(STATUS_INVALID_VALLEN, t->stat());
    EXPECT_EQ(0, t->bulkIns()->count());
    EXPECT_TRUE(script::calls().empty());
}

TEST_F(BulkInsert, CommitAndAbortEndTheBuffer)
{
    sizedTable* t = sized(10);
    t->beginBulkInsert(bulkInsert::STEP);
    EXPECT_EQ(0, t->commitBulkInsert());  // nothing buffered: nothing sent
    EXPECT_TRUE(script::calls().empty());
    EXPECT_EQ(nullptr, t->bulkIns());

    t->beginBulkInsert(bulkInsert::STEP);
    t->insert();
    script::push(STATUS_DUPPLICATE_KEYVALUE);
    EXPECT_EQ(0, t->commitBulkInsert(true));  // failed, buffer kept and emptied
    ASSERT_NE(nullptr, t->bulkIns());
    EXPECT_EQ(0, t->bulkIns()->count());

    t->insert();
    t->abortBulkInsert();
    EXPECT_EQ(0, t->stat());
    EXPECT_EQ(nullptr, t->bulkIns());
    t->insert();  // a plain insert again
    // The failed commit is still recorded ahead of this call, hence back() and not the first
    // entry.
    EXPECT_EQ(OP_INSERT, script::calls().back().op);
}

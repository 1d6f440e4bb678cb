// The table handle over the local engine library loaded by name: every
// table-handle operation and the transactions on a real table file.

#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/client/nstable.h"
#include "db/protocol/qorp/statusCodes.h"
#include "engine/core/fileSpec.h"
#include "tests/support/handles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;
using qvtest::handlePtr;

namespace {

#pragma pack(push, 1)
// Packed, so the field offsets are fixed: id at 0, name at 4, value at 24 and spare at 28, 32
// bytes in all. The key positions in the specs below rest on these offsets and must change with
// them.
struct record
{
    std::int32_t id;      // key 0, unique
    char name[20];        // key 1, duplicates
    std::int32_t value;
    std::int32_t spare;
};
#pragma pack(pop)
static_assert(sizeof(record) == 32, "record image");

constexpr std::uint8_t TYPE_STRING = 0;
constexpr std::uint8_t TYPE_INTEGER = 1;

// Shared by the table spec and the index test, which drops this key and builds it again from the
// same segment.
hvn::db::layout::keySpec nameSegment()
{
    using namespace hvn::engine;
    layout::keySpec s = {};
    // Positions count from 1, so 5 stands for offset 4, where name begins.
    s.keyPos = 5;
    s.keyLen = 20;
    // Without DUPLICATES the second "bob" that fill() inserts would be refused.
    s.keyFlags = keyFlag::EXTENDED_TYPE | keyFlag::MODIFIABLE | keyFlag::DUPLICATES;
    s.extendedType = TYPE_STRING;
    return s;
}

// Builds the image for creating the table: the header, followed directly by one segment for each
// of the two keys.
std::vector<unsigned char> tableSpec()
{
    using namespace hvn::engine;
    std::vector<unsigned char> spec(sizeof(layout::fileSpecHeader) + 2 * sizeof(layout::keySpec), 0);
    layout::fileSpecHeader h = {};
    h.recLen = sizeof(record);
    h.pageSize = 4096;
    h.indexCount = 2;
    std::memcpy(spec.data(), &h, sizeof(h));
    layout::keySpec s[2] = {};
    s[0].keyPos = 1;
    s[0].keyLen = 4;
    // Leaving out DUPLICATES makes id unique, which the test that inserts id 1 a second time
    // relies on.
    s[0].keyFlags = keyFlag::EXTENDED_TYPE | keyFlag::MODIFIABLE;
    s[0].extendedType = TYPE_INTEGER;
    s[1] = nameSegment();
    std::memcpy(spec.data() + sizeof(h), s, sizeof(s));
    return spec;
}

// A table handle with a typed record: the data buffer holds one record image.
class recordTable : public nstable
{
public:
    // Kept apart from the data buffer, so a read that overwrites the buffer leaves the sought
    // values as they were.
    record keyRecord = {};  // the key values writeKeyData() takes
    int reads = 0;

    explicit recordTable(nsdatabase* db) : nstable(db)
    {
        // The buffer has to come from the C heap because the destructor passes m_pdata to free().
        setData(std::calloc(1, sizeof(record)));
        setBuflen(sizeof(record));
        setKeybuf(m_key);
        setKeybuflen(sizeof(m_key));
    }
    ~recordTable() override { std::free(m_pdata); }

    record& rec() { return *static_cast<record*>(m_pdata); }
    void set(std::int32_t id, const char* name, std::int32_t value)
    {
        record r = {};
        r.id = id;
        // Copies at most 20 bytes; shorter names are padded with zeros from the empty record,
        // while a name of 20 characters would have no ending zero.
        std::memcpy(r.name, name, strnlen(name, sizeof(r.name)));
        r.value = value;
        rec() = r;
        // The values go to the data buffer and the key source alike, so the same record can be
        // inserted or sought next.
        keyRecord = r;
    }

    // Tests edit the record in place through rec(), so there is nothing left to write into the
    // buffer here.
    void writeRecordData() override {}
    void onReadAfter() override { ++reads; }
    // Copies the current key's value into the key buffer and returns its length: 4 for id,
    // otherwise the full 20 bytes of name with its zero padding.
    keylen_qv writeKeyData() override
    {
        if (keyNum() == 0)
        {
            std::memcpy(m_key, &keyRecord.id, 4);
            return 4;
        }
        std::memcpy(m_key, keyRecord.name, sizeof(keyRecord.name));
        return sizeof(keyRecord.name);
    }
    // A delete by key depends on this answer: with key 1 it is refused, because a name can belong
    // to several records.
    bool isUniqeKey(char_qv keynum) override { return keynum == 0; }

    /// Operation 31 with a key spec as its data.
    void createIndexFrom(std::vector<unsigned char>& spec)
    {
        // createIndex() sends what m_pdata and m_datalen describe, so the spec takes the record
        // buffer's place for the call. Without the restore the destructor would free the vector's
        // memory and lose the record buffer.
        void* saved = m_pdata;
        m_pdata = spec.data();
        m_datalen = static_cast<uint_qv>(spec.size());
        createIndex();
        m_pdata = saved;
    }

private:
    unsigned char m_key[255] = {};
};

class EndToEnd : public ::testing::Test
{
protected:
    std::string dir;
    std::string path;
    handlePtr db;
    std::vector<recordTable*> tables;

    void SetUp() override
    {
        char tmpl[] = "/tmp/qv-nstable-XXXXXX";
        // mkdtemp() writes the final name into tmpl itself, so dir can be set just after it.
        ASSERT_NE(nullptr, ::mkdtemp(tmpl));
        dir = tmpl;
        path = dir + "/people.dat";
        db.reset(new nsdatabase());
        ASSERT_FALSE(db->isUseQuorvella());
        std::vector<unsigned char> spec = tableSpec();
        db->createTable(reinterpret_cast<fileSpec*>(spec.data()), static_cast<uint_qv>(spec.size()),
                        path.c_str(), 0);
        ASSERT_EQ(0, db->stat());
    }
    void TearDown() override
    {
        // Table handles go before the database handle they were built on, and the folder goes
        // last, once the handles to its files are gone.
        for (recordTable* t : tables)
            if (nstable::test(t))
                delete t;
        db.reset();
        std::filesystem::remove_all(dir);
    }
    recordTable* open(nsdatabase* on = nullptr, char mode = QV_OPEN_NORMAL)
    {
        // Listed before it is opened, so TearDown() deletes the handle even when the open fails.
        tables.push_back(new recordTable(on ? on : db.get()));
        tables.back()->open(path.c_str(), mode);
        // An ASSERT macro cannot be used in a function that returns a value, so a failed open is
        // reported and the test goes on.
        EXPECT_EQ(0, tables.back()->stat());
        return tables.back();
    }
    // Inserts out of id order, so key order and physical order differ: by id 1 to 5, by insertion
    // 3, 1, 4, 2, 5. The name "bob" goes in twice, with id 2 before id 5, to give key 1 a
    // duplicate.
    void fill(recordTable* t)
    {
        static const struct
        {
            int id;
            const char* name;
        } people[] = {{3, "carol"}, {1, "alice"}, {4, "dave"}, {2, "bob"}, {5, "bob"}};
        for (const auto& p : people)
        {
            t->set(p.id, p.name, p.id * 10);
            // A plain insert returns 1 for the record written; in bulk mode a record that is
            // merely buffered gives 0.
            ASSERT_EQ(1, t->insert());
            ASSERT_EQ(0, t->stat());
        }
    }
};

}  // namespace

TEST_F(EndToEnd, OpenCloseAndTheEngineVersion)
{
    btrVersions v = {};
    db->getBtrVersion(&v, nullptr);
    EXPECT_EQ(0, db->stat());
    EXPECT_GE(int(v.versions[0].majorVersion), 9);
    EXPECT_TRUE(db->useLongFilename());

    recordTable* t = open();
    EXPECT_TRUE(t->isOpen());
    EXPECT_EQ(4, t->bookmarkLen());
    t->close();
    EXPECT_EQ(0, t->stat());
    EXPECT_FALSE(t->isOpen());

    // Built by hand because the fixture's open() expects status 0.
    recordTable* missing = new recordTable(db.get());
    tables.push_back(missing);
    missing->open((dir + "/missing.dat").c_str());
    EXPECT_EQ(STATUS_TABLE_NOTOPEN, missing->stat());
}

TEST_F(EndToEnd, SeeksAndStepsInKeyAndPhysicalOrder)
{
    recordTable* t = open();
    fill(t);
    t->setKeyNum(0);
    std::vector<int> ids;
    for (t->seekFirst(); t->stat() == 0; t->seekNext())
        ids.push_back(t->rec().id);
    // The loop stops at whatever status is not 0, so this check shows that it was the end of the
    // key and not an error.
    EXPECT_EQ(STATUS_EOF, t->stat());
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), ids);

    ids.clear();
    for (t->seekLast(); t->stat() == 0; t->seekPrev())
        ids.push_back(t->rec().id);
    EXPECT_EQ((std::vector<int>{5, 4, 3, 2, 1}), ids);

    t->keyRecord.id = 3;
    t->seek();
    EXPECT_EQ(0, t->stat());
    EXPECT_STREQ("carol", t->rec().name);
    // The flag says whether an equal key counts: from 3, seekGreater(false) goes on to 4, while
    // seekGreater(true) stays at 3. seekLessThan() mirrors this with 2 and 3.
    t->keyRecord.id = 3;
    t->seekGreater(false);
    EXPECT_EQ(4, t->rec().id);
    t->keyRecord.id = 3;
    t->seekGreater(true);
    EXPECT_EQ(3, t->rec().id);
    t->keyRecord.id = 3;
    t->seekLessThan(false);
    EXPECT_EQ(2, t->rec().id);
    t->keyRecord.id = 3;
    t->seekLessThan(true);
    EXPECT_EQ(3, t->rec().id);
    t->keyRecord.id = 9;
    t->seek();
    EXPECT_EQ(STATUS_NOT_FOUND_TI, t->stat());

    // The second key keeps duplicates in insertion order.
    t->setKeyNum(1);
    // The full 20 bytes are sent as the key. fill() set "bob" last, so the bytes after the text
    // are already zeros; copying over a longer name would leave its tail in the key.
    std::strcpy(t->keyRecord.name, "bob");
    t->seek();
    EXPECT_EQ(2, t->rec().id);
    t->seekNext();
    EXPECT_EQ(5, t->rec().id);

    int steps = 0;
    for (t->stepFirst(); t->stat() == 0; t->stepNext())
        ++steps;
    EXPECT_EQ(5, steps);
    t->stepLast();
    EXPECT_EQ(0, t->stat());
    t->stepPrev();
    EXPECT_EQ(0, t->stat());
    // The successful reads above number 24: 10 in the two key walks, 7 by seeks after them, 5
    // steps forward and 2 from the end.
    EXPECT_GT(t->reads, 15);
}

TEST_F(EndToEnd, UpdateAndDelete)
{
    recordTable* t = open();
    fill(t);
    t->setKeyNum(0);
    t->keyRecord.id = 2;
    t->seek();
    ASSERT_EQ(0, t->stat());
    t->rec().value = 222;
    t->update();
    EXPECT_EQ(0, t->stat());
    t->keyRecord.id = 2;
    t->seek();
    EXPECT_EQ(222, t->rec().value);

    // A key change without keeping the position.
    t->rec().id = 20;
    t->update(nstable::changeCurrentNcc);
    EXPECT_EQ(0, t->stat());
    // That update does not keep the position, so the record is sought under its new id before
    // del(), which needs it as the current one.
    t->keyRecord.id = 20;
    t->seek();
    EXPECT_EQ(0, t->stat());

    t->del();
    EXPECT_EQ(0, t->stat());
    t->keyRecord.id = 20;
    t->seek();
    EXPECT_EQ(STATUS_NOT_FOUND_TI, t->stat());

    // By key on an engine: the key's record is read, then deleted.
    t->keyRecord.id = 4;
    t->del(nstable::inkey);
    EXPECT_EQ(0, t->stat());
    // keyRecord still holds 4, as the read inside the delete went to the data buffer, so this
    // looks for the record just deleted.
    t->seek();
    EXPECT_EQ(STATUS_NOT_FOUND_TI, t->stat());
    t->setKeyNum(1);
    t->del(true);
    EXPECT_EQ(STATUS_INVALID_KEYNUM, t->stat());  // duplicates: not a unique key

    t->setKeyNum(0);
    t->set(1, "again", 0);
    EXPECT_EQ(0, t->insert());
    EXPECT_EQ(STATUS_DUPPLICATE_KEYVALUE, t->stat());
    // Five records were filled in, ids 20 and 4 were deleted and the duplicate was refused, which
    // leaves three.
    EXPECT_EQ(3u, t->recordCount());
}

TEST_F(EndToEnd, BookmarksAndPercentages)
{
    recordTable* t = open();
    fill(t);
    t->setKeyNum(0);
    t->keyRecord.id = 4;
    t->seek();
    BOOKMARK bm = t->bookmark();
    ASSERT_EQ(0, t->stat());
    EXPECT_FALSE(bm.isEmpty());
    t->seekFirst();
    EXPECT_EQ(1, t->rec().id);
    t->seekByBookmark(bm, LOCK_BIAS_DEFAULT);
    EXPECT_EQ(0, t->stat());
    EXPECT_EQ(4, t->rec().id);
    t->seekFirst();
    t->seekByBookmark();  // the stored one
    EXPECT_EQ(4, t->rec().id);

    // Taken on key 0 at id 4. The scale runs from 0 to 10000 and not to 100.
    int pc = t->getPercentage();
    EXPECT_EQ(0, t->stat());
    EXPECT_GE(pc, 0);
    EXPECT_LE(pc, 10000);
    t->seekFirst();
    t->seekByPercentage(pc);  // back to the record it was taken at
    EXPECT_EQ(0, t->stat());
    EXPECT_EQ(4, t->rec().id);
    // By bookmark: the physical position (the third of five inserted).
    int physical = t->getPercentage(bm);
    EXPECT_EQ(0, t->stat());
    EXPECT_GE(physical, 0);
    EXPECT_LE(physical, 10000);
    // Asking for a physical position must leave the handle's key number as it was, since the seeks
    // that follow use it.
    EXPECT_EQ(0, t->keyNum());
    t->seekByPercentage(0);
    EXPECT_EQ(0, t->stat());
    EXPECT_EQ(1, t->rec().id);
    t->seekByPercentage(12000);  // limited to the end
    EXPECT_EQ(0, t->stat());
}

TEST_F(EndToEnd, StatisticsAndRecordLength)
{
    recordTable* t = open();
    fill(t);
    EXPECT_EQ(5u, t->recordCount());
    EXPECT_EQ(sizeof(record), t->recordLength());
    std::vector<unsigned char> buf(1920, 0);
    t->stats(buf.data(), static_cast<uint_qv>(buf.size()), false);
    EXPECT_EQ(0, t->stat());
    EXPECT_EQ(2, buf[4] | (buf[5] << 8));  // key count
}

TEST_F(EndToEnd, BulkInsert)
{
    recordTable* t = open();
    // A hundred records of 32 bytes, each with a two-byte length, and the count make 3402 bytes.
    // That is far below the limit, so the inserts just buffer and return 0 until the commit.
    t->beginBulkInsert(200000);
    for (int i = 1; i <= 100; ++i)
    {
        t->set(i, "bulk", i);
        EXPECT_EQ(0, t->insert());
    }
    EXPECT_EQ(100, t->commitBulkInsert());
    EXPECT_EQ(0, t->stat());
    EXPECT_EQ(nullptr, t->bulkIns());
    EXPECT_EQ(100u, t->recordCount());

    t->beginBulkInsert(200000);
    t->set(1, "duplicate", 0);
    t->insert();
    t->abortBulkInsert();
    EXPECT_EQ(100u, t->recordCount());
}

TEST_F(EndToEnd, Transactions)
{
    recordTable* t = open();
    db->beginTrn(TRN_ISO_READ_COMMITED);
    ASSERT_EQ(0, db->stat());
    t->set(1, "kept", 1);
    t->insert();
    db->beginTrn(TRN_ISO_READ_COMMITED);  // nested: on the client only
    t->set(2, "kept", 2);
    t->insert();
    db->endTrn();
    // The inner end takes the depth from 2 to 1. The engine's transaction is still open, which is
    // why the close that follows is refused.
    EXPECT_EQ(1, db->enableTrn());
    t->close();
    EXPECT_EQ(STATUS_DURING_TRANSACTION, t->stat());
    db->endTrn();
    EXPECT_EQ(0, db->stat());
    EXPECT_EQ(2u, t->recordCount());

    db->beginTrn(TRN_ISO_READ_COMMITED);
    t->set(3, "dropped", 3);
    t->insert();
    EXPECT_EQ(0, t->stat());
    // The insert itself succeeded, so the count going back to 2 shows that the abort undid it.
    db->abortTrn();
    EXPECT_EQ(0, db->stat());
    EXPECT_EQ(2u, t->recordCount());

    // Snapshots are the server's: an engine handle accepts them as no-ops.
    db->beginSnapshot(CONSISTENT_READ, nullptr);
    db->endSnapshot();
    EXPECT_EQ(0, db->stat());
}

TEST_F(EndToEnd, LockedRecordIsRetriedThenReported)
{
    recordTable* t = open();
    fill(t);
    // A second database handle plays the other user. With 2 retries and a wait of 1 the locked
    // seek gives up quickly.
    handlePtr other(new nsdatabase());
    recordTable* o = open(other.get());
    other->setLockWaitCount(2);
    other->setLockWaitTime(1);

    t->setKeyNum(0);
    t->keyRecord.id = 3;
    t->seek(LOCK_SINGLE_NOWAIT);
    ASSERT_EQ(0, t->stat());
    o->setKeyNum(0);
    o->keyRecord.id = 3;
    o->seek(LOCK_SINGLE_NOWAIT);
    EXPECT_EQ(STATUS_LOCK_ERROR, o->stat());

    t->unlock();
    EXPECT_EQ(0, t->stat());
    o->keyRecord.id = 3;
    o->seek(LOCK_SINGLE_NOWAIT);
    EXPECT_EQ(0, o->stat());
    // This handle was built on the local database handle, which is released when the test body
    // ends, before TearDown() walks the list. So it is deleted and taken off the list here; it is
    // the last entry because it was opened last.
    delete o;
    tables.pop_back();
}

TEST_F(EndToEnd, OwnerNamesAndIndexes)
{
    recordTable* t = open(nullptr, QV_OPEN_EXCLUSIVE);
    t->setOwnerName("secret", 0);
    EXPECT_EQ(0, t->stat());
    t->close();

    recordTable* again = new recordTable(db.get());
    tables.push_back(again);
    again->open(path.c_str());
    EXPECT_EQ(STATUS_INVALID_OWNERNAME, again->stat());
    // The failed open leaves the handle usable, so the same one tries again with the name.
    again->open(path.c_str(), QV_OPEN_EXCLUSIVE, "secret");
    EXPECT_EQ(0, again->stat());
    again->clearOwnerName();
    EXPECT_EQ(0, again->stat());

    // dropIndex() works on the current key number, so this picks the name key for removal.
    again->setKeyNum(1);
    again->dropIndex();
    EXPECT_EQ(0, again->stat());
    // Key 1 no longer exists at this point, so the handle goes back to the key that is left.
    again->setKeyNum(0);
    std::vector<unsigned char> buf(1920, 0);
    again->stats(buf.data(), 1920, false);
    EXPECT_EQ(1, buf[4] | (buf[5] << 8));

    hvn::db::layout::keySpec seg = nameSegment();
    std::vector<unsigned char> keySpec(reinterpret_cast<unsigned char*>(&seg),
                                       reinterpret_cast<unsigned char*>(&seg) + sizeof(seg));
    again->createIndexFrom(keySpec);
    EXPECT_EQ(0, again->stat());
    again->stats(buf.data(), 1920, false);
    EXPECT_EQ(2, buf[4] | (buf[5] << 8));
    EXPECT_EQ(0, again->keyNum());
}

TEST_F(EndToEnd, ChangedByAnotherUserIsNotOverwritten)
{
    recordTable* t = open();
    fill(t);
    handlePtr other(new nsdatabase());
    recordTable* o = open(other.get());
    t->setKeyNum(0);
    o->setKeyNum(0);
    // Both handles read record 2 before either writes. The update through t makes the copy held by
    // o stale, and writing it would silently undo t's change.
    t->keyRecord.id = o->keyRecord.id = 2;
    t->seek();
    o->seek();
    ASSERT_EQ(0, o->stat());
    t->rec().value = 1;
    t->update();
    ASSERT_EQ(0, t->stat());
    o->rec().value = 2;
    o->update();
    EXPECT_EQ(STATUS_CHANGE_CONFLICT, o->stat());
    // The refused update did not refresh what o has read, so the delete meets the same conflict.
    o->del();
    EXPECT_EQ(STATUS_CHANGE_CONFLICT, o->stat());
    delete o;
    tables.pop_back();
}

TEST_F(EndToEnd, ServerOnlyRequestsAreRefused)
{
    recordTable* t = open();
    // Filled beforehand to show that the refused request leaves the caller's buffer untouched.
    char sql[64] = "kept";
    uint_qv len = sizeof(sql);
    t->getCreateSql(sql, &len);
    EXPECT_EQ(STATUS_NOSUPPORT_OP, t->stat());
    EXPECT_STREQ("kept", sql);
    t->test_store("text");
    EXPECT_EQ(STATUS_NOSUPPORT_OP, t->stat());
    t->setTimestampMode(TIMESTAMP_ALWAYS);
    EXPECT_EQ(STATUS_NOSUPPORT_OP, t->stat());
    // Clears the refusal left by the call before, so the status checked next belongs to
    // getBlobHeader().
    t->setStat(0);
    EXPECT_EQ(nullptr, t->getBlobHeader());
    EXPECT_EQ(0, t->stat());

    char view[64];
    len = sizeof(view);
    db->getCreateViewSql("v1", view, &len);
    EXPECT_EQ(STATUS_NOSUPPORT_OP, db->stat());
}

TEST_F(EndToEnd, DatabaseRequestsOnFiles)
{
    std::string second = dir + "/second.dat";
    // No table handle is opened in this test, so the rename and the drop work on a file that none
    // of its tables holds.
    db->rename(path.c_str(), second.c_str());
    EXPECT_EQ(0, db->stat());
    EXPECT_TRUE(nstable::existsFile(second.c_str()));
    EXPECT_FALSE(nstable::existsFile(path.c_str()));
    db->dropTable(second.c_str());
    EXPECT_EQ(0, db->stat());
    EXPECT_FALSE(nstable::existsFile(second.c_str()));

    char where[255];
    db->readDatabaseDirectory(where, sizeof(where));
    EXPECT_EQ(0, db->stat());
    // The expected folder is the working folder of the process, not the one the table was created
    // in.
    EXPECT_EQ(std::filesystem::current_path().string(), where);
}

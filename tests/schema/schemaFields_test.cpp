// Fields and keys of a definition, the backup slot and the engine's create
// spec of a definition.

#include "db/protocol/qorp/client/dbdef.h"
#include "db/protocol/qorp/statusCodes.h"
#include "tests/schema/memoryStore.h"
#include "tests/schema/storeFixture.h"
#include "tests/schema/schemaSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;
using namespace qvtest;

namespace {

// Edits the fields and keys of one prepared table, then checks the backup slot and the create spec
// derived from the definition. The edits keep the field numbers in key segments in step with the
// fields, so the tests follow those numbers through each insertion and deletion. Stores here work
// in memory only, with no schema file opened. Offsets in the record are a 0, b 4, c 6 and d 16,
// with a length of 20, which the spec tests rely on.
class SchemaFields : public storeTest
{
protected:
    // Held by pointer so that TearDown can end it before the base fixture takes its own parts
    // down.
    schemaOn* s = nullptr;

    void SetUp() override
    {
        // The base fixture has to run first, as it supplies the handle used in the next line.
        storeTest::SetUp();
        s = new schemaOn(db, TYPE_SCHEMA_ZDF_NOPRELOAD);
        // Fields a, b, c, d; key 0 on c, key 1 on d and a, key 2 on b.
        ASSERT_EQ(0, addTable(*s->store, 1, "t1",
                              {{"a", ft_integer, 4, 0}, {"b", ft_integer, 2, 0}, {"c", ft_string, 10, 0},
                               {"d", ft_autoinc, 4, 0}},
                              {{{2, 0}}, {{3, 0x0010}, {0, 0}}, {{1, 0x0001}}}));
    }
    void TearDown() override
    {
        delete s;
        storeTest::TearDown();
    }
    // Looked up anew at each use, because an edit may replace the block and leave an older pointer
    // dangling.
    tabledef* def() { return (*s)->tableDefs(1); }
    // Lists the field numbers of all segments in key order; the prepared table gives 2, 3, 0, 1.
    std::vector<int> segmentFields()
    {
        std::vector<int> out;
        for (int k = 0; k < def()->keyCount; ++k)
            for (int j = 0; j < def()->keyDefs()[k].segmentCount; ++j)
                out.push_back(def()->keyDefs()[k].segments[j].fieldNum);
        return out;
    }
};

}  // namespace

TEST_F(SchemaFields, InsertedFieldShiftsTheFieldsAndSegmentsBehindIt)
{
    const std::vector<unsigned char> before = bytesOf(def());
    fielddef* fd = (*s)->insertField(1, 2);
    ASSERT_NE(nullptr, fd);
    EXPECT_EQ(def()->fieldDefs() + 2, fd);
    EXPECT_EQ(5, +def()->fieldCount);
    EXPECT_EQ(ft_string, +fd->type);
    EXPECT_EQ(22, fd->charsetIndex());
    EXPECT_EQ(5, +fd->padCharOptions);
    EXPECT_STREQ("c", def()->fieldDefs()[3].name());
    // Segments that pointed at or behind the new position 2 go up by one: 2, 3, 0, 1 becomes 3, 4,
    // 0, 1.
    EXPECT_EQ((std::vector<int>{3, 4, 0, 1}), segmentFields());
    // The keys moved with the block.
    EXPECT_EQ(0x0010, +def()->keyDefs()[1].segments[0].flags.all);

    // Five fields allow positions up to 5, so 7 is refused.
    EXPECT_EQ(nullptr, (*s)->insertField(1, 7));
    EXPECT_EQ(STATUS_INVARID_FIELD_IDX, (*s)->stat());
    EXPECT_EQ(nullptr, (*s)->insertField(2, 0));
    EXPECT_EQ(STATUS_INVALID_TABLE_IDX, (*s)->stat());

    // The refused inserts did not touch the block, so fd still points at field 2.
    fd->setName("new");
    fd->type = ft_integer;
    fd->len = 2;
    (*s)->deleteField(1, 2);
    EXPECT_EQ(0, (*s)->stat());
    // Deleting undoes the insertion to the last byte, including the segment numbers, which move
    // back down.
    EXPECT_EQ(before, bytesOf(def()));
}

TEST_F(SchemaFields, FieldUsedByAKeyIsNotDeleted)
{
    (*s)->deleteField(1, 3);
    // Field 3 is the first segment of key 1; deleting it would leave that segment pointing at
    // another field or at none.
    EXPECT_EQ(STATUS_USE_KEYFIELD, (*s)->stat());
    EXPECT_EQ(4, +def()->fieldCount);
    (*s)->deleteField(1, 9);
    EXPECT_EQ(STATUS_INVARID_FIELD_IDX, (*s)->stat());
    (*s)->deleteKey(1, 2);  // the key on b
    ASSERT_EQ(0, (*s)->stat());
    (*s)->deleteField(1, 1);
    EXPECT_EQ(0, (*s)->stat());
    EXPECT_EQ(3, +def()->fieldCount);
    EXPECT_STREQ("c", def()->fieldDefs()[1].name());
    // With key 2 gone the segments were 2, 3, 0. Removing field 1 lowers the numbers behind it and
    // leaves 0 alone.
    EXPECT_EQ((std::vector<int>{1, 2, 0}), segmentFields());
}

TEST_F(SchemaFields, DeletedKeyClearsTheKeyNumbersThatNamedIt)
{
    // Position 3 equals the present key count, so the new key is appended, with no segments yet.
    keydef* k = (*s)->insertKey(1, 3);
    ASSERT_NE(nullptr, k);
    EXPECT_EQ(4, +def()->keyCount);
    EXPECT_EQ(0, +k->segmentCount);
    def()->primaryKeyNum = 2;
    def()->parentKeyNum = 1;
    def()->replicaKeyNum = 3;
    (*s)->deleteKey(1, 0);
    EXPECT_EQ(0, (*s)->stat());
    EXPECT_EQ(3, +def()->keyCount);
    // Only the deleted number and numbers beyond the new count are cleared to 255. The others keep
    // their value although the keys behind key 0 have moved down by one.
    EXPECT_EQ(2, +def()->primaryKeyNum);    // not renumbered
    EXPECT_EQ(1, +def()->parentKeyNum);
    EXPECT_EQ(255, +def()->replicaKeyNum);  // past the new count
    (*s)->deleteKey(1, 2);
    EXPECT_EQ(255, +def()->primaryKeyNum);  // the key it named
    EXPECT_EQ(1, +def()->parentKeyNum);
    (*s)->deleteKey(1, 5);
    EXPECT_EQ(STATUS_INVALID_KEYNUM, (*s)->stat());
    (*s)->deleteKey(3, 0);
    EXPECT_EQ(STATUS_INVALID_TABLE_IDX, (*s)->stat());
}

TEST_F(SchemaFields, BackupComparesAndRestores)
{
    (*s)->pushBackup(1);
    ASSERT_EQ(0, (*s)->stat());
    // The result is true when the definition differs from the backup, so false means no relevant
    // change.
    EXPECT_FALSE((*s)->compAsBackup(1));
    // The field number of a segment does not count, its flags do.
    def()->keyDefs()[0].segments[0].fieldNum = 1;
    EXPECT_FALSE((*s)->compAsBackup(1));
    def()->keyDefs()[0].segments[0].flags.all = 0x0001;
    EXPECT_TRUE((*s)->compAsBackup(1));
    def()->keyDefs()[0].segments[0].flags.all = 0x0004;  // not a compared bit
    EXPECT_FALSE((*s)->compAsBackup(1));
    def()->fieldDefs()[2].len = 12;
    EXPECT_TRUE((*s)->compAsBackup(1));
    // A missing table also gives false, which here does not mean that it equals the backup.
    EXPECT_FALSE((*s)->compAsBackup(2));

    // A table still works from the definition while it is restored.
    def()->m_inUse = 1;
    (*s)->popBackup(1);
    EXPECT_EQ(10, +def()->fieldDefs()[2].len);
    EXPECT_EQ(2, +def()->keyDefs()[0].segments[0].fieldNum);
    // The backup was taken while the use count was 0, so the 1 seen here was kept from the live
    // definition. Losing it would let the definition be deleted under an open table.
    EXPECT_EQ(1, def()->inUse());
    EXPECT_EQ(1, +def()->id);
    EXPECT_FALSE((*s)->compAsBackup(1));

    (*s)->pushBackup(4);
    EXPECT_EQ(STATUS_INVALID_TABLE_IDX, (*s)->stat());
}

TEST_F(SchemaFields, BackupFillsInCharacterSets)
{
    def()->fieldDefs()[2].m_charsetIndex = 0;
    // Position 4 equals the field count, so the field is appended and the segments stay as they
    // are.
    fielddef* wide = (*s)->insertField(1, 4);
    ASSERT_NE(nullptr, wide);
    wide->type = ft_wstring;
    wide->len = 20;
    wide->m_charsetIndex = 0;
    (*s)->pushBackup(1);
    const tabledef* backup = (*s)->tableDefs(TABLE_NUM_TMP);
    ASSERT_NE(nullptr, backup);
    EXPECT_EQ(22, backup->fieldDefs()[2].charsetIndex());
    EXPECT_EQ(33, backup->fieldDefs()[4].charsetIndex());
    // Taking a backup fills in the missing character set in the live definition too, not just in
    // the copy.
    EXPECT_EQ(22, def()->fieldDefs()[2].charsetIndex());
    EXPECT_EQ(0, backup->inUse());
}

TEST_F(SchemaFields, FileSpecificationOfADefinition)
{
    def()->preAlloc = 7;
    def()->pageSize = 4096;
    // Auto-increment inside a two-segment key is given as an integer.
    const unsigned int needed = 16 + 16 * 4;
    // A spec needs 16 bytes plus 16 for each of the four segments, 80 in all. The 16 bytes behind
    // it keep the pattern 0xEE, so that a write past the end shows up.
    std::vector<unsigned char> buf(needed + 16, 0xEE);
    fileSpec* spec = reinterpret_cast<fileSpec*>(buf.data());
    (*s)->getFileSpec(spec, 1, needed);
    ASSERT_EQ(0, (*s)->stat());
    EXPECT_EQ(+def()->fixedRecordLen, +spec->recLen);
    // The lengths add up: 4 + 2 + 10 + 4.
    EXPECT_EQ(20, +spec->recLen);
    EXPECT_EQ(4096, +spec->pageSize);
    // Counts keys, while the key specs that follow are one for each segment: ks[1] and ks[2] both
    // belong to key 1, and ks[3] is key 2.
    EXPECT_EQ(3, +spec->indexCount);
    EXPECT_EQ(7, +spec->preAlloc);
    const hvn::db::layout::keySpec* ks = spec->keySpecs();
    // Positions in the spec start at 1, so offset 6 becomes 7.
    EXPECT_EQ(7, +ks[0].keyPos);  // c at offset 6
    EXPECT_EQ(10, +ks[0].keyLen);
    EXPECT_EQ(ft_string, +ks[0].extendedType);
    EXPECT_EQ(17, +ks[1].keyPos);
    // Field d is an auto-increment at offset 16, but as part of a two-segment key it appears as a
    // plain integer.
    EXPECT_EQ(ft_integer, +ks[1].extendedType);
    EXPECT_EQ(0x0010, +ks[1].keyFlags);
    EXPECT_EQ(ft_integer, +ks[2].extendedType);
    EXPECT_EQ(0x0001, +ks[3].keyFlags);
    EXPECT_EQ(0, +ks[3].keyNo);
    for (unsigned int i = needed; i < buf.size(); ++i)
        ASSERT_EQ(0xEE, buf[i]) << i;

    // A buffer that cannot hold it is not written at all.
    std::vector<unsigned char> small(needed, 0xEE);
    (*s)->getFileSpec(reinterpret_cast<fileSpec*>(small.data()), 1, needed - 1);
    EXPECT_EQ(STATUS_BUFFERTOOSMALL, (*s)->stat());
    // The size is checked before the first byte is written: one byte short leaves all 80
    // untouched.
    EXPECT_EQ(std::vector<unsigned char>(needed, 0xEE), small);
    (*s)->getFileSpec(spec, 2, needed);
    EXPECT_EQ(STATUS_INVALID_TABLE_IDX, (*s)->stat());
}

TEST_F(SchemaFields, FileSpecificationCarriesNullValuesAndKeyNumbers)
{
    // This flag makes the spec carry the keys' own numbers, so key 2 shows up below with 9.
    def()->flags.all = TABLEFLAG_SPECIFY_KEYNUM;
    def()->keyDefs()[2].keyNumber = 9;
    // Both null flags are given a null value on their field, so that the checks can tell which of
    // them passes it on.
    def()->keyDefs()[2].segments[0].flags.all = KEYFLAG_NULLALL;
    def()->fieldDefs()[1].nullValue = 0x20;
    def()->keyDefs()[0].segments[0].flags.all = KEYFLAG_NULLANY;
    def()->fieldDefs()[2].nullValue = 0x30;
    std::vector<unsigned char> buf(16 + 16 * 4);
    fileSpec* spec = reinterpret_cast<fileSpec*>(buf.data());
    (*s)->getFileSpec(spec, 1, static_cast<uint_qv>(buf.size()));
    ASSERT_EQ(0, (*s)->stat());
    const hvn::db::layout::keySpec* ks = spec->keySpecs();
    EXPECT_EQ(0x20, +ks[3].nullValue);
    EXPECT_EQ(9, +ks[3].keyNo);
    EXPECT_EQ(0, +ks[0].nullValue);  // only the all-segments null key carries it
    EXPECT_EQ(TABLEFLAG_SPECIFY_KEYNUM, +spec->fileFlags);
}

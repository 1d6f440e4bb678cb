// The schema store over a schema file kept in memory behind the engine's
// entry: the owner-name probe, loading on first use, the conversion of older
// images, opening, closing, creating and dropping.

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

class SchemaFile : public storeTest
{
protected:
    // Files the image under the id in its first two bytes, so it needs at least two bytes, and a
    // second image with the same id replaces the first.
    void storeImage(const std::vector<unsigned char>& image)
    {
        std::uint16_t id;
        std::memcpy(&id, image.data(), 2);
        mem->records[id] = image;
    }
};

}  // namespace

TEST_F(SchemaFile, OpensAtTheVersionItsOwnerNameCarries)
{
    // The probe counts the last digit up from 0 until the engine accepts the name. With 3 here it
    // opens with 2.000.00, 2.000.01, 2.000.02 and 2.000.03, hence four opens and version 3.
    mem->owner = "2.000.03";
    schemaOn s(db, TYPE_SCHEMA_ZDF);
    s->open("schema.dat", QV_OPEN_NORMAL);
    EXPECT_EQ(0, s->stat());
    EXPECT_EQ(3, s->version());
    std::vector<storeCall> opens = mem->callsOf(OP_OPEN);
    ASSERT_EQ(4u, opens.size());
    EXPECT_EQ("2.000.00", opens[0].dataText());
    EXPECT_EQ("2.000.03", opens[3].dataText());
    // A version set by hand replaces the probed one without touching the open mode.
    s->setVersion(5);
    EXPECT_EQ(5, s->version());
    EXPECT_EQ(0, s->openMode());
}

TEST_F(SchemaFile, NoVersionDigitAcceptedGivesInvalidOwnerName)
{
    // No digit can match this owner, so the probe gives up after ten opens, one for each digit 0
    // to 9, and the store stays closed.
    mem->owner = "secret";
    schemaOn s(db, TYPE_SCHEMA_ZDF);
    s->open("schema.dat", QV_OPEN_NORMAL);
    EXPECT_EQ(STATUS_INVALID_OWNERNAME, s->stat());
    EXPECT_EQ(10u, mem->callsOf(OP_OPEN).size());
    EXPECT_FALSE(s->isOpen());
}

TEST_F(SchemaFile, EmptyStoreOpensWithoutTables)
{
    schemaOn s(db, TYPE_SCHEMA_ZDF);
    s->open("schema.dat", QV_OPEN_NORMAL);
    EXPECT_EQ(0, s->stat());
    // With no records the count is 0, so id 1 already lies beyond it, while the read buffer exists
    // as soon as the file is open.
    EXPECT_EQ(0, s->tableCount());
    EXPECT_EQ(nullptr, s->tableDefs(1));
    uint_qv size = 0;
    EXPECT_NE(nullptr, s->getBufferPtr(size));
    EXPECT_EQ(32384u, size);  // an engine's read buffer
}

TEST_F(SchemaFile, DefinitionsLoadOnFirstUse)
{
    storeImage(imageOf(header(1, "t1"), {field("a", ft_integer, 4)}));
    // Id 2 is left out on purpose: the table count is the highest id, 3, and not the number of
    // records, 2.
    storeImage(imageOf(header(3, "t3"), {field("b", ft_integer, 2)}));
    schemaOn s(db, TYPE_SCHEMA_ZDF);
    s->open("schema.dat", QV_OPEN_NORMAL);
    ASSERT_EQ(0, s->stat());
    EXPECT_EQ(3, s->tableCount());
    // Opening finds the count without reading a definition by key.
    EXPECT_TRUE(mem->callsOf(OP_GET_EQUAL).empty());

    tabledef* t1 = s->tableDefs(1);
    ASSERT_NE(nullptr, t1);
    EXPECT_STREQ("t1", t1->tableName());
    EXPECT_EQ(1, +t1->id);
    // The second lookup must return the same object from memory, which is why the count of keyed
    // reads below is still 1.
    EXPECT_EQ(t1, s->tableDefs(1));
    EXPECT_EQ(1u, mem->callsOf(OP_GET_EQUAL).size());
    EXPECT_EQ(t1, *s->tableDefPtr(1));

    // A missing id is not an error.
    EXPECT_EQ(nullptr, s->tableDefs(2));
    EXPECT_EQ(0, s->stat());
    // Beyond the table count nothing is read.
    mem->calls.clear();
    // The count is 3, so 4 is the first id past it; 513 and -1 check the far end and the negative
    // side.
    EXPECT_EQ(nullptr, s->tableDefs(4));
    EXPECT_EQ(nullptr, s->tableDefs(513));
    EXPECT_EQ(nullptr, s->tableDefs(-1));
    EXPECT_TRUE(mem->calls.empty());

    // The backup slot answers beyond the table count.
    EXPECT_EQ(nullptr, s->tableDefs(TABLE_NUM_TMP));
    // Fills the backup slot with a copy of table 1; until then the slot answered null like an
    // unused id.
    s->pushBackup(1);
    ASSERT_NE(nullptr, s->tableDefs(TABLE_NUM_TMP));
    EXPECT_STREQ("t1", s->tableDefs(TABLE_NUM_TMP)->tableName());
}

TEST_F(SchemaFile, OlderImagesComeBackWithFullFieldDefinitions)
{
    // Builds the image by hand, because imageOf() writes fields in the current, longer layout.
    // Format version 0 is what marks the header as an older one.
    tabledef head = header(1, "old");
    head.m_formatVersion = 0;
    head.fieldCount = 2;
    head.keyCount = 1;
    std::vector<unsigned char> image(reinterpret_cast<unsigned char*>(&head),
                                     reinterpret_cast<unsigned char*>(&head) + sizeof(head));
    // The second name has 19 characters and fills the 20-byte name with its terminator, the
    // longest the short layout can hold.
    const char* names[] = {"code", "a name of nineteen."};
    for (int i = 0; i < 2; ++i)
    {
        fielddef_t<20> f;
        // Clearing the whole struct leaves the position at 0, so the position checked after
        // loading can't come from the image.
        std::memset(&f, 0, sizeof(f));
        std::strcpy(f.m_name, names[i]);
        f.type = i ? ft_string : ft_integer;
        f.len = static_cast<std::uint16_t>(i ? 10 : 4);
        f.flags.all = 0x0001;
        const unsigned char* p = reinterpret_cast<const unsigned char*>(&f);
        image.insert(image.end(), p, p + sizeof(f));
    }
    keydef key;
    std::memset(&key, 0, sizeof(key));
    key.segmentCount = 1;
    key.segments[0].fieldNum = 1;
    key.segments[0].flags.all = 0x0003;
    // The keys follow the last field directly, so the conversion has to move them when the fields
    // in front of them grow.
    image.insert(image.end(), reinterpret_cast<unsigned char*>(&key),
                 reinterpret_cast<unsigned char*>(&key) + sizeof(key));
    storeImage(image);

    schemaOn s(db, TYPE_SCHEMA_ZDF);
    s->open("schema.dat", QV_OPEN_NORMAL);
    const tabledef* def = s->tableDefs(1);
    ASSERT_NE(nullptr, def);
    EXPECT_EQ(1, +def->m_formatVersion);
    ASSERT_EQ(2, +def->fieldCount);
    // Header, two fields of 124 bytes and one key of 26 bytes: 662 bytes in all.
    EXPECT_EQ(388 + 2 * 124 + 26, def->size());
    const fielddef* fds = def->fieldDefs();
    EXPECT_STREQ("code", fds[0].name());
    EXPECT_STREQ("a name of nineteen.", fds[1].name());
    EXPECT_EQ(ft_string, +fds[1].type);
    EXPECT_EQ(10, +fds[1].len);
    // Only the lowest flag bit is compared, so other bits may differ after the conversion.
    EXPECT_EQ(1, +fds[1].flags.all & 1);
    // The first field is 4 bytes long and starts at 0, so the second starts at 4.
    EXPECT_EQ(4, +fds[1].pos);  // the layout is derived
    ASSERT_EQ(1, +def->keyCount);
    EXPECT_EQ(1, +def->keyDefs()[0].segments[0].fieldNum);
    EXPECT_EQ(0x0003, +def->keyDefs()[0].segments[0].flags.all);
}

TEST_F(SchemaFile, StoredUseCountsAndPageSizesAreNotTaken)
{
    tabledef head = header(1, "t1");
    head.m_inUse = 5;      // written by a process whose tables used it
    head.pageSize = 1000;  // no engine page size
    storeImage(imageOf(head, {field("a", ft_integer, 4), field("b", ft_string, 6)}));
    // A record that claims the backup's slot.
    storeImage(imageOf(header(512, "bad"), {field("a", ft_integer, 4)}));

    schemaOn s(db, TYPE_SCHEMA_ZDF);
    s->open("schema.dat", QV_OPEN_NORMAL);
    // The record with id 512 must not raise the count past the last id a table may have.
    EXPECT_EQ(MAX_TABLE_ID, s->tableCount());
    tabledef* def = s->tableDefs(1);
    ASSERT_NE(nullptr, def);
    EXPECT_EQ(0, def->inUse());
    // 4 bytes for the first field and 6 for the second. A stored use count taken over as it stands
    // could block this calculation.
    EXPECT_EQ(10, def->recordlen());  // derived although the image said "in use"
    EXPECT_EQ(4, +def->fieldDefs()[1].pos);
    // A page size the engine doesn't know is replaced by 2048 instead of being kept.
    EXPECT_EQ(2048, +def->pageSize);
    // Editing is not refused by a count no table of this process holds.
    EXPECT_NE(nullptr, s->insertField(1, 2));
}

TEST_F(SchemaFile, ShortImageIsRefused)
{
    // 100 bytes are less than the 388-byte header. Setting the first byte to 1 gives the image id
    // 1, so that the lookup below reaches it.
    mem->records[1] = std::vector<unsigned char>(100, 0);
    mem->records[1][0] = 1;
    schemaOn s(db, TYPE_SCHEMA_ZDF);
    s->open("schema.dat", QV_OPEN_NORMAL);
    EXPECT_EQ(nullptr, s->tableDefs(1));
    // Unlike a missing id, which leaves the status at 0, a damaged record is reported.
    EXPECT_EQ(STATUS_INVALID_RECLEN, s->stat());
}

TEST_F(SchemaFile, ReadOnlyStoreChangesOnlyInMemory)
{
    storeImage(imageOf(header(1, "t1"), {field("a", ft_integer, 4)}));
    schemaOn s(db, TYPE_SCHEMA_ZDF);
    s->open("schema.dat", QV_OPEN_READONLY);
    ASSERT_EQ(0, s->stat());
    EXPECT_EQ(QV_OPEN_READONLY, s->openMode());
    ASSERT_NE(nullptr, s->tableDefs(1));
    // Forgets the calls made by the open and the first load, so the loop at the end judges only
    // what the changes below cause.
    mem->calls.clear();
    s->updateTableDef(1);
    EXPECT_EQ(STATUS_ACCESS_DENIED, s->stat());

    // A header without fields is enough here; inserting id 7 raises the count from 1 to 7 in
    // memory.
    tabledef head = header(7, "t7");
    s->insertTable(&head);
    EXPECT_EQ(0, s->stat());
    EXPECT_EQ(7, s->tableCount());
    EXPECT_NE(nullptr, s->tableDefs(7));
    s->deleteTable(1);
    EXPECT_EQ(0, s->stat());
    // The file still holds record 1, since nothing was written, so null here also shows that a
    // deleted table isn't loaded again.
    EXPECT_EQ(nullptr, s->tableDefs(1));
    for (const storeCall& c : mem->calls)
        EXPECT_TRUE(c.op == OP_GET_EQUAL) << c.op;  // nothing written
}

TEST_F(SchemaFile, CloseFreesTheBufferAndKeepsTheDefinitions)
{
    storeImage(imageOf(header(1, "t1"), {field("a", ft_integer, 4)}));
    schemaOn s(db, TYPE_SCHEMA_ZDF);
    s->open("schema.dat", QV_OPEN_NORMAL);
    const tabledef* def = s->tableDefs(1);
    ASSERT_NE(nullptr, def);

    // Inside a transaction the close is refused and the store keeps reading.
    db->beginTrn(0);
    // The refusal must leave the file open and the buffer in place, or later reads in the
    // transaction would fail.
    s->close();
    EXPECT_EQ(STATUS_DURING_TRANSACTION, s->stat());
    uint_qv size = 0;
    EXPECT_NE(nullptr, s->getBufferPtr(size));
    db->endTrn();

    s->close();
    EXPECT_EQ(0, s->stat());
    EXPECT_FALSE(s->isOpen());
    EXPECT_EQ(nullptr, s->getBufferPtr(size));
    // A closed store reports mode 1, where a normal open gives 0.
    EXPECT_EQ(1, s->openMode());
    // The same pointer comes back, so definitions handed out before the close stay usable after
    // it.
    EXPECT_EQ(def, s->tableDefs(1));

    s->reopen(QV_OPEN_NORMAL);
    EXPECT_EQ(0, s->stat());
    EXPECT_TRUE(s->isOpen());
    // reopen() is given no name, so the store has to remember it. The last open is checked because
    // the owner probe may need several.
    EXPECT_EQ("schema.dat", mem->callsOf(OP_OPEN).back().keyText());
}

TEST_F(SchemaFile, CreateMakesAVariableLengthFileWithTheOwnerName)
{
    schemaOn s(db, TYPE_SCHEMA_ZDF);
    s->create("new.dat");
    EXPECT_EQ(0, s->stat());
    // The owner name can only be set on an open file, so the new file is opened for it and closed
    // again. The extra parentheses keep the commas in the braces from splitting the macro's
    // arguments.
    ASSERT_EQ((std::vector<unsigned short>{OP_CREATE, OP_OPEN, OP_SET_OWNER, OP_CLOSE}), mem->ops());
    const storeCall& cr = mem->calls[0];
    EXPECT_EQ("new.dat", cr.key);
    EXPECT_EQ(0, +cr.keynum);
    ASSERT_EQ(412u, +cr.datalen);
    const unsigned char expected[32] = {
        0x84, 0x01, 0x00, 0x10, 0x01, 0x00, 0, 0, 0, 0, 0x01, 0x00, 0, 0, 0x0A, 0x00,  // header
        0x01, 0x00, 0x02, 0x00, 0x02, 0x01, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, 0};          // key 0
    // Compares the 32 bytes that carry values; the loop then requires the other 380 of the 412 to
    // be zero.
    EXPECT_EQ(0, std::memcmp(expected, cr.data.data(), sizeof(expected)));
    for (std::size_t i = sizeof(expected); i < cr.data.size(); ++i)
        ASSERT_EQ(0, cr.data[i]) << i;
    const storeCall& owner = mem->calls[2];
    EXPECT_EQ("2.000.00", owner.dataText());
    EXPECT_EQ(0, +owner.keynum);
    EXPECT_EQ("2.000.00", mem->owner);
}

TEST_F(SchemaFile, FailedCreateSetsNoOwner)
{
    // Makes the create call alone fail. The return type is spelled out because the two branches
    // need not have the type short.
    mem->fail = [](const storeCall& c) -> short { return c.op == OP_CREATE ? STATUS_CANT_CREATE : 0; };
    schemaOn s(db, TYPE_SCHEMA_ZDF);
    s->create("new.dat");
    EXPECT_EQ(STATUS_CANT_CREATE, s->stat());
    // A failed create must stop the sequence, or the open and the owner name would go to a file
    // that wasn't made.
    EXPECT_EQ((std::vector<unsigned short>{OP_CREATE}), mem->ops());
}

TEST_F(SchemaFile, DropClosesAndDeletesTheFile)
{
    schemaOn s(db, TYPE_SCHEMA_ZDF);
    s->open("schema.dat", QV_OPEN_NORMAL);
    mem->calls.clear();
    s->drop();
    EXPECT_EQ(0, s->stat());
    // The file is closed before it is deleted. Deleting has no operation of its own: it is a
    // create call whose key number holds the drop sub-operation.
    ASSERT_EQ((std::vector<unsigned short>{OP_CLOSE, OP_CREATE}), mem->ops());
    EXPECT_EQ(CR_SUBOP_DROP, +mem->calls[1].keynum);
    EXPECT_EQ("schema.dat", mem->calls[1].keyText());
}

TEST_F(SchemaFile, InMemoryStoreIsNeverOpenedNorWritten)
{
    schemaOn s(db, TYPE_SCHEMA_ZDF_NOPRELOAD);
    s->open("schema.dat", QV_OPEN_NORMAL);
    EXPECT_FALSE(s->isOpen());
    // addTable() ends with updateTableDef(), so the empty call list below also covers the step
    // that would save a definition.
    ASSERT_EQ(0, addTable(*s.store, 1, "t1", {{"a", ft_integer, 4, 0}}, {{{0, 0}}}));
    EXPECT_NE(nullptr, s->tableDefs(1));
    EXPECT_TRUE(mem->calls.empty());
}

TEST_F(SchemaFile, DefaultImagesBelongToTheirSlot)
{
    schemaOn s(db, TYPE_SCHEMA_ZDF_NOPRELOAD);
    ASSERT_EQ(0, addTable(*s.store, 1, "t1", {{"a", ft_integer, 4, 0}}));
    const uchar_qv image[4] = {1, 2, 3, 4};
    // Slot 2 holds no definition, so there is nothing the image could belong to and it is refused.
    EXPECT_FALSE(s->setDefaultImage(2, image, 4));
    EXPECT_TRUE(s->setDefaultImage(1, image, 4));
    ushort_qv size = 0;
    const uchar_qv* kept = s->defaultImage(1, size);
    ASSERT_NE(nullptr, kept);
    EXPECT_EQ(4, size);
    // The store keeps its own copy, so the caller's array may go away afterwards.
    EXPECT_NE(image, kept);
    EXPECT_EQ(0, std::memcmp(image, kept, 4));
    // A written definition builds its image again.
    s->updateTableDef(1);
    EXPECT_EQ(nullptr, s->defaultImage(1, size));
    // The size was 4 before this lookup, so 0 shows that it is reset when there is no image.
    EXPECT_EQ(0, size);
}

TEST_F(SchemaFile, RelateDataIsReplaced)
{
    schemaOn s(db, TYPE_SCHEMA_ZDF);
    EXPECT_EQ(nullptr, s->relateData());
    void* a = s->allocRelateData(16);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(a, s->relateData());
    // The block comes back zeroed; the last of its 16 bytes is checked.
    EXPECT_EQ(0, static_cast<unsigned char*>(a)[15]);
    // A size of 0 drops the block and leaves none, so the pointer is null again.
    s->allocRelateData(0);
    EXPECT_EQ(nullptr, s->relateData());
}

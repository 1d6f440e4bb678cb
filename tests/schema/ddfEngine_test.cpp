// The schema store on the dictionary files "FILE.DDF", "FIELD.DDF" and
// "INDEX.DDF" of the local engine library: saving and reading back, the
// records written, the reading of files other tools wrote, and a save that
// fails in its third file.

#include "db/protocol/qorp/client/dbdef.h"
#include "db/protocol/qorp/client/ddfTables.h"
#include "db/protocol/qorp/statusCodes.h"
#include "tests/schema/engineSupport.h"
#include "tests/schema/schemaSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;
using namespace qvtest;

namespace {

// One file's records as raw bytes, so two states of a dictionary file can be compared byte for
// byte.
typedef std::vector<std::vector<unsigned char>> recordList;

// Gives each test a fresh folder with an empty dictionary in it and a database handle rooted
// there. Tests reach the files in two ways: through a schema store, or through the put helpers and
// files(), which bypass the store and so can check it independently.
class DictionaryFiles : public ::testing::Test
{
protected:
    tempDir dir;
    rootedHandle* db = nullptr;

    void SetUp() override
    {
        wrappedEngine::install();
        db = new rootedHandle();
        db->root = dir.path();
        schemaOn s(db, TYPE_SCHEMA_DDF);
        // Only "FILE.DDF" is named, yet the tests then find all three files in the folder.
        s->create(dir.file("FILE.DDF").c_str());
        ASSERT_EQ(0, s->stat());
    }
    void TearDown() override
    {
        // Cleared before the handle is released: a test that ends early on a failed ASSERT may
        // leave a hook that refers to its own dead local variables.
        wrappedEngine::fail() = nullptr;
        db->release();
    }
    // A failed ASSERT here returns only from this helper; the calling test runs on with the
    // failure recorded.
    void openStore(schemaOn& s, char mode = QV_OPEN_NORMAL)
    {
        s->open("", mode);
        ASSERT_EQ(0, s->stat());
    }
    // Reads the three files in the order of ddfFileNames(); the tests use index 0 for the files, 1
    // for the fields and 2 for the index segments.
    std::vector<recordList> files()
    {
        std::vector<recordList> out;
        for (const char* name : ddfFileNames())
            out.push_back(rawTable::records(db, dir.file(name)));
        return out;
    }
    // Adds table 1 with a record of 4 + 20 + 1 + 8 = 33 bytes. Each key segment is a pair of field
    // number and flags, so key 0 is on "id" and key 1 on "name" followed by "id".
    void buildCustomer(dbdef& d)
    {
        ASSERT_EQ(0, addTable(d, 1, "customer",
                              {{"id", ft_integer, 4, 0}, {"name", ft_string, 20, 0}, {"active", ft_logical, 1, 0},
                               {"rate", ft_float, 8, 0}},
                              {{{0, 0x0102}}, {{1, 0x0113}, {0, 0x0103}}}));
    }

    // Records written as another tool would write them.
    void putFile(std::uint16_t id, const char* name, const char* location)
    {
        // The table object is released, not deleted, and strcpy needs names that fit the record's
        // buffers with their terminator.
        fileDDF* t = new fileDDF(db);
        t->open(dir.path().c_str(), QV_OPEN_NORMAL);
        ASSERT_EQ(0, t->stat());
        t->id = id;
        std::strcpy(t->name, name);
        std::strcpy(t->location, location);
        t->insert();
        ASSERT_EQ(0, t->stat());
        t->release();
    }
    // The caller gives the offset outright, so gaps and fields out of order can be written.
    void putField(std::uint16_t id, std::uint16_t fileId, const char* name, std::uint8_t type,
                  std::uint16_t offset, std::uint16_t size)
    {
        fieldDDF* t = new fieldDDF(db);
        t->open(dir.path().c_str(), QV_OPEN_NORMAL);
        ASSERT_EQ(0, t->stat());
        t->id = id;
        t->fileId = fileId;
        std::strcpy(t->name, name);
        t->dataType = type;
        t->offset = offset;
        t->size = size;
        t->insert();
        ASSERT_EQ(0, t->stat());
        t->release();
    }
    // One record describes one segment: number is the key, part the segment's place in it counted
    // from 0, and fieldId refers to the id given to putField, not to a position.
    void putIndex(std::uint16_t fileId, std::uint16_t fieldId, std::uint16_t number, std::uint16_t part,
                  std::uint16_t flags)
    {
        indexDDF* t = new indexDDF(db);
        t->open(dir.path().c_str(), QV_OPEN_NORMAL);
        ASSERT_EQ(0, t->stat());
        t->fileId = fileId;
        t->fieldId = fieldId;
        t->number = number;
        t->part = part;
        t->flags = flags;
        t->insert();
        ASSERT_EQ(0, t->stat());
        t->release();
    }
};

}  // namespace

TEST_F(DictionaryFiles, CreatedFilesHaveTheDictionaryLayout)
{
    static const struct
    {
        const char* name;
        unsigned short recordLength;
        unsigned short keys;
    } expected[] = {{DDF_FILE_NAME, 97, 2}, {DDF_FIELD_NAME, 32, 5}, {DDF_INDEX_NAME, 10, 3}};
    for (const auto& e : expected)
    {
        rawTable* t = new rawTable(db);
        t->open(dir.file(e.name).c_str(), QV_OPEN_READONLY);
        ASSERT_EQ(0, t->stat()) << e.name;
        EXPECT_EQ(e.recordLength, t->recordLength()) << e.name;
        unsigned char stats[1920] = {};
        t->stats(stats, sizeof(stats), false);
        // The key count is put together from bytes 4 and 5, low byte first: 05 00 gives 5.
        EXPECT_EQ(e.keys, stats[4] | (stats[5] << 8)) << e.name;
        t->release();
    }
}

TEST_F(DictionaryFiles, SavedDefinitionsReadBack)
{
    {
        schemaOn s(db, TYPE_SCHEMA_DDF);
        openStore(s);
        EXPECT_EQ(0, s->tableCount());
        buildCustomer(*s.store);
        ASSERT_EQ(0, addTable(*s.store, 2, "item", {{"code", ft_zstring, 12, 0}}, {{{0, 0x0003}}}));
    }
    std::vector<recordList> f = files();
    // Two tables give two file records, 4 + 1 fields give five field records, and each key segment
    // has a record of its own: 1 + 2 + 1 = 4.
    ASSERT_EQ(2u, f[0].size());
    ASSERT_EQ(5u, f[1].size());
    ASSERT_EQ(4u, f[2].size());
    // A Logical field is stored as unsigned binary for the dictionary.
    fieldDdfRecord active;
    std::memcpy(&active, f[1][2].data(), sizeof(active));
    // The stored name is padded with blanks to 20 bytes, so the compare is bounded and doesn't
    // look for a terminator.
    EXPECT_EQ(0, std::strncmp("active              ", active.name, 20));
    EXPECT_EQ(ft_uinteger, active.dataType);
    // "active" follows "id" and "name", so its offset is 4 + 20 = 24. The unary plus passes a
    // copy, so the macro binds no reference to the member itself.
    EXPECT_EQ(24, +active.offset);
    fileDdfRecord file;
    std::memcpy(&file, f[0][0].data(), sizeof(file));
    EXPECT_EQ(0, std::strncmp("customer.dat", file.location, 12));
    EXPECT_EQ(' ', file.location[63]);

    schemaOn s(db, TYPE_SCHEMA_DDF);
    openStore(s);
    EXPECT_EQ(2, s->tableCount());
    const tabledef* def = s->tableDefs(1);
    ASSERT_NE(nullptr, def);
    EXPECT_STREQ("customer", def->tableName());
    EXPECT_STREQ("customer.dat", def->fileName());
    ASSERT_EQ(4, +def->fieldCount);
    // Positions are running sums of the lengths, and "active" comes back with the type it was
    // stored as, not as ft_logical.
    static const struct
    {
        const char* name;
        unsigned char type;
        unsigned short len, pos;
    } fields[] = {{"id", ft_integer, 4, 0}, {"name", ft_string, 20, 4}, {"active", ft_uinteger, 1, 24},
                  {"rate", ft_float, 8, 25}};
    for (int i = 0; i < 4; ++i)
    {
        const fielddef& fd = def->fieldDefs()[i];
        EXPECT_STREQ(fields[i].name, fd.name());
        EXPECT_EQ(fields[i].type, fd.type) << i;
        EXPECT_EQ(fields[i].len, +fd.len) << i;
        EXPECT_EQ(fields[i].pos, +fd.pos) << i;
    }
    EXPECT_EQ(33, def->recordlen());
    EXPECT_EQ(33, +def->fixedRecordLen);
    ASSERT_EQ(2, +def->keyCount);
    const keydef& k1 = def->keyDefs()[1];
    ASSERT_EQ(2, +k1.segmentCount);
    EXPECT_EQ(1, +k1.segments[0].fieldNum);
    EXPECT_EQ(0x0113, +k1.segments[0].flags.all);
    EXPECT_EQ(0, +k1.segments[1].fieldNum);
    EXPECT_EQ(255, +def->primaryKeyNum);
    ASSERT_NE(nullptr, s->tableDefs(2));
    EXPECT_STREQ("item", s->tableDefs(2)->tableName());

    // A deleted table leaves no record in any of the three files.
    s->deleteTable(1);
    ASSERT_EQ(0, s->stat());
    // What remains belongs to "item": one file, one field and one key segment.
    f = files();
    EXPECT_EQ(1u, f[0].size());
    EXPECT_EQ(1u, f[1].size());
    EXPECT_EQ(1u, f[2].size());
}

// File id 7 becomes table 1, and its fields are sorted by offset: "code" 0 to 3, the indicator at
// 4, "amount" 5 to 8, "label" 9 to 14, which makes 15 bytes. The stored name "NIS stored" is not
// kept; the field reads back as "NIS2".
TEST_F(DictionaryFiles, FilesOfOtherToolsAreReadInOffsetOrderWithNullIndicators)
{
    putFile(7, "legacy", "legacy.btr");
    // Out of order, a one-byte gap before "amount" and a stored indicator.
    putField(30, 7, "amount", ft_integer, 5, 4);
    putField(31, 7, "NIS stored", ft_nullindicator, 4, 1);
    putField(10, 7, "code", ft_integer, 0, 4);
    putField(20, 7, "label", ft_string, 9, 6);
    putIndex(7, 10, 0, 0, 0x0002);
    putIndex(7, 20, 2, 0, 0x0013);
    putIndex(7, 30, 2, 1, 0x0003);
    putIndex(7, 30, 2, 8, 0x0003);  // no ninth segment

    schemaOn s(db, TYPE_SCHEMA_DDF);
    openStore(s);
    EXPECT_EQ(1, s->tableCount());
    const tabledef* def = s->tableDefs(1);
    ASSERT_NE(nullptr, def);
    EXPECT_STREQ("legacy", def->tableName());
    EXPECT_EQ(7, +def->ddfid);
    ASSERT_EQ(4, +def->fieldCount);
    const char* names[] = {"code", "NIS2", "amount", "label"};
    const unsigned short pos[] = {0, 4, 5, 9};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_STREQ(names[i], def->fieldDefs()[i].name());
        EXPECT_EQ(pos[i], +def->fieldDefs()[i].pos) << i;
    }
    EXPECT_EQ(ft_nullindicator, def->fieldDefs()[1].type);
    EXPECT_EQ(1, +def->fieldDefs()[1].len);
    EXPECT_EQ(15, def->recordlen());
    // Keys 0 to 2 exist; key 1 was named by no segment.
    ASSERT_EQ(3, +def->keyCount);
    EXPECT_EQ(0, +def->keyDefs()[0].segments[0].fieldNum);
    EXPECT_EQ(0, +def->keyDefs()[1].segmentCount);
    const keydef& k2 = def->keyDefs()[2];
    ASSERT_EQ(2, +k2.segmentCount);
    // Field ids are turned into positions after the sort: id 20, "label", is field 3 and id 30,
    // "amount", is field 2. The segment with part 8 is dropped, which leaves two.
    EXPECT_EQ(3, +k2.segments[0].fieldNum);
    EXPECT_EQ(2, +k2.segments[1].fieldNum);
    EXPECT_EQ(0x0003, +k2.segments[1].flags.all);

    // The store's own indicator is a valid one-byte field.
    EXPECT_EQ(0, s->validateTableDef(1));
}

TEST_F(DictionaryFiles, ReadOnlyDictionaryChangesOnlyInMemory)
{
    {
        schemaOn s(db, TYPE_SCHEMA_DDF);
        openStore(s);
        buildCustomer(*s.store);
    }
    const std::vector<recordList> before = files();
    schemaOn s(db, TYPE_SCHEMA_DDF);
    openStore(s, QV_OPEN_READONLY);
    // The definition in memory does change; the test is that the refused update leaves the bytes
    // on disk alone.
    s->tableDefs(1)->fieldDefs()[1].len = 30;
    s->updateTableDef(1);
    EXPECT_EQ(STATUS_ACCESS_DENIED, s->stat());
    EXPECT_EQ(before, files());
}

TEST_F(DictionaryFiles, SaveFailingInTheThirdFileLeavesAllThreeAsTheyWere)
{
    {
        schemaOn s(db, TYPE_SCHEMA_DDF);
        openStore(s);
        buildCustomer(*s.store);
    }
    const std::vector<recordList> before = files();

    // The engine refuses the first record written to "INDEX.DDF".
    void* indexBlock = nullptr;
    int refused = 0;
    // An insert carries no path, so the hook notes the position block when "INDEX.DDF" is opened
    // and recognises the file by it later. Returning 0 lets the call go on to the engine.
    wrappedEngine::fail() = [&](unsigned short op, const std::string& key, void* posblk) -> short {
        if (op == OP_OPEN && key.find(DDF_INDEX_NAME) != std::string::npos)
            indexBlock = posblk;
        if (op == OP_INSERT && posblk == indexBlock)
        {
            ++refused;
            return STATUS_IO_ERROR;
        }
        return 0;
    };
    {
        schemaOn s(db, TYPE_SCHEMA_DDF);
        openStore(s);
        tabledef* def = s->tableDefs(1);
        ASSERT_NE(nullptr, def);
        // The new name changes the file record and the added field changes the field records, so
        // the first two files have changes to undo when the third refuses.
        def->setTableName("client");
        fielddef* fd = s->insertField(1, 4);
        ASSERT_NE(nullptr, fd);
        fd->setName("since");
        fd->type = ft_date;
        fd->len = 4;
        s->updateTableDef(1);
        EXPECT_EQ(STATUS_IO_ERROR, s->stat());
        // Exactly one refusal shows that the save stops at the first failed insert instead of
        // trying the remaining segments.
        EXPECT_EQ(1, refused);
        // Zero here means that the failed save left no transaction open on the handle.
        EXPECT_EQ(0, db->enableTrn());
    }
    wrappedEngine::fail() = nullptr;
    EXPECT_EQ(before, files());

    // A new store reads from disk, so it must show the old name and four fields, whatever the
    // failed store held in memory.
    schemaOn s(db, TYPE_SCHEMA_DDF);
    openStore(s);
    ASSERT_NE(nullptr, s->tableDefs(1));
    EXPECT_STREQ("customer", s->tableDefs(1)->tableName());
    EXPECT_EQ(4, +s->tableDefs(1)->fieldCount);
}

TEST_F(DictionaryFiles, MissingFilesFailTheOpen)
{
    tempDir empty;
    // The root moves to a folder without dictionary files; the handle returns the current value of
    // root on each call, so no new handle is needed.
    db->root = empty.path();
    schemaOn s(db, TYPE_SCHEMA_DDF);
    s->open("", QV_OPEN_NORMAL);
    EXPECT_EQ(STATUS_TABLE_NOTOPEN, s->stat());
    EXPECT_EQ(0, s->tableCount());
    tabledef head = header(1, "t1");
    // After the failed open an insert is refused as well, and no table may appear in memory.
    s->insertTable(&head);
    EXPECT_EQ(STATUS_INVALID_OWNERNAME, s->stat());
    EXPECT_EQ(nullptr, s->tableDefs(1));
}

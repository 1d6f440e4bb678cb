// Editing whole definitions: validation, insertion, deletion and
// renumbering of tables, and what a refused or failed write leaves.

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

// Drives a schema store through edits of whole tables and checks three things after each: the
// status in stat(), the slots in memory and the records that reach the scripted store. Stores of
// TYPE_SCHEMA_ZDF_NOPRELOAD are not opened here and their edits stay in memory, while those of
// TYPE_SCHEMA_ZDF are opened on schema.dat first, so that their writes arrive in mem as calls. A
// refused or failed edit has to leave both the slots and the table count as they were, which is
// why many tests check them again right after an error.
class SchemaEdit : public storeTest
{};

}  // namespace

TEST_F(SchemaEdit, ValidationOfFieldsAndKeys)
{
    // Each row builds table 1 from fields given as name, type, length and decimals, and keys given
    // as lists of segments of field index and flags. Field indexes start at 0: {{{1, 0}}} is one
    // key with one segment on the second field, the note, and {{{3, 0}}} points past a table whose
    // last index is 0. The time rows fit a fraction of (digits + 1) / 2 bytes: 4 + 3 = 7 for five
    // or six digits, but 4 + 2 = 6 for four, so 7 is refused there.
    static const struct
    {
        const char* what;
        std::vector<fieldSpec> fields;
        std::vector<std::vector<segmentSpec>> keys;
        // With 1 here the last field decides: a table ending in the integer is refused and one
        // ending in the varbinary passes.
        unsigned short flags;
        short expected;
    } cases[] = {
        {"names differing in case", {{"a", ft_integer, 4, 0}, {"A", ft_integer, 4, 0}}, {}, 0, 0},
        {"duplicate name", {{"a", ft_integer, 4, 0}, {"a", ft_integer, 4, 0}}, {}, 0, STATUS_DUPLICATE_FIELDNAME},
        {"integer of 3 bytes", {{"a", ft_integer, 3, 0}}, {}, 0, 0},
        {"integer of 5 bytes", {{"a", ft_integer, 5, 0}}, {}, 0, STATUS_INVALID_FIELDLENGTH},
        {"float of 6 bytes", {{"a", ft_float, 6, 0}}, {}, 0, STATUS_INVALID_FIELDLENGTH},
        {"autoinc of 1 byte", {{"a", ft_autoinc, 1, 0}}, {}, 0, STATUS_INVALID_FIELDLENGTH},
        {"timestamp 7 with 6 digits", {{"a", ft_mytimestamp, 7, 6}}, {}, 0, 0},
        {"timestamp 7 with 5 digits", {{"a", ft_mytimestamp, 7, 5}}, {}, 0, 0},
        {"timestamp 7 with 4 digits", {{"a", ft_mytimestamp, 7, 4}}, {}, 0, STATUS_INVALID_FIELDLENGTH},
        {"datetime 8 with 6 digits", {{"a", ft_mydatetime, 8, 6}}, {}, 0, 0},
        {"char not whole characters", {{"a", ft_mychar, 10, 0}}, {}, 0, STATUS_INVALID_FIELDLENGTH},
        {"key on a note", {{"a", ft_integer, 4, 0}, {"n", ft_note, 10, 0}}, {{{1, 0}}}, 0, STATUS_INVALID_KEYTYPE},
        {"key on a missing field", {{"a", ft_integer, 4, 0}}, {{{3, 0}}}, 0, STATUS_INVARID_FIELD_IDX},
        {"note not last", {{"n", ft_note, 10, 0}, {"a", ft_integer, 4, 0}}, {}, 0, STATUS_LVAR_NOTE_NOT_LAST},
        {"variable table ending fixed", {{"a", ft_integer, 4, 0}}, {}, 1, STATUS_INVALID_VARIABLETABLE},
        {"variable table ending varbinary", {{"a", ft_integer, 4, 0}, {"v", ft_myvarbinary, 100, 0}}, {}, 1, 0},
    };
    for (const auto& c : cases)
    {
        // The rows share one test body, so the trace is what tells a failing row from the others.
        SCOPED_TRACE(c.what);
        memoryStore::reset();
        nsdatabase* handle = new nsdatabase();
        {
            // The inner block ends the schema before the handle it was built on is released.
            schemaOn s(handle, TYPE_SCHEMA_ZDF_NOPRELOAD);
            addTable(*s.store, 1, "t1", c.fields, c.keys, c.flags);
            EXPECT_EQ(c.expected, s->validateTableDef(1));
            // The status is returned and also left in stat(); both have to agree.
            EXPECT_EQ(c.expected, s->stat());
        }
        handle->release();
    }
}

TEST_F(SchemaEdit, ValidationDerivesTheLayoutAndTheTableMarks)
{
    schemaOn s(db, TYPE_SCHEMA_ZDF_NOPRELOAD);
    ASSERT_EQ(0, addTable(*s.store, 1, "t1",
                          {{"a", ft_integer, 4, 0}, {"c", ft_mychar, 9, 0}, {"v", ft_myvarchar, 19, 0},
                           {"b", ft_myblob, 10, 0}}));
    tabledef* def = s->tableDefs(1);
    // Set by hand so that the check below proves validation clears the edit mark, rather than that
    // it was never set.
    def->fieldDefs()[0].flags.all |= FIELD_FLAG_UPDATED;
    EXPECT_EQ(0, s->validateTableDef(1));
    EXPECT_EQ(4 + 9 + 19 + 10, def->recordlen());
    // The offset is derived by adding up the lengths in front: a takes 4 bytes and c takes 9, so v
    // starts at 13. The unary plus passes a promoted copy of the member, not a reference to it,
    // and makes a failure print a number.
    EXPECT_EQ(13, +def->fieldDefs()[2].pos);
    EXPECT_EQ(0, +def->fieldDefs()[0].flags.all & FIELD_FLAG_UPDATED);
    EXPECT_TRUE(def->optionFlags & TABLE_OPTION_VARFIELD);
    EXPECT_TRUE(def->optionFlags & TABLE_OPTION_BLOB);
    EXPECT_TRUE(def->fieldDefs()[1].padCharOptions & PADCHAR_USE);
    // Table 2 was never added, so there is nothing to validate.
    EXPECT_EQ(STATUS_INVALID_TABLE_IDX, s->validateTableDef(2));
}

TEST_F(SchemaEdit, TableIdsAndNamesAreUnique)
{
    schemaOn s(db, TYPE_SCHEMA_ZDF_NOPRELOAD);
    ASSERT_EQ(0, addTable(*s.store, 1, "t1", {{"a", ft_integer, 4, 0}}));
    static const struct
    {
        unsigned short id;
        const char* name;
        // Copied into the header's field count. Insertion keeps no fields, yet it still checks the
        // number: 513 is refused here, while InsertTakesTheHeaderOnly shows 3 accepted and reset
        // to 0.
        unsigned short fields;
        short expected;
    } cases[] = {
        {1, "other", 0, STATUS_DUPPLICATE_KEYVALUE},
        {2, "t1", 0, STATUS_DUPPLICATE_KEYVALUE},
        {512, "backup", 0, STATUS_TOO_MANY_TABLES},  // the backup's slot is no table
        {513, "beyond", 0, STATUS_TOO_MANY_TABLES},
        {0, "zero", 0, STATUS_TOO_MANY_TABLES},
        {3, "wide", 513, STATUS_TOO_MANY_FIELDS},
    };
    for (const auto& c : cases)
    {
        tabledef head = header(c.id, c.name);
        head.fieldCount = c.fields;
        s->insertTable(&head);
        EXPECT_EQ(c.expected, s->stat()) << c.id << " " << c.name;
        // A refused insert must not raise the count, not even for an id far above the present one.
        EXPECT_EQ(1, s->tableCount());
    }
    // The refused insert under the backup's id left nothing in that slot.
    EXPECT_EQ(nullptr, s->tableDefs(TABLE_NUM_TMP));
    s->insertTable(nullptr);
    EXPECT_EQ(STATUS_INVALID_TABLE_IDX, s->stat());

    // Another table renamed to an existing name fails validation.
    ASSERT_EQ(0, addTable(*s.store, 2, "t2", {{"a", ft_integer, 4, 0}}));
    // The name is written straight into the definition, past the check that insertTable makes, so
    // validation has to find the clash.
    s->tableDefs(2)->setTableName("t1");
    EXPECT_EQ(STATUS_DUPPLICATE_KEYVALUE, s->validateTableDef(2));
}

TEST_F(SchemaEdit, InsertTakesTheHeaderOnly)
{
    schemaOn s(db, TYPE_SCHEMA_ZDF_NOPRELOAD);
    tabledef head = header(4, "t4");
    // The header stands alone on the stack, so code that trusted these counts would read past its
    // end.
    head.fieldCount = 3;  // no fields follow this header
    head.keyCount = 2;
    head.m_inUse = 1;
    s->insertTable(&head);
    ASSERT_EQ(0, s->stat());
    const tabledef* def = s->tableDefs(4);
    ASSERT_NE(nullptr, def);
    // The store keeps a block of its own; the caller's header may go out of scope afterwards.
    EXPECT_NE(&head, def);
    EXPECT_EQ(0, +def->fieldCount);
    EXPECT_EQ(0, +def->keyCount);
    EXPECT_EQ(0, def->inUse());
    // The count follows the highest inserted id, not the number of tables: one table with id 4
    // gives 4. Loops over the tables therefore have to expect empty slots.
    EXPECT_EQ(4, s->tableCount());
    EXPECT_EQ(4, s->tableNumByName("t4"));
    // Table names are compared with regard to case.
    EXPECT_EQ(-1, s->tableNumByName("T4"));
}

TEST_F(SchemaEdit, WritesGoToTheSchemaFile)
{
    schemaOn s(db, TYPE_SCHEMA_ZDF);
    s->open("schema.dat", QV_OPEN_NORMAL);
    tabledef head = header(2, "t2");
    s->insertTable(&head);
    ASSERT_EQ(0, s->stat());
    std::vector<storeCall> inserts = mem->callsOf(OP_INSERT);
    ASSERT_EQ(1u, inserts.size());
    EXPECT_EQ(388u, +inserts[0].datalen);
    // Records are keyed by the two-byte table id, low byte first, so the first byte is enough for
    // id 2.
    EXPECT_EQ(2, +inserts[0].key[0]);
    EXPECT_EQ(1, +inserts[0].data[offsetof(tabledef, m_formatVersion)]);

    // The returned pointer lies inside the store's own block, so the assignments below edit the
    // definition directly. Nothing reaches the file until updateTableDef.
    fielddef* fd = s->insertField(2, 0);
    ASSERT_NE(nullptr, fd);
    fd->setName("a");
    fd->type = ft_integer;
    fd->len = 4;
    s->updateTableDef(2);
    ASSERT_EQ(0, s->stat());
    // The record grows with the definition: a header of 388 bytes and one field of 124 make 512.
    ASSERT_EQ(388u + 124u, mem->records[2].size());

    s->deleteTable(2);
    EXPECT_EQ(0, s->stat());
    EXPECT_TRUE(mem->records.empty());
    EXPECT_EQ(nullptr, s->tableDefs(2));
}

TEST_F(SchemaEdit, FailedWriteLeavesNoTable)
{
    schemaOn s(db, TYPE_SCHEMA_ZDF);
    s->open("schema.dat", QV_OPEN_NORMAL);
    // Only the insert fails, so the error comes from writing the record and not from opening the
    // schema.
    mem->fail = [](const storeCall& c) -> short { return c.op == OP_INSERT ? STATUS_IO_ERROR : 0; };
    tabledef head = header(3, "t3");
    s->insertTable(&head);
    EXPECT_EQ(STATUS_IO_ERROR, s->stat());
    EXPECT_EQ(0, s->tableCount());
    mem->fail = nullptr;
    // Had the failed write kept its slot, this second insert would be refused as a duplicate of id
    // 3.
    s->insertTable(&head);
    EXPECT_EQ(0, s->stat());
    EXPECT_EQ(3, s->tableCount());
}

TEST_F(SchemaEdit, DefinitionInUseIsNeitherFreedNorMoved)
{
    schemaOn s(db, TYPE_SCHEMA_ZDF_NOPRELOAD);
    ASSERT_EQ(0, addTable(*s.store, 1, "t1", {{"a", ft_integer, 4, 0}}));
    // The address of the slot is kept as well as the block in it, to show later that the slot
    // still holds the very same block.
    tabledef** slot = s->tableDefPtr(1);
    tabledef* def = *slot;
    def->m_inUse = 1;  // as an open table counts itself
    s->deleteTable(1);
    EXPECT_EQ(STATUS_CANT_DEL_FOR_REL, s->stat());
    // Renumbering is refused with the same status as deleting, since both would take the
    // definition away from its slot.
    s->renumberTable(1, 5);
    EXPECT_EQ(STATUS_CANT_DEL_FOR_REL, s->stat());
    EXPECT_EQ(def, *slot);
    EXPECT_EQ(1, +def->id);
    EXPECT_EQ(nullptr, s->insertField(1, 1));  // the field layout is the table's
    def->m_inUse = 0;
    // The same call that was refused above succeeds once the use count is back to 0.
    s->deleteTable(1);
    EXPECT_EQ(0, s->stat());
    EXPECT_EQ(nullptr, s->tableDefs(1));
}

TEST_F(SchemaEdit, RenumberingMovesTheSlot)
{
    schemaOn s(db, TYPE_SCHEMA_ZDF);
    s->open("schema.dat", QV_OPEN_NORMAL);
    ASSERT_EQ(0, addTable(*s.store, 1, "t1", {{"a", ft_integer, 4, 0}}));
    ASSERT_EQ(0, addTable(*s.store, 2, "t2", {{"a", ft_integer, 4, 0}}));
    tabledef* def = s->tableDefs(1);

    s->renumberTable(1, 1);  // its own id: nothing changes
    EXPECT_EQ(0, s->stat());
    EXPECT_EQ(def, s->tableDefs(1));
    s->renumberTable(1, 2);  // another table's id
    EXPECT_EQ(STATUS_DUPPLICATE_KEYVALUE, s->stat());
    // The backup's id is no valid target, just as it is refused on insertion.
    s->renumberTable(1, TABLE_NUM_TMP);
    EXPECT_EQ(STATUS_TOO_MANY_TABLES, s->stat());
    s->renumberTable(9, 10);
    EXPECT_EQ(STATUS_INVALID_TABLE_IDX, s->stat());

    // Renumbering writes through an update, so failing that operation stops it halfway. The
    // definition must then still sit in slot 1 under id 1, or memory and file would disagree.
    mem->fail = [](const storeCall& c) -> short { return c.op == OP_UPDATE ? STATUS_IO_ERROR : 0; };
    s->renumberTable(1, 7);
    EXPECT_EQ(STATUS_IO_ERROR, s->stat());
    EXPECT_EQ(def, s->tableDefs(1));
    EXPECT_EQ(1, +def->id);
    mem->fail = nullptr;

    s->renumberTable(1, 7);
    EXPECT_EQ(0, s->stat());
    // Two tables remain, but the highest id is now 7.
    EXPECT_EQ(7, s->tableCount());
    EXPECT_EQ(def, s->tableDefs(7));
    EXPECT_EQ(7, +def->id);
    // The id is the record's key, so the record has to move with it: 7 exists and 1 is gone.
    EXPECT_EQ(1u, mem->records.count(7));
    EXPECT_EQ(0u, mem->records.count(1));
    EXPECT_EQ(nullptr, s->tableDefs(1));
}

TEST_F(SchemaEdit, LookupsByNameAndView)
{
    schemaOn s(db, TYPE_SCHEMA_ZDF_NOPRELOAD);
    ASSERT_EQ(0, addTable(*s.store, 1, "t1", {{"a", ft_integer, 4, 0}, {"b", ft_integer, 4, 0}},
                          {{{1, 0}}}));
    tabledef* def = s->tableDefs(1);
    def->fieldDefs()[0].viewNum = 3;  // not shown
    def->fieldDefs()[1].viewNum = 3;
    def->fieldDefs()[1].flags.all |= FIELD_FLAG_VIEW;
    // Both fields carry view number 3, but field 0 lacks the view flag and is passed over.
    EXPECT_EQ(1, s->fieldNumByViewNum(1, 3));
    EXPECT_EQ(-1, s->fieldNumByViewNum(1, 4));
    EXPECT_EQ(1, s->fieldNumByName(1, "b"));
    EXPECT_EQ(-1, s->fieldNumByName(2, "b"));
    // Takes a field index and gives the number of a key with a segment on it: key 0 is on field 1.
    // A field without a key and a missing table both give -1.
    EXPECT_EQ(0, s->findKeynumByFieldNum(1, 1));
    EXPECT_EQ(-1, s->findKeynumByFieldNum(1, 0));
    EXPECT_EQ(-1, s->findKeynumByFieldNum(2, 1));
    EXPECT_EQ(1u, dbdef::fieldValidLength(eMinlen, ft_integer));
    EXPECT_EQ(8u, dbdef::fieldValidLength(eMaxlen, ft_integer));
    EXPECT_EQ(0xFFFFFFFFu, dbdef::fieldValidLength(eDecimals, ft_integer));
    // A query value that is none of the three above gives 0 rather than a limit, so 0 must not be
    // read as a valid length.
    EXPECT_EQ(0u, dbdef::fieldValidLength(static_cast<eFieldQuery>(4), ft_integer));
}

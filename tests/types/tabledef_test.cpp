/*
 * Checks table definitions held in one block: a 388-byte header, then the field array, then the
 * key array. Tests fill in fields and keys first and then call setMysqlNullMode() or
 * calcReclordlen(), which derive positions, null bits and record length from them. Other tests
 * check that array pointers are given out only when they match the block, and that the server kind
 * and version decide the time formats. The rest compare headers, merge an earlier definition into
 * a newer one and convert names to UTF-8.
 */
#include "db/protocol/qorp/tabledef.h"

#include "testSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace hvn::db::protocol::qorp;
using qvtest::makeDefBlock;

namespace {

// The reference points into the block behind td, so it is valid only while that block lives. The
// index must be below the field count given to makeDefBlock().
fielddef& addField(tabledef* td, int i, const char* name, std::uint8_t type, std::uint16_t len)
{
    fielddef& fd = td->fieldDefs()[i];
    fd.setName(name);
    fd.type = type;
    fd.len = len;
    return fd;
}

}  // namespace

TEST(Tabledef, NewHeader)
{
    tabledef td;
    EXPECT_EQ(2048, +td.pageSize);
    EXPECT_EQ(2048, +td.varSize);
    // Zero would be a valid field index, so a new header must hold another value here; the key
    // numbers below use 255 for the same reason.
    EXPECT_EQ(0xFFFF, +td.m_onUpdateStampField);
    EXPECT_EQ(255, +td.primaryKeyNum);
    EXPECT_EQ(255, +td.parentKeyNum);
    EXPECT_EQ(255, +td.replicaKeyNum);
    EXPECT_EQ(65001u, +td.schemaCodePage);
    EXPECT_EQ(1, +td.m_formatVersion);
    EXPECT_EQ(1, +td.m_validationMaria);
    // With no fields or keys the size is the header alone, and the array getters return null
    // instead of pointing past it.
    EXPECT_EQ(388, td.size());
    EXPECT_EQ(nullptr, td.fieldDefs());
    EXPECT_EQ(nullptr, td.keyDefs());
    EXPECT_EQ(-1, td.fieldNumByName("id"));
    // varSize follows pageSize without being set itself.
    td.pageSize = 4096;
    EXPECT_EQ(4096, +td.varSize);

    // Long names are cut, leaving room for the terminator: 265 characters in 266 bytes for the
    // file name, and 31 for the table name.
    td.setFileName(std::string(300, 'f').c_str());
    EXPECT_EQ(std::string(265, 'f'), td.fileName());
    td.setTableName(std::string(40, 't').c_str());
    EXPECT_EQ(std::string(31, 't'), td.tableName());
    // A null pointer clears the name.
    td.setTableName(nullptr);
    EXPECT_STREQ("", td.tableName());
}

TEST(Tabledef, CopyingAHeaderKeepsItsOwnArrays)
{
    auto block = makeDefBlock(1, 0);
    addField(block.get(), 0, "id", ft_integer, 4);
    block->setTableName("t");

    // The copy is a bare header on the stack, with no room behind it. Its array getter must return
    // null and not point into the source block.
    tabledef alone(*block);  // a header alone has no arrays
    EXPECT_STREQ("t", alone.tableName());
    EXPECT_EQ(nullptr, alone.fieldDefs());

    // Assigning to a header inside a block copies the header values but leaves the block's own
    // arrays reachable: the fields still start 388 bytes after this header.
    auto other = makeDefBlock(1, 0);
    *other = alone;
    EXPECT_STREQ("t", other->tableName());
    ASSERT_NE(nullptr, other->fieldDefs());
    EXPECT_EQ(reinterpret_cast<char*>(other.get()) + 388,
              reinterpret_cast<char*>(other->fieldDefs()));

    alone.cleanup();
    EXPECT_STREQ("", alone.tableName());
    EXPECT_EQ(nullptr, alone.fieldDefs());
}

TEST(Tabledef, StoredPointerWordsAreNotTrusted)
{
    auto block = makeDefBlock(2, 1);
    // Numbers found in these members must not be used as addresses. Until the two set functions
    // below are called, the getters return null and the functions relying on them treat the table
    // as having no fields.
    block->fieldDefsPtr = 0x12345678;  // a 32-bit address of an old image
    block->keyDefsPtr = 0x9ABCDEF0;
    EXPECT_EQ(nullptr, block->fieldDefs());
    EXPECT_EQ(nullptr, block->keyDefs());
    EXPECT_EQ(-1, block->fieldNumByName("x"));
    block->calcReclordlen(false);  // no arrays: nothing is read
    EXPECT_EQ(0, block->recordlen());
    ASSERT_NE(nullptr, block->setFielddefsPtr());
    ASSERT_NE(nullptr, block->setKeydefsPtr());
    // The keys follow two fields of 124 bytes each.
    EXPECT_EQ(reinterpret_cast<char*>(block.get()) + 388 + 248,
              reinterpret_cast<char*>(block->keyDefs()));
    // With three fields the keys would belong at 388 + 372 = 760, while the pointer still refers
    // to 636. The getter notices the mismatch and returns null; setKeydefsPtr() has to be called
    // after a resize.
    block->fieldCount = 3;  // resized without setting the keys again
    EXPECT_EQ(nullptr, block->keyDefs());
}

TEST(Tabledef, FieldNumByNameIsExact)
{
    auto block = makeDefBlock(3, 0);
    addField(block.get(), 0, "Id", ft_integer, 4);
    addField(block.get(), 1, "name", ft_string, 4);
    addField(block.get(), 2, "name", ft_string, 4);
    EXPECT_EQ(0, block->fieldNumByName("Id"));
    EXPECT_EQ(-1, block->fieldNumByName("id"));
    // Of two fields with the same name, the lower index wins.
    EXPECT_EQ(1, block->fieldNumByName("name"));
    // Neither a prefix nor a name longer than a field can hold may match.
    EXPECT_EQ(-1, block->fieldNumByName("nam"));
    EXPECT_EQ(-1, block->fieldNumByName(nullptr));
    EXPECT_EQ(-1, block->fieldNumByName(std::string(100, 'x').c_str()));
}

TEST(Tabledef, NullFieldsInMysqlNullMode)
{
    auto block = makeDefBlock(3, 0);
    tabledef* td = block.get();
    td->charsetIndex = 22;
    // Lengths 2, 3 and 4 differ, so a position taken from the wrong field would show.
    for (int i = 0; i < 3; ++i)
        addField(td, i, ("f" + std::to_string(i)).c_str(), ft_integer, static_cast<std::uint16_t>(2 + i))
            .setNullable(true);
    td->setMysqlNullMode(true);
    EXPECT_EQ(3, td->nullfields());
    EXPECT_EQ(1, td->nullbytes());
    // Three null bits fit in one byte, which stands before the 2 + 3 + 4 bytes of data.
    EXPECT_EQ(1 + 2 + 3 + 4, td->recordlen());
    EXPECT_EQ(td->recordlen(), +td->fixedRecordLen);
    const fielddef* fds = td->fieldDefs();
    // Positions are counted from the first data byte, not from the null byte.
    EXPECT_EQ(0, +fds[0].pos);
    EXPECT_EQ(2, +fds[1].pos);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(i, fds[i].nullbit());
        EXPECT_EQ(1, fds[i].nullbytes());
        EXPECT_EQ(22, fds[i].charsetIndex());  // the table's set
        EXPECT_EQ(65001, +fds[i].schemaCodePage);
    }

    // Turning the mode off also clears the null bits given to the fields earlier.
    td->setMysqlNullMode(false);
    EXPECT_EQ(0, td->nullfields());
    EXPECT_EQ(0, td->nullbytes());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0, fds[i].nullbit());
}

TEST(Tabledef, InUseKeepsTheLayout)
{
    auto block = makeDefBlock(1, 0);
    fielddef& fd = addField(block.get(), 0, "a", ft_integer, 4);
    block->calcReclordlen(false);
    EXPECT_EQ(4, block->recordlen());
    // While the definition is in use, records of the old layout may exist, so a plain
    // recalculation leaves the length at 4. Passing true forces the new layout and resets the use
    // count.
    block->m_inUse = 2;
    fd.len = 8;
    block->calcReclordlen(false);
    EXPECT_EQ(4, block->recordlen());
    block->calcReclordlen(true);
    EXPECT_EQ(8, block->recordlen());
    EXPECT_EQ(0, block->inUse());

    // A variable-length table keeps the fixed part it was given.
    block->flags.all = TABLEFLAG_VAR_LEN;
    // The one field is 8 bytes long, so an unchanged 2 shows that the value was not derived from
    // the fields again.
    block->fixedRecordLen = 2;
    block->calcReclordlen(false);
    EXPECT_EQ(2, +block->fixedRecordLen);
}

TEST(Tabledef, NullKeys)
{
    auto block = makeDefBlock(3, 2);
    tabledef* td = block.get();
    addField(td, 0, "small", ft_integer, 2);
    addField(td, 1, "name", ft_string, 10);
    addField(td, 2, "code", ft_string, 4);
    keydef* k = td->keyDefs();
    // The two keys differ in what isNeedNis() returns: the one-segment key can use its integer
    // field's own null bit, while the two-segment key needs an extra one.
    k[0].segmentCount = 1;  // a one-segment null key on a small integer
    k[0].segments[0].fieldNum = 0;
    k[0].segments[0].flags.all = KEYFLAG_NULLANY;
    k[1].segmentCount = 2;  // a two-segment null key: one more null bit
    k[1].segments[0].fieldNum = 1;
    k[1].segments[0].flags.all = KEYFLAG_NULLALL;
    k[1].segments[1].fieldNum = 2;
    EXPECT_FALSE(td->isNeedNis(k[0]));
    EXPECT_TRUE(td->isNULLFieldFirstKeySegField(k[0]));
    EXPECT_TRUE(td->isNeedNis(k[1]));
    // A field is found only as the first segment of a key; field 2 is the second segment of key 1,
    // so the result is -1.
    EXPECT_EQ(1, td->findKeynumByFieldNum(1));
    EXPECT_EQ(-1, td->findKeynumByFieldNum(2));

    td->setMysqlNullMode(true);
    // The null flag of the key makes its integer field nullable with a default of NULL, although
    // the field itself was not set so.
    EXPECT_TRUE(td->fieldDefs()[0].isNullable());
    EXPECT_TRUE(td->fieldDefs()[0].isDefaultNull());
    EXPECT_EQ(2, td->nullfields());  // the integer's bit and the key's
    // Two null bits still take one byte: 1 + 2 + 10 + 4 = 17.
    EXPECT_EQ(1 + 2 + 10 + 4, td->recordlen());
}

TEST(Tabledef, FirstTimestampGetsTheCurrentTime)
{
    auto block = makeDefBlock(3, 0);
    tabledef* td = block.get();
    addField(td, 0, "created", ft_mytimestamp, 4);
    addField(td, 1, "changed", ft_mytimestamp, 4);
    // This field has the update flag set by hand. The index recorded below is nevertheless 0, that
    // of the first timestamp.
    addField(td, 2, "stamp", ft_mydatetime, 5).setTimeStampOnUpdate(true);
    td->calcReclordlen(false);
    const fielddef* fds = td->fieldDefs();
    // Here 1 is the default that stands for the current time. Only the first timestamp gets the
    // update flag by itself; the second stays without it.
    EXPECT_EQ(1, fds[0].defaultValue64());
    EXPECT_TRUE(fds[0].isTimeStampOnUpdate());
    EXPECT_FALSE(fds[1].isTimeStampOnUpdate());
    EXPECT_EQ(0, +td->m_onUpdateStampField);
}

// Time formats by server: the major version decides where it is known.
TEST(Tabledef, TimeFormatsByServerVersion)
{
    // legacy0 is the expected answer for a field without decimals and legacy6 for one with six.
    // MySQL 5.5 uses the legacy form for both, while MariaDB up to 10.0 uses it only without a
    // fraction.
    struct
    {
        bool maria;
        int major, minor;
        bool legacy0, legacy6, mariaForm;
    } cases[] = {
        {false, 5, 5, true, true, false},   // MySQL 5.5
        {false, 5, 6, false, false, false}, // MySQL 5.6
        {false, 5, 7, false, false, false},
        {false, 8, 0, false, false, false}, // MySQL 8.0: the 5.6 forms, not legacy
        {false, 9, 1, false, false, false},
        {true, 5, 5, true, false, true},    // MariaDB 5.5: legacy without fraction
        {true, 10, 0, true, false, true},
        {true, 10, 1, false, false, false},
        {true, 11, 0, false, false, false}, // MariaDB 11.0
        {false, 0, 5, true, true, false},   // major unknown: the minor decides
        {true, 0, 0, true, false, true},
        {true, 0, 3, false, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.maria) + " " + std::to_string(c.major) + "." + std::to_string(c.minor));
        tabledef td;
        td.setValidationTarget(c.maria, static_cast<std::uint8_t>(c.minor));
        // setValidationTarget() takes only the minor version, so the major is stored separately.
        td.m_validationMajor = static_cast<std::uint8_t>(c.major);
        // Value initialization gives decimals 0, which the first check relies on.
        fielddef fd = fielddef();
        fd.type = ft_mydatetime;
        EXPECT_EQ(+c.legacy0, td.isLegacyTimeFormat(fd));
        fd.decimals = 6;
        EXPECT_EQ(+c.legacy6, td.isLegacyTimeFormat(fd));
        EXPECT_EQ(+c.mariaForm, td.isMariaTimeFormat());
        // A date has no time part, so the server version makes no difference.
        fd.type = ft_mydate;
        EXPECT_FALSE(td.isLegacyTimeFormat(fd));
    }
}

TEST(Tabledef, TimeFieldLayoutFollowsTheServer)
{
    auto block = makeDefBlock(3, 0);
    tabledef* td = block.get();
    // Decimals are derived from the length: a timestamp has 4 bytes and a time 3 before the
    // fraction, so 7 and 6 bytes both leave 3 for six decimals. An 8-byte datetime is ambiguous: 5
    // + 3 with a fraction, or the legacy form with none.
    addField(td, 0, "ts", ft_mytimestamp, 7);
    addField(td, 1, "dt", ft_mydatetime, 8);
    addField(td, 2, "t", ft_mytime, 6);
    td->calcReclordlen(false);  // no server version known
    const fielddef* fds = td->fieldDefs();
    EXPECT_EQ(6, +fds[0].decimals);
    EXPECT_EQ(0, +fds[1].decimals);  // unknown MariaDB minor 0: legacy form kept
    EXPECT_EQ(6, +fds[2].decimals);
    EXPECT_FALSE(fds[0].isLegacyTimeFormat());

    auto mysql55 = makeDefBlock(1, 0);
    addField(mysql55.get(), 0, "dt", ft_mydatetime, 8);
    // MySQL 5.5 settles the ambiguity: the 8 bytes are the legacy form, and the length stays as
    // given.
    mysql55->setValidationTarget(false, 5);
    mysql55->m_validationMajor = 5;
    mysql55->calcReclordlen(false);
    const fielddef& dt = mysql55->fieldDefs()[0];
    EXPECT_TRUE(dt.isLegacyTimeFormat());
    EXPECT_EQ(0, +dt.decimals);
    EXPECT_EQ(8, +dt.len);

    auto maria = makeDefBlock(2, 0);
    addField(maria.get(), 0, "dt", ft_mydatetime, 8);
    addField(maria.get(), 1, "ts", ft_mytimestamp, 7);
    maria->setValidationTarget(true, 0);
    // In MariaDB 10.0 both forms occur in one table. The 8-byte datetime is read as legacy, while
    // the 7-byte timestamp has a fraction and is marked with the MariaDB option.
    maria->m_validationMajor = 10;
    maria->calcReclordlen(false);
    EXPECT_TRUE(maria->fieldDefs()[0].isLegacyTimeFormat());  // no fraction digits
    EXPECT_EQ(8, +maria->fieldDefs()[0].len);
    EXPECT_FALSE(maria->fieldDefs()[1].isLegacyTimeFormat());
    EXPECT_TRUE(maria->fieldDefs()[1].options & FIELD_OPTION_MARIADB);
}

TEST(Tabledef, CompareFileNamesAndHeaders)
{
    tabledef a, b;
    a.setFileName("a.dat");
    // File names compare without regard to case, and a name without an extension matches one that
    // has it. Two different extensions do not match.
    b.setFileName("A");
    EXPECT_TRUE(a == b);
    b.setFileName("a.bak");
    EXPECT_FALSE(a == b);
    b.setFileName("A.DAT");
    EXPECT_TRUE(a == b);
    b.setTableName("x");
    EXPECT_FALSE(a == b);
    // The table names are made equal again, so that the last check depends on the header values
    // set next.
    b.setTableName("");
    b.autoIncSpace = 5;  // not compared
    b.reserved334 = 1;   // compared
    EXPECT_FALSE(a == b);
}

TEST(Tabledef, SynchronizeTakesClientSettings)
{
    // old holds the settings to carry over, and server holds the layout that receives them. The
    // fields are in a different order on purpose.
    auto old = makeDefBlock(2, 1);
    old->id = 7;
    old->setTableName("orders");
    old->version = 3;
    old->ddfid = 11;
    old->flags.all = 0x0401;
    addField(old.get(), 0, "a", ft_integer, 4).viewNum = 5;
    addField(old.get(), 1, "b", ft_string, 10).viewNum = 6;
    old->keyDefs()[0].segmentCount = 1;
    old->keyDefs()[0].segments[0].fieldNum = 1;
    // The extra 0x0001 is there to show that this bit is not taken over.
    old->keyDefs()[0].segments[0].flags.all = 0x038E | 0x0001;
    old->keyDefs()[0].keyNumber = 9;

    auto server = makeDefBlock(2, 1);
    addField(server.get(), 0, "b", ft_string, 10);
    addField(server.get(), 1, "c", ft_integer, 4);
    server->keyDefs()[0].segmentCount = 1;
    server->keyDefs()[0].segments[0].fieldNum = 1;
    server->keyDefs()[0].segments[0].flags.all = 0x0010;
    server->synchronize(old.get());

    EXPECT_EQ(7, +server->id);
    EXPECT_STREQ("orders", server->tableName());
    EXPECT_EQ(3, +server->version);
    EXPECT_EQ(11, +server->ddfid);
    EXPECT_EQ(0x0401, +server->flags.all);
    EXPECT_EQ(6, +server->fieldDefs()[0].viewNum);  // "b" merged by name
    // The old definition has no field "c", so its viewNum stays 0.
    EXPECT_EQ(0, +server->fieldDefs()[1].viewNum);
    // The segment takes 0x038E from the old key and keeps its own 0x0010, giving 0x039E. Segments
    // are matched by position: the old one refers to "b" and this one to "c".
    EXPECT_EQ(0x038E | 0x0010, +server->keyDefs()[0].segments[0].flags.all);
    EXPECT_EQ(9, +server->keyDefs()[0].keyNumber);
}

TEST(Tabledef, NamesBecomeUtf8)
{
    auto block = makeDefBlock(1, 0);
    // The code page tells the conversion how to read the names, so it is set to match the bytes
    // below. Afterwards it must read 65001, or a second conversion would encode the names twice.
    block->schemaCodePage = 1252;
    block->setTableName("Gr\xF6\xDF" "e");    // Größe in cp1252
    block->setFileName("d:\\b\xE4r.dat");
    addField(block.get(), 0, "\xE9t\xE9", ft_string, 4);
    block->fieldDefs()[0].setChainChar("\xB0");
    block->convertToUtf8Schema();
    EXPECT_EQ(65001u, +block->schemaCodePage);
    EXPECT_STREQ("Gr\xC3\xB6\xC3\x9F" "e", block->tableName());
    EXPECT_STREQ("d:\\b\xC3\xA4r.dat", block->fileName());
    EXPECT_STREQ("\xC3\xA9t\xC3\xA9", block->fieldDefs()[0].name());
    EXPECT_STREQ("", block->fieldDefs()[0].chainChar());  // 2 UTF-8 bytes do not fit 1

    // A name that grows past its field is cut after a whole character.
    auto cut = makeDefBlock(0, 0);
    cut->schemaCodePage = 1252;
    // 31 bytes just fit the field, but the last letter needs two bytes in UTF-8. That makes 32, so
    // the whole letter is dropped and not half of it.
    cut->setTableName((std::string(30, 'a') + "\xE4").c_str());
    cut->convertToUtf8Schema();
    EXPECT_EQ(std::string(30, 'a'), cut->tableName());

    auto sjis = makeDefBlock(0, 0);
    // Two double-byte characters become three bytes each, so the name grows from 4 to 6 bytes.
    sjis->schemaCodePage = 932;
    sjis->setTableName("\x93\xfa\x96\x7b");  // 日本
    sjis->convertToUtf8Schema();
    EXPECT_STREQ("\xE6\x97\xA5\xE6\x9C\xAC", sjis->tableName());
}

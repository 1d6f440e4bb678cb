// The CREATE TABLE statement: statements read into definitions, refused
// texts, the text of a definition read back into the same definition, and
// both on a server (operation 14 with key number 4, 15 and 98 with -1).
#include <gtest/gtest.h>

#include "db/protocol/qorp/mysql/characterset.h"
#include "definitionSupport.h"
#include "engine/server/sqlCreate.h"
#include "shopFixture.h"

using namespace qvtest;
namespace srv = hvn::engine::server;

namespace {

// Parses locally, without a server. A failed parse records the parser's error but does not stop
// the test: the image is returned as it stands, so a caller must check for an empty one before
// casting it.
std::vector<unsigned char> parsed(const std::string& sql)
{
    srv::SqlCreateTable out;
    const short st = srv::parseCreateTable(sql.data(), sql.size(), out);
    EXPECT_EQ(0, st) << sql << ": " << out.error;
    return out.image;
}

// The reference points into the vector's own storage, so it lasts only until the vector is
// resized, reassigned or destroyed. Edits through it change the image in place. Call it afresh on
// a copy, whose field and key pointers have to be set for its own storage.
qorp::tabledef& defIn(std::vector<unsigned char>& image)
{
    qorp::tabledef& t = *reinterpret_cast<qorp::tabledef*>(image.data());
    t.setFielddefsPtr();
    t.setKeydefsPtr();
    return t;
}

/// The header fields the statement sets, then fields and keys.
void expectSame(std::vector<unsigned char> want, std::vector<unsigned char> got)
{
    // An empty image has no header to cast, so this check comes before defIn. A failure leaves
    // only this helper; the calling test goes on.
    ASSERT_FALSE(got.empty());
    expectSameDefinition(want, got);
    const qorp::tabledef& a = defIn(want);
    const qorp::tabledef& b = defIn(got);
    EXPECT_EQ(a.charsetIndex, b.charsetIndex);
    EXPECT_EQ(a.primaryKeyNum, b.primaryKeyNum);
    EXPECT_EQ(a.recordlen(), b.recordlen());
    // Stopping at the smaller count keeps both arrays in range when the field counts differ.
    for (int i = 0; i < a.fieldCount && i < b.fieldCount; ++i)
        EXPECT_EQ(a.fieldDefs()[i].charsetIndex(), b.fieldDefs()[i].charsetIndex()) << a.fieldDefs()[i].name();
}

// Recomputes the layout once fields or keys have been edited by hand. The edits must come first,
// because expectSame compares the resulting record length.
void relayout(std::vector<unsigned char>& image) { defIn(image).calcReclordlen(true); }

// Character set numbers as the image stores them, for a field and for the table alike:
// CHARSET=latin1 in a statement must give 1, for example.
const std::uint8_t LATIN1 = 1, UTF8 = 22, UTF8MB4 = 30, UTF16LE = 33, BINARY = 37;

}  // namespace

TEST(SqlCreate, StatementsBecomeDefinitions)
{
    struct Case {
        const char* sql;
        std::vector<unsigned char> want;
    };
    std::vector<Case> cases;

    {
        // VARCHAR(30) in latin1 takes 31 bytes: 30 one-byte characters behind one length byte. Key
        // flags 0x0002 go with a primary or unique key; a plain KEY gives 0x0003.
        auto w = definitionImage("items", {{"id", qorp::ft_integer, 4}, {"name", qorp::ft_myvarchar, 31, LATIN1}},
                                 {{{0}, 0x0002}}, LATIN1);
        // This is an index into the keys, so 0 names the first key and does not mean "none".
        defIn(w).primaryKeyNum = 0;
        cases.push_back({"CREATE TABLE items (id INT NOT NULL, name VARCHAR(30) NOT NULL, PRIMARY KEY (id)) "
                         "DEFAULT CHARSET=latin1",
                         w});
    }
    {
        // The inline PRIMARY KEY on a becomes key 0, ahead of the separately written KEY k. Column
        // b has no NOT NULL and is therefore expected to be nullable. IF NOT EXISTS and ENGINE
        // leave nothing in the expected image.
        auto w = definitionImage("t2", {{"a", qorp::ft_autoIncUnsigned, 8}, {"b", qorp::ft_integer, 1, 0, true},
                                        {"c", qorp::ft_float, 8}},
                                 {{{0}, 0x0002}, {{1, 2}, 0x0003}}, UTF8MB4);
        qorp::tabledef& t = defIn(w);
        t.primaryKeyNum = 0;
        // The quoted '1.5' on a DOUBLE column is expected as a number, not as text.
        t.fieldDefs()[2].setDefaultValue(1.5);
        // Bit 0x0040 marks a descending segment: set for b DESC, clear for c ASC.
        t.keyDefs()[1].segments[0].flags.all |= 0x0040;
        relayout(w);
        cases.push_back({"create table if not exists `t2` (`a` bigint unsigned not null auto_increment primary key,"
                         " b tinyint, c double not null default '1.5', KEY k (b DESC, c ASC)) ENGINE=x, CHARSET utf8mb4;",
                         w});
    }
    {
        // Fractional digits add one byte for each two digits, rounded up: DATETIME(3) is 5 + 2 = 7
        // bytes and TIME(6) is 3 + 3 = 6. The decimal starts with length 0 and gets its digits
        // below.
        auto w = definitionImage("d", {{"x", qorp::ft_mydecimal, 0}, {"t", qorp::ft_mydatetime, 7, 0, true},
                                       {"y", qorp::ft_myyear, 1}, {"dt", qorp::ft_mydate, 3},
                                       {"tm", qorp::ft_mytime, 6}, {"n", qorp::ft_integer, 2, 0, true}},
                                 {}, UTF8);
        qorp::fielddef* f = defIn(w).fieldDefs();
        f[0].setDecimalDigits(10, 2);
        f[1].decimals = 3;
        f[1].setNullable(true, false);
        f[1].setDefaultValue(qorp::DFV_TIMESTAMP_DEFAULT);
        f[1].setTimeStampOnUpdate(true);
        f[4].decimals = 6;
        f[5].setNullable(true, false);
        f[5].setDefaultValue(static_cast<std::int64_t>(-12));
        relayout(w);
        cases.push_back({"CREATE TABLE d (x DECIMAL(10,2) NOT NULL, t DATETIME(3) NULL DEFAULT CURRENT_TIMESTAMP "
                         "ON UPDATE CURRENT_TIMESTAMP, y YEAR NOT NULL, dt DATE NOT NULL, tm TIME(6) NOT NULL, "
                         "n SMALLINT DEFAULT -12) CHARACTER SET = utf8",
                         w});
    }
    {
        // A long value's field holds a length and an 8-byte address: 2 + 8 = 10 for TEXT, 4 + 8 =
        // 12 for LONGBLOB. VARCHAR(10) in utf16le reserves 4 bytes a character plus one length
        // byte, 41 in all. VARBINARY(300) needs two length bytes, as 300 exceeds 255. The
        // statement names no table character set, and utf8mb4 is expected.
        auto w = definitionImage("docs", {{"body", qorp::ft_mytext, 10, UTF8MB4, true},
                                          {"data", qorp::ft_myblob, 12, BINARY, true},
                                          {"w", qorp::ft_mywvarchar, 41, UTF16LE},
                                          {"c", qorp::ft_mychar, 4, LATIN1},
                                          {"bin", qorp::ft_mychar, 3, BINARY},
                                          {"vb", qorp::ft_myvarbinary, 302, BINARY}},
                                 {{{3}, 0x0002}}, UTF8MB4);
        // The index prefix c(2) is kept on the field, not in the key segment. In latin1 two
        // characters are two bytes.
        defIn(w).fieldDefs()[3].keylen = 2;
        relayout(w);
        cases.push_back({"CREATE TABLE docs (body TEXT, data LONGBLOB, w VARCHAR(10) CHARACTER SET utf16le NOT NULL,"
                         " c CHAR(4) COLLATE latin1_swedish_ci NOT NULL, bin BINARY(3) NOT NULL,"
                         " vb VARBINARY(300) NOT NULL, UNIQUE INDEX (c(2)))",
                         w});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        expectSame(c.want, parsed(c.sql));
    }
}

TEST(SqlCreate, OtherTextsAreRefused)
{
    // The texts cover trailing statements, unknown words, unclosed quotes, bad names, clashing
    // columns or keys, and values past a limit: a name of 32 characters, 66 decimal digits, 7
    // fractional digits and nine key segments are too many. In the default 'x\\' the C++ literal
    // leaves one backslash, which escapes the closing quote, so the string never ends.
    const char* refused[] = {
        "",
        "DROP TABLE t",
        "CREATE TABLE t (a INT); DROP TABLE t",
        "CREATE TABLE t (a INT); CREATE TABLE u (a INT)",
        "CREATE TABLE t (a WIDGET)",
        "CREATE TABLE t (a INT) ROW_FORMAT=DYNAMIC",
        "CREATE TABLE t (a VARCHAR(10) CHARACTER SET klingon)",
        "CREATE TABLE t (a CHAR(3) DEFAULT 'abc)",
        "CREATE TABLE `t (a INT)",
        "CREATE TABLE t (a CHAR(3) DEFAULT 'x\\')",
        "CREATE TABLE `a/b` (a INT)",
        "CREATE TABLE `a.b` (a INT)",
        "CREATE TABLE `` (a INT)",
        "CREATE TABLE abcdefghijabcdefghijabcdefghij12 (a INT)",
        "CREATE TABLE t ()",
        "CREATE TABLE t (a INT, a INT)",
        "CREATE TABLE t (a INT, KEY (b))",
        "CREATE TABLE t (a INT PRIMARY KEY, b INT, PRIMARY KEY (b))",
        "CREATE TABLE t (a VARCHAR)",
        "CREATE TABLE t (a INT(3,2))",
        "CREATE TABLE t (a DATE(3))",
        "CREATE TABLE t (a TEXT UNSIGNED)",
        "CREATE TABLE t (a INT DEFAULT CURRENT_TIMESTAMP)",
        "CREATE TABLE t (a INT NOT NULL DEFAULT NULL)",
        "CREATE TABLE t (a INT DEFAULT (1 + 1))",
        "CREATE TABLE t (a DECIMAL(66,2))",
        "CREATE TABLE t (a DATETIME(7))",
        "CREATE TABLE t (a INT, KEY (a, a, a, a, a, a, a, a, a))",
        "CREATE TABLE t (a VARCHAR(99999999999))",
        "CREATE TABLE t (a INT) -- comment",
        "CREATE TABLE t (a INT)) ",
        "CREATE TEMPORARY TABLE t (a INT)",
        "CREATE TABLE t SELECT 1",
    };
    for (const char* sql : refused) {
        srv::SqlCreateTable out;
        EXPECT_EQ(srv::SQL_PARSE_ERROR, srv::parseCreateTable(sql, std::strlen(sql), out)) << sql;
        // The status alone is not enough: many of these texts go wrong only after a column has
        // been read, and no half-built image may be left behind.
        EXPECT_TRUE(out.image.empty()) << sql;
    }
    srv::SqlCreateTable out;
    // Taking one off sizeof drops only the literal's own terminator, so the length passed still
    // reaches past the inner zero to the DROP. If the zero did not end the text, the rest would be
    // refused like the second statements above.
    const char embedded[] = "CREATE TABLE t (a INT)\0; DROP TABLE t";
    EXPECT_EQ(0, srv::parseCreateTable(embedded, sizeof embedded - 1, out)) << "a zero ends the text";
    // A null pointer is refused even though the length claims four bytes.
    EXPECT_EQ(srv::SQL_PARSE_ERROR, srv::parseCreateTable(nullptr, 4, out));
}

TEST(SqlCreate, TheTextOfEveryStoredTypeReadsBackTheSameDefinition)
{
    // One field of each type (some in more than one form), nullable or not,
    // with and without defaults, and keys of each kind.
    auto image = definitionImage(
        "every", {{"i1", qorp::ft_integer, 1}, {"i2", qorp::ft_integer, 2, 0, true}, {"i3", qorp::ft_integer, 3},
                  {"i4", qorp::ft_integer, 4}, {"i8", qorp::ft_integer, 8}, {"u4", qorp::ft_uinteger, 4},
                  {"ai", qorp::ft_autoinc, 4}, {"f4", qorp::ft_float, 4}, {"f8", qorp::ft_float, 8, 0, true},
                  {"dec", qorp::ft_mydecimal, 0}, {"ch", qorp::ft_mychar, 12, UTF8},
                  {"vc", qorp::ft_myvarchar, 301, LATIN1, true}, {"wc", qorp::ft_mywchar, 8, UTF16LE},
                  {"wv", qorp::ft_mywvarchar, 81, UTF16LE}, {"bn", qorp::ft_mychar, 5, BINARY},
                  {"vb", qorp::ft_myvarbinary, 17, BINARY}, {"tx", qorp::ft_mytext, 9, UTF8MB4, true},
                  {"mt", qorp::ft_mytext, 11, LATIN1}, {"bl", qorp::ft_myblob, 10, BINARY},
                  {"lb", qorp::ft_myblob, 12, BINARY, true}, {"js", qorp::ft_myjson, 12, UTF8MB4, true},
                  {"gm", qorp::ft_mygeometry, 12, BINARY, true}, {"da", qorp::ft_mydate, 3, 0, true},
                  {"ti", qorp::ft_mytime, 4}, {"dtm", qorp::ft_mydatetime, 8, 0, true},
                  {"ts", qorp::ft_mytimestamp, 4}, {"yr", qorp::ft_myyear, 1}, {"bt", qorp::ft_bit, 2},
                  {"au", qorp::ft_autoIncUnsigned, 2}},
        {{{0}, 0x0002}, {{10, 1}, 0x0003}, {{11}, 0x0003}, {{3, 4}, 0x0002}}, UTF8MB4);
    // Both t and f point into image, so the edits below change it in place, and image must not be
    // resized while they are in use.
    qorp::tabledef& t = defIn(image);
    qorp::fielddef* f = t.fieldDefs();
    t.primaryKeyNum = 0;
    f[1].setNullable(true, false);
    f[3].setDefaultValue(static_cast<std::int64_t>(-40000));
    f[9].setDecimalDigits(12, 4);
    f[9].setDefaultValue(3.25);
    // The quote here and the backslash in the default of vc have to be escaped in the text, or
    // reading it back would give another string or none.
    f[10].setDefaultValue("it's");
    f[11].setNullable(true, false);
    f[11].setDefaultValue("a\\b");
    // A prefix length for the key on vc, which the text has to carry as well.
    f[11].keylen = 20;
    // The decimals must agree with the lengths given above: TIME(2) is 3 + 1 = 4 bytes, and
    // DATETIME(6) is 5 + 3 = 8.
    f[23].decimals = 2;
    f[24].decimals = 6;
    f[24].setDefaultValue("2021-03-04 05:06:07");
    t.keyDefs()[3].segments[1].flags.all |= 0x0040;
    relayout(image);

    std::string text;
    ASSERT_TRUE(srv::createTableText(t, text));
    SCOPED_TRACE(text);
    expectSame(image, parsed(text));

    // A table of the process's code page names the set of each text field.
    t.charsetIndex = 0;
    ASSERT_TRUE(srv::createTableText(t, text));
    // Without a table clause the definition read back takes the default set for the table, so
    // expectSame does not fit here and only the sets of the fields are compared.
    EXPECT_EQ(std::string::npos, text.find("DEFAULT CHARSET"));
    auto back = parsed(text);
    ASSERT_FALSE(back.empty());
    for (int i = 0; i < t.fieldCount; ++i)
        EXPECT_EQ(f[i].charsetIndex(), defIn(back).fieldDefs()[i].charsetIndex()) << f[i].name();

    // A type the statement has no place for gives no text.
    f[5].type = qorp::ft_zstring;
    // Checked last, because the changed type spoils the image for further round trips.
    EXPECT_FALSE(srv::createTableText(t, text));
}

namespace {

enum : unsigned short { OP_DEFINITION = 98 };
enum : char { SQL_TEXT = 4, STATEMENT = -1, VIEW_STATEMENT = -2 };

class ServerSql : public ShopServer {
protected:
    /// Operation 14 with the statement as data and the directory URI as key.
    short exec(std::string sql)
    {
        // The key length passed below leaves out the URI's terminator, while the two helpers after
        // this one count it. The statement is taken by value because the call needs writable
        // memory.
        std::string key = server.uri("shop", "dbfile=");
        unsigned int len = static_cast<unsigned int>(sql.size());
        unsigned char pb[128] = {};
        return callEntry()(OP_CREATE, pb, &sql[0], &len, &key[0], static_cast<unsigned short>(key.size()), SQL_TEXT,
                           id.bytes);
    }

    short definition(const std::string& table, std::vector<unsigned char>& out)
    {
        out.assign(65536, 0);
        std::string key = server.uri("shop", "dbfile=" + table);
        unsigned int len = static_cast<unsigned int>(out.size());
        short st = callEntry()(OP_DEFINITION, nullptr, out.data(), &len, &key[0],
                               static_cast<unsigned short>(key.size() + 1), 0, id.bytes);
        // The call sets len to the size it returned, so the image is cut to that; a failed call
        // leaves an empty one.
        out.resize(st ? 0 : len);
        return st;
    }

    /// A statement from the server: operation 98 (of a table) or 15 (of the
    /// definition in `sent`) with `room` bytes for the text.
    short statement(unsigned short op, char keynum, const std::string& table, unsigned int room, std::string& text,
                    const std::vector<unsigned char>& sent = {})
    {
        // The sent image and the returned text share this buffer, so it fits the larger of the
        // two. The 'X' fill makes a missing terminator show as extra characters in the text.
        std::vector<char> buf(std::max<std::size_t>(room, sent.size()) + 1, 'X');
        std::copy(sent.begin(), sent.end(), buf.begin());
        std::string key = server.uri("shop", "dbfile=" + table);
        // For operation 15 this is also the length given for the sent image, so a room smaller
        // than the image cuts the image short.
        unsigned int len = room;
        unsigned char pb[128] = {};
        short st = callEntry()(op, op == OP_STAT ? pb : nullptr, buf.data(), &len, &key[0],
                               static_cast<unsigned short>(key.size() + 1), keynum, id.bytes);
        // Filled in whatever the status, so a test can check what a refused call left in the
        // buffer.
        text.assign(buf.data(), strnlen(buf.data(), len));
        return st;
    }

};

const char* const ITEMS = "CREATE TABLE items (id INT NOT NULL AUTO_INCREMENT, name VARCHAR(40) NOT NULL DEFAULT "
                          "'none', price DECIMAL(8,2), PRIMARY KEY (id), KEY (name)) DEFAULT CHARSET=utf8mb4";

}  // namespace

TEST_F(ServerSql, AStatementMakesTheTableOnce)
{
    ASSERT_EQ(0, exec(ITEMS));
    std::vector<unsigned char> got;
    ASSERT_EQ(0, definition("items", got));
    expectSame(parsed(ITEMS), got);

    Table t(callEntry(), &id);
    ASSERT_EQ(0, t.open(server.uri("shop", "dbfile=items")));
    EXPECT_EQ(0, t.close());

    EXPECT_EQ(59, exec(ITEMS)) << "the table exists";
    std::string again = ITEMS;
    // The first 12 characters are "CREATE TABLE"; the rest of the statement stays the same.
    again.replace(0, 12, "CREATE TABLE IF NOT EXISTS");
    EXPECT_EQ(0, exec(again));

    // A text is refused as a whole before any of it runs: the first statement for t2 is valid by
    // itself, yet t2 must not appear. 26064 is the status for a text that does not parse, 12 the
    // one for a table that is not there.
    const char* refused[] = {"CREATE TABLE t2 (a INT); DROP TABLE items", "CREATE TABLE t3 (a INT",
                             "CREATE TABLE t4 (a INT) ENGINE=x ROW_FORMAT=y", "SELECT * FROM items"};
    for (const char* sql : refused)
        EXPECT_EQ(26064, exec(sql)) << sql;
    for (const char* name : {"t2", "t3", "t4"})
        EXPECT_EQ(12, definition(name, got)) << name << " was not made";
    EXPECT_EQ(0, definition("items", got)) << "and items is still there";
}

TEST_F(ServerSql, TheStatementOfATableAndOfASentDefinition)
{
    ASSERT_EQ(0, exec(ITEMS));
    std::vector<unsigned char> image;
    ASSERT_EQ(0, definition("items", image));

    std::string text;
    ASSERT_EQ(0, statement(OP_DEFINITION, STATEMENT, "items", 4096, text));
    expectSame(image, parsed(text));
    // The smallest room that works is the text plus its terminator; one byte less must give 22.
    const unsigned int need = static_cast<unsigned int>(text.size() + 1);
    std::string small;
    EXPECT_EQ(0, statement(OP_DEFINITION, STATEMENT, "items", need, small)) << "the terminator fits";
    EXPECT_EQ(text, small);
    EXPECT_EQ(22, statement(OP_DEFINITION, STATEMENT, "items", need - 1, small));
    EXPECT_EQ("", small) << "an empty text, never a cut one";
    EXPECT_EQ(12, statement(OP_DEFINITION, VIEW_STATEMENT, "items", 4096, small)) << "no views";
    EXPECT_EQ(12, statement(OP_DEFINITION, STATEMENT, "nothing", 4096, small));

    // 15 with -1: the statement of the definition the caller sends, made
    // under another name; the table need not exist.
    std::vector<unsigned char> sent = image;
    defIn(sent).setTableName("copy");
    std::string fromSent;
    ASSERT_EQ(0, statement(OP_STAT, STATEMENT, "copy", 8192, fromSent, sent));
    EXPECT_NE(std::string::npos, fromSent.find("`copy`"));
    auto back = parsed(fromSent);
    // The name goes back to items so that the comparison covers everything except the deliberate
    // change.
    defIn(back).setTableName("items");
    expectSame(image, back);
    // The image is longer than 500 bytes, as its three field entries of 124 bytes follow a header
    // of more than 354.
    EXPECT_EQ(41, statement(OP_STAT, STATEMENT, "copy", 500, small, sent)) << "an image cut short by its length";
    // Here the length says 8192 but the image ends after 100 bytes, so the server finds the 'X'
    // fill where the rest of the header belongs.
    std::vector<unsigned char> broken(image.begin(), image.begin() + 100);
    EXPECT_NE(0, statement(OP_STAT, STATEMENT, "copy", 8192, small, broken));
}

// The query string: parsing, escaping, writing and alias names.
#include "db/protocol/qorp/client/query.h"
#include "db/protocol/qorp/client/queryImpl.h"
#include "tests/support/commaLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <stdexcept>
#include <string>
#include <vector>

using namespace hvn::db::protocol::qorp::client;

namespace {

// Runs query texts through the parser and compares the resulting lists, flags and written text
// with fixed expectations. A table of texts drives most of the parsing checks and is run twice,
// once plainly and once inside a locale fixture. The other tests build queries by hand to check
// what a parse replaces or keeps, and feed toString back into queryString, so that the writer and
// the parser are held to the same escaping rules.
typedef std::vector<std::string> tokens;

// Makes these accessors public here, so a parse can be judged by its lists themselves and not
// through toString, which could hide an error by making the matching one.
struct inspected : query
{
    using queryBase::getSeekKeyValues;
    using queryBase::getSeekValuesPtr;
    using queryBase::getSelects;
    using queryBase::getWheres;
};

// One row of the table. When error is set, the expected lists and the flag are not compared.
struct parseCase
{
    const char* text;
    bool autoEscape;
    tokens selects, wheres, keys;
    bool all;
    const char* error;  // the tokenizer's message, or NULL
};

// Rules the rows pin down: a keyword followed by an operator is a field name, so "select = 1" is a
// condition. Two spaces in a row give an empty token between them. Without autoEscape a "&" takes
// the next character literally, so "a & 1" becomes "a" and " 1"; with it the same text gives three
// tokens. Text after "*" or after the list of "in" is dropped.
const std::vector<parseCase>& parseCases()
{
    static const std::vector<parseCase> cases = {
        {"*", false, {}, {}, {}, true, nullptr},
        {"select id,name id > 100 and name = 'a b'", false, {"id", "name"}, {"id", ">", "100", "and", "name", "=", "a b"}, {}, false, nullptr},
        {"in 1,2,3", false, {}, {}, {"1", "2", "3"}, false, nullptr},
        {"SELECT a in 5", false, {"a"}, {}, {"5"}, false, nullptr},
        {"select a,b x = '1' and y >= '2'", false, {"a", "b"}, {"x", "=", "1", "and", "y", ">=", "2"}, {}, false, nullptr},
        {"Select a", false, {"a"}, {}, {}, false, nullptr},
        {"select = 1", false, {}, {"select", "=", "1"}, {}, false, nullptr},
        {"select <>i 1", false, {}, {"select", "<>i", "1"}, {}, false, nullptr},
        {"in = 1", false, {}, {"in", "=", "1"}, {}, false, nullptr},
        {"IN <==> ''", false, {}, {"IN", "<==>", ""}, {}, false, nullptr},
        {"* a = 1", false, {}, {}, {}, true, nullptr},
        {"a = 1  and b = 2", false, {}, {"a", "=", "1", "", "and", "b", "=", "2"}, {}, false, nullptr},
        {"a = 'it&'s'", false, {}, {"a", "=", "it's"}, {}, false, nullptr},
        {"a = it's", false, {}, {"a", "=", "its"}, {}, false, nullptr},
        {"a = it's", true, {}, {"a", "=", "it's"}, {}, false, nullptr},
        {"a = 'it's here' and b = 'x'", true, {}, {"a", "=", "it's here", "and", "b", "=", "x"}, {}, false, nullptr},
        {"a & 1", true, {}, {"a", "&", "1"}, {}, false, nullptr},
        {"a & 1", false, {}, {"a", " 1"}, {}, false, nullptr},
        {"a && 1", false, {}, {"a", "&", "1"}, {}, false, nullptr},
        {"a = x&ny", false, {}, {"a", "=", "x\ny"}, {}, false, nullptr},
        {"a = 'x y' ", false, {}, {"a", "=", "x y"}, {}, false, nullptr},  // trimmed: no final empty token
        {"a = &x", false, {}, {}, {}, false, "unknown escape sequence"},
        {"a = 1&", false, {}, {}, {}, false, "cannot end with escape"},
        {"in 1,2 a = 3", false, {}, {}, {"1", "2"}, false, nullptr},
        {"   ", false, {}, {}, {}, false, nullptr},
        {" \t\r\n select a \n", false, {"a"}, {}, {}, false, nullptr},
        // The list is read once: its pieces are not unescaped again.
        {"in 'a&&b'", false, {}, {}, {"a&b"}, false, nullptr},
        {"in 'it&'s'", false, {}, {}, {"it's"}, false, nullptr},
        {"select 'a&&b',c&'d", false, {"a&b", "c'd"}, {}, {}, false, nullptr},
        {"in 'a,b'", false, {}, {}, {"a", "b"}, false, nullptr},
        {"in '1','2'", false, {}, {}, {"1", "2"}, false, nullptr},
        {"in ,", false, {}, {}, {"", ""}, false, nullptr},
        // A last "select" or "in" has an empty list.
        {"select", false, {}, {}, {}, false, nullptr},
        {"select a in", false, {"a"}, {}, {}, false, nullptr},
        {"in", false, {}, {}, {}, false, nullptr},
        // Keywords and spaces are ASCII.
        {"\xa0select a", false, {}, {"\xa0select", "a"}, {}, false, nullptr},
        {"SELECT a IN 1", false, {"a"}, {}, {"1"}, false, nullptr},
    };
    return cases;
}

// The flag is compared along with the lists because "*" and blank text both leave the three lists
// empty and differ in isAll alone.
void expectParsed(const parseCase& c, inspected& q)
{
    EXPECT_EQ(c.selects, q.getSelects());
    EXPECT_EQ(c.wheres, q.getWheres());
    EXPECT_EQ(c.keys, q.getSeekKeyValues());
    EXPECT_EQ(c.all, q.isAll());
}

void checkParseCases()
{
    for (const parseCase& c : parseCases())
    {
        // Names the row in each failure message below, since every row shares the same assertion
        // lines.
        SCOPED_TRACE(std::string("\"") + c.text + "\"" + (c.autoEscape ? " with autoEscape" : ""));
        inspected q;
        if (c.error)
        {
            // Caught by hand because the message is compared as well as the type; the two
            // tokenizer errors are both runtime_error and differ in their text.
            try
            {
                q.queryString(c.text, c.autoEscape);
                ADD_FAILURE() << "no error";
            }
            catch (const std::runtime_error& e)
            {
                EXPECT_STREQ(c.error, e.what());
            }
            continue;
        }
        q.queryString(c.text, c.autoEscape);
        expectParsed(c, q);
    }
}

TEST(QueryString, Table) { checkParseCases(); }

class QueryStringLocale : public qvtest::CommaLocale
{
};

// The expectations stay the same rows, so any dependence of the tokenizer on the locale set by the
// fixture shows up as a difference from the plain run.
TEST_F(QueryStringLocale, TheSameUnderAnyLocale) { checkParseCases(); }

TEST(QueryString, FailedParseLeavesTheQueryAsItWas)
{
    inspected q;
    q.select("s").where("a", "=", "1");
    q.addSeekKeyValuePtr("k", 1, 0);
    q.limit(3);
    const std::string before = q.toString();
    // Each text fails late: the first has a complete field list and seek list before "&q", so a
    // parser that stored its results as it went would leave "x", "y" and "1" behind.
    for (const char* bad : {"select x,y in 1 b = &q", "select z a = 1&", "in 1,2&"})
    {
        EXPECT_THROW(q.queryString(bad), std::runtime_error) << bad;
        EXPECT_EQ(before, q.toString());
        EXPECT_EQ(tokens({"s"}), q.getSelects());
        EXPECT_EQ(3, q.whereTokens());
    }
    // The flag needs its own check: all() empties the lists, so it cannot be combined with the
    // state tested above.
    q.all();
    EXPECT_THROW(q.queryString("a = &x"), std::runtime_error);
    EXPECT_TRUE(q.isAll());
}

TEST(QueryString, NullOrEmptyTextOnlyEmptiesTheLists)
{
    for (const char* text : {static_cast<const char*>(nullptr), ""})
    {
        inspected q;
        q.select("a").where("x", "=", "1").limit(4);
        q.addSeekKeyValuePtr("k", 1, 0);
        // Null and "" behave alike: field names and conditions go, while the limit and the raw
        // seek value stay.
        q.queryString(text);
        EXPECT_EQ(0, q.selectCount());
        EXPECT_EQ(0, q.whereTokens());
        EXPECT_EQ(4, q.getLimit());
        EXPECT_EQ(1u, q.getSeekValuesPtr().size());
        // An empty text also ends a previous all(), so the query does not go on selecting
        // everything.
        q.all().queryString(text);
        EXPECT_FALSE(q.isAll());
    }
    // Parsing replaces the lists and keeps raw seek values and options.
    inspected q;
    q.addSeekKeyValue("old").addSeekKeyValuePtr("k", 1, 0);
    // The text holds no "in", and still the seek value "old" goes: the parsed lists are replaced
    // as a whole, not merged with what was there.
    q.reject(0).queryString("select a b = 1");
    EXPECT_TRUE(q.getSeekKeyValues().empty());
    EXPECT_EQ(1u, q.getSeekValuesPtr().size());
    EXPECT_EQ(0, q.getReject());
}

TEST(QueryString, ToString)
{
    query q;
    EXPECT_STREQ("", q.toString());
    q.addSeekKeyValue("1").addSeekKeyValue("2");
    EXPECT_STREQ("in '1','2'", q.toString());
    q.reset().select("a", "b").where("x", "=", "1").and_("y", ">=", "2");
    EXPECT_STREQ("select a,b x = '1' and y >= '2'", q.toString());
    q.reset().where("a", "&", "it's").or_("b", "=", "x&y");
    // Operators are escaped like values: "&" is written "&&", as a single one would swallow the
    // space after it when parsed again.
    EXPECT_STREQ("a && 'it&'s' or b = 'x&&y'", q.toString());
    q.reset().whereIsNull("n");
    // A null test carries an empty value, written as '' so that reading it back gives the third
    // token of the condition.
    EXPECT_STREQ("n <==> ''", q.toString());
    q.reset().all();
    EXPECT_STREQ("*", q.toString());
    q.reset().select("a");
    EXPECT_STREQ("select a", q.toString());

    // The same query text comes back.
    const char* text = "select a,b x = '1' and y >= '2'";
    query p;
    p.queryString(text);
    EXPECT_STREQ(text, p.toString());
}

TEST(QueryString, RoundTripOfValues)
{
    // Values that clash with the syntax: quotes, escapes, commas, line feeds, outer spaces and the
    // empty string.
    const tokens values = {"a b", "it's", "'", "''", "x&y", "&", "&&n", "a,b", "line\nfeed", "", " lead", "trail ",
                           "[f]", "?", "'quoted'"};
    query q;
    q.select("f", "g");
    q.where("f", "=", values[0].c_str());
    // Alternates an operator that needs escaping with one that does not. The 15 values give 3
    // tokens for the first condition and 4 for each later one, 59 in all.
    for (std::size_t i = 1; i < values.size(); ++i)
        q.and_("f", i % 2 ? "<>" : "&", values[i].c_str());
    inspected back;
    back.queryString(q.toString());
    EXPECT_EQ(tokens({"f", "g"}), back.getSelects());
    // The sizes must match before the loop, which indexes the parsed list by the count of the
    // original.
    ASSERT_EQ(static_cast<std::size_t>(q.whereTokens()), back.getWheres().size());
    for (short i = 0; i < q.whereTokens(); ++i)
        EXPECT_EQ(q.getWhereToken(i), back.getWheres()[i]) << i;

    // Seek values survive unless they hold a comma.
    query k;
    for (const char* v : {"a b", "it's", "x&y", "line\nfeed", "a,b"})
        k.addSeekKeyValue(v);
    EXPECT_STREQ("in 'a b','it&'s','x&&y','line\nfeed','a,b'", k.toString());
    // The comma splits even inside quotes, so the five values come back as six, "a,b" as "a" and
    // "b". The conditions parsed into back earlier do not matter, as a parse replaces the lists.
    back.queryString(k.toString());
    EXPECT_EQ(tokens({"a b", "it's", "x&y", "line\nfeed", "a", "b"}), back.getSeekKeyValues());
}

TEST(QueryString, EscapeFunctions)
{
    struct
    {
        const char* in;
        // Each special character is escaped on its own: in "&'" the "&" becomes "&&" and the quote
        // "&'", which gives "&&&'".
        const char* escaped;
    } escapes[] = {{"", ""}, {"abc", "abc"}, {"a&b", "a&&b"}, {"it's", "it&'s"}, {"&'", "&&&'"}};
    for (const auto& e : escapes)
        EXPECT_EQ(e.escaped, escapeValue(e.in)) << e.in;

    // A quote that opens a value stays, as does the closing one before a space or the end; others
    // are escaped. In "a = 'it's' b" the quote before "s" is escaped and the one before the space
    // is kept. In "x'" no quote opened the value, so the last one is escaped although the text
    // ends there.
    struct
    {
        const char* in;
        const char* out;
    } autos[] = {
        {"a & 1", "a && 1"},
        {"a = it's", "a = it&'s"},
        {"a = 'x y' and", "a = 'x y' and"},
        {"a = 'it's' b", "a = 'it&'s' b"},
        {"'a'", "'a'"},
        {"x'", "x&'"},
        {"'", "'"},
        {"a = 'b''c'", "a = 'b&'&'c'"},
    };
    for (const auto& a : autos)
    {
        std::string s = a.in;
        // Works in place, so the input is copied into a string first.
        autoEscape(s);
        EXPECT_EQ(a.out, s) << a.in;
    }
}

TEST(QueryString, ReverseAliasName)
{
    inspected q;
    q.select("x", "y", "x").where("x", "=", "x").and_("xy", ">", "1").or_("x", "<", "[x]");
    // Replaces whole field names, duplicates in the select list included. In the conditions the
    // name position alone changes: the value "x", the longer name "xy" and the value "[x]" stay.
    q.reverseAliasName("x", "n");
    EXPECT_EQ(tokens({"n", "y", "n"}), q.getSelects());
    EXPECT_EQ(tokens({"n", "=", "x", "and", "xy", ">", "1", "or", "n", "<", "[x]"}), q.getWheres());
    // With either name null the call changes nothing.
    q.reverseAliasName(nullptr, "n");
    q.reverseAliasName("n", nullptr);
    EXPECT_EQ(tokens({"n", "y", "n"}), q.getSelects());
}

}  // namespace

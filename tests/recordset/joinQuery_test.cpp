// The record-set query pairing the rows of two record sets.
#include "recordsetSupport.h"

#include <gtest/gtest.h>

using namespace qvrecordset;

namespace {

// Pairs rows of two layouts through join terms and checks which pairs match. The order of calls
// matters: terms are added first, init binds them to the left and right field lists, setJoinRow
// sets the left row, and matchJoin then tests right rows against it. matchStatus reports 1 when
// the left row's null key rules out every right row, so a scan may end. The key tests run tables
// of keyPair entries, and joinMatch does the row building and the two matching calls.
struct keyPair
{
    fielddef left;
    fielddef right;
    const char* leftValue;   // NULL: null
    const char* rightValue;  // NULL: null
    const char* op;
    bool expected;
};

// Labels a failed case as type/length "value" operator type/length "value". A null value needs its
// own branch because a null pointer must not be appended to a std::string.
std::string describe(const keyPair& c)
{
    return std::to_string(c.left.type) + "/" + std::to_string(c.left.len) + " \"" +
           (c.leftValue ? c.leftValue : "NULL") + "\" " + c.op + " " + std::to_string(c.right.type) + "/" +
           std::to_string(c.right.len) + " \"" + (c.rightValue ? c.rightValue : "NULL") + "\"";
}

// Sets the left row anew on each call, so a query bound once can be tried with many pairs. Values
// are given in field order, one for each field of the layout.
bool joinMatch(recordsetQuery& q, fielddefs& left, fielddefs& right, const std::vector<const char*>& l,
               const std::vector<const char*>& r)
{
    rowRef lr = rowOf(left, l);
    rowRef rr = rowOf(right, r);
    QA::setJoinRow(q, lr.get());
    return QA::matchJoin(q, rr.get());
}

}  // namespace

TEST(JoinQuery, KeyPairsOfEqualAndOfDifferentLayouts)
{
    const fielddef i1 = makeDef(ft_integer, 1), i2 = makeDef(ft_integer, 2), i4 = makeDef(ft_integer, 4);
    const fielddef i8 = makeDef(ft_integer, 8), u2 = makeDef(ft_uinteger, 2), u4 = makeDef(ft_uinteger, 4);
    const fielddef u8 = makeDef(ft_uinteger, 8), ai4 = makeDef(ft_autoinc, 4);
    const fielddef s8 = makeDef(ft_string, 8), s12 = makeDef(ft_string, 12);
    const fielddef v21 = makeDef(ft_myvarchar, 21), v40 = makeDef(ft_myvarchar, 40), v300 = makeDef(ft_myvarchar, 300);
    // The numbers are chosen so that cutting gives a false match. 65537 is 65536 + 1 and would
    // become 1 in two bytes; 300 is 256 + 44 and would become 44 in one byte. Likewise -1 has the
    // same four bytes as 4294967295, so comparing raw bytes across signedness would wrongly call
    // them equal.
    const keyPair cases[] = {
        // One layout: bytes compare as they are.
        {i4, i4, "65537", "65537", "=", true}, {i4, i4, "-5", "3", "<", true}, {s8, s8, "ab", "ab", "=", true},
        {v21, v40, "abc", "abc", "=", true}, {v21, v40, "abc", "abcd", "=", false}, {v21, v40, "ab", "abc", "<", true},
        // Other widths: the left value converted into the right type, never
        // cut to the shorter width.
        {i4, i2, "1", "1", "=", true}, {i4, i2, "65537", "1", "=", false}, {i4, i2, "65537", "1", ">", true},
        {i4, i2, "-65537", "-1", "<", true}, {i2, i4, "-2", "-2", "=", true}, {i8, i1, "300", "44", "=", false},
        {s8, s12, "abc", "abc", "=", true}, {s8, s12, "abc", "abd", "<", true}, {v21, v300, "abc", "abc", "=", true},
        // Signed against unsigned, through the right type.
        {i4, u4, "7", "7", "=", true}, {i4, u4, "-1", "4294967295", "=", false}, {i4, u4, "-1", "0", "<", true},
        {u4, i4, "4294967295", "-1", "=", false}, {u4, i2, "70000", "32767", ">", true},
        {u8, i8, "18446744073709551615", "-1", "=", false}, {u8, i8, "18446744073709551615", "1", ">", true},
        {i4, u2, "65535", "65535", "=", true}, {ai4, u8, "12", "12", "=", true},
        // Different type classes convert too, and compare by the right's rule.
        {i4, s8, "12", "12", "=", true}, {s8, i4, "12", "12", "=", true}, {s8, i4, "12", "13", "<", true},
    };
    for (const keyPair& c : cases)
        for (bool nullable : {false, true})
        {
            // Copies, because the name and the null attribute are set for each run while the table
            // stays constant.
            fielddef l = c.left, r = c.right;
            l.setName("k");
            r.setName("rk");
            // The id in front moves k away from the start of the left row, whereas rk opens the
            // right one, so both positions have to be respected.
            listPtr left = rowDefs({makeDef(ft_integer, 4, 0, "id"), nullable ? nullableDef(l) : l});
            listPtr right = rowDefs({nullable ? nullableDef(r) : r});
            recordsetQuery q;
            q.when("k", c.op, "rk");
            QA::init(q, left.get(), right.get());
            EXPECT_EQ(c.expected, joinMatch(q, *left, *right, {"1", c.leftValue}, {c.rightValue}))
                << describe(c) << (nullable ? " nullable" : "");
            // Without a null left key the scan goes on, whether or not this pair matched.
            EXPECT_EQ(0, QA::matchStatus(q));
        }
}

TEST(JoinQuery, NullKeysNeverMatchAndANullLeftKeyEndsAOneTermScan)
{
    const fielddef i4 = makeDef(ft_integer, 4), i2 = makeDef(ft_integer, 2), s8 = makeDef(ft_string, 8);
    // Null equals neither 0 nor another null, and even "<>" does not hold for it.
    const keyPair cases[] = {
        {i4, i4, nullptr, "0", "=", false}, {i4, i2, nullptr, "0", "=", false}, {s8, i4, nullptr, "0", "=", false},
        {i4, i4, "0", nullptr, "=", false}, {i4, i2, "0", nullptr, "=", false}, {i4, i4, nullptr, nullptr, "=", false},
        {i4, i4, nullptr, "1", "<>", false},
    };
    for (const keyPair& c : cases)
        for (bool twoTerms : {false, true})
        {
            fielddef l = nullableDef(c.left), r = nullableDef(c.right);
            l.setName("k");
            r.setName("rk");
            listPtr left = rowDefs({makeDef(ft_integer, 4, 0, "id"), l});
            listPtr right = rowDefs({r, makeDef(ft_integer, 4, 0, "rid")});
            recordsetQuery q;
            q.when("k", c.op, "rk");
            // id is 1 and rid is 2, so this term is false and the expected match stays the same.
            // It still matters for the status, since another right row could satisfy it.
            if (twoTerms)
                q.or_("id", "=", "rid");
            QA::init(q, left.get(), right.get());
            EXPECT_EQ(c.expected, joinMatch(q, *left, *right, {"1", c.leftValue}, {c.rightValue, "2"}))
                << describe(c);
            // Only a null left key in a query of one term ends the scan. A null right key rules
            // out just its own row.
            const int status = (!c.leftValue && !twoTerms) ? 1 : 0;
            EXPECT_EQ(status, QA::matchStatus(q)) << describe(c) << (twoTerms ? " two terms" : "");
        }
    // A null left key after a converted one: the temporary key is made null
    // again, not left with the earlier value.
    listPtr left = rowDefs({nullableDef(makeDef(ft_integer, 4, 0, "k"))});
    // The right key is two bytes wide against four on the left, so the left value goes through a
    // temporary key.
    listPtr right = rowDefs({makeDef(ft_integer, 2, 0, "rk")});
    recordsetQuery q;
    q.when("k", "=", "rk");
    QA::init(q, left.get(), right.get());
    EXPECT_TRUE(joinMatch(q, *left, *right, {"5"}, {"5"}));
    EXPECT_FALSE(joinMatch(q, *left, *right, {nullptr}, {"5"}));
    EXPECT_EQ(1, QA::matchStatus(q));
    // A left row whose block holds no record has null keys too.
    listPtr plain = rowDefs({makeDef(ft_integer, 4, 0, "k")});
    recordsetQuery p;
    p.when("k", "=", "rk");
    QA::init(p, plain.get(), right.get());
    // The stored value is 0 and the right key is 0 as well, so the pair would match if the
    // missing-block flag were ignored.
    rowRef missing = rowOf(*plain, {"0"});
    missing->setMissingBlock(0, true);
    rowRef zero = rowOf(*right, {"0"});
    // Called directly, because joinMatch would build its own left row without the flag.
    QA::setJoinRow(p, missing.get());
    EXPECT_FALSE(QA::matchJoin(p, zero.get()));
}

TEST(JoinQuery, SeveralTermsChainAndAnEmptyQueryPairsEverything)
{
    listPtr left = rowDefs({makeDef(ft_integer, 4, 0, "a"), makeDef(ft_myvarchar, 21, 0, "b")});
    listPtr right = rowDefs({makeDef(ft_integer, 4, 0, "x"), makeDef(ft_myvarchar, 21, 0, "y")});
    recordsetQuery q;
    q.when("a", "=", "x").and_("b", "=", "y");
    QA::init(q, left.get(), right.get());
    EXPECT_TRUE(joinMatch(q, *left, *right, {"1", "p"}, {"1", "p"}));
    EXPECT_FALSE(joinMatch(q, *left, *right, {"1", "p"}, {"1", "q"}));
    EXPECT_FALSE(joinMatch(q, *left, *right, {"2", "p"}, {"1", "p"}));
    recordsetQuery trailing;
    // An "or" with nothing after it pairs every row: 1 and 2 match here although a = x is false.
    QA::internal(trailing)->queryString("a = x or");
    QA::init(trailing, left.get(), right.get());
    EXPECT_TRUE(joinMatch(trailing, *left, *right, {"1", ""}, {"2", ""}));
    recordsetQuery none;
    // A query without terms is still bound before it is matched.
    QA::init(none, left.get(), right.get());
    EXPECT_TRUE(joinMatch(none, *left, *right, {"1", "p"}, {"2", "q"}));
}

TEST(JoinQuery, BadJoinTermsThrowFromInit)
{
    listPtr left = rowDefs({makeDef(ft_integer, 4, 0, "a"), makeDef(ft_mytext, 10, 0, "t"),
                            makeDef(ft_decimal, 6, 2, "d")});
    listPtr right = rowDefs({makeDef(ft_integer, 4, 0, "x"), makeDef(ft_myblob, 11, 0, "bl"),
                             makeDef(ft_decimal, 6, 2, "e")});
    const struct
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"a <==> x", "recordsetQuery:Join can not use null compare. "},
        {"a <!=> x", "recordsetQuery:Join can not use null compare. "},
        {"t = x", "recordsetQuery: BLOB or TEXT can not use for join key field. "},
        {"a = bl", "recordsetQuery: BLOB or TEXT can not use for join key field. "},
        {"z = x", "recordsetQuery:Invalid field name z"},
        {"a = zz", "recordsetQuery:Invalid field name zz"},
        {"a ~ x", nullptr},
        {"d = e", nullptr},
    };
    for (const auto& c : cases)
        expectBindError(c.text, c.message, [&](recordsetQuery& q) { QA::init(q, left.get(), right.get()); });
    recordsetQuery failed;
    // The first term is valid and the second is refused, so init fails with one term already
    // handled.
    failed.when("a", "=", "x").and_("d", "=", "e");
    EXPECT_THROW(QA::init(failed, left.get(), right.get()), hvn::rtl::exception);
    // a = 1 and x = 2 would not match under the first term, so the match shows that no term
    // survived the failed init.
    EXPECT_TRUE(joinMatch(failed, *left, *right, {"1", "", "1"}, {"2", "", "1"})) << "no term pairs every row";
    // matchJoin before setJoinRow has no left row.
    recordsetQuery q;
    q.when("a", "=", "x");
    QA::init(q, left.get(), right.get());
    rowRef r = rowOf(*right, {"1"});
    // The query is bound and the right row exists; only the left row is missing, and that must
    // raise an exception.
    EXPECT_THROW(QA::matchJoin(q, r.get()), hvn::rtl::exception);
}

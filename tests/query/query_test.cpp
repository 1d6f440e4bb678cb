// Query objects: the description, its builders and its copies.
#include "db/protocol/qorp/client/query.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace hvn::db::protocol::qorp::client;
using hvn::db::protocol::qorp::client::query;

namespace {

// The raw seek values, which only the filter compiler sees.
struct inspected : query
{
    // Copies the query, so the view shows the state at that moment; after a later change a new
    // view is needed.
    explicit inspected(const query& q) : query(q) {}
    using queryBase::getSeekValuesPtr;
};

// Collects the tokens through the public index access, so the comparisons do not depend on how
// toString quotes them.
std::vector<std::string> wheres(const queryBase& q)
{
    std::vector<std::string> t;
    for (short i = 0; i < q.whereTokens(); ++i)
        t.push_back(q.getWhereToken(i));
    return t;
}

std::vector<std::string> selects(const queryBase& q)
{
    std::vector<std::string> t;
    for (short i = 0; i < q.selectCount(); ++i)
        t.push_back(q.getSelect(i));
    return t;
}

typedef std::vector<std::string> tokens;

// The state that a constructed, a created and a reset query must share. The defaults are not all
// zero: reject starts at 1.
void expectNew(const queryBase& q)
{
    EXPECT_EQ(1, q.getReject());
    EXPECT_EQ(0, q.getLimit());
    EXPECT_EQ(nstable::findForword, q.getDirection());
    EXPECT_EQ(queryBase::none, q.getOptimize());
    EXPECT_EQ(0, q.getJoinKeySize());
    EXPECT_FALSE(q.isAll());
    EXPECT_FALSE(q.isBookmarkAlso());
    EXPECT_FALSE(q.isStopAtLimit());
    EXPECT_FALSE(q.isSeekByBookmarks());
    EXPECT_EQ(0, q.selectCount());
    EXPECT_EQ(0, q.whereTokens());
    EXPECT_STREQ("", q.toString());
}

// The code and message of a misuse, or a failure when none was thrown.
template <typename F>
std::pair<int, std::string> misuse(F f)
{
    try
    {
        f();
    }
    catch (const hvn::rtl::exception& e)
    {
        // Both lookups give a null pointer when the exception carries no such detail. They then
        // become 0 and an empty string, so the caller's comparison fails instead of the test
        // crashing.
        const int* code = hvn::rtl::getCode(e);
        const std::string* msg = hvn::rtl::getMsg(e);
        return {code ? *code : 0, msg ? *msg : std::string()};
    }
    ADD_FAILURE() << "nothing thrown";
    return {0, std::string()};
}

TEST(Query, NewAndResetQueriesAreEmpty)
{
    query q;
    expectNew(q);
    BOOKMARK bm;
    // Gives each option a value other than its default, so that reset() has something to restore
    // in every one of them. The value of segmentsForInValue is read back through getJoinKeySize.
    q.select("a", "b").where("x", "=", "1").reject(0).limit(10).direction(nstable::findBackForword);
    q.segmentsForInValue(2).optimize(queryBase::combineCondition).bookmarkAlso(true).stopAtLimit(true);
    q.addSeekBookmark(bm, 4);
    EXPECT_EQ(0, q.getReject());
    EXPECT_EQ(10, q.getLimit());
    EXPECT_EQ(nstable::findBackForword, q.getDirection());
    EXPECT_EQ(queryBase::combineCondition, q.getOptimize());
    EXPECT_EQ(2, q.getJoinKeySize());
    EXPECT_TRUE(q.isBookmarkAlso());
    EXPECT_TRUE(q.isStopAtLimit());
    EXPECT_TRUE(q.isSeekByBookmarks());
    q.reset();
    expectNew(q);
    EXPECT_TRUE(inspected(q).getSeekValuesPtr().empty());
    // Tested apart from the reset above, because there the flag of all() was never set.
    q.all().reset();
    expectNew(q);

    queryBase* made = queryBase::create();
    expectNew(*made);
    // Objects from create() are given back with release(), not with delete.
    made->release();
    query* madeQuery = query::create();
    expectNew(*madeQuery);
    madeQuery->release();
}

TEST(Query, WhereAndSeekValuesExcludeEachOther)
{
    query q;
    q.addSeekKeyValue("5");
    q.addSeekKeyValuePtr("ab", 2, 0);
    // Starting a condition drops both kinds of seek value, the text "5" and the raw "ab".
    q.where("a", "=", "1");
    EXPECT_EQ(tokens({"a", "=", "1"}), wheres(q));
    EXPECT_STREQ("a = '1'", q.toString());  // no seek value left
    EXPECT_TRUE(inspected(q).getSeekValuesPtr().empty());

    q.addSeekKeyValue("7");  // without reset: both kept
    EXPECT_EQ(3, q.whereTokens());
    EXPECT_STREQ("a = '1' in '7'", q.toString());
    // With true as the last argument the call first clears the other side: the conditions go, and
    // so does the earlier "7".
    q.addSeekKeyValue("8", true);
    EXPECT_EQ(0, q.whereTokens());
    EXPECT_STREQ("in '8'", q.toString());

    q.where("b", ">", "2").addSeekKeyValuePtr("xy", 2, 0, true);
    EXPECT_EQ(0, q.whereTokens());
    // Raw seek values are not part of the written text, so the string is empty while one value is
    // held.
    EXPECT_STREQ("", q.toString());
    EXPECT_EQ(1u, inspected(q).getSeekValuesPtr().size());
    q.clearSeekKeyValues();
    EXPECT_TRUE(inspected(q).getSeekValuesPtr().empty());
}

TEST(Query, MisusedBuildersThrowAndChangeNothing)
{
    query q;
    // and_ and or_ extend an existing condition; on an empty query there is nothing to join to,
    // and the call throws before adding a token.
    std::pair<int, std::string> r = misuse([&] { q.and_("a", "=", "1"); });
    EXPECT_EQ(-24, r.first);
    EXPECT_EQ("Invalid function call.", r.second);
    r = misuse([&] { q.or_("a", "=", "1"); });
    EXPECT_EQ("Invalid function call.", r.second);
    EXPECT_EQ(0, q.whereTokens());

    q.select("s").where("a", "=", "1").addSeekKeyValue("k");
    // The query holds a seek value next to its condition. A where that cleared the seek values
    // before it checked for null would lose "k" and show up in this comparison.
    const std::string before = q.toString();
    for (int which = 0; which < 3; ++which)
    {
        r = misuse([&] {
            if (which == 0)
                q.where("b", "=", nullptr);
            else if (which == 1)
                q.and_("b", "=", nullptr);
            else
                q.or_("b", "=", nullptr);
        });
        EXPECT_EQ(-24, r.first);
        EXPECT_EQ("Invalid the value, The value is NULL.", r.second);
        EXPECT_EQ(before, q.toString());
    }
}

TEST(Query, SelectNames)
{
    query q;
    q.select("a", "b");
    // A "*" among the names empties the selection: "a" and "b" from the call before go, and the
    // "c" beside it is not kept.
    q.select("*", "c");
    EXPECT_EQ(0, q.selectCount());
    // A null name is skipped and does not end the list, so "c" after it still counts.
    q.select("a", nullptr, "c");
    EXPECT_EQ(tokens({"a", "c"}), selects(q));
    // Further calls append: 2 names and 11 more make 13, the last at index 12.
    q.select("d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n");
    EXPECT_EQ(13, q.selectCount());
    EXPECT_STREQ("n", q.getSelect(12));
    q.clearSelectFields();
    EXPECT_EQ(0, q.selectCount());
}

TEST(Query, NullTestsAndCombineWords)
{
    query q;
    // Each test adds its field, its operator and an empty value, with the combining word in front
    // from the second on.
    q.whereIsNull("x").orIsNotNull("y").andIsNull("z").andIsNotNull("u").orIsNull("v");
    EXPECT_EQ(tokens({"x", "<==>", "", "or", "y", "<!=>", "", "and", "z", "<==>", "", "and", "u", "<!=>", "",
                      "or", "v", "<==>", ""}),
              wheres(q));
    // A where form starts over: the 19 tokens of the chain above are gone before "w" is added.
    q.whereIsNotNull("w").and_("a", ">=", "1").or_("b", "<>i", "c");
    EXPECT_EQ(tokens({"w", "<!=>", "", "and", "a", ">=", "1", "or", "b", "<>i", "c"}), wheres(q));
}

TEST(Query, AllAndTheFlagsItShares)
{
    query q;
    q.select("a").where("x", "=", "1");
    q.addSeekKeyValuePtr("ab", 2, 0);
    q.all();
    EXPECT_TRUE(q.isAll());
    EXPECT_EQ(0, q.selectCount());
    EXPECT_EQ(0, q.whereTokens());
    EXPECT_EQ(1u, inspected(q).getSeekValuesPtr().size());  // raw seek values stay
    EXPECT_STREQ("*", q.toString());
    q.addField("a");
    EXPECT_FALSE(q.isAll());
    // Sets the flag anew for each of four builders, since any one of them ends it and would hide
    // the effect of the next.
    for (int which = 0; which < 4; ++which)
    {
        q.all();
        if (which == 0)
            q.addLogic("a", "=", "1");
        else if (which == 1)
            q.addLogic("and", "a", "=", "1");
        else if (which == 2)
            q.addSeekKeyValue("1");
        else
            q.addSeekKeyValuePtr("1", 1, 0);
        EXPECT_FALSE(q.isAll()) << which;
    }

    BOOKMARK bm;
    q.addSeekBookmark(bm, 4);
    EXPECT_TRUE(q.isSeekByBookmarks());
    // A seek by bookmark lasts until an ordinary seek value is added, whether as text here or as a
    // raw pointer below.
    q.addSeekKeyValue("1");
    EXPECT_FALSE(q.isSeekByBookmarks());
    q.addSeekBookmark(bm, 4);
    q.addSeekKeyValuePtr("1", 1, 0);
    EXPECT_FALSE(q.isSeekByBookmarks());
}

TEST(Query, IndexOutsideTheListIsRejected)
{
    query q;
    q.select("a").where("x", "=", "1");
    // Covers both sides of the single valid index 0: just below, just above, and the lowest short.
    for (short i : {-1, 1, 100, -32768})
        EXPECT_EQ(nullptr, q.getSelect(i)) << i;
    for (short i : {-1, 3, 32767})
    {
        EXPECT_EQ(nullptr, q.getWhereToken(i)) << i;
        // Setting a token outside the list is ignored; it neither throws nor grows the list, as
        // the comparison after the loop shows.
        q.setWhereToken(i, "y");
    }
    EXPECT_EQ(tokens({"x", "=", "1"}), wheres(q));
    q.setWhereToken(2, "2");
    EXPECT_STREQ("2", q.getWhereToken(2));
}

TEST(Query, ReserveBeyondTheMaximumThrows)
{
    query q;
    // The largest size_t is beyond what a vector can hold, so reserve refuses it without trying to
    // allocate.
    EXPECT_THROW(q.reserveSeekKeyValueSize(static_cast<std::size_t>(-1)), std::length_error);
    EXPECT_THROW(q.reserveSeekKeyValuePtrSize(static_cast<std::size_t>(-1)), std::length_error);
    q.reserveSeekKeyValueSize(10).reserveSeekKeyValuePtrSize(10);
}

// Raw values with their own copy outlive the caller's buffer, in copies too.
TEST(Query, OwnCopiesOfRawSeekValues)
{
    // Zero bytes inside the value show that the copy goes by length: one that stopped at the first
    // zero would keep just "a".
    const char binary[] = {'a', 0, 'b', 0, 'c'};
    std::unique_ptr<query> original(new query);
    {
        std::unique_ptr<char[]> buffer(new char[5]);
        std::memcpy(buffer.get(), binary, 5);
        // The extra bit 0x100 has to come back in type next to the copy flag.
        original->addSeekKeyValuePtr(buffer.get(), 5, KEYVALUE_NEED_COPY | 0x100);
        original->addSeekKeyValuePtr(nullptr, 4, KEYVALUE_NEED_COPY);  // a null key value
        // Overwrites the buffer before it is freed, so a value that still pointed there would
        // differ from the expected bytes.
        std::memset(buffer.get(), 'x', 5);
    }
    inspected copy(*original);
    query assigned;
    // Gives the target a value of its own, which the assignment must replace: two values are
    // expected afterwards, not three.
    assigned.addSeekKeyValuePtr("zz", 2, KEYVALUE_NEED_COPY);
    assigned = *original;
    // Ends the source before either copy is read, so copies that shared its memory would be
    // reading freed bytes.
    original.reset();
    inspected assignedView(assigned);
    for (const std::vector<keyValuePtr>* values : {&copy.getSeekValuesPtr(), &assignedView.getSeekValuesPtr()})
    {
        // Checked with ASSERT because the lines below index the first two elements.
        ASSERT_EQ(2u, values->size());
        const keyValuePtr& v = (*values)[0];
        EXPECT_EQ(5, v.len);
        EXPECT_EQ(KEYVALUE_NEED_COPY | 0x100, v.type);
        EXPECT_EQ(0, std::memcmp(binary, v.ptr, 5));
        EXPECT_EQ(nullptr, (*values)[1].ptr);
    }

    // The bookmark is copied too: the caller's may end before the read.
    query q;
    {
        std::unique_ptr<BOOKMARK> bm(new BOOKMARK);
        for (int i = 0; i < 8; ++i)
            bm->val[i] = static_cast<unsigned char>(i);
        // The bookmark is held as a single raw seek value with the given length of 8, which is how
        // it is read back below.
        q.addSeekBookmark(*bm, 8);
        std::memset(bm->val, 0xEE, 8);
    }
    inspected b(q);
    ASSERT_EQ(1u, b.getSeekValuesPtr().size());
    const unsigned char expected[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(0, std::memcmp(expected, b.getSeekValuesPtr()[0].ptr, 8));
    EXPECT_EQ(8, b.getSeekValuesPtr()[0].len);
}

TEST(Query, CopiesAreIndependent)
{
    query a;
    a.select("f").where("x", "=", "1").limit(5).optimize(queryBase::joinHasOneOrHasMany);
    query b(a);
    // Changes the copy alone; a must keep its 3 tokens and its limit of 5.
    b.and_("y", "<", "2").limit(6);
    EXPECT_STREQ("select f x = '1'", a.toString());
    EXPECT_STREQ("select f x = '1' and y < '2'", b.toString());
    EXPECT_EQ(5, a.getLimit());
    EXPECT_EQ(queryBase::joinHasOneOrHasMany, b.getOptimize());
    a = b;
    EXPECT_EQ(6, a.getLimit());
    EXPECT_STREQ(b.toString(), a.toString());
    query& self = a;
    // Assigning a query to itself must not clear the lists before they are copied. The 7 tokens
    // are 3 from where and 4 from and_.
    a = self;
    EXPECT_EQ(7, a.whereTokens());
}

}  // namespace

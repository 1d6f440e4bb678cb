// Record-set operations in memory: sorting against an oracle, filtering,
// joins against a nested-loop join, union and field changes.
#include "recordsetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <tuple>

using namespace qvrecordset;

namespace {

/// One generated row: every key may be null.
struct genRow
{
    // The id doubles as the row's index in the generated vector, so a test can read it from a
    // sorted set and find the source row again. It is the one member that cannot be null.
    int id;
    std::optional<long> i;
    std::optional<long> u;
    std::optional<double> d;
    std::optional<std::string> s;
};

// The positions here are the key numbers that cmpKey and keyName use: 0 id, 1 i, 2 u, 3 d, 4 s.
// setOf writes its texts in the same order, so a new or moved field has to be changed in all of
// them.
std::vector<fielddef> sortLayout()
{
    return {named(makeDef(ft_integer, 4), "id"), nullableDef(named(makeDef(ft_integer, 4), "i")),
            nullableDef(named(makeDef(ft_uinteger, 2), "u")), nullableDef(named(makeDef(ft_float, 8, 2), "d")),
            nullableDef(named(makeDef(ft_myvarchar, 21), "s"))};
}

// Ids run from 0 to n - 1 in creation order. The value ranges are small, for instance seven values
// or null for i, so a few hundred rows are bound to hold equal keys and the later sort keys get to
// decide.
std::vector<genRow> randomRows(std::mt19937& gen, int n)
{
    std::vector<genRow> rows;
    // False for one draw in six on average; the optional then stays empty, which stands for null.
    auto maybe = [&gen]() { return std::uniform_int_distribution<int>(0, 5)(gen) != 0; };
    const char* words[] = {"a", "ab", "abc", "b", "ba", "zz"};
    for (int id = 0; id < n; ++id)
    {
        genRow r{id, {}, {}, {}, {}};
        if (maybe())
            r.i = std::uniform_int_distribution<long>(-3, 3)(gen);
        // The remainder is 0 to 3, so u becomes 0, 20000, 40000 or 60000. All four fit an unsigned
        // two-byte field, and the upper two exceed 32767, so a comparison that read them as signed
        // would put them below 0.
        if (maybe())
            r.u = std::uniform_int_distribution<long>(0, 65535)(gen) % 4 * 20000;
        // Quarters from -1 to 1 are exact in binary, and std::to_string prints them in full, as in
        // -0.750000. The text handed to the set therefore loses nothing of the value the oracle
        // compares.
        if (maybe())
            r.d = std::uniform_int_distribution<int>(-4, 4)(gen) * 0.25;
        if (maybe())
            r.s = words[std::uniform_int_distribution<int>(0, 5)(gen)];
        rows.push_back(r);
    }
    return rows;
}

// Builds a record set from generated rows by way of text: texts owns the strings, t holds pointers
// to them in field order. Both must live until makeSet has returned.
setPtr setOf(const std::vector<genRow>& rows)
{
    std::vector<std::vector<std::string>> texts;
    std::vector<textRow> t;
    texts.reserve(rows.size());
    for (const genRow& r : rows)
    {
        // The empty text only keeps the place of a null value. What marks the null is the nullptr
        // passed in the pointer row below, not the text.
        texts.push_back({std::to_string(r.id), r.i ? std::to_string(*r.i) : "", r.u ? std::to_string(*r.u) : "",
                         r.d ? std::to_string(*r.d) : "", r.s ? *r.s : ""});
        const auto& x = texts.back();
        t.push_back({x[0].c_str(), r.i ? x[1].c_str() : nullptr, r.u ? x[2].c_str() : nullptr,
                     r.d ? x[3].c_str() : nullptr, r.s ? x[4].c_str() : nullptr});
    }
    return setPtr(makeSet(sortLayout(), t));
}

// Three-way comparison for the oracle: negative, zero or positive. Two nulls are equal, so the
// next key decides between such rows.
template <class T>
int cmpOpt(const std::optional<T>& a, const std::optional<T>& b)
{
    // With a null and b set this gives 0 - 1 = -1, with both null 0 - 0 = 0.
    if (!a || !b)
        return (a ? 1 : 0) - (b ? 1 : 0);  // null first
    return *a < *b ? -1 : (*b < *a ? 1 : 0);
}

// Compares two source rows by one key, always ascending; callers negate the result for a
// descending key. Valid keys are 1 to 4, and 4 is handled by the default branch.
int cmpKey(const genRow& a, const genRow& b, int key)
{
    switch (key)
    {
    case 1: return cmpOpt(a.i, b.i);
    case 2: return cmpOpt(a.u, b.u);
    case 3: return cmpOpt(a.d, b.d);
    default: return cmpOpt(a.s, b.s);
    }
}

// The index is not checked, so it must be 0 to 4. The names have to match those given in
// sortLayout, since orderBy looks fields up by name.
const char* keyName(int key)
{
    static const char* names[] = {"id", "i", "u", "d", "s"};
    return names[key];
}

}  // namespace

// Sorts random rows with orderBy and then judges the result from the source rows alone: first that
// no row was lost or doubled, then that each pair of neighbours agrees with cmpKey.
TEST(RecordsetOrder, AgainstAnOracleOverEveryKeyMix)
{
    struct keyCase
    {
        // Pairs of key number and direction, most significant key first; true means ascending.
        std::vector<std::pair<int, bool>> keys;
    } cases[] = {{{{1, true}}},
                 {{{1, false}}},
                 {{{2, true}, {3, false}}},
                 {{{3, true}}},
                 {{{4, false}, {1, true}}},
                 {{{4, true}, {3, true}, {2, false}, {1, true}}}};
    // One generator runs through all the cases, so each case sorts different rows while the fixed
    // seed keeps the sequence repeatable.
    std::mt19937 gen(21);
    for (const keyCase& c : cases)
    {
        const std::vector<genRow> rows = randomRows(gen, 300);
        setPtr rs = setOf(rows);
        sortFields sf;
        for (const auto& k : c.keys)
            sf.add(keyName(k.first), k.second);
        rs->orderBy(sf);
        ASSERT_EQ(rows.size(), rs->size());
        std::vector<int> seen;
        for (unsigned int n = 0; n < rs->size(); ++n)
            seen.push_back((*rs)[n][static_cast<short>(0)].i());
        // The ids were 0 to 299, so once sorted they must equal their own positions. A lost row or
        // a row standing twice would shift at least one of them.
        std::vector<int> sorted = seen;
        std::sort(sorted.begin(), sorted.end());
        for (std::size_t n = 0; n < sorted.size(); ++n)
            ASSERT_EQ(static_cast<int>(n), sorted[n]) << "every row once";
        // Neighbours never stand in the wrong order; rows of equal keys may
        // stand in any order among themselves.
        for (std::size_t n = 1; n < seen.size(); ++n)
        {
            const genRow& a = rows[static_cast<std::size_t>(seen[n - 1])];
            const genRow& b = rows[static_cast<std::size_t>(seen[n])];
            int order = 0;
            for (const auto& k : c.keys)
            {
                // The first key that differs decides and the rest are not looked at. With s
                // descending, "ab" before "b" gives x = -1, so order becomes 1 and the check below
                // fails, as it should for that direction.
                const int x = cmpKey(a, b, k.first);
                if (x)
                {
                    order = k.second ? x : -x;
                    break;
                }
            }
            EXPECT_LE(order, 0) << "rows " << rowText((*rs)[static_cast<unsigned>(n - 1)]) << " and " << rowText((*rs)[static_cast<unsigned>(n)]) << " keys " << c.keys.size();
        }
    }
}

TEST(RecordsetOrder, NamesAllAscendingAndReverse)
{
    std::mt19937 gen(5);
    const std::vector<genRow> rows = randomRows(gen, 100);
    setPtr rs = setOf(rows);
    // A null name between the others is passed over: the rows must still be ordered by s, then i,
    // then d. A null first name is an error instead, as KeyErrorsComeBeforeAnyChange shows.
    rs->orderBy("s", "i", nullptr, "d");
    for (unsigned int n = 1; n < rs->size(); ++n)
    {
        const genRow& a = rows[static_cast<std::size_t>((*rs)[n - 1][static_cast<short>(0)].i())];
        const genRow& b = rows[static_cast<std::size_t>((*rs)[n][static_cast<short>(0)].i())];
        int x = cmpKey(a, b, 4);
        // The next key counts only while all keys before it are equal.
        x = x ? x : cmpKey(a, b, 1);
        x = x ? x : cmpKey(a, b, 3);
        EXPECT_LE(x, 0);
    }
    // Taken before the call, because reverse changes the set in place; the row that was first must
    // then be the last.
    const int firstId = rs->first()[static_cast<short>(0)].i();
    rs->reverse();
    EXPECT_EQ(firstId, rs->last()[static_cast<short>(0)].i());
}

// The i values are 2, null and -1. Ascending they must read null, -1, 2 and descending 2, -1,
// null, so the place of the null turns with the direction.
TEST(RecordsetOrder, NullsFirstAscendingLastDescending)
{
    setPtr rs(makeSet(sortLayout(), {{"0", "2", nullptr, nullptr, nullptr},
                                     {"1", nullptr, nullptr, nullptr, nullptr},
                                     {"2", "-1", nullptr, nullptr, nullptr}}));
    rs->orderBy("i");
    EXPECT_EQ("NULL", textOf((*rs)[0], 1));
    EXPECT_EQ("-1", textOf((*rs)[1], 1));
    rs->orderBy(sortFields().add("i", false));
    EXPECT_EQ("2", textOf((*rs)[0], 1));
    EXPECT_EQ("NULL", textOf((*rs)[2], 1));
}

TEST(RecordsetOrder, KeyErrorsComeBeforeAnyChange)
{
    setPtr one(makeSet(sortLayout(), {{"0", "1", "1", "1", "a"}}));
    setPtr none(makeSet(sortLayout(), {}));
    // Fewer than two rows: nothing to sort, names are not looked up.
    one->orderBy("nosuch");
    none->orderBy("nosuch");
    // Nine keys are more than orderBy takes. With a single row the count is not even looked at,
    // while the same object makes the two-row set throw further down.
    sortFields nine;
    for (int i = 0; i < 9; ++i)
        nine.add("i", true);
    one->orderBy(nine);
    // The rows stand in descending order of i, so a sort by i would bring id 0 to the front. The
    // last check of the test finds id 1 still first, which shows that the failed calls moved
    // nothing, even where the first key was valid.
    setPtr two(makeSet(sortLayout(), {{"1", "2", "1", "1", "a"}, {"0", "1", "1", "1", "a"}}));
    expectMessage("orderBy:Invalid field name", [&] { two->orderBy("i", "nosuch"); });
    expectMessage("orderBy:Invalid field name", [&] { two->orderBy(static_cast<const char*>(nullptr), "i"); });
    expectMessage("orderBy:Invalid field name", [&] { two->orderBy(sortFields().add("i", true).add("", true)); });
    expectMessage("orderBy:Too many keys", [&] { two->orderBy(nine); });
    EXPECT_EQ(1, two->first()[static_cast<short>(0)].i());
}

// Every "less than" comparison with NaN is false, so a plain one would call NaN equal to all
// numbers. That is no consistent order, and a sort relying on it may run outside its range.
TEST(RecordsetOrder, NotANumberStaysInOneOrder)
{
    // Doubles with NaN among them: the sort stays within the rows and NaN
    // sorts after every number.
    std::vector<std::vector<std::string>> texts;
    std::vector<textRow> rows;
    texts.reserve(2000);
    // The expression gives whole numbers from -50 to 50 in scattered order with many repeats: n =
    // 0, 1, 2 yield -50, -9, 32.
    for (int n = 0; n < 2000; ++n)
        texts.push_back({std::to_string(n), std::to_string((n * 7919) % 101 - 50)});
    for (auto& t : texts)
        rows.push_back({t[0].c_str(), "1", "1", t[1].c_str(), "a"});
    setPtr rs(makeSet(sortLayout(), rows));
    const double nan = std::nan("");
    // Every third row, 667 of the 2000, has its number overwritten with NaN after the set was
    // built from text.
    for (unsigned int n = 0; n < rs->size(); n += 3)
    {
        field f = (*rs)[n][static_cast<short>(3)];
        FA::setFV(f, nan);
    }
    rs->orderBy("d");
    ASSERT_EQ(2000u, rs->size());
    // Set at the first NaN and not cleared again, so a number found after it fails. The start
    // value of last lies below the smallest number, -50.
    bool inNan = false;
    double last = -1e9;
    for (unsigned int n = 0; n < rs->size(); ++n)
    {
        const double v = (*rs)[n][static_cast<short>(3)].d();
        if (std::isnan(v))
            inNan = true;
        else
        {
            EXPECT_FALSE(inNan) << n;
            EXPECT_LE(last, v) << n;
            last = v;
        }
    }
}

// The expected rows come from calling QA::match row by row on a clone, so this pins matchBy to the
// same answers and to keeping the rows in their order. What a query means is tested with the query
// itself.
TEST(RecordsetMatch, KeepsExactlyTheRowsTheQueryMatches)
{
    // Since i lies between -3 and 3, the last query matches no row and covers a set that becomes
    // empty.
    const char* queries[] = {"i > 0", "i = 0 or s = 'ab'", "d <= 0 and u >= 20000", "s = 'a*'", "i <> 1",
                             "i = 99"};
    std::mt19937 gen(8);
    const std::vector<genRow> rows = randomRows(gen, 200);
    for (const char* text : queries)
    {
        setPtr rs = setOf(rows);
        // The clone is made before matchBy removes rows from rs, and it still holds all of them
        // when the expected list is built.
        setPtr probe(rs->clone());
        recordsetQuery q;
        QA::internal(q)->queryString(text);
        QA::init(q, probe->fieldDefs());
        std::vector<std::string> expected;
        for (unsigned int n = 0; n < probe->size(); ++n)
            if (QA::match(q, &(*probe)[n]))
                expected.push_back(rowText((*probe)[n]));
        rs->matchBy(q);
        EXPECT_EQ(expected, rowsOf(*rs)) << text;
    }
    setPtr isNull = setOf(rows);
    // This query goes to matchBy without a call of QA::init by the test.
    recordsetQuery q;
    q.whenIsNull("i");
    isNull->matchBy(q);
    for (unsigned int n = 0; n < isNull->size(); ++n)
        EXPECT_EQ("NULL", textOf((*isNull)[n], 1));
}

namespace {

std::vector<fielddef> leftLayout()
{
    return {named(makeDef(ft_integer, 4), "id"), nullableDef(named(makeDef(ft_integer, 4), "k"))};
}

std::vector<fielddef> rightLayout()
{
    return {nullableDef(named(makeDef(ft_integer, 4), "rk")), nullableDef(named(makeDef(ft_myvarchar, 11), "rname"))};
}

// In a join query the value is the name of a field of the right set, here rk, and not a constant.
// It stands without brackets.
recordsetQuery joinOnKey()
{
    recordsetQuery q;
    q.when("k", "=", "rk");
    return q;
}

}  // namespace

// Key 1 occurs twice on the right, so left row 0 appears twice, in the order of the right rows.
// Key 2 has no partner: the inner join drops that row and the outer join fills its right fields
// with nulls.
TEST(RecordsetJoin, ThreeLeftRows)
{
    const std::vector<textRow> left = {{"0", "1"}, {"1", "2"}, {"2", "3"}};
    const std::vector<textRow> right = {{"1", "a"}, {"3", "c"}, {"1", "b"}};
    setPtr r(makeSet(rightLayout(), right));
    setPtr inner(makeSet(leftLayout(), left));
    recordsetQuery q = joinOnKey();
    inner->join(*r, q);
    EXPECT_EQ((std::vector<std::string>{"0|1|1|a", "0|1|1|b", "2|3|3|c"}), rowsOf(*inner));
    setPtr outer(makeSet(leftLayout(), left));
    outer->outerJoin(*r, q);
    EXPECT_EQ((std::vector<std::string>{"0|1|1|a", "0|1|1|b", "1|2|NULL|NULL", "2|3|3|c"}), rowsOf(*outer));
    EXPECT_EQ(3u, r->size());
    EXPECT_EQ(2, r->fieldDefs()->size());
    // The joined rows outlive the right set.
    r.reset();
    EXPECT_EQ("0|1|1|b", rowText((*outer)[1]));
}

// The expected rows come from two plain loops, left outside and right inside, which also fixes the
// order: left rows in their order and, for each, its matches in right order.
TEST(RecordsetJoin, AgainstANestedLoopJoin)
{
    std::mt19937 gen(34);
    for (int round = 0; round < 6; ++round)
    {
        // Draws -1 to 7, where -1 stands for a null key. The returned pointer refers to the string
        // just stored.
        auto keyText = [&gen](std::vector<std::string>& store) -> const char* {
            const int k = std::uniform_int_distribution<int>(-1, 7)(gen);
            if (k < 0)
                return nullptr;
            store.push_back(std::to_string(k));
            return store.back().c_str();
        };
        std::vector<std::string> store;
        // The rows keep pointers into these strings, and growing the vector would move short
        // strings and leave the pointers dangling. At most 60 * 2 + 40 * 2 = 200 strings are
        // stored, so 1000 is enough.
        store.reserve(1000);
        std::vector<textRow> left, right;
        // Either side may come out empty.
        const int nl = std::uniform_int_distribution<int>(0, 60)(gen);
        const int nr = std::uniform_int_distribution<int>(0, 40)(gen);
        for (int i = 0; i < nl; ++i)
        {
            store.push_back(std::to_string(i));
            const char* id = store.back().c_str();
            left.push_back({id, keyText(store)});
        }
        for (int j = 0; j < nr; ++j)
        {
            store.push_back("r" + std::to_string(j));
            const char* name = store.back().c_str();
            right.push_back({keyText(store), name});
        }
        for (bool outer : {false, true})
        {
            std::vector<std::string> expected;
            for (const textRow& l : left)
            {
                bool any = false;
                // A null key matches nothing, not even another null, so both pointers are tested
                // before the texts are compared.
                for (const textRow& r : right)
                    if (l[1] && r[0] && std::string(l[1]) == r[0])
                    {
                        expected.push_back(std::string(l[0]) + "|" + l[1] + "|" + r[0] + "|" + r[1]);
                        any = true;
                    }
                if (!any && outer)
                    expected.push_back(std::string(l[0]) + "|" + (l[1] ? l[1] : "NULL") + "|NULL|NULL");
            }
            // Built anew for each kind of join, because a join changes the left set in place.
            setPtr ls(makeSet(leftLayout(), left));
            setPtr rs(makeSet(rightLayout(), right));
            recordsetQuery q = joinOnKey();
            if (outer)
                ls->outerJoin(*rs, q);
            else
                ls->join(*rs, q);
            EXPECT_EQ(expected, rowsOf(*ls)) << round << (outer ? " outer" : " inner");
            EXPECT_EQ(4, ls->fieldDefs()->size());
        }
    }
}

// The right fields are added even when the right set has no rows, so both left rows survive with
// nulls, including the one whose own key is null. The inner join ends with no rows.
TEST(RecordsetJoin, OuterJoinWithAnEmptyRightSet)
{
    setPtr ls(makeSet(leftLayout(), {{"0", "1"}, {"1", nullptr}}));
    setPtr rs(makeSet(rightLayout(), {}));
    recordsetQuery q = joinOnKey();
    ls->outerJoin(*rs, q);
    EXPECT_EQ((std::vector<std::string>{"0|1|NULL|NULL", "1|NULL|NULL|NULL"}), rowsOf(*ls));
    setPtr inner(makeSet(leftLayout(), {{"0", "1"}}));
    inner->join(*rs, q);
    EXPECT_EQ(0u, inner->size());
}

TEST(RecordsetJoin, TheBlockLimitIsCheckedFirst)
{
    // Rows of 13 blocks: a right side of 2 blocks would pass 14.
    setPtr ls(makeSet(leftLayout(), {{"0", "1"}, {"1", "2"}}));
    for (int b = 0; b < 12; ++b)
        ls->appendField(("x" + std::to_string(b)).c_str(), ft_integer, 2);
    // Its own block and the one of the appended field make two: 13 + 2 = 15 is over the limit,
    // while the set named one below brings 13 + 1 = 14.
    setPtr rs(makeSet(rightLayout(), {{"1", "a"}, {"2", "b"}}));
    rs->appendField("more", ft_integer, 2);
    recordsetQuery q = joinOnKey();
    const std::vector<std::string> before = rowsOf(*ls);
    expectMessage("The number of Join limit has been exceeded.", [&] { ls->join(*rs, q); });
    // Two fields from the layout and the twelve appended ones: the refused join added neither
    // fields nor rows.
    EXPECT_EQ(14, ls->fieldDefs()->size());
    EXPECT_EQ(before, rowsOf(*ls));
    // One right block still fits.
    setPtr one(makeSet(rightLayout(), {{"1", "a"}}));
    ls->outerJoin(*one, q);
    EXPECT_EQ(16, ls->fieldDefs()->size());
    EXPECT_EQ("a", textOf((*ls)[0], 15));
    EXPECT_EQ("NULL", textOf((*ls)[1], 15));
}

TEST(RecordsetUnion, AppendsRowsOfTheSameLayout)
{
    setPtr a(makeSet(leftLayout(), {{"0", "1"}, {"1", "2"}}));
    setPtr empty(makeSet(leftLayout(), {}));
    *a += *empty;
    EXPECT_EQ(2u, a->size());
    *empty += *a;
    EXPECT_EQ(rowsOf(*a), rowsOf(*empty));
    // Writing to the set that was empty must leave the source alone, so the appended rows may not
    // share their storage with a.
    field f = (*empty)[0][static_cast<short>(1)];
    FA::setFV(f, static_cast<std::int64_t>(9));
    EXPECT_EQ("1", textOf((*a)[0], 1)) << "an empty set takes a copy";
    *a += *a;
    EXPECT_EQ((std::vector<std::string>{"0|1", "1|2", "0|1", "1|2"}), rowsOf(*a));
    std::vector<fielddef> other = leftLayout();
    // Name, type and length stay the same; the missing null flag alone makes the layouts differ.
    other[1] = named(makeDef(ft_integer, 4), "k");  // not nullable
    setPtr b(makeSet(other, {{"5", "5"}}));
    expectMessage("Recordsets are different format", [&] { *a += *b; });
    EXPECT_EQ(4u, a->size());
    setPtr c(makeSet(leftLayout(), {{"7", nullptr}}));
    *a += *c;
    EXPECT_EQ("7|NULL", rowText(a->last()));
}

TEST(RecordsetFields, AppendField)
{
    setPtr rs(makeSet(leftLayout(), {{"0", "1"}, {"1", "2"}}));
    // A blob field of length 10 is refused and the field count stays at 2, while the same type
    // with length 8 is accepted next.
    expectMessage("Can not append Blob or Text field.", [&] { rs->appendField("memo", ft_myblob, 10); });
    EXPECT_EQ(2, rs->fieldDefs()->size());
    rs->appendField("memo", ft_myblob, 8);
    rs->appendField("n", ft_integer, 4);
    rs->appendField("w", ft_mywchar, 8);
    const std::string longName(80, 'q');
    rs->appendField(longName.c_str(), ft_integer, 2);
    ASSERT_EQ(6, rs->fieldDefs()->size());
    // The 80-character name is cut to 63 characters instead of being refused.
    EXPECT_EQ(63u, std::string((*rs->fieldDefs())[5].name()).size());
    EXPECT_EQ(33, (*rs->fieldDefs())[4].charsetIndex());
    EXPECT_EQ((*rs->fieldDefs())[0].charsetIndex(), (*rs->fieldDefs())[3].charsetIndex());
    for (unsigned int n = 0; n < rs->size(); ++n)
    {
        // The new field reads 0 in rows that existed before it, and the old fields keep their
        // values.
        EXPECT_EQ(0, (*rs)[n][static_cast<short>(3)].i());
        EXPECT_EQ(static_cast<int>(n), (*rs)[n][static_cast<short>(0)].i());
    }
    // Each row has its own storage for an appended field: writing 42 to row 1 leaves row 0 at 0.
    field f = (*rs)[1]["n"];
    FA::setFV(f, static_cast<std::int64_t>(42));
    EXPECT_EQ(0, (*rs)[0]["n"].i());
    EXPECT_EQ(42, (*rs)[1]["n"].i());

    setPtr bare(recordset::create());
    expectMessage("Can not append a field to a recordset without fields.", [&] { bare->appendField("n", 1, 4); });
    EXPECT_EQ(0, bare->fieldDefs()->size());
}

TEST(RecordsetFields, RemoveField)
{
    const std::vector<fielddef> abc = {named(makeDef(ft_integer, 4), "a"), named(makeDef(ft_myvarchar, 11), "b"),
                                       named(makeDef(ft_integer, 2), "c")};
    setPtr rs(makeSet(abc, {{"1", "one", "10"}, {"2", "two", "20"}}));
    rs->appendField("d", ft_integer, 4);
    // The fields behind the removed one move down by one, so b is now at 0 and the next call with
    // index 1 removes c, not b.
    rs->removeField(0);
    EXPECT_EQ(0, rs->fieldDefs()->indexByName("b"));
    EXPECT_EQ(-1, rs->fieldDefs()->indexByName("a"));
    EXPECT_EQ((std::vector<std::string>{"one|10|0", "two|20|0"}), rowsOf(*rs));
    rs->removeField(1);
    EXPECT_EQ((std::vector<std::string>{"one|0", "two|0"}), rowsOf(*rs));
    // Two fields are left, so 2 is the first index past the end. Both refused calls must leave the
    // rows as they were.
    expectMessage("removeField:Invalid field index", [&] { rs->removeField(2); });
    expectMessage("removeField:Invalid field index", [&] { rs->removeField(-1); });
    EXPECT_EQ((std::vector<std::string>{"one|0", "two|0"}), rowsOf(*rs));
}

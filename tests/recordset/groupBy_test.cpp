// Grouping of record sets: every aggregate against a map of the groups,
// the results as the set shows them and as the functions keep them.
#include "recordsetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <tuple>

using namespace qvrecordset;
namespace qc = hvn::db::protocol::qorp::client;

namespace {

// Groups record sets and checks each aggregate twice, in the fields of the grouped set and in the
// function object that computed it. The large test draws random rows and feeds them both to the
// set and to a map of accumulators, then walks the two side by side. The other tests pin down
// single rules with a few rows: nulls, filters, result fields, truncation, errors and copies. A
// groupQuery holds pointers to its functions, so the functions must outlive each groupBy call that
// uses them.
std::vector<fielddef> groupLayout()
{
    return {named(makeDef(ft_integer, 4), "id"), nullableDef(named(makeDef(ft_integer, 4), "k")),
            nullableDef(named(makeDef(ft_myvarchar, 11), "g")), nullableDef(named(makeDef(ft_float, 8, 1), "v"))};
}

fieldNames names(const char* a)
{
    fieldNames n;
    n.keyField(a);
    return n;
}

// The expected state of one group. rows counts every row and values only those where v is not
// null. The optionals stay empty until a value arrives, which keeps "no value" apart from 0.
// positives is counted for the same reason: a filtered sum without a matching row is null, not 0.
struct accum
{
    double sum = 0, sumPositive = 0;
    int rows = 0, values = 0, positives = 0;
    std::optional<double> mn, mx, firstV, lastV;
};

// An empty optional orders before any value, so the map lists the null group first, then 0, 1 and
// so on. The test relies on the grouped set having this same order.
typedef std::tuple<std::optional<int>, std::optional<std::string>> groupKey;

struct fnSet
{
    qc::sum sum{names("v"), "s"};
    qc::count rows{fieldNames(), "n"};
    qc::count values{names("v"), "nv"};
    qc::avg avg{names("v"), "a"};
    qc::min mn{names("v"), "mn"};
    qc::max mx{names("v"), "mx"};
    qc::first fst{names("v"), "fv"};
    qc::last lst{names("v"), "lv"};
    qc::sum positive{names("v"), "sp"};
    // This sum sees only rows with v above 0, so a group can have a plain sum and still a null
    // here.
    fnSet() { positive.when("v", ">", "0"); }
    void addTo(groupQuery& q)
    {
        // The query receives the addresses of members, so the fnSet must stay alive and in place
        // while the query is in use.
        for (groupFuncBase* f : std::vector<groupFuncBase*>{&sum, &rows, &values, &avg, &mn, &mx, &fst, &lst, &positive})
            q.addFunction(f);
    }
};

/// A number as the result field shows it, NULL for none.
std::string resultText(const fieldsBase& row, const char* name)
{
    // Four fixed decimals put integer and floating results into one form: a count of 3 reads
    // "3.0000", the same text expectText makes from the expected double.
    const field f = row[name];
    if (f.isNull())
        return "NULL";
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%.4f", f.d());
    return buf;
}

std::string expectText(std::optional<double> v)
{
    if (!v)
        return "NULL";
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%.4f", *v);
    return buf;
}

}  // namespace

TEST(GroupBy, AgainstAMapOfTheGroups)
{
    // The empty key list puts all rows into a single group.
    const std::vector<std::vector<const char*>> keySets = {{"k"}, {"k", "g"}, {}};
    // The fixed seed makes each run draw the same rows, so a failing group can be reproduced.
    std::mt19937 gen(13);
    const char* words[] = {"a", "ab", "b", "ba"};
    for (const auto& keys : keySets)
    {
        std::vector<std::vector<std::string>> texts;
        std::vector<textRow> rows;
        std::map<groupKey, accum> oracle;
        texts.reserve(400);
        for (int id = 0; id < 400; ++id)
        {
            const int k = std::uniform_int_distribution<int>(-1, 6)(gen);
            const int w = std::uniform_int_distribution<int>(-1, 3)(gen);
            const int v = std::uniform_int_distribution<int>(-5, 8)(gen);
            // Halves are exact in binary, so sums carry no rounding error. A drawn 3 becomes the
            // text "1.500000" here and 1.5 in the accumulator.
            texts.push_back({std::to_string(id), std::to_string(k), w >= 0 ? words[w] : "", std::to_string(v * 0.5)});
            const auto& t = texts.back();
            // The lowest draw of each distribution stands for null: -1 for k and g, -5 for v. The
            // row pointers refer to the strings in texts, which therefore has to live until the
            // set is built.
            rows.push_back({t[0].c_str(), k >= 0 ? t[1].c_str() : nullptr, w >= 0 ? t[2].c_str() : nullptr,
                            v > -5 ? t[3].c_str() : nullptr});
            groupKey key;
            // A column the query does not group by stays empty in the key, so rows differing only
            // there fall into one accumulator.
            if (!keys.empty() && k >= 0)
                std::get<0>(key) = k;
            if (keys.size() > 1 && w >= 0)
                std::get<1>(key) = std::string(words[w]);
            accum& a = oracle[key];
            ++a.rows;
            if (v > -5)
            {
                const double d = v * 0.5;
                a.sum += d;
                ++a.values;
                a.mn = a.mn ? std::min(*a.mn, d) : d;
                a.mx = a.mx ? std::max(*a.mx, d) : d;
                // Rows are visited in the order they enter the set, so the first and last values
                // that are not null can be taken as they come.
                if (!a.firstV)
                    a.firstV = d;
                a.lastV = d;
                if (d > 0)
                {
                    a.sumPositive += d;
                    ++a.positives;
                }
            }
        }
        setPtr rs(makeSet(groupLayout(), rows));
        groupQuery q;
        if (keys.size() == 1)
            q.keyField(keys[0]);
        else if (keys.size() == 2)
            q.keyField(keys[0], keys[1]);
        fnSet fns;
        fns.addTo(q);
        rs->groupBy(q);
        // This must stop the test on a mismatch, because the loop below uses the oracle's position
        // as row index.
        ASSERT_EQ(oracle.size(), rs->size()) << keys.size();
        // One field per key and one for each of the nine functions; the remaining source fields
        // are gone.
        ASSERT_EQ(static_cast<int>(keys.size()) + 9, rs->fieldDefs()->size());
        int g = 0;
        for (const auto& e : oracle)
        {
            const fieldsBase& row = (*rs)[static_cast<unsigned int>(g)];
            const accum& a = e.second;
            if (!keys.empty())
                EXPECT_EQ(std::get<0>(e.first) ? std::to_string(*std::get<0>(e.first)) : "NULL", textOf(row, 0));
            if (keys.size() > 1)
                EXPECT_EQ(std::get<1>(e.first) ? *std::get<1>(e.first) : "NULL", textOf(row, 1));
            // A group whose values are all null has neither sum nor average. The average divides
            // by values, not rows: 1, null and 2 give 1.5.
            const std::optional<double> sum = a.values ? std::optional<double>(a.sum) : std::nullopt;
            const std::optional<double> avg = a.values ? std::optional<double>(a.sum / a.values) : std::nullopt;
            const std::optional<double> sp = a.positives ? std::optional<double>(a.sumPositive) : std::nullopt;
            // Both counts are plain numbers here because a count is 0 at the least and never null.
            const std::pair<const char*, std::optional<double>> expected[] = {
                {"s", sum}, {"n", a.rows}, {"nv", a.values}, {"a", avg}, {"mn", a.mn}, {"mx", a.mx},
                {"fv", a.firstV}, {"lv", a.lastV}, {"sp", sp}};
            for (const auto& x : expected)
                EXPECT_EQ(expectText(x.second), resultText(row, x.first)) << x.first << " group " << g;
            // The function's own results are indexed by group in the same order as the rows of the
            // set.
            EXPECT_EQ(!sum, fns.sum.isNull(g));
            if (sum)
                EXPECT_DOUBLE_EQ(*sum, fns.sum.numericResult(g));
            EXPECT_DOUBLE_EQ(a.rows, fns.rows.numericResult(g));
            EXPECT_FALSE(fns.rows.isNull(g));
            if (avg)
                EXPECT_DOUBLE_EQ(*avg, fns.avg.numericResult(g));
            ++g;
        }
        // Result indexes name the result fields as the set has them now.
        for (const groupFuncBase* f : {static_cast<groupFuncBase*>(&fns.sum), static_cast<groupFuncBase*>(&fns.lst)})
            EXPECT_STREQ(f->resultName(), (*rs->fieldDefs())[f->resultKey()].name());
        EXPECT_GE(fns.avg.decimals(), 4);
        EXPECT_GE((*rs->fieldDefs())["a"].decimals, 4);
    }
}

TEST(GroupBy, FunctionCases)
{
    // One group of id 1 in key order beside rows of group 2 in between.
    const std::vector<textRow> rows = {{"0", "1", "x", nullptr}, {"1", "2", "y", "9"}, {"2", "1", "x", "5"},
                                       {"3", "2", "y", "1"},     {"4", "1", "x", "3"}};
    setPtr rs(makeSet(groupLayout(), rows));
    qc::min mn(names("v"), "mn");
    qc::first fst(names("v"), "fv");
    qc::last lst(names("v"), "lv");
    qc::count none(names("v"), "none");
    // No v exceeds 100, so this count and the sum below see no row at all: the count must give 0
    // and the sum null.
    none.when("v", ">", "100");
    qc::sum noMatch(names("v"), "nm");
    noMatch.when("v", ">", "100");
    groupQuery q;
    q.keyField("k").addFunction(&mn).addFunction(&fst).addFunction(&lst).addFunction(&none).addFunction(&noMatch);
    rs->groupBy(q);
    ASSERT_EQ(2u, rs->size());
    // Group 1 holds null, 5 and 3 in row order. The minimum is 3, first passes over the null and
    // gives 5, and last gives 3.
    EXPECT_EQ("3.0000", resultText((*rs)[0], "mn"));
    EXPECT_EQ("5.0000", resultText((*rs)[0], "fv"));
    EXPECT_EQ("3.0000", resultText((*rs)[0], "lv"));
    EXPECT_EQ("0.0000", resultText((*rs)[0], "none"));
    EXPECT_EQ("NULL", resultText((*rs)[0], "nm"));
    EXPECT_TRUE(noMatch.isNull(0));
    // Group 2 holds 9 and 1, so its first value is not its minimum.
    EXPECT_EQ("1.0000", resultText((*rs)[1], "mn"));
    EXPECT_EQ("9.0000", resultText((*rs)[1], "fv"));
    // last keeps the last value that is not null.
    setPtr tail(makeSet(groupLayout(), {{"0", "1", "x", "5"}, {"1", "1", "x", "3"}, {"2", "1", "x", nullptr}}));
    qc::last lst2(names("v"), "lv");
    qc::avg avg(names("v"), "a");
    groupQuery q2;
    q2.keyField("k").addFunction(&lst2).addFunction(&avg);
    tail->groupBy(q2);
    EXPECT_EQ("3.0000", resultText((*tail)[0], "lv"));
    // (5 + 3) / 2 is 4; counting the null row in the divisor would give 2.6667.
    EXPECT_EQ("4.0000", resultText((*tail)[0], "a"));
}

TEST(GroupBy, SumWithoutResultNameWritesIntoItsTarget)
{
    setPtr rs(makeSet(groupLayout(), {{"0", "1", "x", "1"}, {"1", "1", "x", "0.5"}, {"2", "2", "y", nullptr}}));
    // Without a result name the sum replaces the contents of its source field v, so the set ends
    // with k and v and gains no third field.
    qc::sum s(names("v"));
    groupQuery q;
    q.keyField("k").addFunction(&s);
    rs->groupBy(q);
    ASSERT_EQ(2, rs->fieldDefs()->size());
    EXPECT_EQ(1, s.resultKey());
    EXPECT_STREQ("v", (*rs->fieldDefs())[1].name());
    EXPECT_EQ("1.5000", resultText((*rs)[0], "v"));
    // A null result in a field sharing its block: the key beside it keeps
    // reading its value.
    EXPECT_EQ("NULL", resultText((*rs)[1], "v"));
    EXPECT_EQ("2", textOf((*rs)[1], 0));
}

TEST(GroupBy, ResultsKeepOtherNullsOfTheRow)
{
    // An unmatched outer-join row grouped with a value stored: its right
    // fields keep reading as null.
    const std::vector<fielddef> right = {nullableDef(named(makeDef(ft_integer, 4), "rk")),
                                         nullableDef(named(makeDef(ft_myvarchar, 11), "rname"))};
    setPtr rs(makeSet(groupLayout(), {{"0", "1", "x", "1"}, {"1", "2", "x", "2"}}));
    setPtr rset(makeSet(right, {{"1", "one"}}));
    recordsetQuery jq;
    // k = 1 finds rk = 1, while k = 2 has no partner and keeps its row with null right fields.
    jq.when("k", "=", "rk");
    rs->outerJoin(*rset, jq);
    qc::count n(fieldNames(), "n");
    qc::sum none(names("v"), "none");
    none.when("v", ">", "100");
    qc::sum s(names("v"), "s");
    groupQuery q;
    // Writing n, none and s into a row must not disturb its null rname. The null from none also
    // sits between two results that have values.
    q.keyField("k", "rname").addFunction(&n).addFunction(&none).addFunction(&s);
    rs->groupBy(q);
    ASSERT_EQ(2u, rs->size());
    EXPECT_EQ("1|one|1|NULL|1.0", rowText((*rs)[0]));
    EXPECT_EQ("2|NULL|1|NULL|2.0", rowText((*rs)[1]));
}

TEST(GroupBy, KeysNamedThroughAnOlderNameStay)
{
    setPtr rs(makeSet(groupLayout(), {{"0", "1", "x", "1"}, {"1", "1", "y", "2"}}));
    // Field 1 is k; after this alias the query below still names it "k" and must find the same
    // field.
    RA::defs(*rs).addAliasName(1, "key");
    qc::count n(fieldNames(), "n");
    groupQuery q;
    q.keyField("k").addFunction(&n);
    rs->groupBy(q);
    ASSERT_EQ(2, rs->fieldDefs()->size());
    // Both rows have k = 1, giving key 1 and count 2.
    EXPECT_EQ("1|2", rowText((*rs)[0]));
    EXPECT_EQ(1, n.resultKey());
}

TEST(GroupBy, StringResultsStayWithinTheirField)
{
    const std::vector<fielddef> defs = {named(makeDef(ft_integer, 4), "k"), named(makeDef(ft_string, 10), "name"),
                                        named(makeDef(ft_string, 4), "short")};
    setPtr rs(makeSet(defs, {{"1", "abcdefghij", "zz"}, {"1", "klmnopqrst", "yy"}}));
    // "short" already exists with 4 bytes, so the 10-byte name must be cut to "abcd" there instead
    // of running into the bytes behind it.
    qc::first into(names("name"), "short");
    // "lastName" does not exist yet, so a field is added that takes type and length from the
    // source and holds all ten characters.
    qc::last own(names("name"), "lastName");
    groupQuery q;
    q.keyField("k").addFunction(&into).addFunction(&own);
    rs->groupBy(q);
    ASSERT_EQ(1u, rs->size());
    EXPECT_EQ("abcd", textOf((*rs)[0], rs->fieldDefs()->indexByName("short")));
    EXPECT_EQ("klmnopqrst", textOf((*rs)[0], rs->fieldDefs()->indexByName("lastName")));
    EXPECT_EQ(ft_string, (*rs->fieldDefs())["lastName"].type);
    // The function itself keeps the uncut value; only the copy in the set's field is shortened.
    EXPECT_EQ(0, std::memcmp("abcdefghij", into.stringResult(0), 10));
}

TEST(GroupBy, ErrorsBeforeAnyChange)
{
    setPtr empty(makeSet(groupLayout(), {}));
    groupQuery unknown;
    unknown.keyField("nosuch");
    // With no rows the unknown key raises no error and the four fields stay as they are.
    empty->groupBy(unknown);
    EXPECT_EQ(4, empty->fieldDefs()->size());

    setPtr rs(makeSet(groupLayout(), {{"0", "1", "x", "1"}}));
    // Taken before the failing calls, to show that a refused query leaves rows and fields
    // unchanged.
    const std::vector<std::string> before = rowsOf(*rs);
    expectMessage("groupQuery:Invalid key name 'nosuch'.", [&] { rs->groupBy(unknown); });
    const std::string longName(300, 'n');
    groupQuery tooLong;
    tooLong.keyField("k", longName.c_str());
    // The message is cut to 255 characters: 29 for the text up to the opening quote, then 226 of
    // the 300 letters, without the closing quote.
    expectMessage(("groupQuery:Invalid key name '" + longName).substr(0, 255).c_str(), [&] { rs->groupBy(tooLong); });
    qc::count unnamed(fieldNames(), nullptr);
    groupQuery noName;
    noName.keyField("k").addFunction(&unnamed);
    expectMessage("groupQuery:Function without a result name", [&] { rs->groupBy(noName); });
    EXPECT_EQ(before, rowsOf(*rs));
    EXPECT_EQ(4, rs->fieldDefs()->size());
}

TEST(GroupBy, QueryHoldsSharedFunctions)
{
    qc::count n(fieldNames(), "n");
    qc::sum s(names("v"), "s");
    groupQuery q;
    q.keyField("k", "g").addFunction(&n).addFunction(&s);
    EXPECT_EQ(2, q.getKeyFields().count());
    groupQuery copy(q);
    // Copying the query copies the pointers, so both queries use the same function objects.
    EXPECT_EQ(&n, copy.getFunction(0));
    EXPECT_EQ(&s, copy.getFunction(1));
    expectMessage("groupQuery:Invalid function index", [&] { copy.getFunction(2); });
    expectMessage("groupQuery:Invalid function index", [&] { copy.getFunction(-1); });
    const groupQuery& same = copy;
    // Assigning a query to itself must not clear its functions before copying them.
    copy = same;
    EXPECT_EQ(2, copy.functionCount());
    q.reset();
    EXPECT_EQ(0, q.functionCount());
    EXPECT_EQ(0, q.getKeyFields().count());
    EXPECT_EQ(2, copy.functionCount());
    // A function copy keeps its results and names.
    setPtr rs(makeSet(groupLayout(), {{"0", "1", "x", "1"}, {"1", "1", "x", "2"}}));
    rs->groupBy(copy);
    // clone() hands over a new object that the caller must free. It starts with the results of s,
    // here 1 + 2 = 3, and resetting it leaves s alone.
    std::unique_ptr<groupFuncBase> c(s.clone());
    EXPECT_STREQ("s", c->resultName());
    EXPECT_DOUBLE_EQ(3.0, c->numericResult(0));
    c->reset();
    EXPECT_DOUBLE_EQ(0.0, c->numericResult(0));
    EXPECT_DOUBLE_EQ(3.0, s.numericResult(0));
}

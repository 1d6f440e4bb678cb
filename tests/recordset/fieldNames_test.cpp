// Field name lists and value lists.
#include "recordsetSupport.h"

#include <gtest/gtest.h>

using namespace qvrecordset;

namespace {

// Checks how field name and value lists split text, replace or append entries, keep null flags and
// reject bad input. entries() flattens a list through count() and operator[] into plain strings,
// so one comparison covers content, order and length. The splitting cases start from a fresh list
// because addValues appends, while keyField drops what was there.
std::vector<std::string> entries(const fieldNames& l)
{
    std::vector<std::string> r;
    for (int i = 0; i < l.count(); ++i)
        r.push_back(l[i]);
    return r;
}

}  // namespace

TEST(FieldNames, AddValuesSplitsAtEveryDelimiterWithoutMerging)
{
    const struct
    {
        const char* text;
        const char* delimiter;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a,b,,c", ",", {"a", "b", "", "c"}},
        {",a,", ",", {"", "a", ""}},
        {",", ",", {"", ""}},
        {"abc", ",", {"abc"}},
        {"", ",", {""}},
        {"a;b,c", ",;", {"a", "b", "c"}},
        {"a;,b", ",;", {"a", "", "b"}},
        {"a,b", "", {"a,b"}},
    };
    for (const auto& c : cases)
    {
        fieldNames l;
        l.addValues(c.text, c.delimiter);
        EXPECT_EQ(c.pieces, entries(l)) << "\"" << c.text << "\" at \"" << c.delimiter << "\"";
    }
    // The pieces come after the entries there are.
    fieldNames l;
    l.addValue("x");
    l.addValues("y,z", ",");
    EXPECT_EQ((std::vector<std::string>{"x", "y", "z"}), entries(l));
}

TEST(FieldNames, KeyFieldStopsAtTheFirstNullAndReplaces)
{
    fieldNames l;
    // NULL ends the arguments, so "c" behind it is not taken and the list holds two entries.
    l.keyField("a", "b", NULL, "c");
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), entries(l));
    l.keyField("k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8", "k9", "k10", "k11");
    EXPECT_EQ(11, l.count());
    EXPECT_STREQ("k11", l[10]);
    l.keyField("z");
    EXPECT_EQ((std::vector<std::string>{"z"}), entries(l));
    l.reset();
    EXPECT_EQ(0, l.count());
}

TEST(FieldNames, ValuesCarryTheirNullFlagAndCopiesAreDeep)
{
    fieldValues v;
    v.addValue("1", true);
    v.addValue("two");
    v.addValue("3", false);
    EXPECT_TRUE(v.isNull(0));
    EXPECT_STREQ("1", v.getValue(0));
    EXPECT_FALSE(v.isNull(1));
    EXPECT_FALSE(v.isNull(2));

    fieldValues copy(v);
    // Emptying the source before reading the copy shows that the copy holds its own entries and
    // null flags.
    v.reset();
    EXPECT_EQ(3, copy.count());
    EXPECT_TRUE(copy.isNull(0));
    fieldValues assigned;
    assigned = copy;
    copy.addValue("4", true);
    EXPECT_EQ(3, assigned.count());
    EXPECT_STREQ("3", assigned[2]);

    fieldNames* made = fieldNames::create();
    made->addValue("n");
    fieldNames other(*made);
    // The source's reference is given up first, so other must answer from its own text.
    made->release();
    EXPECT_STREQ("n", other[0]);
}

TEST(FieldNames, AnIndexOutsideTheListThrows)
{
    fieldValues v;
    v.addValue("a", false);
    // With one entry only index 0 is valid: -1 lies before it, 1 is the first past the end.
    for (int index : {-1, 1, 100})
    {
        EXPECT_THROW(v.getValue(index), hvn::rtl::exception) << index;
        EXPECT_THROW(v[index], hvn::rtl::exception) << index;
        EXPECT_THROW(v.isNull(index), hvn::rtl::exception) << index;
    }
    EXPECT_THROW(v.addValue(nullptr), hvn::rtl::exception);
    EXPECT_THROW(v.addValues(nullptr, ","), hvn::rtl::exception);
    // The refused null texts added nothing to the list.
    EXPECT_EQ(1, v.count());
}

// Record views: counted arrays, missing blocks, index errors.
#include "fieldTestSupport.h"

#include "db/protocol/qorp/client/nstable.h"
#include "rtl/exception.h"

#include <gtest/gtest.h>

using namespace qvfields;

namespace {

// Counts how often memory is given back. The array may be deleted only through its first element,
// so releaseMemory has to arrive at the head.
class countedRecord : public refarymem
{
public:
    void releaseMemory() override
    {
        ++freed;
        if (allocKind() == arrayHead)
            delete[] this;
        else if (allocKind() == single)
            delete this;
    }
    static int freed;
};
int countedRecord::freed = 0;

// Element 0 becomes the head and the others point to it, so references to any element are counted
// in one place. This must be set up before the first addref, and n must be at least 1. The last
// release frees the array; the caller must not delete it.
countedRecord* makeArray(int n)
{
    countedRecord* a = new countedRecord[n];
    a[0].setAllocKind(refarymem::arrayHead);
    for (int i = 1; i < n; ++i)
        a[i].setParent(&a[0]);
    return a;
}

}  // namespace

TEST(Refarymem, ArrayLivesUntilTheLastReferenceToAnyElement)
{
    countedRecord::freed = 0;
    countedRecord* a = makeArray(5);
    for (int i : {2, 0, 4, 1, 3})
        a[i].addref();
    EXPECT_EQ(5, a[0].refCount());
    EXPECT_EQ(5, a[2].refCount());
    // The releases need not pair up with the elements that were referenced: element 4 is released
    // twice here and element 2 not at all. Only the total counts, and one of the five is left.
    for (int i : {4, 4, 0, 1})
        a[i].release();
    EXPECT_EQ(0, countedRecord::freed);
    a[3].release();
    EXPECT_EQ(1, countedRecord::freed);
}

TEST(Refarymem, SingleAndUncounted)
{
    countedRecord::freed = 0;
    countedRecord* one = new countedRecord;
    // A single object keeps its own count, so the second release is the one that frees it.
    one->setAllocKind(refarymem::single);
    one->addref();
    one->addref();
    one->release();
    EXPECT_EQ(0, countedRecord::freed);
    one->release();
    EXPECT_EQ(1, countedRecord::freed);

    countedRecord embedded;  // kind 0: addref counts nothing, release frees nothing
    embedded.addref();
    EXPECT_EQ(0, embedded.refCount());
    embedded.release();
    EXPECT_EQ(1, countedRecord::freed);
}

TEST(FieldsBase, FieldsOfAFlaggedBlockReadNull)
{
    fielddef a = makeDef(ft_integer, 4, 0, "a"), b = makeDef(ft_integer, 4, 0, "b");
    listPtr l = makeList({a, b});
    // Each field in its own block, both at position 0 of their block.
    const_cast<fielddef&>((*l)[1]).pos = 0;
    // Built only after the position was changed, because the blocks are sized here: 4 bytes each.
    // With b still at position 4, its block would take 8.
    testRecord rec(l.get(), {0, 1}, 2);
    // setFV takes a non-const reference, which a temporary cannot bind to. Assigning the temporary
    // to itself returns a reference that lasts until the end of the statement.
    FA::setFV(rec.at(0).operator=(rec.at(0)), static_cast<std::int64_t>(7));
    field fb = rec.at(1);
    FA::setFV(fb, static_cast<std::int64_t>(9));
    EXPECT_FALSE(rec["b"].isNull());
    rec.setMissingBlock(1, true);
    EXPECT_TRUE(rec["b"].isNull());
    EXPECT_TRUE(rec[static_cast<short>(1)].isNull());
    EXPECT_FALSE(rec["a"].isNull());
    EXPECT_EQ(7, rec["a"].i());
    EXPECT_EQ(9, rec.at(1).i());  // the bytes stay; only the null state says missing
    rec.setMissingBlock(0, true);
    EXPECT_TRUE(rec["a"].isNull());
    EXPECT_EQ(2, rec.size());
    EXPECT_EQ(1, rec.indexByName("b"));
    EXPECT_EQ(l.get(), rec.fieldDefs());
    EXPECT_FALSE(rec.isInvalidRecord());
    rec.clear();
    EXPECT_EQ(0, rec.at(0).i());
}

// An unknown or empty name is reported as index -1. With one field in the list, 1 is the first
// index past the end.
TEST(FieldsBase, BadIndexOrNameThrowsStatusMinus14)
{
    listPtr l = makeList({makeDef(ft_integer, 4, 0, "a")});
    testRecord rec(l.get());
    char statusText[256];
    // The expected text is fetched from the library, so a change of its wording does not break the
    // test.
    nstable::getErrorMessage(-14, statusText, sizeof(statusText));
    struct
    {
        const char* name;
        short index;
        int expectIndex;
    } cases[] = {{nullptr, -1, -1}, {nullptr, 1, 1}, {"nothing", 0, -1}, {"", 0, -1}};
    for (const auto& c : cases)
    {
        try
        {
            if (c.name)
                rec[c.name];
            else
                rec[c.index];
            ADD_FAILURE() << "no exception for " << c.expectIndex;
        }
        catch (const hvn::rtl::exception& e)
        {
            ASSERT_NE(nullptr, hvn::rtl::getCode(e));
            EXPECT_EQ(-14, *hvn::rtl::getCode(e));
            ASSERT_NE(nullptr, hvn::rtl::getMsg(e));
            const std::string expected = "field access index " + std::to_string(c.expectIndex) + " of ";
            // A position of 0 means that the message must start with this text; the status text
            // may follow anywhere.
            EXPECT_EQ(0u, hvn::rtl::getMsg(e)->find(expected)) << *hvn::rtl::getMsg(e);
            EXPECT_NE(std::string::npos, hvn::rtl::getMsg(e)->find(statusText)) << *hvn::rtl::getMsg(e);
        }
    }
}

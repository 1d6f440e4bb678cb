// Records in memory: blocks, block ranges, copies, clearing and counting.
#include "recordsetSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace qvrecordset;

namespace {

// Three fields, the first nullable: positions 0, 4 and 10, the last 4 bytes
// long, one null byte: a record image of 15 bytes.
listPtr fifteenByteDefs()
{
    return rowDefs({nullableDef(makeDef(ft_integer, 4, 0, "a")), makeDef(ft_string, 6, 0, "b"),
                    makeDef(ft_integer, 4, 0, "c")});
}

std::vector<fielddef> fiveInts()
{
    std::vector<fielddef> fds;
    for (const char* n : {"f0", "f1", "f2", "f3", "f4"})
        fds.push_back(makeDef(ft_integer, 2, 0, n));
    return fds;
}

}  // namespace

TEST(AutoMemory, OwnerBlocksCopyOrZeroFillOneByteMoreAndKeepTheirOwnCounter)
{
    unsigned char data[4] = {1, 2, 3, 4};
    short counter = 7;
    autoMemory* m = autoMemory::create();
    m->addref();
    m->setBuffer(data, 4, &counter, true);
    ASSERT_NE(data, m->ptr);
    EXPECT_EQ(0, std::memcmp(data, m->ptr, 4));
    EXPECT_EQ(0, m->ptr[4]);  // the byte past the size is there (ASan) and 0
    ASSERT_NE(&counter, m->endFieldIndex);
    EXPECT_EQ(7, *m->endFieldIndex);
    counter = 9;
    EXPECT_EQ(7, *m->endFieldIndex);

    // A second buffer frees the first (leak check) and zero-fills.
    m->setBuffer(nullptr, 3, nullptr, true);
    EXPECT_EQ(3u, m->size);
    for (int i = 0; i <= 3; ++i)
        EXPECT_EQ(0, m->ptr[i]);
    EXPECT_EQ(0, *m->endFieldIndex);

    // A view takes the pointers as they are and frees nothing of them.
    m->setBuffer(data, 0, &counter, false);
    EXPECT_EQ(data, m->ptr);
    EXPECT_EQ(&counter, m->endFieldIndex);
    m->release();
}

TEST(MemoryRecord, AnOwnerBlockOfSizeZeroTakesTheImageLengthAndTheFieldCount)
{
    listPtr defs = fifteenByteDefs();
    ASSERT_EQ(1, (*defs)[2].nullbytes());
    ASSERT_EQ(10, (*defs)[2].pos);
    rowRef r(memoryRecord::create(*defs));
    short end = 0;
    r->setRecordData(autoMemory::create(), nullptr, 0, &end, true);
    EXPECT_EQ(3, end);
    autoMemory* b = MA::block(*r.get(), 0);
    EXPECT_EQ(15u, b->size);
    EXPECT_EQ(3, *b->endFieldIndex);
    EXPECT_EQ(0, b->ptr[15]);  // 16 bytes allocated
    EXPECT_EQ(b->ptr + 1, r->ptr(0));
    EXPECT_EQ(b->ptr, r->nullPtr(2));

    field c = (*r.get())["c"];
    FA::setFV(c, static_cast<std::int64_t>(0x01020304));
    EXPECT_EQ(0x04, b->ptr[11]);
    EXPECT_EQ(0x01, b->ptr[14]);
    EXPECT_FALSE(r->isInvalidRecord());
}

TEST(MemoryRecord, BlocksHoldTheFieldsUpToTheirEndCounters)
{
    listPtr defs = makeList(fiveInts());
    // Images of three tables laid end to end in one owner block; the record
    // views them through three view blocks.
    autoMemory* owner = autoMemory::create();
    owner->addref();
    owner->setBuffer(nullptr, 30, nullptr, true);
    short ends[3] = {2, 3, 5};
    const unsigned int offsets[3] = {0, 10, 20};
    rowRef r(memoryRecord::create(*defs));
    for (int k = 0; k < 3; ++k)
        r->setRecordData(autoMemory::create(), owner->ptr + offsets[k], 0, &ends[k], false);
    ASSERT_EQ(3, MA::blockCount(*r.get()));

    const int expected[5] = {0, 0, 1, 2, 2};
    for (int i = 4; i >= 0; --i)
    {
        EXPECT_EQ(expected[i], r->memoryBlockIndex(i)) << i;
        EXPECT_EQ(expected[i], r->memoryBlockIndexCache()) << i;
        EXPECT_EQ(owner->ptr + offsets[expected[i]], r->nullPtr(i)) << i;
        EXPECT_EQ(MA::block(*r.get(), expected[i]), MA::blockByField(*r.get(), i));
    }
    EXPECT_THROW(r->memoryBlockIndex(5), hvn::rtl::exception);

    // A block flagged as holding no record reads as null, its neighbours not.
    field f2 = (*r.get())[static_cast<short>(2)];
    FA::setFV(f2, static_cast<std::int64_t>(5));
    r->setMissingBlock(1, true);
    EXPECT_TRUE((*r.get())["f2"].isNull());
    EXPECT_FALSE((*r.get())["f3"].isNull());

    r->removeLastMemBlock();
    EXPECT_EQ(2, MA::blockCount(*r.get()));
    EXPECT_THROW(r->memoryBlockIndex(3), hvn::rtl::exception);
    owner->release();
}

TEST(MemoryRecord, CopiesStartWithoutFlagsAssignmentsTakeThem)
{
    listPtr defs = fifteenByteDefs();
    rowRef src = rowOf(*defs, {"1", "x", "3"});
    MA::setInvalidMemblockLast(*src.get());
    EXPECT_EQ(3u, MA::flags(*src.get()));  // invalid and block 0 without record

    memoryRecord* made = MA::copyOf(*src.get());
    made->setAllocKind(refarymem::single);
    rowRef copy(made);
    EXPECT_EQ(0u, MA::flags(*copy.get()));
    EXPECT_EQ(MA::block(*src.get(), 0), MA::block(*copy.get(), 0));
    EXPECT_EQ(3, (*copy.get())["c"].i());

    rowRef assigned(memoryRecord::create(*defs));
    *assigned.get() = *src.get();
    EXPECT_EQ(3u, MA::flags(*assigned.get()));
    *assigned.get() = *assigned.get();
    EXPECT_EQ(1, MA::blockCount(*assigned.get()));
    // Three holders of the block: it goes with the last of them.
    EXPECT_EQ(3, MA::block(*src.get(), 0)->refCount());
}

TEST(MemoryRecord, ClearZeroFillsOwnedBytesOnlyAndResetsChangeIndicators)
{
    listPtr defs = fifteenByteDefs();
    rowRef owned = rowOf(*defs, {"1", "x", "3"});
    field a = (*owned.get())["a"];
    FA::setFVA(a, "5");
    a.setBin("\x07\0\0\0", 4);  // a setter that marks the field updated
    ASSERT_TRUE(((*defs)[0].flags.all & FIELD_FLAG_UPDATED) != 0);

    // A row of a record set: a view into the owned image.
    rowRef view(memoryRecord::create(*defs));
    short end = 3;
    view->setRecordData(autoMemory::create(), owned->nullPtr(0), 0, &end, false);
    view->clear();
    EXPECT_EQ(3, (*view.get())["c"].i());
    EXPECT_EQ((*defs)[0].flags.all & FIELD_FLAG_UPDATED, 0);

    owned->clear();
    const autoMemory* b = MA::block(*owned.get(), 0);
    EXPECT_TRUE(std::all_of(b->ptr, b->ptr + b->size, [](unsigned char c) { return c == 0; }));
}

TEST(MemoryRecord, AFifteenthBlockIsRefusedAndTheRecordKeepsFourteen)
{
    listPtr defs = makeList(fiveInts());
    rowRef r(memoryRecord::create(*defs));
    short end = 5;
    for (int k = 0; k < 14; ++k)
        r->setRecordData(autoMemory::create(), nullptr, 10, &end, true);
    autoMemory* extra = autoMemory::create();
    extra->addref();
    try
    {
        r->setRecordData(extra, nullptr, 10, &end, true);
        FAIL() << "a 15th block was taken";
    }
    catch (const hvn::rtl::exception& e)
    {
        EXPECT_EQ("The number of Join limit has been exceeded.", messageOf(e));
        EXPECT_EQ(nullptr, hvn::rtl::getCode(e));
    }
    EXPECT_EQ(14, MA::blockCount(*r.get()));
    EXPECT_EQ(1, extra->refCount());
    EXPECT_EQ(nullptr, extra->ptr);
    extra->release();
}

// Arrays share one count: every element may be released first, last or in
// between, and the whole array goes once, with the last reference (ASan
// reports a double or missing free).
TEST(MemoryRecord, ArraysOfRecordsAndBlocksGoOnceWithTheLastReference)
{
    listPtr defs = makeList(fiveInts());
    std::vector<int> order = {0, 1, 2, 3};
    do
    {
        autoMemory* blocks = autoMemory::create(2);
        blocks[0].setBuffer(nullptr, 40, nullptr, true);
        short end = 5;
        blocks[1].setBuffer(blocks[0].ptr + 10, 0, &end, false);

        memoryRecord* rows = MA::createArray(*defs, 4);
        for (int i = 0; i < 4; ++i)
        {
            rows[i].addref();
            rows[i].setRecordData(&blocks[i % 2], blocks[i % 2].ptr, 0, &end, false);
        }
        // The rows hold the block array; the test's reference goes first.
        blocks[0].addref();
        blocks[1].release();
        for (std::size_t n = 0; n < order.size(); ++n)
        {
            if (n + 1 < order.size())
            {
                EXPECT_EQ(static_cast<int>(order.size() - n), rows[order[n]].refCount());
            }
            rows[order[n]].release();
        }
    } while (std::next_permutation(order.begin(), order.end()));

    // Records assigned from one source share its blocks.
    rowRef src = rowOf(*defs, {"1", "2", "3", "4", "5"});
    memoryRecord* copies = MA::createArray(*src.get(), 3);
    for (int i = 0; i < 3; ++i)
        copies[i].addref();
    EXPECT_EQ(4, MA::block(*src.get(), 0)->refCount());
    EXPECT_EQ(5, copies[1]["f4"].i());
    copies[1].release();
    copies[2].release();
    copies[0].release();
    EXPECT_EQ(1, MA::block(*src.get(), 0)->refCount());
}

// Record sets: rows filled batch by batch through the row allocator, access,
// sharing between sets (top, union, joins) and deep copies.
#include "recordsetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

using namespace qvrecordset;

namespace {

// Exercises record sets in memory without a table: rows are made through the set's own allocator
// and read back as ids or text. layout() and idRows() supply four common fields and their values,
// and tenRows() joins them into a set with the ids 0 to 9. The tests then go through index errors,
// batches and their blocks, rows shared by top, union and join, deep copies, and a join read that
// adds a field to existing rows. Fields must be laid out before the first batch, because the row
// length given to the allocator is computed from them.
std::vector<fielddef> layout()
{
    return {named(makeDef(ft_integer, 4), "id"), nullableDef(named(makeDef(ft_integer, 4), "k")),
            nullableDef(named(makeDef(ft_float, 8), "v")), nullableDef(named(makeDef(ft_myvarchar, 21), "name"))};
}

// The rows hold bare pointers into texts, so that vector is static and outlives the call. It must
// not grow past its reserved 100000 strings over all calls together: a short string may keep its
// characters inside the object, and moving it would leave earlier rows pointing at nothing.
std::vector<textRow> idRows(int from, int n)
{
    static std::vector<std::string> texts;
    texts.reserve(100000);
    std::vector<textRow> rows;
    for (int i = from; i < from + n; ++i)
    {
        texts.push_back(std::to_string(i));
        rows.push_back({texts.back().c_str(), "1", "2", "x"});
    }
    return rows;
}

setPtr tenRows()
{
    setPtr rs(makeSet(layout(), idRows(0, 10)));
    return rs;
}

std::vector<int> idsOf(const recordset& rs)
{
    std::vector<int> v;
    for (unsigned int i = 0; i < rs.size(); ++i)
        v.push_back(rs[i][static_cast<short>(0)].i());
    return v;
}

// The range is half open: ptr + size is already outside the block.
bool inside(const unsigned char* p, const autoMemory* b) { return p >= b->ptr && p < b->ptr + b->size; }

}  // namespace

TEST(Recordset, IndexErrorsAreMessagesOnlyAndChangeNothing)
{
    setPtr empty(recordset::create());
    expectMessage("Invalid index of recordset.", [&] { empty->first(); });
    expectMessage("Invalid index of recordset.", [&] { empty->last(); });
    expectMessage("Invalid row index of recordset.", [&] { (*empty)[0]; });
    setPtr rs = tenRows();
    // Row 10 is the first position past ten rows. The size and both end rows are read afterwards
    // to show that the refused calls altered nothing.
    expectMessage("Invalid row index of recordset.", [&] { (*rs)[10]; });
    expectMessage("Invalid row index of recordset.", [&] { rs->erase(10u); });
    EXPECT_EQ(10u, rs->size());
    EXPECT_EQ(0, rs->first()[static_cast<short>(0)].i());
    EXPECT_EQ(9, rs->last()[static_cast<short>(0)].i());
    // The iterator returned stands on the row that followed the erased one: id 3 goes and id 4
    // takes its place.
    auto it = rs->erase(3u);
    EXPECT_EQ(4, (**it)[static_cast<short>(0)].i());
    EXPECT_EQ((std::vector<int>{0, 1, 2, 4, 5, 6, 7, 8, 9}), idsOf(*rs));
}

TEST(Recordset, BatchesKeepReplyOrderEachInItsOwnBlock)
{
    setPtr rs(recordset::create());
    setLayout(*rs, layout());
    addBatch(*rs, idRows(0, 100), true);
    addBatch(*rs, idRows(100, 150), false);
    ASSERT_EQ(250u, rs->size());
    ASSERT_EQ(2u, RA::blockCount(*rs));
    for (unsigned int i = 0; i < 250; ++i)
    {
        EXPECT_EQ(static_cast<int>(i), (*rs)[i][static_cast<short>(0)].i());
        const unsigned char* image = (*rs)[i].nullPtr(0);
        EXPECT_TRUE(inside(image, RA::block(*rs, i < 100 ? 0 : 1))) << i;
    }
    // The allocator hands out the images the rows read.
    const unsigned char* p = RA::mra(*rs)->rowPtr(149, 0);
    // rowPtr counts from the start of the latest batch, so row 149 there is row 100 + 149 = 249 of
    // the set.
    EXPECT_EQ((*rs)[249].nullPtr(0), p);
    // A new read starts again at the first row of its batch.
    rs->clear();
    EXPECT_EQ(0, rs->fieldDefs()->size());
    EXPECT_EQ(0u, RA::blockCount(*rs));
}

TEST(Recordset, InvalidRecordFlagsTheRowOfTheBatch)
{
    setPtr rs(recordset::create());
    setLayout(*rs, layout());
    addBatch(*rs, idRows(0, 3), true);
    addBatch(*rs, idRows(3, 3), false);
    RA::mra(*rs)->setInvalidRecord(1, false);
    // Row 1 of the second batch is row 3 + 1 = 4 of the set. Row 1 of the first batch must stay
    // valid, or the index would have been taken from the start of the set.
    EXPECT_TRUE((*rs)[4].isInvalidRecord());
    // layout() does not make id nullable, so this null comes from the invalid row and not from a
    // null byte of the field.
    EXPECT_TRUE((*rs)[4][static_cast<short>(0)].isNull());
    EXPECT_FALSE((*rs)[1].isInvalidRecord());
}

TEST(Recordset, ClearRecordsKeepsFieldsAndBlocks)
{
    setPtr rs = tenRows();
    rs->clearRecords();
    EXPECT_EQ(0u, rs->size());
    EXPECT_EQ(4, rs->fieldDefs()->size());
    EXPECT_EQ(1u, RA::blockCount(*rs));
    rs->clear();
    EXPECT_EQ(0, rs->fieldDefs()->size());
    EXPECT_EQ(0u, RA::blockCount(*rs));
}

TEST(Recordset, DuplicateRowPutsTheCopiesBeforeTheRow)
{
    setPtr rs = tenRows();
    // Two copies go in at position 5 and push the original from row 5 to row 7.
    RA::mra(*rs)->duplicateRow(5, 2);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 5, 5, 6, 7, 8, 9}), idsOf(*rs));
    // The copies share the row's image.
    EXPECT_EQ((*rs)[7].nullPtr(0), (*rs)[5].nullPtr(0));
}

TEST(Recordset, TopSharesRows)
{
    // Each case gives the source rows, the n passed to top and the rows expected: n is capped at
    // the source size (3 rows, n = 10 gives 3), and zero or a negative n gives none.
    struct topCase
    {
        unsigned int rows;
        int n;
        unsigned int expected;
    } cases[] = {{3, 10, 3}, {3, 0, 0}, {3, -1, 0}, {10, 4, 4}, {0, 5, 0}};
    for (const topCase& c : cases)
    {
        setPtr rs(makeSet(layout(), idRows(0, static_cast<int>(c.rows))));
        // The target starts with ten rows, so the expected sizes also show that top replaces its
        // rows instead of adding to them.
        setPtr target = tenRows();
        rs->top(*target, c.n);
        ASSERT_EQ(c.expected, target->size()) << c.rows << " " << c.n;
        if (c.expected)
        {
            field f = (*target)[0][static_cast<short>(0)];
            // Written through the target and read through the source: the 77 appears in both
            // because the row image is one and the same.
            FA::setFV(f, static_cast<std::int64_t>(77));
            EXPECT_EQ(77, (*rs)[0][static_cast<short>(0)].i());
        }
        EXPECT_EQ(c.rows, rs->size());
    }
}

TEST(Recordset, TopIntoItselfKeepsTheFirstRows)
{
    setPtr rs = tenRows();
    // Source and target are one set here, so the rows to keep must survive the replacement of the
    // target's contents.
    rs->top(*rs, 4);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), idsOf(*rs));
    rs->top(*rs, 10);
    EXPECT_EQ(4u, rs->size());
}

TEST(Recordset, FieldChangesOnASetSharingRowsLeaveTheOtherSet)
{
    // After top the two sets share rows, blocks and fields: a change of
    // either one's fields works on its own copy.
    setPtr rs = tenRows();
    setPtr target(recordset::create());
    rs->top(*target, 3);
    target->removeField(0);
    EXPECT_EQ(4, rs->fieldDefs()->size());
    EXPECT_EQ(3, target->fieldDefs()->size());
    // The first id of rs is still 0, and 0 + 2 gives the 2 expected.
    EXPECT_EQ(2, rs->first()[static_cast<short>(0)].i() + 2);
    // Without id the name moves from index 3 to index 2 in the target only.
    EXPECT_EQ("x", textOf((*target)[0], 2));
    rs->appendField("extra", ft_integer, 4);
    EXPECT_EQ(3, target->fieldDefs()->size());
    EXPECT_EQ("1", textOf((*target)[2], 0));
    // A new read of one clears only its own field list.
    setPtr again = tenRows();
    setPtr shown(recordset::create());
    again->top(*shown, 2);
    again->clear();
    EXPECT_EQ(4, shown->fieldDefs()->size());
    EXPECT_EQ("1|1|2|x", rowText((*shown)[1]));
}

TEST(Recordset, RemoveFieldAfterUnionLeavesTheBlocksOfTheOther)
{
    setPtr a = tenRows();
    setPtr b = tenRows();
    *a += *b;
    ASSERT_EQ(20u, a->size());
    // Rows 10 to 19 of a are the rows of b. Taking id out of them for a must not shift the images
    // that b still reads with its four fields.
    a->removeField(0);
    EXPECT_EQ("0|1|2|x", rowText((*b)[0]));
    EXPECT_EQ("1|2|x", rowText((*a)[15]));
}

TEST(Recordset, SharingSetsReleaseInEveryOrder)
{
    // Four sets sharing blocks and rows, released in every order (ASan and
    // the leak checker see any block freed early or never).
    std::vector<int> order = {0, 1, 2, 3};
    // next_permutation reaches all 24 orders only because the vector starts out sorted.
    do
    {
        std::vector<recordset*> sets(4);
        // Set 1 takes the first three rows of set 0, set 2 puts all of set 0 behind its own five,
        // and set 3, with ids 5 to 10, is joined to set 2, which holds 5 to 9 of them.
        sets[0] = makeSet(layout(), idRows(0, 10));
        sets[1] = recordset::create();
        sets[0]->top(*sets[1], 3);
        sets[2] = makeSet(layout(), idRows(20, 5));
        *sets[2] += *sets[0];
        sets[3] = makeSet(layout(), idRows(5, 6));
        recordsetQuery q;
        q.when("id", "=", "id");
        sets[3]->join(*sets[2], q);
        groupQuery g;
        g.keyField("k");
        sets[1]->groupBy(g);
        // The contents are noted before the first release, and the sets still alive are compared
        // with them after each one.
        std::vector<std::vector<std::string>> expected;
        for (recordset* s : sets)
            expected.push_back(rowsOf(*s));
        for (int gone : order)
        {
            sets[static_cast<std::size_t>(gone)]->release();
            sets[static_cast<std::size_t>(gone)] = nullptr;
            for (std::size_t i = 0; i < sets.size(); ++i)
                if (sets[i])
                    EXPECT_EQ(expected[i], rowsOf(*sets[i])) << i << " after " << gone;
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(Recordset, CopiesAreIndependent)
{
    setPtr rs = tenRows();
    auto check = [&](const recordset& copy) {
        // Changes row 2 of the copy and then reads the same row of rs; a shared image would show
        // the new text in both.
        field f = copy[2][static_cast<short>(3)];
        FA::setFVA(f, "changed");
        EXPECT_EQ("x", textOf((*rs)[2], 3));
        EXPECT_EQ("changed", textOf(copy[2], 3));
        EXPECT_EQ(10u, copy.size());
    };
    setPtr c1(rs->clone());
    check(*c1);
    recordset c2(*rs);
    check(c2);
    recordset c3;
    c3 = *rs;
    check(c3);
    const recordset& same = c3;
    // A self-assignment through the reference: the ten rows must not be cleared before they are
    // copied.
    c3 = same;
    EXPECT_EQ(10u, c3.size());
}

TEST(Recordset, CopiesMoveLongValuesIntoTheirOwnBlocks)
{
    // A text field of 4 length bytes and the 8-byte address of its value in
    // the batch's long-value block, as the table decodes it.
    const std::vector<fielddef> defs = {named(makeDef(ft_integer, 4), "id"), named(makeDef(ft_mytext, 12), "memo")};
    recordset* rs = recordset::create();
    setLayout(*rs, defs);
    const char* texts[] = {"first text", "second, longer text", ""};
    RA::mra(*rs)->allocRecords(3, static_cast<int>(rowLen(*rs)), 0, nullptr);
    // The texts are packed one after another with a spare byte each, which takes 11 + 20 + 1 = 32
    // of the 64 bytes.
    unsigned char* blobs = RA::mra(*rs)->allocBlobBlock(64);
    unsigned char* at = blobs;
    for (int i = 0; i < 3; ++i)
    {
        // A row image holds id at byte 0, the text length at byte 4 and the address of the text at
        // byte 8. The third text has length 0 but still gets an address inside the block.
        unsigned char* p = RA::mra(*rs)->rowPtr(i, 0);
        const std::uint32_t n = static_cast<std::uint32_t>(std::strlen(texts[i]));
        std::memcpy(p, &i, 4);
        std::memcpy(p + 4, &n, 4);
        std::memcpy(at, texts[i], n);
        std::memcpy(p + 8, &at, sizeof(at));
        at += n + 1;
    }
    // A duplicated row shares its image: the copy must move it once.
    RA::mra(*rs)->duplicateRow(1, 2);
    ASSERT_EQ(5u, rs->size());
    setPtr cloned(rs->clone());
    recordset constructed(*rs);
    recordset assigned;
    assigned = *rs;
    // From here on the original's blocks are no longer held by it, so a copy that had kept an
    // address into them would read freed memory.
    rs->release();
    const char* expected[] = {"first text", "second, longer text", "second, longer text", "second, longer text", ""};
    for (const recordset* c : {cloned.get(), &constructed, &assigned})
        for (unsigned int i = 0; i < 5; ++i)
            EXPECT_EQ(expected[i], textOf((*c)[i], 1)) << i;
}

TEST(Recordset, JoinReadsAttachEachRecordToTheRowsOfTheMap)
{
    // A join read as the active table makes it: the map says which rows
    // receive each record; the table adds the read's fields at the first batch.
    setPtr rs(makeSet(layout(), idRows(0, 3)));
    // Record 0 goes to rows 0 and 2, record 1 to row 1 and record 2 to row 3.
    const std::vector<std::vector<int>> map = {{0, 2}, {1}, {3}};
    RA::mra(*rs)->setJoinType(2);
    RA::mra(*rs)->setJoinRowMap(&map);
    EXPECT_EQ(&map, RA::mra(*rs)->joinRowMap());
    EXPECT_EQ(2, RA::mra(*rs)->joinType());
    RA::mra(*rs)->duplicateRow(2, 1);  // row 3 is a copy of row 2
    const std::vector<fielddef> right = {named(makeDef(ft_integer, 4), "rv")};
    RA::mra(*rs)->allocRecords(2, 4, 0, nullptr);
    listPtr rl = rowDefs(right);
    // The new field follows the four existing ones as field 4. The block was allocated before the
    // field was added, so its end index, 4 + 1 = 5, is set afterwards.
    RA::defs(*rs).append(rl.get());
    *RA::block(*rs, RA::blockCount(*rs) - 1)->endFieldIndex = 5;
    for (int j = 0; j < 2; ++j)
    {
        const std::int32_t v = 100 + j;
        std::memcpy(RA::mra(*rs)->rowPtr(j, -1), &v, 4);
    }
    // Record 1 belongs to row 1, which therefore shows NULL although 101 was written for it.
    RA::mra(*rs)->setInvalidRecord(1, true);
    // The first batch used up two entries of the map, so record 0 of this batch is entry 2 and its
    // 300 reaches row 3.
    RA::mra(*rs)->allocRecords(1, 4, 1, nullptr);
    const std::int32_t v = 300;
    std::memcpy(RA::mra(*rs)->rowPtr(0, -1), &v, 4);
    // The allocator holds only the address of the map, which is a local destroyed before rs.
    RA::mra(*rs)->setJoinRowMap(nullptr);
    EXPECT_EQ((std::vector<std::string>{"0|1|2|x|100", "1|1|2|x|NULL", "2|1|2|x|100", "2|1|2|x|300"}), rowsOf(*rs));
}

TEST(Recordset, ABlockTooLargeThrowsAndChangesNothing)
{
    setPtr rs = tenRows();
    // 100000 rows of 60000 bytes come to 6,000,000,000 bytes, more than 32 bits can count. The
    // refusal must come before rows or blocks are added.
    EXPECT_THROW(RA::mra(*rs)->allocRecords(100000, 60000, 1, nullptr), hvn::rtl::exception);
    EXPECT_EQ(10u, rs->size());
    EXPECT_EQ(1u, RA::blockCount(*rs));
}

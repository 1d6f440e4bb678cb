// Copying between tables and converting a table on the local engine library
// loaded by name.  A wrapping call entry counts the calls and injects
// failures at a chosen call, to show that a failed conversion leaves the
// old table as it was.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "db/protocol/qorp/client/database.h"
#include "db/protocol/qorp/client/table.h"
#include "db/protocol/qorp/qorpBase.h"
#include "tests/engine/engineTestSupport.h"
#include "tests/schema/schemaSupport.h"

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;

namespace {

// The wrapping entry: forwards every call, failing the nth call of one
// operation (and subop for creates) with a chosen status.
struct injection
{
    // The engine's own entry, through which forwarded calls go. It must be set before
    // wrappingEntry is installed, because the wrapper calls it without a null check.
    BTRCALLID_PTR real = nullptr;
    // Compared with an operation code reduced to 0..99, so 0xFFFF matches nothing and means that
    // no failure is armed.
    unsigned short op = 0xFFFF;
    // 0x1000 lies outside the range of a char, so it cannot be mistaken for a real key number or
    // create subop, negative ones included.
    int keynum = 0x1000;  // any
    // Counted from 1, since seen is raised before the comparison.
    int nth = 0;
    short status = 0;
    bool persistent = false;  // every call from the nth on fails
    int seen = 0;
    // Indexed by the reduced operation code. A call that is made to fail is counted too, and
    // arming a new failure does not clear the counts.
    int calls[256] = {};
};
// Global because the entry is a plain function pointer, with no argument through which the test
// could pass its own state.
injection g_inj;

short wrappingEntry(unsigned short op, void* pb, void* data, unsigned int* len, void* key, unsigned short keylen,
                    char keynum, unsigned char* cid)
{
    // The hundreds of the code are dropped for counting and matching, so 102 counts as 2. The
    // engine still gets the code as it came.
    const unsigned short base = op % 100;
    ++g_inj.calls[base];
    if (base == g_inj.op && (g_inj.keynum == 0x1000 || g_inj.keynum == keynum)) {
        // Only matching calls raise seen, so nth = 10 for OP_INSERT means the tenth insert,
        // however many reads lie between.
        ++g_inj.seen;
        // The status goes back without the engine being called: the operation does not take place,
        // and the caller's buffers and length stay as they were.
        if (g_inj.seen == g_inj.nth || (g_inj.persistent && g_inj.seen > g_inj.nth))
            return g_inj.status;
    }
    return g_inj.real(op, pb, data, len, key, keylen, keynum, cid);
}

void failAt(unsigned short op, int nth, short status, int keynum = 0x1000, bool persistent = false)
{
    // The default arguments clear an earlier key number and persistence, so failAt(0xFFFF, 0, 0)
    // disarms the injection completely. The counts in calls are left alone.
    g_inj.persistent = persistent;
    g_inj.op = op;
    g_inj.nth = nth;
    g_inj.status = status;
    g_inj.keynum = keynum;
    g_inj.seen = 0;
}

// Key segments name fields by their position in this list: 0 is id and 2 is qty. Moving a field
// here changes what the keys in the tests below cover.
const std::vector<qvtest::fieldSpec> ITEM_FIELDS = {
    {"id", ft_integer, 4, 0}, {"name", ft_zstring, 20, 0}, {"qty", ft_integer, 2, 0},
    {"note", ft_zstring, 10, 0}, {"price", ft_float, 8, 0}};

struct copyRecord
{
    int id;
    // A copy of the text, so that a record stays valid after its table has been released.
    std::string name;
    int qty;
};

class ConvertOnEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset has to come before the entry is fetched, or it would wipe the pointer again.
        // It also starts the call counts at zero for each test.
        g_inj = injection();
        g_inj.real = getBtrvEntryPoint();
        ASSERT_NE(nullptr, g_inj.real);
        setBtrvEntryPoint(wrappingEntry);
        schemaPath = dir.file("shop.bdf");
        // One object makes the schema file and is released before a second one opens it, so db
        // works on what is stored in the file.
        database* maker = database::create();
        ASSERT_NE(nullptr, maker);
        maker->create(schemaPath.c_str());
        ASSERT_EQ(0, maker->stat());
        maker->release();
        db = database::create();
        ASSERT_TRUE(db->open(schemaPath.c_str(), TYPE_SCHEMA_ZDF, QV_OPEN_NORMAL)) << db->stat();
        // The table gets number 1, the number that changeItems and the convertTable calls use,
        // with its key on id.
        ASSERT_EQ(0, qvtest::addTable(*db->dbDef(), 1, "items", ITEM_FIELDS, {{{0, 0}}}));
    }
    void TearDown() override
    {
        // Googletest runs TearDown even after a failed assertion in SetUp, so db can still be null
        // here.
        if (db)
            db->release();
        // Put back only after the release, whose calls may still come through the wrapper and need
        // g_inj.real.
        setBtrvEntryPoint(g_inj.real);
    }

    // Fills id 1..n with values that follow from the id, so a reader can recompute them: id 8 has
    // name "n8", qty 1 and price 12. A failed assertion leaves only this helper, and the calling
    // test goes on.
    void fillItems(int n)
    {
        table* tb = db->openTable("items");
        ASSERT_NE(nullptr, tb) << db->stat();
        for (int i = 1; i <= n; ++i) {
            tb->clearBuffer();
            tb->setFV("id", i);
            tb->setFV("name", ("n" + std::to_string(i)).c_str());
            // The values repeat after seven records: ids 1, 8 and 15 share qty 1. The tests with a
            // unique key on qty rely on this.
            tb->setFV("qty", static_cast<short>(i % 7));
            tb->setFV("note", "x");
            tb->setFV("price", i * 1.5);
            tb->insert();
            ASSERT_EQ(0, tb->stat());
        }
        tb->release();
    }

    std::vector<copyRecord> readAll(const char* name, const char* qtyField = "qty")
    {
        std::vector<copyRecord> out;
        table* tb = db->openTable(name);
        // A table that cannot be opened gives an empty list, which the callers notice as a wrong
        // size.
        if (!tb)
            return out;
        // The loop ends at the first status other than 0, so a read error shows up as too few
        // records and not as a status.
        for (tb->stepFirst(); tb->stat() == 0; tb->stepNext())
            out.push_back({tb->getFVint("id"), tb->getFVstr("name"), tb->getFVint(qtyField)});
        tb->release();
        // Stepping follows the storage order, which a copy may change; sorting by id lets callers
        // compare by index.
        std::sort(out.begin(), out.end(), [](const copyRecord& a, const copyRecord& b) { return a.id < b.id; });
        return out;
    }

    enginetest::TempDir dir;
    std::string schemaPath;
    database* db = nullptr;
};

struct progress
{
    int calls = 0;
    int lastTotal = 0;
    int lastCurrent = 0;
    // The number of the callback call that cancels; 0 means that the copy is never cancelled.
    int cancelAt = 0;
};
progress g_progress;

void onCopy(database*, table*, int total, int current, bool& cancel)
{
    ++g_progress.calls;
    g_progress.lastTotal = total;
    g_progress.lastCurrent = current;
    // Counts its own calls and does not look at current, so the cancel point does not depend on
    // what the copy reports as progress.
    if (g_progress.cancelAt && g_progress.calls == g_progress.cancelAt)
        cancel = true;
}

}  // namespace

// Copies 50 records once for each read order. The destination has its fields in another order, so
// values can arrive correctly only if they are matched by name, not by position.
TEST_F(ConvertOnEngine, CopyMatchesFieldsByNameInEveryReadOrder)
{
    // Fields in another order, one without a namesake on each side.
    ASSERT_EQ(0, qvtest::addTable(*db->dbDef(), 2, "copies",
                                  {{"qty", ft_integer, 2, 0}, {"extra", ft_integer, 4, 0},
                                   {"name", ft_zstring, 20, 0}, {"id", ft_integer, 4, 0}},
                                  {{{3, 0}}}));
    fillItems(50);
    const short orders[] = {0, -1, -2, -3};
    for (short keyNum : orders) {
        SCOPED_TRACE(keyNum);
        // Dropping and opening again gives an empty table. With the records of the previous order
        // still in it, the first insert would be a duplicate and a maxSkip of 0 would end the
        // copy.
        db->dropTable("copies");
        table* src = db->openTable("items");
        table* dest = db->openTable("copies");
        ASSERT_NE(nullptr, src);
        ASSERT_NE(nullptr, dest);
        // For -3 the caller places the source on its first record. The other orders get a freshly
        // opened table and have to find their own start.
        if (keyNum == -3) {
            src->setKeyNum(0);
            src->seekFirst();
        }
        EXPECT_EQ(0, db->copyTableData(dest, src, false, keyNum, 0));
        // Key 0 of the destination is on id, so the records come back in ascending order and the
        // running n is also the expected id.
        dest->setKeyNum(0);
        int n = 0;
        for (dest->seekFirst(); dest->stat() == 0; dest->seekNext()) {
            ++n;
            EXPECT_EQ(n, dest->getFVint("id"));
            EXPECT_EQ("n" + std::to_string(n), std::string(dest->getFVstr("name")));
            EXPECT_EQ(n % 7, dest->getFVint("qty"));
            EXPECT_EQ(0, dest->getFVint("extra")) << "a field without a namesake keeps its default";
        }
        EXPECT_EQ(50, n);
        src->release();
        dest->release();
    }
}

// The ten records have qty 1 to 6, 0, 1, 2, 3, so ids 8, 9 and 10 are the duplicates under the
// unique key.
TEST_F(ConvertOnEngine, SkippedInsertsFollowMaxSkip)
{
    // A unique key on qty: of 10 records only 7 distinct values.
    ASSERT_EQ(0, qvtest::addTable(*db->dbDef(), 2, "uniq", ITEM_FIELDS, {{{2, 0}}}));
    fillItems(10);
    const struct {
        // The number of failed records the copy passes over before it gives up; -1 sets no limit.
        int maxSkip;
        unsigned short failOp;  // 0: only the duplicates
        short failStatus;
        short result;
        // Compared with the table only where the result is 0. In the case with a limit of 2, the 9
        // is made up of 7 stored and 2 skipped records, which has a check of its own.
        int rows;
    } cases[] = {
        {0, 0, 0, 5, 7},             // the first duplicate ends it
        {2, 0, 0, 5, 9},             // the third one does
        {-1, 0, 0, 0, 7},            // all are skipped
        {-1, OP_INSERT, -37, 0, 7},  // a value too long is skipped too (qty 1 comes again with id 8)
        {0, OP_INSERT, -37, -37, 0},
        {-1, OP_STEP_NEXT, 2, 0, 7},  // an unreadable source record
        {0, OP_STEP_NEXT, 2, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxSkip << " " << c.failOp << " " << c.failStatus);
        db->dropTable("uniq");
        table* src = db->openTable("items");
        table* dest = db->openTable("uniq");
        ASSERT_NE(nullptr, src);
        ASSERT_NE(nullptr, dest);
        g_progress = progress();
        db->setOnCopyData(onCopy);
        // Armed after both tables are open, so opening them cannot use up the single failure.
        if (c.failOp)
            failAt(c.failOp, 1, c.failStatus);
        EXPECT_EQ(c.result, db->copyTableData(dest, src, false, -1, c.maxSkip));
        // Disarmed before the table is read back, so that the injection cannot hit the test's own
        // reads.
        failAt(0xFFFF, 0, 0);
        db->setOnCopyData(nullptr);
        // When skips have no limit and the copy succeeds, its last callback carries -1 as the
        // total and the number of stored records as current, here 7.
        if (c.result == 0 && c.maxSkip == -1) {
            EXPECT_EQ(-1, g_progress.lastTotal);
            EXPECT_EQ(c.rows, g_progress.lastCurrent);
        }
        src->release();
        dest->release();
        if (c.maxSkip == 2)
            EXPECT_EQ(9u - 2u, readAll("uniq").size() + 0u) << "two skipped, the third duplicate ended it";
        else if (c.result == 0)
            EXPECT_EQ(static_cast<std::size_t>(c.rows), readAll("uniq").size());
    }
}

TEST_F(ConvertOnEngine, APersistentReadErrorEndsTheCopy)
{
    // Every read after the first fails: the count back runs once, then the
    // copy ends with the source's status instead of going round again.
    ASSERT_EQ(0, qvtest::addTable(*db->dbDef(), 2, "same", ITEM_FIELDS, {{{0, 0}}}));
    fillItems(10);
    table* src = db->openTable("items");
    table* dest = db->openTable("same");
    ASSERT_NE(nullptr, dest);
    // Only OP_STEP_NEXT fails, from its first call on. The first record is read by another
    // operation and still arrives.
    failAt(OP_STEP_NEXT, 1, 2, 0x1000, true);
    EXPECT_EQ(2, db->copyTableData(dest, src, false, -1, -1));
    failAt(0xFFFF, 0, 0);
    // The count runs from SetUp on, so this holds only while fillItems and the opens do not step
    // to the last record themselves.
    EXPECT_EQ(1, g_inj.calls[OP_STEP_LAST]) << "one count back";
    src->release();
    dest->release();
}

// The first half expects -8 when the destination is too short: the fields of items take 4 + 20 + 2
// + 10 + 8 = 44 bytes, against 4 in narrow. The second half cancels a copy between tables of the
// same layout.
TEST_F(ConvertOnEngine, TurboIntoAShorterRecordAndCancel)
{
    ASSERT_EQ(0, qvtest::addTable(*db->dbDef(), 2, "narrow", {{"id", ft_integer, 4, 0}}, {{{0, 0}}}));
    ASSERT_EQ(0, qvtest::addTable(*db->dbDef(), 3, "same", ITEM_FIELDS, {{{0, 0}}}));
    fillItems(5);
    table* src = db->openTable("items");
    table* narrow = db->openTable("narrow");
    ASSERT_NE(nullptr, narrow);
    EXPECT_EQ(-8, db->copyTableData(narrow, src, true, -1, 0));
    narrow->release();

    table* same = db->openTable("same");
    g_progress = progress();
    // The second callback comes when two records are already stored, so the cancel keeps both and
    // the copy returns -1.
    g_progress.cancelAt = 2;
    db->setOnCopyData(onCopy);
    EXPECT_EQ(-1, db->copyTableData(same, src, true, -1, 0));
    db->setOnCopyData(nullptr);
    same->release();
    EXPECT_EQ(2u, readAll("same").size()) << "the records before the cancel are kept";
    src->release();
}

namespace {

// The changed definition: note removed, extra added, name widened, qty
// retyped, price and name swapped in order.
void changeItems(dbdef& d, bool uniqueQty)
{
    // The backup has to be taken before the definition is deleted. convertTable needs it to read
    // the old records, and popBackup brings it back after a failure.
    d.pushBackup(1);
    d.deleteTable(1);
    std::vector<std::vector<qvtest::segmentSpec>> keys = {{{0, 0}}};
    // Position 3 is qty in the new field order below, not in ITEM_FIELDS. Its values repeat after
    // seven records, so a conversion of eight or more meets a duplicate.
    if (uniqueQty)
        keys.push_back({{3, 0}});
    qvtest::addTable(d, 1, "items",
                     {{"id", ft_integer, 4, 0}, {"price", ft_float, 8, 0}, {"extra", ft_integer, 4, 0},
                      {"qty", ft_integer, 4, 0}, {"name", ft_zstring, 30, 0}},
                     keys);
}

}  // namespace

// Converts 300 records to a definition with a field removed, one added, one widened, one of
// another size and a new order, then compares the values that both definitions share.
TEST_F(ConvertOnEngine, ConversionKeepsEveryRecordAndValue)
{
    fillItems(300);
    // changeItems returns nothing, so the comma operator runs it first and hands the schema's
    // status to the assertion.
    ASSERT_EQ(0, (changeItems(*db->dbDef(), false), db->dbDef()->stat()));
    db->convertTable(1, false);
    ASSERT_EQ(0, db->stat());
    // The inner comparison gives false, which equals 0, when at least one OP_STEP_FIRST was made.
    // Filling the table does not step, so the call comes from the conversion.
    EXPECT_EQ(0, g_inj.calls[OP_STEP_FIRST] == 0) << "the source was read";
    table* tb = db->openTable("items");
    ASSERT_NE(nullptr, tb) << db->stat();
    // Like copyRecord, but with price and the added field, which the old definition and readAll do
    // not have.
    struct row { int id; std::string name; int qty; double price; int extra; };
    std::vector<row> rows;
    for (tb->stepFirst(); tb->stat() == 0; tb->stepNext())
        rows.push_back({tb->getFVint("id"), tb->getFVstr("name"), tb->getFVint("qty"), tb->getFVdbl("price"),
                        tb->getFVint("extra")});
    std::sort(rows.begin(), rows.end(), [](const row& a, const row& b) { return a.id < b.id; });
    int n = 0;
    for (const row& r : rows) {
        ++n;
        EXPECT_EQ(n, r.id);
        EXPECT_EQ("n" + std::to_string(n), r.name);
        EXPECT_EQ(n % 7, r.qty);
        EXPECT_DOUBLE_EQ(n * 1.5, r.price);
        EXPECT_EQ(0, r.extra);
    }
    EXPECT_EQ(300, n);
    tb->release();
    // A finished swap leaves the old data under the temporary name, so this file must be deleted
    // afterwards.
    EXPECT_FALSE(std::filesystem::exists(dir.file("items_conv_dest_tmp"))) << "the old table is gone";
}

// Breaks the conversion at four points in turn and checks after each that the old definition still
// reads the 30 old records.
TEST_F(ConvertOnEngine, AFailedConversionLeavesTheOldTable)
{
    fillItems(30);
    // The first case needs no injection: id 8 repeats the qty of id 1 under the new unique key,
    // which gives status 5. The others let the engine entry fail, during the inserts, at the
    // commit or at the swap.
    const struct {
        const char* what;
        bool uniqueQty;
        unsigned short op;
        int nth;
        short status;
        // Tells the creates apart: for the swap only a create with the swap subop counts, so
        // making the temporary table passes untouched.
        int keynum;
        short expected;
    } cases[] = {
        {"duplicate under a new unique key", true, 0xFFFF, 0, 0, 0x1000, 5},
        {"the 10th insert", false, OP_INSERT, 10, 80, 0x1000, 80},
        {"the commit", false, OP_END_TRANSACTION, 1, 2, 0x1000, 2},
        {"the swap", false, OP_CREATE, 1, 88, CR_SUBOP_SWAPNAME, 88},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        changeItems(*db->dbDef(), c.uniqueQty);
        ASSERT_EQ(0, db->dbDef()->stat());
        // Armed only after the definition has changed, so that calls made by the schema work
        // cannot use up nth.
        failAt(c.op, c.nth, c.status, c.keynum);
        db->convertTable(1, false);
        EXPECT_EQ(c.expected, db->stat());
        // Must come before the old table is read back, and keeps a failure that was not reached
        // from passing into the next case.
        failAt(0xFFFF, 0, 0);
        // The old definition back: the old table must read as before.
        db->dbDef()->popBackup(1);
        const std::vector<copyRecord> rows = readAll("items");
        // An ASSERT, because the loop below indexes 30 elements.
        ASSERT_EQ(30u, rows.size()) << db->stat();
        for (int i = 0; i < 30; ++i) {
            EXPECT_EQ(i + 1, rows[i].id);
            EXPECT_EQ((i + 1) % 7, rows[i].qty);
        }
        EXPECT_FALSE(std::filesystem::exists(dir.file("items_conv_dest_tmp"))) << "no temporary table left";
    }
    // After four failures in a row an ordinary conversion must work, which shows that none of them
    // left a state that blocks the next one.
    changeItems(*db->dbDef(), false);
    db->convertTable(1, false);
    EXPECT_EQ(0, db->stat()) << "the next conversion succeeds";
    EXPECT_EQ(30u, readAll("items").size());
}

// Without changeItems no backup has been pushed, so there is no old definition to convert from and
// the status is -28.
TEST_F(ConvertOnEngine, ConversionWithoutABackupDefinition)
{
    db->convertTable(1, false);
    EXPECT_EQ(-28, db->stat());
}

TEST_F(ConvertOnEngine, AssignSchemaDataCopiesEveryDefinitionInOneTransaction)
{
    ASSERT_EQ(0, qvtest::addTable(*db->dbDef(), 2, "second", {{"a", ft_integer, 4, 0}}, {{{0, 0}}}));
    const std::string otherPath = dir.file("other.bdf");
    database* maker = database::create();
    maker->create(otherPath.c_str());
    ASSERT_EQ(0, maker->stat());
    maker->release();
    // The cancelled round has to come first. After a complete one the target would hold both
    // definitions, and the check for an empty schema could not pass.
    for (int cancelAt : {1, 0}) {
        SCOPED_TRACE(cancelAt);
        database* other = database::create();
        ASSERT_TRUE(other->open(otherPath.c_str(), TYPE_SCHEMA_ZDF, QV_OPEN_NORMAL)) << other->stat();
        g_progress = progress();
        g_progress.cancelAt = cancelAt;
        other->setOnCopyData(onCopy);
        // A cancel at the first callback returns -1, like a cancelled table copy.
        EXPECT_EQ(cancelAt ? -1 : 0, other->assignSchemaData(db->dbDef()));
        EXPECT_EQ(0, other->enableTrn()) << "no transaction left open";
        other->release();

        // A new object reads the schema from the file, so the check does not depend on what other
        // held in memory.
        database* check = database::create();
        ASSERT_TRUE(check->open(otherPath.c_str(), TYPE_SCHEMA_ZDF, QV_OPEN_NORMAL));
        if (cancelAt)
            EXPECT_EQ(0, check->dbDef()->tableCount()) << "nothing half written";
        else {
            ASSERT_EQ(2, check->dbDef()->tableCount());
            tabledef* d = check->dbDef()->tableDefs(1);
            ASSERT_NE(nullptr, d);
            EXPECT_STREQ("items", d->tableName());
            EXPECT_EQ(5, d->fieldCount);
            EXPECT_EQ(1, d->keyCount);
            EXPECT_STREQ("price", d->fieldDefs()[4].name());
        }
        check->release();
    }
}

namespace {

void killSelfAt(database*, table*, int, int current, bool&)
{
    // SIGKILL cannot be caught, so no destructor, rollback or cleanup runs. At record 40 of 100
    // the process dies in the middle of the copy.
    if (current == 40)
        ::raise(SIGKILL);
}

}  // namespace

TEST_F(ConvertOnEngine, AChildKilledMidConversionLeavesTheOldTable)
{
    fillItems(100);
    // The engine's own entry is put back before the fork, so the child makes its database without
    // the wrapper.
    setBtrvEntryPoint(g_inj.real);
    ::fflush(nullptr);
    // The output buffers are flushed first, so the child does not inherit text that the parent has
    // yet to write.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A fresh engine slot in the child; it dies inside the copy.
        database* child = database::create();
        // The child leaves by _exit, so it never runs the parent's test teardown. Code 3 means
        // that the open failed, and code 4 below that the conversion ended without the kill.
        if (!child || !child->open(schemaPath.c_str(), TYPE_SCHEMA_ZDF, QV_OPEN_NORMAL))
            ::_exit(3);
        changeItems(*child->dbDef(), false);
        child->setOnCopyData(killSelfAt);
        child->convertTable(1, false);
        ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
    // Either exit code fails here, and the raw wait status tells which: on Linux code 3 prints as
    // 768 and code 4 as 1024.
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(SIGKILL, WTERMSIG(status));

    // The child changed the definition in its own process, so the parent's db still has the old
    // one in memory and reads the table with it.
    const std::vector<copyRecord> rows = readAll("items");
    ASSERT_EQ(100u, rows.size()) << db->stat();
    EXPECT_EQ(7, rows[6].id);
    EXPECT_EQ("n7", rows[6].name);
    // Pushes a backup in the parent, which the conversion needs; the child's backup was made on
    // its own object.
    changeItems(*db->dbDef(), false);
    db->convertTable(1, false);
    ASSERT_EQ(0, db->stat()) << "the leftover temporary table is dropped first";
    EXPECT_EQ(100u, readAll("items").size());
    EXPECT_FALSE(std::filesystem::exists(dir.file("items_conv_dest_tmp")));
}

// File-level requests through BTRCALLID: create modes, drop, rename, swap,
// open modes, owner names, transactions across files, locks between clients,
// position block checks, the requests a local engine refuses, and the
// layouts of table files.
#include <sqlite3.h>

#include <atomic>
#include <thread>

#include "engineTestSupport.h"

using namespace enginetest;

namespace {

constexpr std::uint16_t RECLEN = 16;

// The id fills the first four bytes and the rest stays zero, which leaves byte 8 free for tests
// that need a visible change outside the key.
std::vector<unsigned char> rec(std::uint32_t id)
{
    std::vector<unsigned char> r(RECLEN, 0);
    std::memcpy(r.data(), &id, 4);
    return r;
}

Spec simpleSpec() { return std::move(Spec(RECLEN).key({{1, 4, 0x0002, 14}})); }

// Gives each test two empty files with the same layout and two client ids. Handles opened under c1
// and c2 belong to different clients, which lets one test play both sides of a lock or a conflict.
class EngineFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        fn = entry();
        ASSERT_NE(fn, nullptr);
        a = dir.file("a.dat");
        b = dir.file("b.dat");
        ASSERT_EQ(createFile(fn, a, simpleSpec()), 0);
        ASSERT_EQ(createFile(fn, b, simpleSpec()), 0);
    }
    // How many records a fresh handle of another client finds.
    int count(const std::string& path)
    {
        // A client the tests do not use themselves, so the count reflects committed records
        // instead of a transaction still open under c1. The answer -1 stands for a file that could
        // not be opened.
        ClientId other(99);
        Table t(fn, &other);
        if (t.open(path) != 0)
            return -1;
        int n = 0;
        // Steps in physical order until a status other than 0; a read error would therefore end
        // the loop like the end of the file and show as a low count.
        for (short st = t.call(33, 0); st == 0; st = t.call(24, 0))
            ++n;
        t.close();
        return n;
    }

    TempDir dir;
    BTRCALLID_PTR fn = nullptr;
    std::string a, b;
    ClientId c1{1}, c2{2};
};

}  // namespace

TEST_F(EngineFiles, CreateModesDropRenameAndSwap)
{
    EXPECT_EQ(createFile(fn, a, simpleSpec(), -1), 59) << "no replace";
    {
        Table t(fn, &c1);
        ASSERT_EQ(t.open(a), 0);
        ASSERT_EQ(t.insert(rec(1)), 0);
        EXPECT_EQ(createFile(fn, a, simpleSpec(), 0), 85) << "replacing an open file";
        t.close();
    }
    EXPECT_EQ(createFile(fn, a, simpleSpec(), 0), 0);
    EXPECT_EQ(count(a), 0) << "replaced by an empty file";

    // The create request doubles as rename, swap and drop, chosen by the key number: the data
    // buffer holds the first file name and the key buffer the second. The data length leaves out
    // the closing zero, the key length includes it.
    auto db = [&](char mode, const std::string& dataText, const std::string& keyText) {
        unsigned char pb[128] = {};
        std::vector<char> d(dataText.begin(), dataText.end()), k(keyText.begin(), keyText.end());
        d.push_back(0);
        k.push_back(0);
        unsigned int len = static_cast<unsigned int>(dataText.size());
        return fn(14, pb, d.data(), &len, k.data(), static_cast<unsigned short>(keyText.size() + 1), mode, c1.bytes);
    };
    Table t(fn, &c1);
    ASSERT_EQ(t.open(b), 0);
    ASSERT_EQ(t.insert(rec(7)), 0);
    t.close();
    const std::string c = dir.file("c.dat");
    EXPECT_EQ(db(-127, b, c), 0);
    EXPECT_EQ(count(c), 1);
    EXPECT_EQ(count(b), -1);
    EXPECT_EQ(db(-127, c, a), 59) << "rename onto an existing file";
    EXPECT_EQ(db(-126, a, c), 0);
    EXPECT_EQ(count(a), 1);
    EXPECT_EQ(count(c), 0);
    EXPECT_EQ(db(-128, "", c), 0);
    EXPECT_FALSE(fs::exists(c));
    EXPECT_EQ(db(-128, "", c), 12);
    EXPECT_EQ(db(-125, "", c), 41) << "a database is created only on a server";
}

TEST_F(EngineFiles, OpenChecksPathModeAndSpecification)
{
    Table t(fn, &c1);
    EXPECT_EQ(t.open(dir.file("missing.dat")), 12);
    std::vector<unsigned char> shortSpec = {16, 0};
    unsigned int len = 2;
    unsigned char pb[128] = {};
    std::string p = dir.file("bad.dat");
    EXPECT_EQ(fn(14, pb, shortSpec.data(), &len, &p[0], static_cast<unsigned short>(p.size()), 0, c1.bytes), 25);
    // a key beyond the record
    EXPECT_EQ(createFile(fn, p, Spec(RECLEN).key({{15, 4, 0, 14}})), 25);
    // Covers both refusals above: the two-byte specification, and the key at position 15 with 4
    // bytes, which would end at byte 18 of a 16-byte record. Neither may leave a file behind.
    EXPECT_FALSE(fs::exists(p));

    // the whole key's flags come from its first segment
    const std::string d = dir.file("dup.dat");
    ASSERT_EQ(createFile(fn, d, std::move(Spec(RECLEN).key({{1, 4, 0x0003, 14}, {5, 2, 0, 14}}))), 0);
    ASSERT_EQ(t.open(d), 0);
    EXPECT_EQ(t.insert(rec(1)), 0);
    EXPECT_EQ(t.insert(rec(1)), 0) << "duplicates allowed";
    t.close();

    ASSERT_EQ(t.open(a, -2), 0);  // read-only
    EXPECT_EQ(t.insert(rec(1)), 46);
    t.close();
    ASSERT_EQ(t.open(a, -4), 0);  // exclusive
    Table u(fn, &c2);
    EXPECT_EQ(u.open(a), 85);
    t.close();
    ASSERT_EQ(u.open(a), 0);
    EXPECT_EQ(t.open(a, -4), 85);
}

TEST_F(EngineFiles, OwnerNamesGuardTheFile)
{
    Table t(fn, &c1);
    ASSERT_EQ(t.open(a), 0);
    t.setKeyText("secret");
    std::vector<unsigned char> name = {'s', 'e', 'c', 'r', 'e', 't', 0};
    // Seven bytes are the six letters and the closing zero. The key buffer is cut to that size for
    // the owner request and brought back to 255 afterwards for ordinary calls.
    t.key.resize(7);
    ASSERT_EQ(t.call(29, 0, name.data(), 7), 0);
    t.key.resize(255);
    t.close();
    EXPECT_EQ(t.open(a), 51);
    EXPECT_EQ(t.open(a, 0, "wrong"), 51);
    ASSERT_EQ(t.open(a, 0, "secret"), 0);
    ASSERT_EQ(t.call(30, 0), 0);
    t.close();
    EXPECT_EQ(t.open(a), 0);
    t.close();
    // mode 1: readable without the name, but not writable
    ASSERT_EQ(t.open(a), 0);
    t.key.resize(7);
    std::memcpy(t.key.data(), name.data(), 7);
    ASSERT_EQ(t.call(29, 1, name.data(), 7), 0);
    t.key.resize(255);
    t.close();
    ASSERT_EQ(t.open(a), 0);
    EXPECT_EQ(t.insert(rec(1)), 46);
    t.close();
}

TEST_F(EngineFiles, TransactionsCommitAndAbortAcrossFiles)
{
    Table ta(fn, &c1), tb(fn, &c1);
    ASSERT_EQ(ta.open(a), 0);
    ASSERT_EQ(tb.open(b), 0);
    // Transaction requests take no position block; the client id alone says whose transaction is
    // meant, so one begin covers both ta and tb.
    auto trn = [&](unsigned short op) {
        unsigned int len = 0;
        return fn(op, nullptr, nullptr, &len, nullptr, 0, 0, c1.bytes);
    };
    ASSERT_EQ(trn(1019), 0);
    ASSERT_EQ(ta.insert(rec(1)), 0);
    ASSERT_EQ(tb.insert(rec(2)), 0);
    EXPECT_EQ(trn(19), 205) << "one transaction at a time";
    ASSERT_EQ(trn(20), 0);
    EXPECT_EQ(count(a), 1);
    EXPECT_EQ(count(b), 1);

    ASSERT_EQ(trn(19), 0);
    ASSERT_EQ(ta.insert(rec(3)), 0);
    ASSERT_EQ(tb.insert(rec(4)), 0);
    ASSERT_EQ(tb.seek(5, 0, le(2, 4)), 0);
    ASSERT_EQ(tb.call(4, 0), 0);
    ASSERT_EQ(ta.call(12, 0), 0);  // the transaction sees its own changes
    ASSERT_EQ(trn(21), 0);
    // Record 3 is gone from the first file; in the second, record 4 is gone and record 2 is
    // restored, so each is back to one record.
    EXPECT_EQ(count(a), 1);
    EXPECT_EQ(count(b), 1);
    EXPECT_EQ(tb.seek(5, 0, le(2, 4)), 0) << "the deleted record is back";
    EXPECT_EQ(trn(21), 0) << "an abort without a transaction does nothing";
}

TEST_F(EngineFiles, ClientsSeeEachOthersRecordLocks)
{
    Table t1(fn, &c1), t2(fn, &c2);
    ASSERT_EQ(t1.open(a), 0);
    ASSERT_EQ(t2.open(a), 0);
    ASSERT_EQ(t1.insert(rec(1)), 0);
    ASSERT_EQ(t1.insert(rec(2)), 0);
    ASSERT_EQ(t1.seek(5 + 200, 0, le(1, 4)), 0);  // single lock, no wait
    EXPECT_EQ(t2.seek(5 + 200, 0, le(1, 4)), 84);
    EXPECT_EQ(t2.seek(5 + 400, 0, le(1, 4)), 84);
    // This read also gives t2 a current record, so the update and delete below fail with 84
    // because of the lock held by t1 and not for want of a position.
    ASSERT_EQ(t2.seek(5, 0, le(1, 4)), 0) << "a read without a lock is served";
    EXPECT_EQ(t2.update(rec(1)), 84);
    EXPECT_EQ(t2.call(4, 0), 84);
    // a single lock moves with the next locking read of its handle
    ASSERT_EQ(t1.seek(5 + 200, 0, le(2, 4)), 0);
    EXPECT_EQ(t2.seek(5 + 200, 0, le(1, 4)), 0);
    // t1 gave up record 1 when it moved to record 2, and t2 has taken it since. The refused
    // request does not cost t1 its lock on record 2, as the check after the multiple lock shows.
    EXPECT_EQ(t1.seek(5 + 200, 0, le(1, 4)), 84);
    ASSERT_EQ(t2.call(27, 0), 0);  // unlock
    EXPECT_EQ(t1.seek(5 + 400, 0, le(1, 4)), 0);  // multiple locks keep both
    EXPECT_EQ(t2.seek(5 + 200, 0, le(2, 4)), 84);
    EXPECT_EQ(t2.seek(5 + 200, 0, le(1, 4)), 84);
    t1.close();  // closing releases every lock
    EXPECT_EQ(t2.seek(5 + 200, 0, le(2, 4)), 0);
}

TEST_F(EngineFiles, PositionBlocksNamingNoHandleGiveStatus3)
{
    Table t(fn, &c1);
    EXPECT_EQ(t.call(12, 0), 3) << "zeroed";
    ASSERT_EQ(t.open(a), 0);
    unsigned char saved[128];
    std::memcpy(saved, t.posblk, 128);
    // Byte 9 lies in the first 12 bytes, the part of the block this test treats as the engine's
    // own; one altered byte there must be enough to make the handle unknown.
    t.posblk[9] ^= 0x5A;
    EXPECT_EQ(t.call(12, 0), 3) << "forged";
    std::memcpy(t.posblk, saved, 128);
    for (int i = 12; i < 128; ++i)
        t.posblk[i] = static_cast<unsigned char>(i);  // the client's bytes are the client's
    ASSERT_EQ(t.insert(rec(5)), 0);
    for (int i = 12; i < 128; ++i)
        EXPECT_EQ(t.posblk[i], i) << "byte " << i;
    ASSERT_EQ(t.close(), 0);
    // Puts back the bytes that were valid before the close, so status 3 here shows that a closed
    // handle cannot be revived from a copy.
    std::memcpy(t.posblk, saved, 12);
    EXPECT_EQ(t.call(12, 0), 3) << "stale";
    for (auto& x : t.posblk)
        x = 0xA5;
    EXPECT_EQ(t.call(6, 0), 3) << "garbage";
}

TEST_F(EngineFiles, VersionDirectoryAndRefusedOperations)
{
    unsigned char v[20] = {};
    unsigned int len = sizeof v;
    unsigned char pb[128] = {};
    ASSERT_EQ(fn(26, pb, v, &len, nullptr, 0, 0, c1.bytes), 0);
    EXPECT_EQ(len, 10u);
    EXPECT_GE(v[0] | (v[1] << 8), 9);
    EXPECT_GE(v[5] | (v[6] << 8), 9);
    char where[128] = {};
    len = 0;
    ASSERT_EQ(fn(18, nullptr, nullptr, &len, where, sizeof where, 0, c1.bytes), 0);
    EXPECT_EQ(std::string(where), fs::current_path().string());
    Table t(fn, &c1);
    ASSERT_EQ(t.open(a), 0);
    // The handle is open and valid, so 41 can be put down to the operation code and not to the
    // position block, which would give 3.
    for (unsigned short op : {70, 71, 72, 73, 74, 78, 88, 89, 90, 93, 97, 297, 4088, 199})
        EXPECT_EQ(t.call(op, 0), 41) << "operation " << op;
    EXPECT_EQ(t.call(42, 0), 1) << "continuous operation: not supported here";
    EXPECT_EQ(t.call(15, -1), 41) << "CREATE text of a server table";
}

TEST_F(EngineFiles, BothLibraryNamesServeTheEngine)
{
    BTRCALLID_PTR second = entry("WBtrv32");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, fn) << "two libraries, not one under two names";
    Table t(second, &c1);
    ASSERT_EQ(t.open(a), 0);
    EXPECT_EQ(t.insert(rec(42)), 0);
    EXPECT_EQ(t.close(), 0);
}

TEST_F(EngineFiles, AnotherEngineOfThisProcessCommitsWhileThisOneKeepsReading)
{
    BTRCALLID_PTR second = entry("WBtrv32");
    ASSERT_NE(second, nullptr);
    Table reader(fn, &c1), writer(second, &c2);
    ASSERT_EQ(reader.open(a), 0);
    ASSERT_EQ(writer.open(a), 0);
    ASSERT_EQ(reader.insert(rec(1)), 0);
    for (std::uint32_t id = 1; id <= 3; ++id) {
        // Record 1 is inserted first, so each round's new id 10, 20 or 30 is the highest key and
        // the later request for the last record has to find it. A stale view would return the
        // previous one.
        ASSERT_EQ(reader.call(12, 0), 0);  // the reader's scope holds the file
        EXPECT_EQ(writer.insert(rec(10 * id)), 0) << "the scope ends for the other engine's commit";
        ASSERT_EQ(reader.call(13, 0), 0);
        EXPECT_EQ(reader.u32(), 10 * id) << "and the reader sees it";
    }
    reader.close();
    writer.close();
}

TEST_F(EngineFiles, OneClientUsesMoreFilesThanOneConnectionAttaches)
{
    // SQLite attaches at most ten databases to a connection by default, so fourteen files are more
    // than one connection can hold at once.
    constexpr int FILES = 14;
    std::vector<std::unique_ptr<Table>> tables;
    for (int i = 0; i < FILES; ++i) {
        const std::string p = dir.file("many" + std::to_string(i) + ".dat");
        ASSERT_EQ(createFile(fn, p, simpleSpec()), 0);
        tables.emplace_back(new Table(fn, &c1));
        ASSERT_EQ(tables.back()->open(p), 0) << i;
    }
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < FILES; ++i)
            ASSERT_EQ(tables[i]->insert(rec(100 * round + i)), 0) << i;
    // positions survive while other files take the connection's places
    ASSERT_EQ(tables[0]->call(12, 0), 0);
    // Using the other thirteen files pushes the first one out. Its next read must still continue
    // after id 0 and arrive at 100, the record from the second round.
    for (int i = 1; i < FILES; ++i)
        ASSERT_EQ(tables[i]->call(12, 0), 0);
    ASSERT_EQ(tables[0]->call(6, 0), 0);
    EXPECT_EQ(tables[0]->u32(), 100u);
    auto trn = [&](unsigned short op) {
        unsigned int len = 0;
        return fn(op, nullptr, nullptr, &len, nullptr, 0, 0, c1.bytes);
    };
    // a transaction over files the connection holds
    ASSERT_EQ(trn(19), 0);
    for (int i : {11, 12, 13})
        ASSERT_EQ(tables[i]->insert(rec(500 + i)), 0);
    ASSERT_EQ(trn(20), 0);
    // one that reaches a file the connection had to let go after it wrote:
    // refused as locked, and the abort leaves nothing of it
    ASSERT_EQ(trn(19), 0);
    ASSERT_EQ(tables[12]->insert(rec(600)), 0);
    // File 2 has had no request since twelve other files were used, 3 to 13 and then 0, so it is
    // one the connection has let go.
    EXPECT_EQ(tables[2]->insert(rec(601)), 85);
    ASSERT_EQ(trn(21), 0);
    for (int i = 0; i < FILES; ++i) {
        int n = 0;
        for (short st = tables[i]->call(33, 0); st == 0; st = tables[i]->call(24, 0))
            ++n;
        // Two records from the rounds, plus the committed one in files 11 to 13. Record 600 in
        // file 12 must not count, since its transaction was aborted.
        EXPECT_EQ(n, i >= 11 ? 3 : 2) << i;
        EXPECT_EQ(tables[i]->close(), 0);
    }
}

TEST_F(EngineFiles, ChangesByAnotherHandleAreSeenAndNotOverwritten)
{
    Table t1(fn, &c1), t2(fn, &c2);
    ASSERT_EQ(t1.open(a), 0);
    ASSERT_EQ(t2.open(a), 0);
    for (std::uint32_t id : {1, 2, 3})
        ASSERT_EQ(t1.insert(rec(id)), 0);
    ASSERT_EQ(t1.seek(5, 0, le(2, 4)), 0);
    ASSERT_EQ(t2.seek(5, 0, le(2, 4)), 0);
    std::vector<unsigned char> changed = rec(2);
    changed[8] = 'x';
    ASSERT_EQ(t2.update(changed), 0);
    std::vector<unsigned char> mine = rec(2);
    mine[8] = 'y';
    EXPECT_EQ(t1.update(mine), 80) << "the record changed since this handle read it";
    EXPECT_EQ(t1.call(4, 0), 80);
    ASSERT_EQ(t1.seek(5, 0, le(2, 4)), 0);
    EXPECT_EQ(t1.record()[8], 'x') << "the other handle's change is seen";
    EXPECT_EQ(t1.update(mine), 0) << "after reading it again";
    EXPECT_EQ(t1.update(mine), 0) << "its own change is no conflict";
    // deleted by the other handle: next and previous go on around it
    ASSERT_EQ(t2.seek(5, 0, le(2, 4)), 0);
    ASSERT_EQ(t2.call(4, 0), 0);
    // A deleted record gives 8, unlike the 80 for a changed one. The handle still keeps its place
    // in key order, so next reaches 3 and previous then reaches 1 across the gap.
    EXPECT_EQ(t1.update(mine), 8);
    ASSERT_EQ(t1.call(6, 0), 0);
    EXPECT_EQ(t1.u32(), 3u);
    ASSERT_EQ(t1.call(7, 0), 0);
    EXPECT_EQ(t1.u32(), 1u);
    ASSERT_EQ(t1.insert(rec(9)), 0);
    EXPECT_EQ(t1.update(rec(9)), 0) << "nor is the record it inserted";
}

TEST_F(EngineFiles, ThreadsWithTheirOwnClientsShareTheEngine)
{
    constexpr int THREADS = 4, EACH = 30;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int n = 0; n < THREADS; ++n)
        threads.emplace_back([&, n] {
            // Each thread has its own client id, 10 to 13, and its own handle; n is captured by
            // value because the loop variable changes while threads start.
            ClientId id(static_cast<unsigned>(10 + n));
            Table t(fn, &id);
            if (t.open(a) != 0) {
                ++failures;
                return;
            }
            for (int i = 0; i < EACH; ++i) {
                // Thread 2 writes ids 2000 to 2029, and so on, so no two threads collide on the
                // unique key as long as EACH stays at 1000 or below. Each failed call adds one.
                failures += t.insert(rec(static_cast<std::uint32_t>(1000 * n + i))) != 0;
                failures += t.call(12, 0) != 0;  // reads between the others' writes
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(count(a), THREADS * EACH);
}

TEST_F(EngineFiles, ReadsSeeWhatOtherClientsCommitted)
{
    Table reader(fn, &c1), writer(fn, &c2);
    ASSERT_EQ(reader.open(a), 0);
    ASSERT_EQ(writer.open(a), 0);
    ASSERT_EQ(writer.insert(rec(1)), 0);
    ASSERT_EQ(reader.call(12, 0), 0);
    ASSERT_EQ(writer.insert(rec(2)), 0);
    ASSERT_EQ(reader.call(6, 0), 0) << "the next read in a run of reads";
    EXPECT_EQ(reader.u32(), 2u);
    ASSERT_EQ(writer.seek(5, 0, le(2, 4)), 0);
    std::vector<unsigned char> changed = rec(2);
    changed[8] = 'n';
    ASSERT_EQ(writer.update(changed), 0);
    ASSERT_EQ(reader.call(33, 0), 0);
    ASSERT_EQ(reader.call(24, 0), 0);
    EXPECT_EQ(reader.record()[8], 'n');
}

TEST_F(EngineFiles, SchemaStoreFileAndItsVersionProbe)
{
    // The schema store's own file: variable-length records with a 388-byte
    // fixed part and a 2-byte id key, owner name "2.000.03".
    std::vector<unsigned char> spec(512, 0);
    const std::uint16_t header[8] = {388, 4096, 1, 0, 0, 1, 0, 10};
    std::memcpy(spec.data(), header, 16);
    const std::uint16_t seg[3] = {1, 2, 0x0102};
    std::memcpy(spec.data() + 16, seg, 6);
    spec[26] = 1;
    const std::string path = dir.file("schema.zdf");
    unsigned char pb[128] = {};
    unsigned int len = 412;
    ASSERT_EQ(fn(14, pb, spec.data(), &len, const_cast<char*>(path.c_str()), static_cast<unsigned short>(path.size()),
                 0, c1.bytes),
              0);
    Table setter(fn, &c1);
    ASSERT_EQ(setter.open(path), 0);
    std::vector<unsigned char> owner = {'2', '.', '0', '0', '0', '.', '0', '3', 0};
    setter.key.assign(owner.begin(), owner.end());
    ASSERT_EQ(setter.call(29, 0, owner.data(), static_cast<unsigned>(owner.size())), 0);
    setter.key.resize(255);
    setter.close();

    Table store(fn, &c1);
    store.data.resize(32384);
    int digit = 0;
    // Starts at 51 so that the loop is entered, which goes on while the owner name is refused.
    // Names ending in 0, 1 and 2 fail, 3 opens, and the closing increment leaves digit at 4, hence
    // the minus one below.
    short st = 51;
    for (; digit <= 9 && st == 51; ++digit) {
        const std::string name = "2.000.0" + std::to_string(digit);
        st = store.open(path, 0, name.c_str());
    }
    ASSERT_EQ(st, 0);
    EXPECT_EQ(digit - 1, 3) << "the version digit found by the probe";
    EXPECT_EQ(store.call(13, 0), 9) << "an empty store";
    // a definition image longer than the fixed part, read back whole
    std::vector<unsigned char> image(388 + 124 * 3 + 26, 0x41);
    // The first two bytes are the key, id 1 with the low byte first. The image is 388 + 372 + 26 =
    // 786 bytes, so 398 bytes lie behind the fixed part.
    image[0] = 1;
    image[1] = 0;
    ASSERT_EQ(store.insert(image), 0);
    std::vector<unsigned char> shortRecord(100, 0);
    EXPECT_EQ(store.insert(shortRecord), 22) << "shorter than the fixed part";
    ASSERT_EQ(store.seek(5, 0, {1, 0}), 0);
    EXPECT_EQ(store.record(), image);
    ASSERT_EQ(store.call(13, 0), 0);
    EXPECT_EQ(store.datalen, image.size());
    // a reply that does not fit is cut to the buffer and reported
    std::vector<unsigned char> small(400);
    unsigned int smallLen = 400;
    EXPECT_EQ(fn(12, store.posblk, small.data(), &smallLen, store.key.data(), 255, 0, c1.bytes), 22);
    EXPECT_EQ(smallLen, 400u);
    EXPECT_TRUE(std::equal(small.begin(), small.end(), image.begin()));
}

namespace {

// The layout version a table file records.
int layoutOf(const std::string& path)
{
    sqlite3* db = nullptr;
    int v = -1;
    sqlite3_stmt* s = nullptr;
    // Opened read-only, so asking about a missing file does not create it; -1 then covers a
    // missing file as well as one without a readable format row. Both cleanup calls accept a null
    // pointer, so they run on each path.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT v FROM meta WHERE k='format'", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        v = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return v;
}

// A file of the first layout: key 0 an integer at 1 (unique), key 1 a string
// of 20 at 5 (duplicates, modifiable); records 10 "b", 20 "a" moved to "b",
// 40 "c", 50 "b" (30 "b" deleted).  The fixture is copied, never opened.
class EngineLayouts : public ::testing::Test {
protected:
    void SetUp() override
    {
        fn = entry();
        ASSERT_NE(fn, nullptr);
        path = dir.file("old.dat");
        // The tests change the file, so they work on a copy in the temporary directory.
        // QV_TEST_SOURCE_DIR has to be set in the environment to find the fixture.
        fs::copy_file(fs::path(std::getenv("QV_TEST_SOURCE_DIR")) / "tests/engine/fixtures/format1.dat", path);
    }
    // Matches the fixture's keys: the id at offset 0 and the name at offset 4, which key
    // specifications count as 1 and 5. A name may have at most 28 bytes to stay inside the 32-byte
    // row.
    static std::vector<unsigned char> row(std::int32_t id, const char* name)
    {
        std::vector<unsigned char> r(32, 0);
        std::memcpy(r.data(), &id, 4);
        std::memcpy(r.data() + 4, name, std::strlen(name));
        return r;
    }
    // Collects ids in the order of one traversal. The pairs used are 12 and 6 for key order, 13
    // and 7 for the reverse, 33 and 24 for physical order.
    static std::vector<int> walk(Table& t, unsigned short first, unsigned short next, char key)
    {
        std::vector<int> ids;
        for (short st = t.call(first, key); st == 0; st = t.call(next, key))
            ids.push_back(static_cast<int>(t.u32(0)));
        return ids;
    }

    TempDir dir;
    BTRCALLID_PTR fn = nullptr;
    std::string path;
};

}  // namespace

TEST_F(EngineLayouts, AFileOfTheFirstLayoutIsReadAndWrittenInItsOwnLayout)
{
    ASSERT_EQ(layoutOf(path), 1);
    {
        Table t(fn);
        ASSERT_EQ(t.open(path), 0);
        // Equal names follow the order in which the records got that name: 20 was moved to "b"
        // after 50 was written, so it comes behind 50. The physical walk below still has 20 in its
        // original place, before 40.
        EXPECT_EQ(walk(t, 12, 6, 1), (std::vector<int>{10, 50, 20, 40}));
        EXPECT_EQ(walk(t, 33, 24, 0), (std::vector<int>{10, 20, 40, 50}));
        ASSERT_EQ(t.insert(row(60, "b")), 0);
        ASSERT_EQ(t.seek(5, 0, le(40, 4)), 0);
        ASSERT_EQ(t.update(row(40, "b")), 0);
        ASSERT_EQ(t.seek(5, 0, le(10, 4)), 0);
        ASSERT_EQ(t.call(4, 0), 0);
        ASSERT_EQ(t.call(19, 0), 0);
        ASSERT_EQ(t.insert(row(70, "b")), 0);
        ASSERT_EQ(t.call(20, 0), 0);
        t.close();
    }
    EXPECT_EQ(layoutOf(path), 1) << "the file keeps the layout older engines read";
    Table t(fn);
    ASSERT_EQ(t.open(path), 0);
    // The group "b" was 10, 50, 20; then 60 joined, 40 moved in, 10 was deleted and 70 was added
    // inside a transaction, which leaves 50, 20, 60, 40, 70. The walk back must be its exact
    // reverse.
    EXPECT_EQ(walk(t, 12, 6, 1), (std::vector<int>{50, 20, 60, 40, 70}));
    EXPECT_EQ(walk(t, 13, 7, 1), (std::vector<int>{70, 40, 60, 20, 50}));
    t.close();
    EXPECT_EQ(layoutOf(dir.file("new.dat")), -1);
    ASSERT_EQ(createFile(fn, dir.file("new.dat"), std::move(Spec(32).key({{1, 4, 0, 1}}))), 0);
    EXPECT_EQ(layoutOf(dir.file("new.dat")), 2);
}

TEST_F(EngineLayouts, AFileOfAnUnknownLayoutIsRefused)
{
    // Both neighbours of the supported layouts 1 and 2, a negative number, a text and a null. Each
    // update replaces the value set by the previous one, so one copy of the fixture serves them
    // all.
    const char* const layouts[] = {"3", "0", "-1", "'2'", "NULL"};
    for (const char* layout : layouts) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        const std::string sql = std::string("UPDATE meta SET v=") + layout + " WHERE k='format'";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        Table t(fn);
        EXPECT_EQ(t.open(path), 2) << "layout " << layout;
    }
}

TEST(EngineLayout2, ChainsKeepWriteOrderWhenSequencesLeaveTheRecordIds)
{
    BTRCALLID_PTR fn = entry();
    ASSERT_NE(fn, nullptr);
    TempDir dir;
    const std::string path = dir.file("chains.dat");
    ASSERT_EQ(createFile(fn, path, std::move(Spec(8).key({{1, 4, 0, 1}}).key({{5, 4, 0x0003, 1}}))), 0);
    ClientId ca(1), cb(2);
    Table a(fn, &ca), b(fn, &cb);
    ASSERT_EQ(a.open(path), 0);
    ASSERT_EQ(b.open(path), 0);
    auto row = [](std::uint32_t id, std::uint32_t group) {
        auto r = le(id, 4), g = le(group, 4);
        r.insert(r.end(), g.begin(), g.end());
        return r;
    };
    // (table, id, group): an insert, or with `move` an update of record id
    struct Step {
        Table* t;
        std::uint32_t id, group;
        bool move;
    } steps[] = {
        {&a, 10, 1, false}, {&a, 20, 2, false}, {&a, 30, 1, false}, {&a, 40, 2, false},
        {&b, 45, 3, false},  // b has read the file's sequences before a moves records
        {&a, 10, 3, true},   // behind 45: its sequence is the id the next record gets
        {&b, 50, 3, false},  // the next record goes behind it all the same
        {&a, 30, 2, true},  {&b, 60, 1, false}, {&a, 20, 1, true}, {&b, 70, 2, false},
    };
    for (const Step& s : steps) {
        if (s.move) {
            ASSERT_EQ(s.t->seek(5, 0, le(s.id, 4)), 0);
            ASSERT_EQ(s.t->update(row(s.id, s.group)), 0) << s.id;
        } else {
            ASSERT_EQ(s.t->insert(row(s.id, s.group)), 0) << s.id;
        }
    }
    std::vector<std::uint32_t> order;
    for (short st = b.call(12, 1); st == 0; st = b.call(6, 1))
        order.push_back(b.u32(0));
    // Group 1 loses 10 and 30, then gains 60 and 20. Group 2 starts as 20, 40, gains 30, loses 20
    // and gains 70. Group 3 grows as 45, 10, 50. Joined, that is the list below.
    EXPECT_EQ(order, (std::vector<std::uint32_t>{60, 20, 40, 30, 70, 45, 10, 50}));
    a.close();
    b.close();
}

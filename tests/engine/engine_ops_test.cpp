// Record operations through BTRCALLID of the engine library: every get and
// step operation, updates, deletes, bookmarks, percentages and statistics.
#include "engineTestSupport.h"

using namespace enginetest;

namespace {

constexpr std::uint16_t RECLEN = 32;
enum : std::uint16_t { DUP = 0x0001, MOD = 0x0002 };

// id: int32 at 0 (key 0, unique); name: string of 20 at 4 (key 1, duplicates).
std::vector<unsigned char> rec(std::int32_t id, const std::string& name, std::uint8_t tag = 0)
{
    std::vector<unsigned char> r(RECLEN, 0);
    std::memcpy(r.data(), &id, 4);
    std::memcpy(r.data() + 4, name.data(), std::min<std::size_t>(name.size(), 20));
    r[24] = tag;
    return r;
}
std::int32_t idOf(const std::vector<unsigned char>& r)
{
    std::int32_t v;
    std::memcpy(&v, r.data(), 4);
    return v;
}
std::vector<unsigned char> idKey(std::int32_t id) { return le(static_cast<std::uint32_t>(id), 4); }

class EngineOps : public ::testing::Test {
protected:
    void SetUp() override
    {
        fn = entry();
        ASSERT_NE(fn, nullptr);
        path = dir.file("people.dat");
        Spec spec(RECLEN);
        spec.key({{1, 4, MOD, 1}}).key({{5, 20, DUP | MOD, 0}});
        ASSERT_EQ(createFile(fn, path, spec), 0);
        t = Table(fn);
        ASSERT_EQ(t.open(path), 0);
        for (auto& p : std::vector<std::pair<int, const char*>>{{10, "b"}, {20, "a"}, {30, "b"}, {40, "c"}})
            ASSERT_EQ(t.insert(rec(p.first, p.second)), 0);
    }
    void TearDown() override
    {
        if (fn)
            t.close();
    }

    // The ids reached by repeating `op` after `first` on key `k`.
    std::vector<int> walk(unsigned short first, unsigned short op, char k)
    {
        std::vector<int> ids;
        for (short st = t.call(first, k); st == 0; st = t.call(op, k))
            ids.push_back(idOf(t.record()));
        return ids;
    }

    TempDir dir;
    BTRCALLID_PTR fn = nullptr;
    std::string path;
    Table t{nullptr};
};

}  // namespace

TEST_F(EngineOps, KeySeeksFindTheRightRecordAndWriteTheKeyImage)
{
    struct Case {
        unsigned short op;
        int key;
        short status;
        int id;
    } cases[] = {
        {5, 20, 0, 20}, {5, 25, 4, 0}, {8, 20, 0, 30}, {9, 25, 0, 30}, {9, 30, 0, 30},
        {10, 25, 0, 20}, {10, 10, 9, 0}, {11, 20, 0, 20}, {11, 5, 9, 0}, {8, 40, 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("op " + std::to_string(c.op) + " key " + std::to_string(c.key));
        ASSERT_EQ(t.seek(c.op, 0, idKey(c.key)), c.status);
        if (c.status == 0) {
            EXPECT_EQ(idOf(t.record()), c.id);
            EXPECT_EQ(t.datalen, RECLEN);
            EXPECT_EQ(0, std::memcmp(t.key.data(), idKey(c.id).data(), 4)) << "key image";
        }
    }
    EXPECT_EQ(t.call(12, 0), 0);
    EXPECT_EQ(idOf(t.record()), 10);
    EXPECT_EQ(t.call(13, 0), 0);
    EXPECT_EQ(idOf(t.record()), 40);
    EXPECT_EQ(t.call(6, 0), 9);
    EXPECT_EQ(t.call(7, 0), 0);
    EXPECT_EQ(idOf(t.record()), 30);
}

TEST_F(EngineOps, GetNextAndPreviousWalkBothKeysWithDuplicatesInInsertionOrder)
{
    EXPECT_EQ(walk(12, 6, 0), (std::vector<int>{10, 20, 30, 40}));
    EXPECT_EQ(walk(13, 7, 0), (std::vector<int>{40, 30, 20, 10}));
    ASSERT_EQ(t.insert(rec(50, "b")), 0);
    EXPECT_EQ(walk(12, 6, 1), (std::vector<int>{20, 10, 30, 50, 40}));
    EXPECT_EQ(walk(13, 7, 1), (std::vector<int>{40, 50, 30, 10, 20}));
    // get equal on a duplicate key finds the first of its chain
    const std::vector<unsigned char> b = rec(0, "b");
    const std::vector<unsigned char> nameB(b.begin() + 4, b.begin() + 24);
    ASSERT_EQ(t.seek(5, 1, nameB), 0);
    EXPECT_EQ(idOf(t.record()), 10);
    // greater than a duplicated value skips its whole chain
    ASSERT_EQ(t.seek(8, 1, nameB), 0);
    EXPECT_EQ(idOf(t.record()), 40);
}

TEST_F(EngineOps, StepsFollowPhysicalOrder)
{
    EXPECT_EQ(walk(33, 24, 0), (std::vector<int>{10, 20, 30, 40}));
    EXPECT_EQ(walk(34, 35, 0), (std::vector<int>{40, 30, 20, 10}));
    // a step after a key read goes on from that record's physical place
    ASSERT_EQ(t.seek(5, 0, idKey(20)), 0);
    ASSERT_EQ(t.call(24, 0), 0);
    EXPECT_EQ(idOf(t.record()), 30);
    // and a get next after a step goes on in key order from the stepped record
    ASSERT_EQ(t.call(33, 0), 0);
    ASSERT_EQ(t.call(6, 1), 0);
    EXPECT_EQ(idOf(t.record()), 30);  // "b"(10) is followed by "b"(30)
}

TEST_F(EngineOps, UpdateMovesTheRecordInItsKeysAndKeyNumberMinusOneKeepsThePosition)
{
    ASSERT_EQ(t.seek(5, 0, idKey(20)), 0);
    ASSERT_EQ(t.update(rec(20, "z")), 0);
    EXPECT_EQ(walk(12, 6, 1), (std::vector<int>{10, 30, 40, 20}));
    // with key number -1 the position stays where the record was read
    ASSERT_EQ(t.seek(5, 0, idKey(30)), 0);
    ASSERT_EQ(t.update(rec(35, "b"), -1), 0);
    ASSERT_EQ(t.call(6, 0), 0);
    EXPECT_EQ(idOf(t.record()), 35);
    // a duplicate value of the unique key is refused and changes nothing
    ASSERT_EQ(t.seek(5, 0, idKey(10)), 0);
    EXPECT_EQ(t.update(rec(40, "q")), 5);
    ASSERT_EQ(t.seek(5, 0, idKey(10)), 0);
    EXPECT_EQ(t.record()[4], 'b');
    // inserting a duplicate of the unique key leaves no trace either
    EXPECT_EQ(t.insert(rec(40, "new")), 5);
    EXPECT_EQ(walk(12, 6, 1), (std::vector<int>{10, 35, 40, 20}));
}

TEST_F(EngineOps, DeleteKeepsThePositionForNextAndPrevious)
{
    ASSERT_EQ(t.seek(5, 0, idKey(30)), 0);
    ASSERT_EQ(t.call(4, 0), 0);
    EXPECT_EQ(t.call(4, 0), 8) << "the deleted record is no longer current";
    ASSERT_EQ(t.call(6, 0), 0);
    EXPECT_EQ(idOf(t.record()), 40);
    ASSERT_EQ(t.seek(5, 0, idKey(40)), 0);
    ASSERT_EQ(t.call(4, 0), 0);
    ASSERT_EQ(t.call(7, 0), 0);
    EXPECT_EQ(idOf(t.record()), 20);
    EXPECT_EQ(t.seek(5, 0, idKey(30)), 4);
    EXPECT_EQ(walk(33, 24, 0), (std::vector<int>{10, 20}));
}

TEST_F(EngineOps, BookmarksReadTheRecordBack)
{
    ASSERT_EQ(t.seek(5, 0, idKey(30)), 0);
    ASSERT_EQ(t.call(22, 0), 0);
    ASSERT_EQ(t.datalen, 4u);
    const std::uint32_t bookmark = t.u32();
    ASSERT_EQ(t.call(33, 0), 0);
    std::vector<unsigned char> bm = le(bookmark, 4);
    ASSERT_EQ(t.callIn(23, 0, bm), 0);
    EXPECT_EQ(idOf(t.record()), 30);
    // the read sets the key position too
    ASSERT_EQ(t.call(6, 0), 0);
    EXPECT_EQ(idOf(t.record()), 40);
    std::vector<unsigned char> bad = le(bookmark + 1000, 4);
    EXPECT_EQ(t.callIn(23, 0, bad), 43);
    std::vector<unsigned char> zero = le(0, 4);
    EXPECT_EQ(t.callIn(23, 0, zero), 43);
}

TEST_F(EngineOps, PercentagesMapToKeyOrderAndBack)
{
    std::vector<unsigned char> p = le(0, 4);
    ASSERT_EQ(t.callIn(44, 0, p), 0);
    EXPECT_EQ(idOf(t.record()), 10);
    p = le(10000, 4);
    ASSERT_EQ(t.callIn(44, 0, p), 0);
    EXPECT_EQ(idOf(t.record()), 40);
    ASSERT_EQ(t.call(45, 0, p.data(), 4), 0);
    EXPECT_EQ(t.u32(), 10000u);
    ASSERT_EQ(t.seek(5, 0, idKey(20)), 0);
    ASSERT_EQ(t.call(45, 0, p.data(), 4), 0);
    EXPECT_EQ(t.u32(), 3333u);
    // by bookmark, in physical order
    ASSERT_EQ(t.call(22, 0), 0);
    std::vector<unsigned char> bm = le(t.u32(), 4);
    ASSERT_EQ(t.call(45, -1, bm.data(), 4), 0);
    EXPECT_EQ(t.u32(), 3333u);
}

TEST_F(EngineOps, StatisticsGiveRecordLengthAndCount)
{
    ASSERT_EQ(t.call(15, 0), 0);
    std::uint16_t reclen;
    std::memcpy(&reclen, t.data.data(), 2);
    EXPECT_EQ(reclen, RECLEN);
    EXPECT_EQ(t.u32(6), 4u);
    std::uint16_t keys;
    std::memcpy(&keys, t.data.data() + 4, 2);
    EXPECT_EQ(keys, 2);
    EXPECT_EQ(t.datalen, 16u + 2 * 16u);
    EXPECT_EQ(t.u32(16 + 6), 4u) << "distinct values of key 0";
    EXPECT_EQ(t.u32(32 + 6), 3u) << "distinct values of key 1";
}

TEST_F(EngineOps, InsertExtendedInsertsAllAndReportsTheCount)
{
    std::vector<unsigned char> req = le(3, 2);
    for (int id : {60, 70, 80}) {
        auto r = rec(id, "x");
        auto n = le(r.size(), 2);
        req.insert(req.end(), n.begin(), n.end());
        req.insert(req.end(), r.begin(), r.end());
    }
    ASSERT_EQ(t.call(40, 0, req.data(), static_cast<unsigned>(req.size())), 0);
    EXPECT_EQ(t.datalen, 2u);
    EXPECT_EQ(t.data[0], 3);
    EXPECT_EQ(walk(12, 6, 0), (std::vector<int>{10, 20, 30, 40, 60, 70, 80}));
    // a duplicate stops the batch after the records before it
    req = le(2, 2);
    for (int id : {90, 10}) {
        auto r = rec(id, "y");
        auto n = le(r.size(), 2);
        req.insert(req.end(), n.begin(), n.end());
        req.insert(req.end(), r.begin(), r.end());
    }
    EXPECT_EQ(t.call(40, 0, req.data(), static_cast<unsigned>(req.size())), 5);
    EXPECT_EQ(t.data[0], 1);
    EXPECT_EQ(t.seek(5, 0, idKey(90)), 0);
}

TEST_F(EngineOps, IndexesCanBeAddedAndDropped)
{
    // key 2: the tag byte, with duplicates
    std::vector<unsigned char> seg(16, 0);
    seg[0] = 25;                // position 25
    seg[2] = 1;                 // length 1
    seg[4] = DUP | MOD;         // flags
    seg[5] = 0x01;              // extended type
    seg[10] = 14;               // unsigned binary
    ASSERT_EQ(t.call(31, 0, seg.data(), 16), 0);
    ASSERT_EQ(t.seek(5, 0, idKey(30)), 0);
    ASSERT_EQ(t.update(rec(30, "b", 1)), 0);
    EXPECT_EQ(walk(13, 7, 2), (std::vector<int>{30, 40, 20, 10}));
    ASSERT_EQ(t.call(32, 1), 0);  // drop key 1: key 2 becomes key 1
    EXPECT_EQ(walk(13, 7, 1), (std::vector<int>{30, 40, 20, 10}));
    EXPECT_EQ(t.call(12, 2), 6);
}

TEST_F(EngineOps, DuplicateChainsKeepWriteOrderAcrossTransactionsClientsAndFailedWrites)
{
    ClientId other(2);
    Table t2(fn, &other);
    ASSERT_EQ(t2.open(path), 0);
    auto batch = [](std::vector<int> ids) {
        std::vector<unsigned char> req = le(ids.size(), 2);
        for (int id : ids) {
            auto r = rec(id, "b");
            auto n = le(r.size(), 2);
            req.insert(req.end(), n.begin(), n.end());
            req.insert(req.end(), r.begin(), r.end());
        }
        return req;
    };
    ASSERT_EQ(t.call(19, 0), 0);
    ASSERT_EQ(t.insert(rec(50, "b")), 0);
    // the second record repeats key 0: the first stays, the second leaves nothing
    const auto req = batch({60, 10});
    EXPECT_EQ(t.call(40, 0, req.data(), static_cast<unsigned>(req.size())), 5);
    ASSERT_EQ(t.insert(rec(70, "b")), 0);
    // a record moved into the chain goes to its end
    ASSERT_EQ(t.seek(5, 0, idKey(40)), 0);
    ASSERT_EQ(t.update(rec(40, "b")), 0);
    // the last of the chain deleted, the next insert still goes behind the rest
    ASSERT_EQ(t.seek(5, 0, idKey(70)), 0);
    ASSERT_EQ(t.call(4, 0), 0);
    ASSERT_EQ(t.insert(rec(80, "b")), 0);
    ASSERT_EQ(t.call(20, 0), 0);
    // another client writes the chain between this client's transactions
    // (op 2: insert of that id; 19, 20, 21: begin, end, abort)
    const std::vector<std::pair<Table*, int>> steps{
        {&t2, 90}, {&t, 19}, {&t, 100}, {&t, 20}, {&t, 19}, {&t, 110},
        {&t, 21},  {&t2, 120}, {&t, 19}, {&t, 130}, {&t, 20}};
    for (const auto& s : steps)
        ASSERT_EQ(s.second < 50 ? s.first->call(static_cast<unsigned short>(s.second), 0)
                                : s.first->insert(rec(s.second, "b")),
                  0)
            << s.second;

    const std::vector<int> order{20, 10, 30, 50, 60, 40, 80, 90, 100, 120, 130};
    EXPECT_EQ(walk(12, 6, 1), order);
    EXPECT_EQ(walk(13, 7, 1), std::vector<int>(order.rbegin(), order.rend()));
    t2.close();
}

TEST(EngineInsertExtended, AFailedRecordKeepsTheOnesBeforeItWithTheirAutoIncrementValues)
{
    BTRCALLID_PTR fn = entry();
    ASSERT_NE(fn, nullptr);
    TempDir dir;
    const std::string path = dir.file("auto.dat");
    // key 0: auto-increment at 0; key 1: a unique integer at 4
    ASSERT_EQ(createFile(fn, path, std::move(Spec(8).key({{1, 4, 0, 15}}).key({{5, 4, 0, 1}}))), 0);
    Table t(fn);
    ASSERT_EQ(t.open(path), 0);
    struct Case {
        bool inTransaction;
        std::vector<std::uint32_t> key1;  // one record each, key 0 left to the engine
        short status;
        unsigned inserted;
    } cases[] = {
        {false, {1, 2, 1}, 5, 2},
        {true, {3, 4, 5, 3}, 5, 3},
        {false, {2, 6}, 5, 0},
        {true, {6, 7}, 0, 2},
    };
    std::uint32_t next = 1;
    std::vector<std::uint32_t> stored;
    for (const Case& c : cases) {
        std::vector<unsigned char> req = le(c.key1.size(), 2);
        for (std::uint32_t k : c.key1) {
            auto n = le(8, 2), r = le(k, 8);
            std::rotate(r.begin(), r.begin() + 4, r.end());  // key 0 zero, key 1 behind it
            req.insert(req.end(), n.begin(), n.end());
            req.insert(req.end(), r.begin(), r.end());
        }
        if (c.inTransaction) {
            ASSERT_EQ(t.call(19, 0), 0);
        }
        EXPECT_EQ(t.call(40, 0, req.data(), static_cast<unsigned>(req.size())), c.status);
        EXPECT_EQ(t.data[0], c.inserted);
        if (c.inTransaction) {
            ASSERT_EQ(t.call(20, 0), 0);
        }
        for (unsigned i = 0; i < c.inserted; ++i) {
            std::uint32_t value;
            std::memcpy(&value, t.data.data() + 2 + i * 10 + 2, 4);
            EXPECT_EQ(value, next) << "record " << i << " of the request holds its value";
            stored.push_back(next++);
        }
    }
    std::vector<std::uint32_t> walked;
    for (short st = t.call(12, 0); st == 0; st = t.call(6, 0))
        walked.push_back(t.u32(0));
    EXPECT_EQ(walked, stored);
    t.close();
}

TEST_F(EngineOps, PositionsOfNewRecordsRiseInsideATransactionAndAfterIt)
{
    // (id, deleted right after its insert); every record's bookmark reads it
    // back, and bookmarks rise in the order of the inserts
    auto bookmarkOf = [&](int id) -> std::uint32_t {
        if (t.seek(5, 0, idKey(id)) != 0 || t.call(22, 0) != 0)
            return 0;
        return t.u32();
    };
    std::vector<std::pair<int, std::uint32_t>> kept;
    for (int id : {10, 20, 30, 40})
        kept.emplace_back(id, bookmarkOf(id));
    ASSERT_EQ(t.call(19, 0), 0);
    const std::pair<int, bool> steps[] = {{50, false}, {60, true}, {70, false}, {80, true}, {90, false}};
    for (const auto& s : steps) {
        ASSERT_EQ(t.insert(rec(s.first, "n")), 0);
        if (s.second)
            ASSERT_EQ(t.call(4, 0), 0);
        else
            kept.emplace_back(s.first, bookmarkOf(s.first));
    }
    ASSERT_EQ(t.call(20, 0), 0);
    {
        ClientId other(2);  // another connection writes between
        Table t2(fn, &other);
        ASSERT_EQ(t2.open(path), 0);
        ASSERT_EQ(t2.insert(rec(95, "n")), 0);
        t2.close();
    }
    kept.emplace_back(95, bookmarkOf(95));
    ASSERT_EQ(t.insert(rec(100, "n")), 0);
    kept.emplace_back(100, bookmarkOf(100));
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i)
            EXPECT_GT(kept[i].second, kept[i - 1].second) << kept[i].first;
        ASSERT_EQ(t.callIn(23, 0, le(kept[i].second, 4)), 0);
        EXPECT_EQ(idOf(t.record()), kept[i].first);
    }
    EXPECT_EQ(walk(33, 24, 0), (std::vector<int>{10, 20, 30, 40, 50, 70, 90, 95, 100}));
}

// End to end through the class library: a database handle binds the engine
// library by the normal loading, and table handles run every operation
// through the handle's call loop (lock retries included).
#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/client/nstable.h"
#include "tests/support/handles.h"
#include "tests/support/testTable.h"

#include "engineTestSupport.h"

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;
using namespace enginetest;

namespace {

constexpr unsigned RECLEN = 16;

// A table handle with its own buffers; every request is one qorp call.
class Handle : public qvtest::testTable {
public:
    static constexpr unsigned int BUF_SIZE = 1024;

    // The data buffer comes from the C heap: a bookmark read may grow it.
    explicit Handle(nsdatabase* db) : testTable(db)
    {
        nstable::setData(std::realloc(m_pdata, BUF_SIZE));
        std::memset(m_pdata, 0, BUF_SIZE);
        setBuflen(BUF_SIZE);
        setKeybuf(key);
        setKeybuflen(sizeof key);
    }
    unsigned char* bytes() const { return static_cast<unsigned char*>(m_pdata); }
    // The constructor registers this array as the handle's key buffer, so callers fill it in place
    // before a request.
    unsigned char key[255] = {};

    // Sets the full key and data lengths again before each request, because write leaves the data
    // length at 16. The bytes in the data buffer stay as they are, so a bookmark or percentage
    // copied there beforehand goes out as input.
    short run(unsigned short op, char keynum)
    {
        setKeyNum(keynum);
        setKeylen(sizeof key);
        m_datalen = BUF_SIZE;
        qorp(op);
        return stat();
    }
    // Builds a record with the id in bytes 0 to 3, the group in bytes 4 and 5 and zeros behind,
    // and sends exactly RECLEN bytes. The buffer is overwritten but the handle's position is not
    // touched, so operation 3 updates the record the last read found.
    short write(unsigned short op, char keynum, std::uint32_t id, std::uint16_t group)
    {
        std::memset(bytes(), 0, RECLEN);
        std::memcpy(bytes(), &id, 4);
        std::memcpy(bytes() + 4, &group, 2);
        setKeyNum(keynum);
        setKeylen(sizeof key);
        m_datalen = RECLEN;
        qorp(op);
        return stat();
    }
    short seek(unsigned short op, char keynum, std::uint32_t id)
    {
        std::memcpy(key, &id, 4);
        return run(op, keynum);
    }
    std::uint32_t id() const
    {
        std::uint32_t v;
        std::memcpy(&v, bytes(), 4);
        return v;
    }
    // A status other than 0 ends the walk and is not reported; a read that stops early shows as a
    // list shorter than the caller expects.
    std::vector<std::uint32_t> walk(unsigned short first, unsigned short next, char keynum)
    {
        std::vector<std::uint32_t> ids;
        for (short st = run(first, keynum); st == 0; st = run(next, keynum))
            ids.push_back(id());
        return ids;
    }
};

struct HandleDeleter {
    void operator()(Handle* h) const { h->release(); }
};
typedef std::unique_ptr<Handle, HandleDeleter> handle_ptr;

// Key positions count from 1: key 0 covers bytes 0 to 3, the id, and key 1 covers bytes 4 and 5,
// the group. Key 1 has to accept duplicates, since the rows of the tests share groups.
std::vector<unsigned char> specBytes()
{
    return Spec(RECLEN).key({{1, 4, 0x0002, 14}}).key({{5, 2, 0x0003, 14}}).bytes(1024);
}

class ClassLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        a = dir.file("orders.dat");
        b = dir.file("lines.dat");
        db.reset(new nsdatabase());
        ASSERT_EQ(db->btrvFunc(), entry()) << "bound to the engine library by name";
        EXPECT_TRUE(db->useLongFilename()) << "the engine reports version 9 or more";
        for (const std::string& p : {a, b}) {
            std::vector<unsigned char> s = specBytes();
            db->createTable(reinterpret_cast<fileSpec*>(s.data()), static_cast<uint_qv>(s.size()), p.c_str(), 0);
            ASSERT_EQ(db->stat(), 0);
        }
    }
    // Leaves the outcome of the open in stat() for the caller to check, so that a test can also
    // expect a refusal such as 51 or 85.
    handle_ptr open(nsdatabase* on, const std::string& path, const char* owner = nullptr)
    {
        handle_ptr h(new Handle(on));
        h->open(path.c_str(), 0, owner);
        return h;
    }

    TempDir dir;
    std::string a, b;
    qvtest::handlePtr db;
};

}  // namespace

TEST_F(ClassLibrary, TableOperationsThroughTheCallLoop)
{
    handle_ptr t = open(db.get(), a);
    ASSERT_EQ(t->stat(), 0);
    EXPECT_EQ(t->bookmarkLen(), 4);
    // The order of insertion differs from both key orders. Key 0 gives 1, 2, 3, 4; key 1 gives
    // group 1 as 3, 2 and group 2 as 1, 4, equal groups in insertion order; the physical reads
    // give 3, 1, 2, 4.
    const std::pair<std::uint32_t, std::uint16_t> rows[] = {{3, 1}, {1, 2}, {2, 1}, {4, 2}};
    for (auto& r : rows)
        ASSERT_EQ(t->write(2, 0, r.first, r.second), 0);
    EXPECT_EQ(t->walk(12, 6, 0), (std::vector<std::uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(t->walk(13, 7, 0), (std::vector<std::uint32_t>{4, 3, 2, 1}));
    EXPECT_EQ(t->walk(12, 6, 1), (std::vector<std::uint32_t>{3, 2, 1, 4}));
    EXPECT_EQ(t->walk(33, 24, 0), (std::vector<std::uint32_t>{3, 1, 2, 4}));
    EXPECT_EQ(t->walk(34, 35, 0), (std::vector<std::uint32_t>{4, 2, 1, 3}));
    // Operation 5 needs an equal key, 8 a greater one, 9 greater or equal, 10 less, 11 less or
    // equal. From key 3, operations 9 and 11 stay on 3 while 10 goes to 2; key 9 does not exist
    // and gives 4.
    struct Seek {
        unsigned short op;
        std::uint32_t key;
        short status;
        std::uint32_t id;
    } seeks[] = {{5, 2, 0, 2}, {5, 9, 4, 0}, {8, 2, 0, 3}, {9, 3, 0, 3}, {10, 3, 0, 2}, {11, 3, 0, 3}};
    for (const Seek& s : seeks) {
        EXPECT_EQ(t->seek(s.op, 0, s.key), s.status) << "op " << s.op;
        if (s.status == 0) {
            EXPECT_EQ(t->id(), s.id) << "op " << s.op;
        }
    }
    // update, delete, bookmark, percentage, statistics
    ASSERT_EQ(t->seek(5, 0, 2), 0);
    // Id 2 moves from group 1 to group 9, so the backward walk on key 1 now begins with it.
    ASSERT_EQ(t->write(3, 0, 2, 9), 0);
    EXPECT_EQ(t->walk(13, 7, 1), (std::vector<std::uint32_t>{2, 4, 1, 3}));
    ASSERT_EQ(t->seek(5, 0, 1), 0);
    ASSERT_EQ(t->run(22, 0), 0);
    std::uint32_t bookmark;
    std::memcpy(&bookmark, t->bytes(), 4);
    ASSERT_EQ(t->run(4, 0), 0);
    std::memcpy(t->bytes(), &bookmark, 4);
    EXPECT_EQ(t->run(23, 0), 43) << "the deleted record's bookmark";
    ASSERT_EQ(t->seek(5, 0, 4), 0);
    ASSERT_EQ(t->run(22, 0), 0);
    std::memcpy(&bookmark, t->bytes(), 4);
    // Moves to the first physical record, id 3, so that finding id 4 again can only come from the
    // bookmark.
    ASSERT_EQ(t->run(33, 0), 0);
    std::memcpy(t->bytes(), &bookmark, 4);
    ASSERT_EQ(t->run(23, 0), 0);
    EXPECT_EQ(t->id(), 4u);
    // The value 10000 leads to the end of the key: of the remaining ids 2, 3 and 4 it finds 4.
    std::uint32_t pct = 10000;
    std::memcpy(t->bytes(), &pct, 4);
    ASSERT_EQ(t->run(44, 0), 0);
    EXPECT_EQ(t->id(), 4u);
    ASSERT_EQ(t->run(15, 0), 0);
    std::uint16_t reclen;
    std::memcpy(&reclen, t->bytes(), 2);
    EXPECT_EQ(reclen, RECLEN);
    std::uint32_t count;
    std::memcpy(&count, t->bytes() + 6, 4);
    EXPECT_EQ(count, 3u);
    t->close();
    EXPECT_FALSE(t->isOpen());
}

TEST_F(ClassLibrary, OwnerNameSetAndCleared)
{
    handle_ptr t = open(db.get(), a);
    std::memcpy(t->bytes(), "owner1", 7);
    std::memcpy(t->key, "owner1", 7);
    t->setKeyNum(0);
    t->setKeylen(7);
    // Sent with qorp directly, as run would replace the 7 bytes of the name and its zero with the
    // full buffer lengths.
    t->m_datalen = 7;
    t->qorp(29);
    ASSERT_EQ(t->stat(), 0);
    t->close();
    handle_ptr u = open(db.get(), a);
    EXPECT_EQ(u->stat(), 51);
    handle_ptr v = open(db.get(), a, "owner1");
    ASSERT_EQ(v->stat(), 0);
    ASSERT_EQ(v->run(30, 0), 0);
    v->close();
    handle_ptr w = open(db.get(), a);
    EXPECT_EQ(w->stat(), 0);
}

TEST_F(ClassLibrary, TransactionsCommitAndAbortAcrossTwoFiles)
{
    handle_ptr ta = open(db.get(), a), tb = open(db.get(), b);
    ASSERT_EQ(ta->stat(), 0);
    ASSERT_EQ(tb->stat(), 0);
    db->beginTrn(1000);
    ASSERT_EQ(db->stat(), 0);
    ASSERT_EQ(ta->write(2, 0, 1, 1), 0);
    ASSERT_EQ(tb->write(2, 0, 1, 1), 0);
    db->endTrn();
    ASSERT_EQ(db->stat(), 0);
    // Both tables get id 2 and the second loses id 1; after the abort each walk must show id 1
    // alone, so inserts and deletes are both taken back.
    db->beginTrn(0);
    ASSERT_EQ(ta->write(2, 0, 2, 1), 0);
    ASSERT_EQ(tb->write(2, 0, 2, 1), 0);
    ASSERT_EQ(tb->seek(5, 0, 1), 0);
    ASSERT_EQ(tb->run(4, 0), 0);
    ta->close();
    EXPECT_EQ(ta->stat(), STATUS_DURING_TRANSACTION) << "the call loop keeps a table open in a transaction";
    db->abortTrn();
    ASSERT_EQ(db->stat(), 0);
    EXPECT_EQ(ta->walk(12, 6, 0), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(tb->walk(12, 6, 0), (std::vector<std::uint32_t>{1}));
}

TEST_F(ClassLibrary, TwoClientsSeeEachOthersLocksAndTheCallLoopRetries)
{
    qvtest::handlePtr other(new nsdatabase());
    ASSERT_NE(0, std::memcmp(db->clientID(), other->clientID(), 16)) << "two client identifiers";
    other->setLockWaitCount(2);
    other->setLockWaitTime(5);
    handle_ptr t1 = open(db.get(), a), t2 = open(other.get(), a);
    ASSERT_EQ(t1->write(2, 0, 7, 1), 0);
    ASSERT_EQ(t1->seek(5 + 200, 0, 7), 0);
    EXPECT_EQ(t2->seek(5 + 200, 0, 7), 84) << "locked, after the retries of the call loop";
    // The plain read passes the lock and gives t2 its position; the update after it is what the
    // lock refuses.
    EXPECT_EQ(t2->seek(5, 0, 7), 0);
    EXPECT_EQ(t2->write(3, 0, 7, 5), 84);
    ASSERT_EQ(t1->run(27, 0), 0);
    EXPECT_EQ(t2->write(3, 0, 7, 5), 0) << "unlocked";
    // an exclusive open keeps the other client out with 85
    t1->close();
    t2->close();
    handle_ptr x(new Handle(db.get()));
    // Mode -4 asks for exclusive use, so t1 and t2 had to be closed first; the fixture's open
    // passes mode 0 and cannot be used here.
    x->open(a.c_str(), -4);
    ASSERT_EQ(x->stat(), 0);
    handle_ptr y = open(other.get(), a);
    EXPECT_EQ(y->stat(), 85);
}

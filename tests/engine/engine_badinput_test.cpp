// Bad input gives a status and touches nothing beyond the caller's buffers:
// every buffer here is a heap block of exactly the length passed, so the
// sanitizer build catches any access past it.
#include <sqlite3.h>

#include <fstream>
#include <memory>

#include "engineTestSupport.h"

using namespace enginetest;

namespace {

constexpr std::uint16_t RECLEN = 16;

// A heap block of exactly n bytes.
struct Block {
    explicit Block(std::size_t n, unsigned char fill = 0) : size(n), p(new unsigned char[n ? n : 1])
    {
        std::memset(p.get(), fill, n ? n : 1);
    }
    std::size_t size;
    std::unique_ptr<unsigned char[]> p;
};

class EngineBadInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        fn = entry();
        ASSERT_NE(fn, nullptr);
        path = dir.file("t.dat");
        ASSERT_EQ(createFile(fn, path, std::move(Spec(RECLEN).key({{1, 4, 0, 14}}))), 0);
        ASSERT_EQ(t.open(path), 0);
        std::vector<unsigned char> r(RECLEN, 0x11);
        ASSERT_EQ(t.insert(r), 0);
    }
    short call(unsigned short op, Block& data, unsigned int len, Block& key, char keynum = 0)
    {
        return fn(op, t.posblk, data.p.get(), &len, key.p.get(), static_cast<unsigned short>(key.size), keynum,
                  client.bytes);
    }

    TempDir dir;
    BTRCALLID_PTR fn = nullptr;
    std::string path;
    ClientId client{1};
    Table t{entry(), &client};
};

}  // namespace

TEST_F(EngineBadInput, RepliesNeverPassTheGivenLengths)
{
    struct Case {
        unsigned short op;
        std::size_t data;
        std::size_t key;
        char keynum;
        short status;
    } cases[] = {
        {12, 5, 4, 0, 22},    // record longer than the data buffer
        {12, 0, 4, 0, 22},
        {12, 16, 2, 0, 21},   // key buffer shorter than the key
        {15, 20, 0, 0, 22},   // statistics
        {26, 3, 0, 0, 22},    // version
        {22, 3, 0, 0, 22},    // bookmark
        {23, 2, 4, 0, 22},    // bookmark request shorter than a bookmark
        {44, 3, 4, 0, 22},
        {2, 8, 4, 0, 22},     // record shorter than the record length
        {40, 1, 4, 0, 22},
        {18, 0, 1, 0, 22},    // directory into a 1-byte key buffer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("op " + std::to_string(c.op));
        ASSERT_EQ(t.call(12, 0), 0);  // a position for the requests that need one
        Block data(c.data, 0x22), key(c.key);
        EXPECT_EQ(call(c.op, data, static_cast<unsigned int>(c.data), key, c.keynum), c.status);
    }
}

TEST_F(EngineBadInput, RequestsLargerThanTheirBuffersAreRefused)
{
    // insert extended whose counts run past the request
    Block req(8, 0);
    req.p[0] = 3;               // three records
    req.p[2] = 200;             // the first claims 200 bytes
    Block key(4);
    EXPECT_EQ(call(40, req, 8, key), 22);
    // a spec that promises more keys than it carries
    std::vector<unsigned char> spec = Spec(RECLEN).key({{1, 4, 0, 14}}).bytes();
    spec[4] = 5;
    Block s(spec.size());
    std::memcpy(s.p.get(), spec.data(), spec.size());
    const std::string p = dir.file("n.dat");
    Block k(p.size());  // the path without its zero
    std::memcpy(k.p.get(), p.data(), p.size());
    unsigned char pb[128] = {};
    unsigned int len = static_cast<unsigned int>(s.size);
    EXPECT_EQ(fn(14, pb, s.p.get(), &len, k.p.get(), static_cast<unsigned short>(k.size), 0, client.bytes), 25);
    // a path and an owner name without their zeros
    Table u(fn, &client);
    Block path(this->path.size()), owner(3, 'x');
    std::memcpy(path.p.get(), this->path.data(), path.size);
    len = 3;
    ASSERT_EQ(fn(0, u.posblk, owner.p.get(), &len, path.p.get(), static_cast<unsigned short>(path.size), 0,
                 client.bytes),
              0);
    EXPECT_EQ(u.close(), 0);
    // no buffers at all
    EXPECT_EQ(fn(12, t.posblk, nullptr, nullptr, nullptr, 0, 0, client.bytes), 21);
    EXPECT_EQ(fn(2, t.posblk, nullptr, nullptr, nullptr, 0, -1, client.bytes), 22);
    EXPECT_EQ(fn(0, u.posblk, nullptr, nullptr, nullptr, 0, 0, client.bytes), 12);
}

TEST_F(EngineBadInput, GarbagePositionBlocksAndUnknownOperations)
{
    std::uint32_t seed = 12345;
    for (int round = 0; round < 200; ++round) {
        unsigned char pb[128];
        for (auto& b : pb) {
            seed = seed * 1103515245u + 12345u;
            b = static_cast<unsigned char>(seed >> 16);
        }
        if (round % 2)
            std::memcpy(pb, t.posblk, 4);  // a right mark with a wrong handle
        unsigned char data[64] = {}, key[64] = {};
        unsigned int len = sizeof data;
        const unsigned short op = static_cast<unsigned short>(round % 46);
        if (op == 0 || op == 14 || op == 18 || op == 19 || op == 20 || op == 21 || op == 25 || op == 26 ||
            op == 28)
            continue;  // these do not name a handle
        const short st = fn(op, pb, data, &len, key, sizeof key, 0, client.bytes);
        EXPECT_TRUE(st == 3 || st == 41 || (op == 42 && st == 1)) << "op " << op << " gave " << st;
    }
    for (unsigned short op : {17, 41, 43, 46, 69, 99, 65535})
        EXPECT_EQ(t.call(op, 0), 41) << op;
    EXPECT_EQ(t.call(1, 0), 0);
}

TEST_F(EngineBadInput, CorruptFilesGiveStatus2)
{
    Table u(fn, &client);
    const std::string text = dir.file("text.dat");
    std::ofstream(text) << "this is not a table file, only some text that is long enough to look like one";
    EXPECT_EQ(u.open(text), 2);
    const std::string other = dir.file("other.db");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE x(a); CREATE TABLE meta(k, v);", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(u.open(other), 2) << "a database of another kind";

    // a table file whose spec and records were damaged behind the engine's back
    t.close();
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE rec SET data=x'01'", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ASSERT_EQ(u.open(path), 0);
    EXPECT_EQ(u.call(12, 0), 0) << "a short record is read as it is";
    EXPECT_EQ(u.datalen, 1u);
    EXPECT_EQ(u.call(33, 0), 0);
    EXPECT_EQ(u.call(4, 0), 0) << "and can be deleted";
    u.close();
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE meta SET v=x'0102' WHERE k='spec'", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(u.open(path), 2);
    // a file truncated in the middle
    const std::string cut = dir.file("cut.dat");
    ASSERT_EQ(createFile(fn, cut, std::move(Spec(RECLEN).key({{1, 4, 0, 14}}))), 0);
    fs::resize_file(cut, 1000);
    EXPECT_EQ(u.open(cut), 2);
}

TEST_F(EngineBadInput, LongDigitKeysOrderAndStayInTheirBuffers)
{
    // Digit types as long as a key may be: decimal, money, numeric, the
    // two signed-text numerics.
    constexpr std::uint16_t LEN = 600, REC = 700;
    for (std::uint8_t type : {5, 6, 8, 18, 17}) {
        const std::string p = dir.file("digits" + std::to_string(type) + ".dat");
        ASSERT_EQ(createFile(fn, p, std::move(Spec(REC).key({{1, LEN, 0, type}}))), 0) << int(type);
        Table d(fn, &client);
        d.key.resize(1024);
        ASSERT_EQ(d.open(p), 0) << int(type);
        std::vector<unsigned char> small(REC, '0'), large(REC, '0');
        small[LEN / 2] = '1';
        large[LEN / 2] = '2';
        ASSERT_EQ(d.insert(large), 0) << int(type);
        ASSERT_EQ(d.insert(small), 0) << int(type);
        ASSERT_EQ(d.call(12, 0), 0) << int(type);
        EXPECT_EQ('1', d.data[LEN / 2]) << "the smaller value first, type " << int(type);
        EXPECT_EQ(d.close(), 0);
    }
}

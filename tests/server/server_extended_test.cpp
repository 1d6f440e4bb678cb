// Extended reads through the call library and a real server: only the
// request travels, the reply stays within the caller's buffer and ends on a
// row boundary, the position is kept for a reconnection, and prepared
// filters live as long as their connection.
#include <gtest/gtest.h>

#include "engine/wire/frame.h"
#include "engine/wire/netio.h"
#include "remoteSupport.h"
#include "tests/engine/extendedSupport.h"

using namespace qvtest;
using namespace exttest;
using namespace hvn::db::layout;

namespace {

// Runs extended fetch requests against a server process and compares the ids that come back with
// ids worked out in the test. A RequestSpec is turned into bytes, callIn sends them with an
// operation number, and ids() reads the reply from t.data for comparison with range(). The fixture
// gives each of its tests a new server and forty records whose ids rise in key order and fall in
// insert order. Calls within a test share the position held in t, so their order matters: a read
// goes on from where the one before it stopped. The last test builds its frames itself and leaves
// the call library out.
constexpr int RECORDS = 40;
constexpr std::size_t ROW = 2 + 4 + RECLEN;

// Holds one server, one client and one open table per test. The request in whole asks for complete
// records and is copied and adjusted by the tests, never changed in place.
class ServerExtended : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start(dir.path()));
        db = server.uri("shop");
        people = server.uri("shop", "dbfile=people");
        ASSERT_EQ(0, connection(id, db, CONNECT));
        ASSERT_EQ(0, createDatabase(id, server.uri("shop", "dbfile=x")));
        ASSERT_EQ(0, createPeople(id, people));
        ASSERT_EQ(0, t.open(people));
        // Inserting from 40 down to 1 makes physical order the reverse of key order, so a read
        // that follows the wrong one gives visibly different ids.
        for (int v = RECORDS; v >= 1; --v)
            ASSERT_EQ(0, t.insert(person(v)));
        whole.localForm = false;
        // A field is given as length, then offset: this one covers the whole record, which puts
        // the id in the first four bytes of every returned row.
        whole.fields = {{RECLEN, 0}};
        whole.rejects = 100;
    }
    void TearDown() override
    {
        t.close();
        plain(id, OP_STOP);
    }

    // The slot is the number of bytes kept for a bookmark in each row: 4 normally, 0 when the
    // request sets noBookmarks. A wrong slot would shift every record that is read.
    std::vector<int> ids(std::size_t slot = 4) const
    {
        std::vector<Row> rows;
        EXPECT_TRUE(parseRows(t.data.data(), t.datalen, slot, rows));
        std::vector<int> out;
        for (const Row& r : rows) {
            std::int32_t v;
            // The id is copied out because row data is a plain run of bytes with no promise of
            // alignment for an int.
            std::memcpy(&v, r.data.data(), 4);
            out.push_back(v);
        }
        return out;
    }
    // Both ends are included and the sign of step picks the direction: range(7, 4, -1) gives 7, 6,
    // 5, 4. A step of zero must not be passed, as the loop would not end when from is at or above
    // to.
    static std::vector<int> range(int from, int to, int step = 1)
    {
        std::vector<int> v;
        for (int i = from; step > 0 ? i <= to : i >= to; i += step)
            v.push_back(i);
        return v;
    }

    // Members are destroyed in reverse order, so the server object goes before the directory it
    // was started on, and t goes before the id it points to.
    TempDir dir;
    ServerProcess server;
    ClientId id{1};
    std::string db, people;
    Table t{callEntry(), &id};
    RequestSpec whole;
};

}  // namespace

TEST_F(ServerExtended, RowsFillTheCallersBufferAndTheReadGoesOnAfterAServerRestart)
{
    ASSERT_EQ(0, t.call(OP_GET_FIRST, 0));
    RequestSpec req = whole;
    // The read starts with the record the position is on, here id 1. Without this it would start
    // behind it, at id 2.
    req.withCurrent = true;
    req.maxRows = 5;
    ASSERT_EQ(0, t.callIn(36, 0, req.bytes()));
    EXPECT_EQ(range(1, 5), ids());
    EXPECT_EQ(QORP_REOPEN_POSITION, t.posblk[POSBLK_REOPEN_KIND]);

    const unsigned short port = server.port();
    server.kill9();
    // The old port is asked for again so that db and people, built in SetUp, still lead to this
    // server.
    ASSERT_TRUE(server.start(dir.path(), port));
    ASSERT_EQ(0, connection(id, db, RECONNECT));
    ASSERT_EQ(0, reopen(t, id, people, 0));
    // The position restored by the reopen is on id 5, which has already been returned, so the read
    // must start behind it.
    req.withCurrent = false;
    ASSERT_EQ(0, t.callIn(36, 0, req.bytes()));
    EXPECT_EQ(range(6, 10), ids());

    // No maximum: as many rows as the buffer holds, then the rest.
    t.data.assign(2 + 12 * ROW + ROW - 1, 0);
    req.maxRows = 0;
    ASSERT_EQ(0, t.callIn(36, 0, req.bytes()));
    // The buffer is one byte short of a thirteenth row. The reply must stop after twelve whole
    // rows, ids 11 to 22, and not hand over a cut one.
    EXPECT_EQ(2 + 12 * ROW, t.datalen);
    EXPECT_EQ(range(11, 22), ids());
    t.data.assign(4096, 0);
    // Status 9 reports the end of the records, yet the last 18 rows come with it, so a caller has
    // to look at the data even on this status.
    EXPECT_EQ(9, t.callIn(36, 0, req.bytes()));
    EXPECT_EQ(range(23, RECORDS), ids());
}

TEST_F(ServerExtended, OnlyTheRequestTravelsAndItsLengthIsChecked)
{
    // Bytes behind the request are not part of it.
    std::vector<unsigned char> req = whole.bytes();
    ASSERT_EQ(0, t.call(OP_STEP_FIRST, 0));
    std::fill(t.data.begin(), t.data.end(), 0xEE);
    RequestSpec first = whole;
    first.withCurrent = true;
    first.maxRows = 3;
    ASSERT_EQ(0, t.callIn(38, 0, first.bytes()));
    EXPECT_EQ(range(RECORDS, RECORDS - 2, -1), ids()) << "physical order is the order of the inserts";
    ASSERT_EQ(0, t.call(OP_STEP_LAST, 0));
    // Operation 39 walks physical order backwards. From the last insert, id 1, it goes to 2 and 3,
    // so the ids rise.
    ASSERT_EQ(0, t.callIn(39, 0, first.bytes()));
    EXPECT_EQ(range(1, 3), ids());

    // A length beyond the buffer is refused before anything is sent.
    std::uint32_t word = static_cast<std::uint32_t>(t.data.size() + 1);
    // The first four bytes of a request hold its own length, which is set here to one more than
    // the buffer's size.
    std::memcpy(req.data(), &word, 4);
    EXPECT_EQ(22, t.callIn(36, 0, req));
    // Each case breaks one thing in a request that is otherwise good. The field case asks for 8
    // bytes from RECLEN - 4, which ends 4 bytes past the record; the handle case passes 77 in
    // rejects, where a prepared handle is carried.
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        short status;
    } cases[] = {
        {"counts that do not add up", [&] { auto b = whole.bytes(); b[6] = 1; return b; }(), 22},
        {"a returned field beyond the record", [&] { RequestSpec r = whole; r.fields = {{8, RECLEN - 4}}; return r.bytes(); }(), 65},
        {"an unknown prepared handle", [&] { RequestSpec r = whole; r.preparedHandle = true; r.rejects = 77; return r.bytes(); }(), 3021},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts on id 1. The next record is then 2 only if the refused read left the
        // position alone.
        ASSERT_EQ(0, t.call(OP_GET_FIRST, 0));
        EXPECT_EQ(c.status, t.callIn(36, 0, c.bytes));
        ASSERT_EQ(0, t.call(OP_GET_NEXT, 0));
        EXPECT_EQ(2, idOf(t)) << "the position stays";
    }
}

TEST_F(ServerExtended, FindsByKeyAndPreparedFiltersLastAsLongAsTheConnection)
{
    RequestSpec req = whole;
    req.maxRows = 4;
    t.seek(9, 0, idKey(1));
    // The key is written again before each find, so that no call depends on what the one before
    // left in the key buffer.
    std::memcpy(t.key.data(), idKey(7).data(), 4);
    ASSERT_EQ(0, t.callIn(72, 0, req.bytes()));
    EXPECT_EQ(range(7, 10), ids());
    std::memcpy(t.key.data(), idKey(7).data(), 4);
    // Operation 73 starts at the same key as 72 but goes down, and both include the record that
    // matches the key.
    ASSERT_EQ(0, t.callIn(73, 0, req.bytes()));
    EXPECT_EQ(range(7, 4, -1), ids());
    req.noBookmarks = true;
    std::memcpy(t.key.data(), idKey(7).data(), 4);
    ASSERT_EQ(0, t.callIn(72, 0, req.bytes()));
    EXPECT_EQ(range(7, 10), ids(0));

    RequestSpec prep = req;
    prep.prepareForward = true;
    ASSERT_EQ(0, t.callIn(74, 0, prep.bytes()));
    // A preparing call returns no rows, just the two-byte handle.
    ASSERT_EQ(2u, t.datalen);
    std::uint16_t handle;
    std::memcpy(&handle, t.data.data(), 2);
    ASSERT_NE(0, handle);
    RequestSpec named;
    named.localForm = false;
    named.noBookmarks = true;
    named.preparedHandle = true;
    // With preparedHandle set, rejects carries the handle. Fields and the maximum of 4 rows are
    // not repeated here: they come from the prepared request, hence ids 20 to 23.
    named.rejects = handle;
    std::memcpy(t.key.data(), idKey(20).data(), 4);
    ASSERT_EQ(0, t.callIn(72, 0, named.bytes()));
    EXPECT_EQ(range(20, 23), ids(0));

    ASSERT_EQ(0, connection(id, "", DROP));
    ASSERT_EQ(0, connection(id, db, RECONNECT));
    ASSERT_EQ(0, reopen(t, id, people, 0));
    std::memcpy(t.key.data(), idKey(20).data(), 4);
    EXPECT_EQ(3021, t.callIn(72, 0, named.bytes())) << "the handle went with its connection";
    std::memcpy(t.key.data(), idKey(20).data(), 4);
    // The same table and key work with the full request, which shows that the 3021 above came from
    // the handle and not from the reopened table.
    ASSERT_EQ(0, t.callIn(72, 0, req.bytes()));
    EXPECT_EQ(range(20, 23), ids(0)) << "the whole request gives the same rows";
}

TEST_F(ServerExtended, FilteredRowsEqualTheRecordsChosenByPlainComparisons)
{
    auto i32 = [](std::int32_t v) { return enginetest::le(static_cast<std::uint32_t>(v), 4); };
    // States one condition twice: terms go to the server, keep works out the expected ids. The
    // last argument of term joins it to the next one, 2 for or and 1 for and. The n* term compares
    // one byte at offset 4, and as every name starts with n it drops no record.
    struct Filter {
        const char* name;
        std::vector<TermSpec> terms;
        bool (*keep)(int);
    } filters[] = {
        {"id > 30", {term(1, 0, 2, i32(30))}, [](int v) { return v > 30; }},
        {"id <= 5 or id = 17", {term(1, 0, 6, i32(5), 2), term(1, 0, 1, i32(17))},
         [](int v) { return v <= 5 || v == 17; }},
        {"id <> 3 and name = n*", {term(1, 0, 4, i32(3), 1), term(0, 4, 1, text("n", 1))},
         [](int v) { return v != 3; }},
        {"name = x*", {term(0, 4, 1, text("x", 1))}, [](int) { return false; }},
    };
    for (const Filter& f : filters)
        for (bool forward : {true, false})
            for (std::uint16_t rejects : {0, 1, 7}) {
                SCOPED_TRACE(std::string(f.name) + (forward ? " forward" : " backward") + ", rejects " +
                             std::to_string(rejects));
                std::vector<int> want;
                for (int v = 1; v <= RECORDS; ++v)
                    if (f.keep(v))
                        want.push_back(v);
                if (!forward)
                    std::reverse(want.begin(), want.end());
                RequestSpec req = whole;
                req.terms = f.terms;
                req.rejects = rejects;
                req.maxRows = 3;
                req.withCurrent = true;
                ASSERT_EQ(0, t.call(forward ? OP_GET_FIRST : OP_GET_LAST, 0));
                std::vector<int> got;
                short st = 0;
                // Status 0 means more may follow, and 60 is taken as a pause at the reject limit,
                // so both go round again. The cap of 200 is well above the 40 records and stops a
                // read that makes no progress.
                for (int n = 0; n < 200 && (st == 0 || st == 60); ++n) {
                    st = t.callIn(forward ? 36 : 37, 0, req.bytes());
                    // Rows are collected before the status is judged, since a call that pauses or
                    // reaches the end can still carry some.
                    const std::vector<int> part = ids();
                    got.insert(got.end(), part.begin(), part.end());
                    // Only the first call may include the current record; later ones would return
                    // the last row twice.
                    req.withCurrent = false;
                }
                EXPECT_TRUE(st == 9 || st == 64) << "status " << st;
                EXPECT_EQ(want, got);
            }
}

namespace {

// Lives outside growTo so that the returned pointer stays valid after the callback returns, until
// the next call resizes it.
std::vector<unsigned char> g_grown;
// Sizes the buffer to exactly what is asked for, which lets the test read the reply's length from
// g_grown.size().
void* growTo(void*, unsigned int size)
{
    g_grown.assign(size, 0);
    return g_grown.data();
}

}  // namespace

TEST_F(ServerExtended, AGrowingBufferTakesTheWholeReplyUpToTheLimit)
{
    RequestSpec req = whole;
    req.withCurrent = true;
    // Room for two rows; without a way to grow, two rows come.
    t.data.assign(2 + 2 * ROW + ROW / 2, 0);
    ASSERT_EQ(0, t.call(OP_GET_FIRST, 0));
    ASSERT_EQ(0, t.callIn(36, 0, req.bytes()));
    EXPECT_EQ(range(1, 2), ids());

    // With the table's data-buffer callback the reply grows past the
    // caller's buffer.
    static int table = 0;
    // Only the address matters, because growTo ignores its first argument.
    void* tablePtr = &table;
    DDBA_PTR grow = growTo;
    std::memcpy(t.posblk + POSBLK_TABLE_PTR, &tablePtr, sizeof tablePtr);
    std::memcpy(t.posblk + POSBLK_DDBA_PTR, &grow, sizeof grow);
    ASSERT_EQ(0, t.call(OP_GET_FIRST, 0));
    // t.data still has room for just two rows, so reaching the end at 9 shows that the reply went
    // to the grown buffer.
    EXPECT_EQ(9, t.callIn(36, 0, req.bytes()));
    ASSERT_EQ(g_grown.size(), 2 + RECORDS * ROW);
    std::vector<Row> rows;
    ASSERT_TRUE(parseRows(g_grown.data(), g_grown.size(), 4, rows));
    EXPECT_EQ(rows.size(), std::size_t(RECORDS));
    // Clears two eight-byte pointers, so that the close in TearDown runs without the callback.
    // This relies on the two slots lying side by side.
    std::memset(t.posblk + POSBLK_TABLE_PTR, 0, 16);
}

TEST_F(ServerExtended, ARequestLongerThanWhatCameIsRefusedWithoutData)
{
    namespace wire = hvn::engine::wire;
    wire::Socket s;
    ASSERT_EQ(0, wire::connectTo("127.0.0.1", server.port(), 3000, s));
    wire::Bytes frame, body;
    wire::FrameHeader h;
    wire::encodeHello(frame, wire::Hello());
    ASSERT_EQ(0, wire::sendAll(s, frame.data(), frame.size(), 3000));
    // The login reply has to be read off the socket first, or the first call would take it for its
    // own answer.
    ASSERT_EQ(0, wire::readFrame(s, h, body, 3000));
    // One call after another on the connection: the version reply leaves
    // bytes in the server's buffer, which the refused read must not return.
    const unsigned char client[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'G', 'X', 9, 0};
    std::vector<unsigned char> request = whole.bytes();
    // The claim is 64 bytes more than is sent but still far below the 4096 of dataLength, so only
    // a comparison with the bytes that arrived can refuse it.
    const std::uint32_t claimed = static_cast<std::uint32_t>(request.size() + 64);
    std::memcpy(request.data(), &claimed, 4);
    for (unsigned short op : {26, 36}) {
        wire::Call c;
        c.op = op;
        c.flags = QORP_CALL_DATALEN;
        c.clientId = client;
        c.dataLength = 4096;
        if (op == 36) {
            c.data = request.data();
            c.dataSent = static_cast<std::uint32_t>(request.size());
        }
        wire::encodeCall(frame, c);
        ASSERT_EQ(0, wire::sendAll(s, frame.data(), frame.size(), 3000));
        ASSERT_EQ(0, wire::readFrame(s, h, body, 3000));
        wire::Reply r;
        ASSERT_EQ(0, wire::decodeReply(body.data(), body.size(), r));
        if (op == 26) {
            EXPECT_GT(r.dataLength, 0u);
        } else {
            EXPECT_EQ(22, r.status);
            EXPECT_EQ(0u, r.dataLength);
        }
    }
}

// Extended reads of the engine core (get / step next and previous
// extended, find forward / backward, prepared filters, multi-key seeks),
// called in this process.  The rows of every read are checked against
// records read with plain steps and chosen with plain C++ comparisons.
#include <functional>
#include <map>

#include "engine/core/extendedRequest.h"
#include "extendedSupport.h"

using namespace enginetest;
using namespace exttest;
using hvn::engine::Engine;
using hvn::engine::SessionId;

namespace {

// The values 1 to 6 go into the request as they stand, so the order of the names matters. 7 is the
// first value without a meaning and serves as the unknown operator below.
enum : std::uint8_t { EQ = 1, GT, LT, NE, GE, LE };
constexpr std::uint16_t RECLEN = 32;
constexpr int RECORDS = 60;

struct Person {
    std::int32_t id;
    std::string name;
    std::int32_t amount;
    std::uint8_t tag;
};

// A pure function of the id, so a test can compute any expected record again. Id 2 gives "abc", 74
// - 50 = 24 and tag 2. Amounts run from -50 to 49, and no two of the ids 1 to 60 share one,
// because 37 and 100 have no common factor; names repeat, "beta" twice in each seven.
Person personOf(int id)
{
    static const char* const names[] = {"alpha", "beta", "abc", "gamma", "ab", "beta", "delta"};
    return Person{id, names[id % 7], (id * 37) % 100 - 50, static_cast<std::uint8_t>(id % 3)};
}

// Lays the record out as id in bytes 0 to 3, name in 4 to 23, amount in 24 to 27 and tag in 28.
// The name is padded with zeros and must not exceed 20 bytes, or it would run into the amount.
std::vector<unsigned char> image(const Person& p)
{
    std::vector<unsigned char> r(RECLEN, 0);
    std::memcpy(r.data(), &p.id, 4);
    std::memcpy(r.data() + 4, p.name.data(), p.name.size());
    std::memcpy(r.data() + 24, &p.amount, 4);
    r[28] = p.tag;
    return r;
}

// The reverse of image; it needs at least 29 bytes. The length of the name is searched within its
// 20 bytes only, as a name that fills the field has no zero behind it.
Person decode(const std::vector<unsigned char>& r)
{
    Person p;
    std::memcpy(&p.id, r.data(), 4);
    p.name.assign(reinterpret_cast<const char*>(r.data() + 4), strnlen(reinterpret_cast<const char*>(r.data() + 4), 20));
    std::memcpy(&p.amount, r.data() + 24, 4);
    p.tag = r[28];
    return p;
}

/// An engine core with one open people table: key 0 the id, key 1 the
/// name (duplicates); records inserted out of id order.
class Extended : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.file("people.dat");
        Spec spec(RECLEN);
        spec.key({{1, 4, 0x0002, 1}}).key({{5, 20, 0x0003, 0}});
        std::vector<unsigned char> b = spec.bytes(1024);
        unsigned int len = static_cast<unsigned int>(b.size());
        unsigned char pb[128] = {};
        std::string k = path;
        ASSERT_EQ(e.call(session, 14, pb, b.data(), &len, &k[0], static_cast<unsigned short>(k.size()), 0, nullptr), 0);
        openAs(session, posblk);
        // As 7 and 60 have no common factor, this reaches each id from 1 to 60 exactly once, in
        // the order 1, 8, 15 and so on. Physical order and id order therefore differ, and a read
        // that follows the wrong one is noticed.
        for (int i = 0; i < RECORDS; ++i) {
            std::vector<unsigned char> r = image(personOf((i * 7) % RECORDS + 1));
            ASSERT_EQ(call(2, 0, r), 0);
        }
    }

    // Each session needs a position block of its own. The length passed for the path includes its
    // terminating zero.
    void openAs(SessionId s, unsigned char* pb)
    {
        std::string k = path;
        unsigned char owner[2] = {};
        unsigned int len = 2;
        ASSERT_EQ(e.call(s, 0, pb, owner, &len, &k[0], static_cast<unsigned short>(k.size() + 1), 0, nullptr), 0);
    }

    short call(unsigned short op, char keynum, const std::vector<unsigned char>& in = {}, std::size_t room = 0)
    {
        return callOn(session, posblk, op, keynum, in, room);
    }
    short callOn(SessionId s, unsigned char* pb, unsigned short op, char keynum, const std::vector<unsigned char>& in,
                 std::size_t room = 0)
    {
        // The filler 0xEE makes bytes the engine did not write stand out from zeros. The block is
        // never smaller than the request, even if the room announced is, so a test can state a
        // length shorter than the request it sends.
        data.assign(std::max<std::size_t>(room ? room : 65536, in.size()), 0xEE);
        std::copy(in.begin(), in.end(), data.begin());
        // A room of 0 offers the whole block, 65536 bytes or more. For an insert the length is the
        // length of the record itself, so it is set to the input size instead.
        datalen = static_cast<unsigned int>(room ? room : (in.empty() || op == 2 ? data.size() : data.size()));
        if (op == 2)
            datalen = static_cast<unsigned int>(in.size());
        return e.call(s, op, pb, data.data(), &datalen, key.data(), static_cast<unsigned short>(key.size()), keynum,
                      nullptr);
    }
    // The call has replaced datalen with the length of the reply, so this is valid only until the
    // next call reuses the buffer.
    std::vector<unsigned char> reply() const { return std::vector<unsigned char>(data.begin(), data.begin() + datalen); }
    // The slot is the number of bytes a row spends on its bookmark or key index: 4 normally, 0 for
    // replies requested without bookmarks. A reply that does not split into rows fails the test.
    std::vector<Row> rows(std::size_t slot = 4) const
    {
        std::vector<Row> out;
        EXPECT_TRUE(parseRows(data.data(), datalen, slot, out));
        return out;
    }
    // Operation 22 answers into the same buffer as the reads, so the last reply is saved and put
    // back. Callers can go on using reply() and rows() as if no call had been made.
    std::uint32_t bookmark()
    {
        std::vector<unsigned char> saved = data;
        unsigned int savedLen = datalen;
        EXPECT_EQ(call(22, 0), 0);
        std::uint32_t b;
        std::memcpy(&b, data.data(), 4);
        data = saved;
        datalen = savedLen;
        return b;
    }

    /// Records in the order of plain reads: (first, next) ops on a key.
    std::vector<std::pair<std::uint32_t, Person>> plainOrder(unsigned short first, unsigned short next, char keynum)
    {
        // Gives the reference order for the extended reads. It moves the position of the default
        // session to the end of the file, so a test has to position again afterwards.
        std::vector<std::pair<std::uint32_t, Person>> out;
        for (short st = call(first, keynum); st == 0; st = call(next, keynum)) {
            Person p = decode(reply());
            out.emplace_back(bookmark(), p);
        }
        return out;
    }

    /// Every row of an extended read that starts on the first record of
    /// `first` and goes on with `op` until the end, request by request.
    std::vector<Row> readAll(unsigned short first, unsigned short op, char keynum, RequestSpec req, int* requests = nullptr)
    {
        std::vector<Row> all;
        if (call(first, keynum) != 0)
            return all;
        // The first request includes the record the plain read stands on. Later ones leave it out,
        // because the position is then the last record examined and would be returned twice.
        req.withCurrent = true;
        for (int n = 0; n < 10000; ++n) {
            const short st = call(op, keynum, req.bytes());
            // The rows are collected before the status is looked at, since a reply that ends with
            // 9, 64 or 60 can still carry some.
            std::vector<Row> got = rows();
            all.insert(all.end(), got.begin(), got.end());
            if (requests)
                ++*requests;
            // 9 is the end of the file and 64 means the filter proved that nothing more can match.
            // 60 only says that the reject limit was reached, so the loop goes on.
            if (st == 9 || st == 64)
                return all;
            EXPECT_TRUE(st == 0 || st == 60) << "status " << st;
            if (st != 0 && st != 60)
                return all;
            // A 0 without rows would be a request that made no progress; the bound of 10000 rounds
            // keeps such a read from looping forever.
            EXPECT_TRUE(st != 0 || !got.empty()) << "0 without rows";
            req.withCurrent = false;
        }
        ADD_FAILURE() << "the read did not end";
        return all;
    }

    TempDir dir;
    std::string path;
    Engine e;
    SessionId session = hvn::engine::DEFAULT_SESSION;
    unsigned char posblk[128] = {};
    std::vector<unsigned char> data;
    std::vector<unsigned char> key = std::vector<unsigned char>(255, 0);
    unsigned int datalen = 0;
};

std::vector<unsigned char> i32(std::int32_t v) { return le(static_cast<std::uint32_t>(v), 4); }

// The terms and the predicate state the same condition twice, once for the engine and once in C++.
// Change them together, or the comparison fails for a reason outside the engine.
struct Filter {
    const char* name;
    std::vector<TermSpec> terms;
    std::function<bool(const Person&)> keep;
};

std::vector<Filter> filters()
{
    // The last argument of a term links it to the next: 1 is and, 2 is or. Links group from the
    // right, so "amount > 0 and tag = 0 or name = a*" is amount > 0 and (tag = 0 or name = a*). Id
    // 4, with name "ab" and amount -2, shows the difference: it is rejected, though grouping from
    // the left would take it.
    auto named = [](const Person& p, const std::string& s) { return p.name == s; };
    return {
        {"none", {}, [](const Person&) { return true; }},
        {"amount = 24", {term(1, 24, EQ, i32(24))}, [](const Person& p) { return p.amount == 24; }},
        {"amount > 0", {term(1, 24, GT, i32(0))}, [](const Person& p) { return p.amount > 0; }},
        {"amount < -10", {term(1, 24, LT, i32(-10))}, [](const Person& p) { return p.amount < -10; }},
        {"amount <> 24", {term(1, 24, NE, i32(24))}, [](const Person& p) { return p.amount != 24; }},
        {"amount >= 13", {term(1, 24, GE, i32(13))}, [](const Person& p) { return p.amount >= 13; }},
        {"amount <= -37", {term(1, 24, LE, i32(-37))}, [](const Person& p) { return p.amount <= -37; }},
        {"name = a*", {term(0, 4, EQ, text("a", 1))}, [](const Person& p) { return p.name[0] == 'a'; }},
        {"name = beta", {term(0, 4, EQ, text("beta", 20))}, [=](const Person& p) { return named(p, "beta"); }},
        {"amount > 0 and name = beta", {term(1, 24, GT, i32(0), 1), term(0, 4, EQ, text("beta", 20))},
         [=](const Person& p) { return p.amount > 0 && named(p, "beta"); }},
        {"amount < -20 or tag = 1", {term(1, 24, LT, i32(-20), 2), term(0, 28, EQ, {1})},
         [](const Person& p) { return p.amount < -20 || p.tag == 1; }},
        {"amount > 0 and tag = 0 or name = a*",
         {term(1, 24, GT, i32(0), 1), term(0, 28, EQ, {0}, 2), term(0, 4, EQ, text("a", 1))},
         [](const Person& p) { return p.amount > 0 && (p.tag == 0 || p.name[0] == 'a'); }},
        {"id < 20 and amount > 0 (bounds the id key)", {term(1, 0, LT, i32(20), 1), term(1, 24, GT, i32(0))},
         [](const Person& p) { return p.id < 20 && p.amount > 0; }},
        {"id > 45 and tag <> 1 (bounds the id key backward)", {term(1, 0, GT, i32(45), 1), term(0, 28, NE, {1})},
         [](const Person& p) { return p.id > 45 && p.tag != 1; }},
        {"id > [amount]", {fieldTerm(1, 4, 0, GT, 24)}, [](const Person& p) { return p.id > p.amount; }},
    };
}

// Names the same path through the table in two forms: first and next are the plain operations, ext
// is the extended one that must visit the records in the same order.
struct Order {
    const char* name;
    unsigned short first, next, ext;
    char keynum;
};
const Order ORDERS[] = {
    {"id key forward", 12, 6, 36, 0}, {"id key backward", 13, 7, 37, 0}, {"name key forward", 12, 6, 36, 1},
    {"name key backward", 13, 7, 37, 1}, {"physical forward", 33, 24, 38, 0}, {"physical backward", 34, 35, 39, 0},
};

}  // namespace

TEST_F(Extended, RowsEqualRecordsChosenByPlainReadsAcrossRequests)
{
    for (const Order& o : ORDERS) {
        const auto order = plainOrder(o.first, o.next, o.keynum);
        ASSERT_EQ(order.size(), std::size_t(RECORDS));
        for (const Filter& f : filters()) {
            // The expected result is a list of bookmarks in reading order, so a wrong order, a
            // repeated row and a lost row all fail the same comparison.
            std::vector<std::uint32_t> expected;
            for (const auto& r : order)
                if (f.keep(r.second))
                    expected.push_back(r.first);
            // Small limits cut a read into many requests, and the joined rows must not depend on
            // where the cuts fall. With 1, a request ends at its first rejected record; 0 leaves
            // the limit to the engine.
            for (std::uint16_t rejects : {0, 1, 3})
                for (std::uint16_t maxRows : {0, 1, 4})
                    for (bool countOnly : {false, true}) {
                        SCOPED_TRACE(std::string(o.name) + ", " + f.name + ", rejects " + std::to_string(rejects) +
                                     ", max rows " + std::to_string(maxRows) + (countOnly ? ", count only" : ""));
                        RequestSpec req;
                        req.terms = f.terms;
                        req.rejects = rejects;
                        req.maxRows = maxRows;
                        // With no fields requested a row carries its bookmark and no data, which
                        // is what the count only runs check.
                        if (!countOnly)
                            req.fields = {{RECLEN, 0}};
                        int requests = 0;
                        const std::vector<Row> got = readAll(o.first, o.ext, o.keynum, req, &requests);
                        std::vector<std::uint32_t> marks;
                        for (const Row& r : got) {
                            marks.push_back(r.bookmark);
                            if (countOnly) {
                                EXPECT_TRUE(r.data.empty());
                            } else {
                                ASSERT_EQ(r.data.size(), RECLEN);
                                EXPECT_TRUE(f.keep(decode(r.data)));
                            }
                        }
                        EXPECT_EQ(marks, expected);
                        // Shows that the row limit really applies: at one row a request, three
                        // matches take at least three requests.
                        if (maxRows == 1 && expected.size() >= 3) {
                            EXPECT_GE(requests, 3);
                        }
                    }
        }
    }
}

TEST_F(Extended, SelectedFieldsComeInTheirOrder)
{
    RequestSpec req;
    // Each field is a length and an offset. Amount, name and tag are asked for out of record
    // order, and a row must be the 4 + 20 + 1 = 25 bytes in the order of the request.
    req.fields = {{4, 24}, {20, 4}, {1, 28}};
    req.withCurrent = true;
    req.maxRows = 3;
    ASSERT_EQ(call(12, 0), 0);
    ASSERT_EQ(call(36, 0, req.bytes()), 0);
    const std::vector<Row> got = rows();
    ASSERT_EQ(got.size(), 3u);
    for (std::size_t i = 0; i < got.size(); ++i) {
        const Person p = personOf(static_cast<int>(i) + 1);
        std::vector<unsigned char> want = i32(p.amount);
        const std::vector<unsigned char> n = text(p.name, 20);
        want.insert(want.end(), n.begin(), n.end());
        want.push_back(p.tag);
        EXPECT_EQ(got[i].data, want) << "row " << i;
    }
}

TEST_F(Extended, AReplyEndsOnARowBoundaryWithinTheRoomOffered)
{
    RequestSpec req;
    req.fields = {{RECLEN, 0}};
    // A row costs 2 bytes for its length, 4 for its bookmark and 32 of data, 38 in all, and the
    // reply starts with a 2-byte count. So 39 bytes hold no row and give 22, 40 hold one, 115
    // still only two, and 116 hold three.
    const std::size_t row = 2 + 4 + RECLEN;
    struct Case {
        std::size_t room;
        short status;
        std::size_t rows;
    } cases[] = {
        {2 + row - 1, 22, 0}, {2 + row, 0, 1}, {2 + 2 * row + row - 1, 0, 2}, {2 + 3 * row, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("room " + std::to_string(c.room));
        ASSERT_EQ(call(12, 0), 0);
        req.withCurrent = true;
        ASSERT_EQ(call(36, 0, req.bytes(), c.room), c.status);
        EXPECT_LE(datalen, c.room);
        EXPECT_EQ(rows().size(), c.rows);
        if (c.rows == 0)
            continue;
        // The next request goes on with the record that did not fit.
        req.withCurrent = false;
        ASSERT_EQ(call(36, 0, req.bytes(), 2 + row), 0);
        ASSERT_EQ(rows().size(), 1u);
        EXPECT_EQ(decode(rows()[0].data).id, static_cast<int>(c.rows) + 1);
    }
}

TEST_F(Extended, RejectsEndARequestWith60AndThePositionIsTheLastRecordExamined)
{
    // amount = 24: id 2 (74 - 50) is the only match among ids 1 to 10.
    RequestSpec req;
    req.terms = {term(1, 24, EQ, i32(24))};
    req.fields = {{RECLEN, 0}};
    // Only rejected records count towards the limit; the match on id 2 does not, so the fifth
    // reject comes at the sixth record.
    req.rejects = 5;
    req.withCurrent = true;
    ASSERT_EQ(call(12, 0), 0);
    ASSERT_EQ(call(36, 0, req.bytes()), 60);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(decode(rows()[0].data).id, 2);
    // Ids 1, 3, 4, 5 and 6 were rejected: the handle stands on id 6.
    ASSERT_EQ(call(6, 0), 0);
    EXPECT_EQ(decode(reply()).id, 7);
}

TEST_F(Extended, AFirstTermOnTheKeyEndsTheReadWith64)
{
    RequestSpec req;
    // Amounts lie between -50 and 49, so the second term is always true and the id alone decides.
    // In id order, id 4 is the first to fail the leading term, and no later id can pass it.
    req.terms = {term(1, 0, LT, i32(4), 1), term(1, 24, NE, i32(12345))};
    req.fields = {{RECLEN, 0}};
    // Must exceed the 57 records that fail the filter, or the read on the name key would stop with
    // 60 before it reaches the end.
    req.rejects = 100;
    req.withCurrent = true;
    ASSERT_EQ(call(12, 0), 0);
    ASSERT_EQ(call(36, 0, req.bytes()), 64);
    EXPECT_EQ(rows().size(), 3u);
    // Id 4 proved the end and is the position; on the name key nothing is
    // proved and the read runs to its end.
    ASSERT_EQ(call(6, 0), 0);
    EXPECT_EQ(decode(reply()).id, 5);
    ASSERT_EQ(call(12, 1), 0);
    ASSERT_EQ(call(36, 1, req.bytes()), 9);
    EXPECT_EQ(rows().size(), 3u);
}

TEST_F(Extended, RejectCountZeroStopsAfterTheEnginesOwnBudget)
{
    // A table larger than the budget, where nothing matches.
    const std::uint32_t budget = hvn::engine::extended::OWN_REJECT_BUDGET;
    ASSERT_EQ(call(19, 0), 0);
    // With the 60 records of the fixture the table holds the budget plus 70. The first request
    // uses up the budget and ends with 60; the second finds only the remaining 70 and reaches the
    // end of the file. The new ids start at 1000 to stay clear of the existing ones.
    for (std::uint32_t i = 0; i < budget + 10; ++i) {
        Person p{static_cast<std::int32_t>(1000 + i), "zz", 0, 2};
        ASSERT_EQ(call(2, 0, image(p)), 0);
    }
    ASSERT_EQ(call(20, 0), 0);
    RequestSpec req;
    req.terms = {term(1, 24, EQ, i32(99999))};
    req.fields = {{RECLEN, 0}};
    req.rejects = 0;
    req.withCurrent = true;
    ASSERT_EQ(call(33, 0), 0);
    ASSERT_EQ(call(38, 0, req.bytes()), 60);
    EXPECT_TRUE(rows().empty());
    req.withCurrent = false;
    EXPECT_EQ(call(38, 0, req.bytes()), 9);
}

TEST_F(Extended, RequestsThatDoNotAddUpAreRefused)
{
    RequestSpec good;
    good.terms = {term(1, 24, EQ, i32(24))};
    good.fields = {{RECLEN, 0}};
    const std::vector<unsigned char> base = good.bytes();
    // Returns a copy of the valid request with one edit, so a case differs from an accepted
    // request in a single respect. The edits below reach the total length at byte 0, the header
    // text at 2, the term count at 6, the value length of the term at 9, its link at 14 and the
    // field count 6 bytes before the end.
    auto with = [&](std::function<void(std::vector<unsigned char>&)> f) {
        std::vector<unsigned char> b = base;
        f(b);
        return b;
    };
    // The term compares 4 bytes, so position 29 would need bytes 29 to 32 of a record that ends at
    // byte 31.
    auto beyond = [](std::uint16_t pos) {
        RequestSpec r;
        r.terms = {term(1, pos, EQ, i32(1))};
        r.fields = {{RECLEN, 0}};
        return r.bytes();
    };
    RequestSpec fieldBeyond;
    // Eight bytes from offset 28 reach to 36, past the 32 of the record.
    fieldBeyond.fields = {{8, RECLEN - 4}};
    RequestSpec badOperator;
    badOperator.terms = {term(1, 24, 7, i32(1))};
    badOperator.fields = {{RECLEN, 0}};
    RequestSpec otherBeyond;
    // The field compared with starts at 30 and needs 4 bytes, so it ends 2 bytes beyond the
    // record; the first field, at offset 0, is valid.
    otherBeyond.terms = {fieldTerm(1, 4, 0, EQ, RECLEN - 2)};
    otherBeyond.fields = {{RECLEN, 0}};
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        std::size_t room;
        short status;
    } cases[] = {
        {"length beyond the buffer", base, base.size() - 1, 22},
        {"length shorter than the parts", with([](std::vector<unsigned char>& b) { b[0] = static_cast<unsigned char>(b[0] - 1); }), 0, 22},
        {"length longer than the parts", with([](std::vector<unsigned char>& b) { b.push_back(0); b[0]++; }), 0, 22},
        {"term count too large", with([](std::vector<unsigned char>& b) { b[6] = 2; }), 0, 22},
        {"field count too large", with([](std::vector<unsigned char>& b) { b[b.size() - 6] = 2; }), 0, 22},
        {"term value past the end", with([](std::vector<unsigned char>& b) { b[9] = 0xFF; }), 0, 22},
        {"unknown header text", with([](std::vector<unsigned char>& b) { b[2] = 'X'; }), 0, 22},
        {"unknown link", with([](std::vector<unsigned char>& b) { b[14] = 3; }), 0, 22},
        {"shorter than a header", std::vector<unsigned char>{6, 0, 'U', 'C', 0, 0}, 6, 22},
        {"term beyond the record", beyond(RECLEN - 3), 0, 65},
        {"compared field beyond the record", otherBeyond.bytes(), 0, 65},
        {"returned field beyond the record", fieldBeyond.bytes(), 0, 65},
        {"unknown operator", badOperator.bytes(), 0, 62},
        {"a type without compare rule", [] { RequestSpec r; r.terms = {term(5, 24, EQ, i32(1))}; return r.bytes(); }(), 0, 62},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(call(12, 0), 0);
        // Unless a case sets its own room, 4096 bytes more than the request are offered, so that a
        // 22 cannot come from a lack of room for the reply.
        EXPECT_EQ(call(36, 0, c.bytes, c.room ? c.room : c.bytes.size() + 4096), c.status);
        EXPECT_EQ(datalen, 0u) << "a refused request returns no data";
        // The position stays where it was.
        ASSERT_EQ(call(6, 0), 0);
        // The read before the refused request stood on id 1, so id 2 shows that the refusal did
        // not move it.
        EXPECT_EQ(decode(reply()).id, 2);
    }
}

TEST_F(Extended, ServerFormFindsByKeyPreparesFiltersAndLeavesBookmarksOut)
{
    const SessionId s = e.openSession();
    unsigned char pb[128] = {};
    openAs(s, pb);
    RequestSpec req;
    req.localForm = false;
    req.fields = {{RECLEN, 0}};
    req.maxRows = 3;
    req.rejects = 100;
    // 72 and 73 start at the key buffer's value, the record found included.
    std::fill(key.begin(), key.end(), 0);
    std::memcpy(key.data(), i32(10).data(), 4);
    ASSERT_EQ(callOn(s, pb, 72, 0, req.bytes()), 0);
    std::vector<int> ids;
    for (const Row& r : rows())
        ids.push_back(decode(r.data).id);
    EXPECT_EQ(ids, (std::vector<int>{10, 11, 12}));
    // The key buffer is shared by all calls of the fixture, so the start value is written again
    // before each seek rather than trusted to have survived the last one.
    std::memcpy(key.data(), i32(10).data(), 4);
    ASSERT_EQ(callOn(s, pb, 73, 0, req.bytes()), 0);
    ids.clear();
    for (const Row& r : rows())
        ids.push_back(decode(r.data).id);
    EXPECT_EQ(ids, (std::vector<int>{10, 9, 8}));
    // The local engine has no such operations.
    EXPECT_EQ(call(72, 0, RequestSpec().bytes()), 41);

    // Rows without bookmarks.
    req.noBookmarks = true;
    std::memcpy(key.data(), i32(1).data(), 4);
    ASSERT_EQ(callOn(s, pb, 72, 0, req.bytes()), 0);
    // Rows without bookmarks leave no slot to skip, hence the 0; parsing with the usual 4 would
    // take record bytes for a bookmark.
    EXPECT_EQ(rows(0).size(), 3u);
    req.noBookmarks = false;

    // A prepared filter: the handle and the terms with their values.
    RequestSpec prep = req;
    prep.terms = {term(1, 24, GT, i32(0), 0x20)};
    prep.prepareForward = true;
    ASSERT_EQ(callOn(s, pb, 74, 0, prep.bytes()), 0);
    // The reply to a prepare is the 2-byte handle alone, without any rows.
    ASSERT_EQ(datalen, 2u);
    std::uint16_t handle;
    std::memcpy(&handle, data.data(), 2);
    EXPECT_NE(handle, 0);
    // The filter was prepared with the value 0, so 20 and -30 show that the value sent with the
    // handle is the one that counts.
    for (std::int32_t value : {0, 20, -30}) {
        SCOPED_TRACE("value " + std::to_string(value));
        RequestSpec plain = req;
        plain.terms = {term(1, 24, GT, i32(value))};
        RequestSpec named;
        named.localForm = false;
        named.preparedHandle = true;
        // In a request that names a prepared filter the handle travels in the place of the reject
        // count. The request sets no fields and no row limit of its own; equal replies show that
        // these come from the prepared request.
        named.rejects = handle;
        named.terms = plain.terms;
        std::memcpy(key.data(), i32(1).data(), 4);
        ASSERT_EQ(callOn(s, pb, 72, 0, plain.bytes()), 0);
        const std::vector<unsigned char> want = reply();
        std::memcpy(key.data(), i32(1).data(), 4);
        ASSERT_EQ(callOn(s, pb, 72, 0, named.bytes()), 0);
        EXPECT_EQ(reply(), want);
    }
    RequestSpec unknown;
    unknown.localForm = false;
    unknown.preparedHandle = true;
    // This session has prepared one filter so far, so the next number is one it was never given.
    unknown.rejects = static_cast<std::uint16_t>(handle + 1);
    EXPECT_EQ(callOn(s, pb, 72, 0, unknown.bytes()), 3021);
    // Another connection does not know the handle, nor does a new session
    // after this one ended.
    const SessionId other = e.openSession();
    unsigned char pb2[128] = {};
    openAs(other, pb2);
    unknown.rejects = handle;
    std::memcpy(key.data(), i32(1).data(), 4);
    EXPECT_EQ(callOn(other, pb2, 72, 0, unknown.bytes()), 3021);
    // A connection keeps a bounded number of filters.
    short st = 0;
    int kept = 0;
    // The counter advances only after a prepare that succeeded, so at the end kept is the number
    // of filters accepted and st the status of the refusal. The bound of 5000 ends the loop if no
    // limit ever applies.
    for (; kept < 5000 && (st = callOn(other, pb2, 74, 0, prep.bytes())) == 0; ++kept) {
    }
    EXPECT_EQ(st, 61);
    EXPECT_EQ(kept, 1024);
    e.closeSession(s);
    e.closeSession(other);
}

namespace {

// Reduces a row to what the multi-key test compares. The slot is a bookmark or the index of the
// key, depending on the request; an id of 0 is free to mean no record, as real ids start at 1.
struct Seen {
    std::uint32_t slot;
    int id;  // 0: a row without record
};

std::vector<Seen> seen(const std::vector<Row>& rows)
{
    std::vector<Seen> out;
    for (const Row& r : rows)
        out.push_back(Seen{r.bookmark, r.data.empty() ? 0 : decode(r.data).id});
    return out;
}

bool operator==(const Seen& a, const Seen& b) { return a.slot == b.slot && a.id == b.id; }
// GoogleTest finds this by the namespace of Seen and prints readable pairs when two lists differ.
void PrintTo(const Seen& s, std::ostream* os) { *os << "(" << s.slot << ", " << s.id << ")"; }

}  // namespace

TEST_F(Extended, MultiKeySeeksAnswerEveryKeyInItsOrder)
{
    const SessionId s = e.openSession();
    unsigned char pb[128] = {};
    openAs(s, pb);
    RequestSpec req;
    req.localForm = false;
    req.multiKey = true;
    req.rejects = 0;
    req.fields = {{RECLEN, 0}};

    // A unique key: one row a key, a row without data for a missing key;
    // the slots hold bookmarks.
    req.keys = {i32(5), i32(999), i32(7)};
    req.maxRows = 3;
    // 64 reports that all keys have been answered. The missing key 999 still gets its row, so the
    // rows stay in step with the keys.
    ASSERT_EQ(callOn(s, pb, 95, 0, req.bytes()), 64);
    std::vector<Seen> got = seen(rows());
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].id, 5);
    EXPECT_EQ(got[1].id, 0);
    EXPECT_EQ(got[2].id, 7);
    // The position is the last record found.
    ASSERT_EQ(callOn(s, pb, 6, 0, {}), 0);
    EXPECT_EQ(decode(reply()).id, 8);

    // Bookmarks as keys.
    const auto order = plainOrder(12, 6, 0);
    RequestSpec marks = req;
    // In a multi-key request this flag says that the keys are bookmarks. The third record in id
    // order is id 3, and a bookmark that leads nowhere yields a row with slot 0 and no data.
    marks.withCurrent = true;
    marks.keys = {le(order[2].first, 4), le(0xFFFFFF, 4)};
    ASSERT_EQ(callOn(s, pb, 95, 0, marks.bytes()), 64);
    got = seen(rows());
    EXPECT_EQ(got, (std::vector<Seen>{{order[2].first, 3}, {0, 0}}));

    // A key with duplicates: every record of a key, tagged with its index.
    RequestSpec names = req;
    names.keys = {text("beta", 20), text("zzz", 20), text("ab", 20)};
    names.maxRows = 0;
    std::vector<Seen> want;
    // Builds the expected rows key by key from plain reads on the name key. "beta" belongs to 17
    // of the 60 records and "ab" to 9, while "zzz" has none and gets one empty row, so 27 rows are
    // expected in total.
    for (std::uint32_t i = 0; i < names.keys.size(); ++i) {
        std::size_t before = want.size();
        for (const auto& r : plainOrder(12, 6, 1))
            if (text(r.second.name, 20) == names.keys[i])
                want.push_back(Seen{i, r.second.id});
        if (want.size() == before)
            want.push_back(Seen{i, 0});
    }
    ASSERT_EQ(callOn(s, pb, 95, 1, names.bytes()), 64);
    EXPECT_EQ(seen(rows()), want);

    // A reply ends on a key boundary; the keys left go in the next request.
    const std::size_t row = 2 + 4 + RECLEN;
    const std::size_t betas = static_cast<std::size_t>(std::count_if(want.begin(), want.end(),
                                                                     [](const Seen& x) { return x.slot == 0; }));
    // With 17 rows for "beta", 647 bytes are one too few and give 22, while 648 serve the first
    // key. An empty row costs 6 bytes, so 654 serve "zzz" too, and 691 are one byte short of the
    // first "ab" row, so still only two keys are served.
    struct Case {
        std::size_t room;
        short status;
        std::size_t keysServed;
    } cases[] = {
        {2 + betas * row - 1, 22, 0}, {2 + betas * row, 0, 1}, {2 + betas * row + 6, 0, 2},
        {2 + (betas + 1) * row + 6 - 1, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("room " + std::to_string(c.room));
        EXPECT_EQ(callOn(s, pb, 95, 1, names.bytes(), c.room), c.status);
        EXPECT_LE(datalen, c.room);
        std::vector<Seen> part = seen(rows());
        std::vector<Seen> prefix;
        // Keeps the rows of the keys served in full; a row of any later key in the reply would
        // mean that a key was split.
        for (const Seen& x : want)
            if (x.slot < c.keysServed)
                prefix.push_back(x);
        EXPECT_EQ(part, prefix);
    }
    e.closeSession(s);
}

// Extended reads of the local engine over fields of many types: integers of
// widths 1 to 8, signed and unsigned, bit tests, a float with NaN values,
// zero-terminated text, variable-length text with 1- and 2-byte prefixes,
// wide text and a date.  The rows of each filter, read across several
// requests, equal the records chosen by plain C++ comparisons.
#include <cmath>
#include <functional>

#include "extendedSupport.h"

using namespace enginetest;
using namespace exttest;
using hvn::engine::Engine;

namespace {

// The longest text fits exactly: LONGSTR at 50, plus 2 prefix bytes, plus 288 text bytes is 340. A
// larger text bound must raise this.
constexpr std::uint16_t RECLEN = 340;
constexpr int RECORDS = 40;

// Offsets of the fields.
enum : std::uint16_t { I8 = 0, I16 = 1, I64 = 3, U16 = 11, F32 = 13, ZSTR = 17, LSTR = 27, DATE = 38, WSTR = 42,
                       LONGSTR = 50 };

struct Rec {
    std::int8_t i8;
    std::int16_t i16;
    std::int64_t i64;
    std::uint16_t u16;
    float f32;
    std::string zstr;     // at most 9 letters
    std::string lstr;     // at most 10 letters, 1-byte prefix
    std::uint32_t date;   // day, month, year (16 bits)
    std::u16string wstr;  // 4 units
    std::string longstr;  // 2-byte prefix, at most 288 bytes
};

// Derives the whole record from its id, so the expected rows can be recomputed without storing
// them. For id 7 this gives i8 -125, i16 -13651, i64 7000000049, u16 10801, f32 -6.5, zstr "date",
// lstr "apricotb" and seven letters d as long text.
Rec recOf(int id)
{
    static const char* const words[] = {"pear", "apple", "fig", "plum", "kiwi", "apricot", "", "date"};
    Rec r;
    r.i8 = static_cast<std::int8_t>((id * 37) % 256 - 128);
    r.i16 = static_cast<std::int16_t>((id * 2731) % 65536 - 32768);
    r.i64 = (id % 2 ? 1 : -1) * static_cast<std::int64_t>(id) * 1000000007LL;
    // From id 22 on (22 * 1543 = 33946) the top bit is set, so a signed comparison of this field
    // would order those records wrongly and be noticed.
    r.u16 = static_cast<std::uint16_t>((id * 1543) % 65536);
    // Ids 9, 18, 27 and 36 hold NaN, which order() calls equal to anything. A filter for equality
    // with the pivot's -6.5 must therefore return these four as well as id 7.
    r.f32 = id % 9 == 0 ? std::nanf("") : (id - 20) * 0.5f;
    r.zstr = words[id % 8];
    r.lstr = std::string(words[(id * 3) % 8]) + static_cast<char>('a' + id % 3);
    r.date = static_cast<std::uint32_t>((2000 + id % 5) << 16 | (1 + id % 12) << 8 | (1 + id % 28));
    const char16_t w[] = {static_cast<char16_t>(0x3042 + id % 4), u'x', static_cast<char16_t>(0x00E9 + id % 2), u'z'};
    r.wstr.assign(w, 4);
    // Lengths run past 255, which one prefix byte could not hold: id 20 has 820 % 280 = 260 bytes,
    // stored by image() as 4 and 1.
    r.longstr = std::string(static_cast<std::size_t>((id * 41) % 280), static_cast<char>('a' + id % 4));
    return r;
}

std::vector<unsigned char> image(const Rec& r)
{
    std::vector<unsigned char> b(RECLEN, 0);
    b[I8] = static_cast<unsigned char>(r.i8);
    std::memcpy(&b[I16], &r.i16, 2);
    std::memcpy(&b[I64], &r.i64, 8);
    std::memcpy(&b[U16], &r.u16, 2);
    std::memcpy(&b[F32], &r.f32, 4);
    std::memcpy(&b[ZSTR], r.zstr.data(), r.zstr.size());
    b[LSTR] = static_cast<unsigned char>(r.lstr.size());
    std::memcpy(&b[LSTR + 1], r.lstr.data(), r.lstr.size());
    std::memcpy(&b[DATE], &r.date, 4);
    std::memcpy(&b[WSTR], r.wstr.data(), 8);
    b[LONGSTR] = static_cast<unsigned char>(r.longstr.size() & 0xFF);
    b[LONGSTR + 1] = static_cast<unsigned char>(r.longstr.size() >> 8);
    std::memcpy(&b[LONGSTR + 2], r.longstr.data(), r.longstr.size());
    return b;
}

template <typename T>
int order(T a, T b)
{
    return a < b ? -1 : (a > b ? 1 : 0);  // NaN compares equal
}
// The common part decides first; when it is equal, the shorter text sorts first. The pivot's seven
// letters d and id 3's 123 letters d agree over seven bytes, so their lengths decide.
int bytesOrder(const std::string& a, const std::string& b)
{
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    return c ? (c < 0 ? -1 : 1) : order(a.size(), b.size());
}
// Yields 0 when l has each bit that r asks for, which judge() reads as a match for 8 and as a miss
// for 9. With r = 5, l = 7 leaves 5 - 5 = 0, while l = 6 leaves 5 - 4 = 1.
int bitTest(std::int64_t l, std::int64_t r) { return (r - (l & r)) == 0 ? 0 : 1; }

bool judge(std::uint8_t op, int c)
{
    switch (op) {
    case 1: case 8: return c == 0;
    case 2: return c > 0;
    case 3: return c < 0;
    case 4: case 9: return c != 0;
    case 5: return c >= 0;
    default: return c <= 0;
    }
}

// Pairs the engine's filter term with an independent C++ comparison of the same field; both halves
// must agree on signedness and length.
struct Column {
    const char* name;
    std::function<TermSpec(std::uint8_t op, const Rec& v)> term;
    std::function<int(const Rec& r, const Rec& v, std::uint8_t op)> compare;
};

template <typename T>
std::vector<unsigned char> bytesOf(const T& v)
{
    std::vector<unsigned char> b(sizeof v);
    std::memcpy(b.data(), &v, sizeof v);
    return b;
}

std::vector<Column> columns()
{
    const std::uint8_t WHOLE = 0x10;
    return {
        {"int8", [](std::uint8_t op, const Rec& v) { return term(1, I8, op, bytesOf(v.i8)); },
         [](const Rec& r, const Rec& v, std::uint8_t op) { return op >= 8 ? bitTest(r.i8, v.i8) : order(r.i8, v.i8); }},
        {"int16", [](std::uint8_t op, const Rec& v) { return term(1, I16, op, bytesOf(v.i16)); },
         [](const Rec& r, const Rec& v, std::uint8_t op) { return op >= 8 ? bitTest(r.i16, v.i16) : order(r.i16, v.i16); }},
        {"int64", [](std::uint8_t op, const Rec& v) { return term(1, I64, op, bytesOf(v.i64)); },
         [](const Rec& r, const Rec& v, std::uint8_t op) { return op >= 8 ? bitTest(r.i64, v.i64) : order(r.i64, v.i64); }},
        {"uint16", [](std::uint8_t op, const Rec& v) { return term(14, U16, op, bytesOf(v.u16)); },
         [](const Rec& r, const Rec& v, std::uint8_t op) {
             // Widening the signed form repeats bit 15 in the upper bits of both sides, so a mask
             // of 0x8001 still asks for bits 15 and 0 and nothing else.
             return op >= 8 ? bitTest(static_cast<std::int16_t>(r.u16), static_cast<std::int16_t>(v.u16))
                            : order(r.u16, v.u16);
         }},
        {"float", [](std::uint8_t op, const Rec& v) { return term(2, F32, op, bytesOf(v.f32)); },
         [](const Rec& r, const Rec& v, std::uint8_t) { return order(r.f32, v.f32); }},
        {"zstring", [](std::uint8_t op, const Rec& v) { return term(11, ZSTR, op, text(v.zstr, 10)); },
         [](const Rec& r, const Rec& v, std::uint8_t) { return order(r.zstr, v.zstr); }},
        {"lstring, 1-byte prefix",
         [=](std::uint8_t op, const Rec& v) {
             std::vector<unsigned char> b(1, static_cast<unsigned char>(v.lstr.size()));
             b.insert(b.end(), v.lstr.begin(), v.lstr.end());
             return term(10, LSTR, static_cast<std::uint8_t>(op | WHOLE), b);
         },
         [](const Rec& r, const Rec& v, std::uint8_t) { return bytesOrder(r.lstr, v.lstr); }},
        {"lstring, 2-byte prefix",
         [=](std::uint8_t op, const Rec& v) {
             std::vector<unsigned char> b = le(v.longstr.size(), 2);
             b.insert(b.end(), v.longstr.begin(), v.longstr.end());
             return term(10, LONGSTR, static_cast<std::uint8_t>(op | WHOLE), b);
         },
         [](const Rec& r, const Rec& v, std::uint8_t) { return bytesOrder(r.longstr, v.longstr); }},
        {"date", [](std::uint8_t op, const Rec& v) { return term(3, DATE, op, bytesOf(v.date)); },
         [](const Rec& r, const Rec& v, std::uint8_t) { return order(r.date, v.date); }},
        {"wide string",
         [](std::uint8_t op, const Rec& v) {
             std::vector<unsigned char> b(8);
             std::memcpy(b.data(), v.wstr.data(), 8);
             return term(25, WSTR, op, b);
         },
         [](const Rec& r, const Rec& v, std::uint8_t) {
             // Compares storage bytes rather than 16-bit units. On a little-endian machine the low
             // byte counts first: id 8 starts with 42 30 and the pivot with 45 30, so id 8 sorts
             // lower.
             const int c = std::memcmp(r.wstr.data(), v.wstr.data(), 8);
             return c < 0 ? -1 : (c > 0 ? 1 : 0);
         }},
    };
}

}  // namespace

TEST(ExtendedTypes, EveryOperatorOnEveryTypeGivesThePlainComparisonsRows)
{
    TempDir dir;
    const std::string path = dir.file("types.dat");
    Engine e;
    unsigned char pb[128] = {};
    std::vector<unsigned char> data(65536);
    std::vector<unsigned char> key(255, 0);
    unsigned int len = 0;
    // The data buffer carries the request in and the reply out, so a request has to be copied in
    // anew for each call. An insert passes the record's length, other calls the full buffer as
    // room for the reply.
    auto call = [&](unsigned short op, const std::vector<unsigned char>& in) {
        std::copy(in.begin(), in.end(), data.begin());
        len = static_cast<unsigned int>(op == 2 ? in.size() : data.size());
        return e.call(0, op, pb, data.data(), &len, key.data(), static_cast<unsigned short>(key.size()), 0, nullptr);
    };
    {
        std::vector<unsigned char> b = Spec(RECLEN).key({{I64 + 1, 8, 0x0002, 1}}).bytes(1024);
        len = static_cast<unsigned int>(b.size());
        std::string k = path;
        unsigned char cpb[128] = {};
        ASSERT_EQ(e.call(0, 14, cpb, b.data(), &len, &k[0], static_cast<unsigned short>(k.size()), 0, nullptr), 0);
        unsigned char owner[2] = {};
        len = 2;
        ASSERT_EQ(e.call(0, 0, pb, owner, &len, &k[0], static_cast<unsigned short>(k.size() + 1), 0, nullptr), 0);
    }
    for (int id = 1; id <= RECORDS; ++id)
        ASSERT_EQ(call(2, image(recOf(id))), 0);
    const Rec pivot = recOf(7);  // its long text is short: a 2-byte prefix on a short value
    Rec bits = pivot;
    // Each mask has two bits set, so a record with just one of them must fail the test. The 64-bit
    // mask uses bits 0 and 32, one in each half.
    bits.i8 = 0x05, bits.i16 = 0x0101, bits.i64 = 0x0100000001LL, bits.u16 = 0x8001;
    for (const Column& col : columns())
        for (std::uint8_t op : {1, 2, 3, 4, 5, 6, 8, 9}) {
            const bool bitOp = op >= 8;
            if (bitOp && (col.name[0] != 'i' && col.name[0] != 'u'))
                continue;
            const Rec& v = bitOp ? bits : pivot;
            for (bool physical : {true, false}) {
                SCOPED_TRACE(std::string(col.name) + " op " + std::to_string(op) + (physical ? " physical" : " key"));
                std::vector<std::int64_t> want;
                for (int id = 1; id <= RECORDS; ++id)
                    if (judge(op, col.compare(recOf(id), v, op)))
                        want.push_back(recOf(id).i64);
                // The ids were visited in insertion order, which is the expected physical order.
                // Key order follows the signed i64 value instead: ids 40, 38 and so on down to 2,
                // then 1, 3 up to 39.
                if (!physical)
                    std::sort(want.begin(), want.end());
                RequestSpec req;
                req.terms = {col.term(op, v)};
                req.rejects = 3;
                // Four rows per request force the scan to resume: not-equal on int64 matches 39
                // records and needs at least ten requests.
                req.maxRows = 4;
                req.fields = {{8, I64}};
                // The positioning call below stands on the first record, which has not been judged
                // yet, so the first request includes it. Later requests start from a record
                // already judged and must leave it out, or it could be returned twice.
                req.withCurrent = true;
                ASSERT_EQ(call(physical ? 33 : 12, {}), 0);
                std::vector<std::int64_t> got;
                short st = 0;
                for (int n = 0; n < 200 && (st == 0 || st == 60); ++n) {
                    st = call(physical ? 38 : 36, req.bytes());
                    std::vector<Row> rows;
                    // Parsed before the status is judged, since the reply that ends the scan may
                    // still carry rows.
                    ASSERT_TRUE(parseRows(data.data(), len, 4, rows)) << "status " << st;
                    for (const Row& r : rows) {
                        std::int64_t x;
                        std::memcpy(&x, r.data.data(), 8);
                        got.push_back(x);
                    }
                    req.withCurrent = false;
                }
                EXPECT_TRUE(st == 9 || st == 64) << "status " << st;
                EXPECT_EQ(got, want);
            }
        }
}

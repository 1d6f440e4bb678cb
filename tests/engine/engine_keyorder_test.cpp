// Key order: for every key type and segment flag, random values read back in
// key order come out in the type's own order (and, for equal values, in the
// order they were inserted); descending segments reverse it, null keys leave
// records out, auto-increment fills in values.  The reference orders below
// are written from the value layouts, independently of the engine's encoding.
#include <algorithm>
#include <functional>
#include <random>

#include "engineTestSupport.h"

using namespace enginetest;

namespace {

using Bytes = std::vector<unsigned char>;
using Gen = std::function<Bytes(std::mt19937&, std::size_t len)>;
using Cmp = std::function<int(const Bytes&, const Bytes&)>;

// Three-way comparison that needs nothing but operator<, so it serves numbers, strings, tuples and
// byte vectors alike. 0.0 and -0.0 come out equal.
template <typename T>
int sign(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

// Reads a little-endian signed integer of 1 to 8 bytes. An empty value is not allowed, because the
// sign is taken from the last byte.
std::int64_t sle(const Bytes& b)
{
    std::uint64_t v = 0;
    for (std::size_t i = b.size(); i-- > 0;)
        v = (v << 8) | b[i];
    // Fills the bytes above a short negative value with ones: FE FF becomes 0xFFFE and then -2.
    // Eight bytes are left out because they need no extension and a shift by 64 is undefined.
    if (b.size() < 8 && (b.back() & 0x80))
        v |= ~0ull << (8 * b.size());
    return static_cast<std::int64_t>(v);
}
std::uint64_t ule(const Bytes& b)
{
    std::uint64_t v = 0;
    for (std::size_t i = b.size(); i-- > 0;)
        v = (v << 8) | b[i];
    return v;
}

// Fills all n bytes at random. In about a quarter of the values every byte after the first is then
// 0 or FF, which also brings values close to zero on both sides for the signed integers.
Bytes randomBytes(std::mt19937& g, std::size_t n)
{
    Bytes b(n);
    for (auto& x : b)
        x = static_cast<unsigned char>(g());
    // small values collide often, so equal keys occur
    if (g() % 4 == 0)
        for (std::size_t i = 1; i < n; ++i)
            b[i] = (g() % 2) ? 0 : 0xFF;
    return b;
}

// Draws the first `used` bytes from the alphabet and leaves the rest zero. The alphabet is
// measured with strlen, so it cannot itself contain a zero byte.
Bytes fromAlphabet(std::mt19937& g, std::size_t n, const char* alphabet, std::size_t used)
{
    Bytes b(n, 0);
    const std::size_t k = std::strlen(alphabet);
    for (std::size_t i = 0; i < used && i < n; ++i)
        b[i] = static_cast<unsigned char>(alphabet[g() % k]);
    return b;
}

int cmpBytes(const Bytes& a, const Bytes& b) { return sign(a, b); }

// Any size other than 4 is read as 8 bytes, so callers must pass 4 or 8. The bytes are taken in
// the host's order, the same way fltGen writes them.
double ieeeValue(const Bytes& b)
{
    if (b.size() == 4) {
        float f;
        std::memcpy(&f, b.data(), 4);
        return f;
    }
    double d;
    std::memcpy(&d, b.data(), 8);
    return d;
}

// The exponent is the last byte and zero there means the value is 0. The sign is the top bit of
// the byte before it, where the mantissa's implied leading 1 belongs. For 00 00 00 81 the mantissa
// is 0x800000 / 2^24 = 0.5 and the exponent 129 - 128 = 1, which gives 1.0.
long double mbfValue(const Bytes& b)
{
    const std::size_t n = b.size();
    const int exponent = b[n - 1];
    if (!exponent)
        return 0;
    long double mantissa = (b[n - 2] & 0x7F) | 0x80;
    for (std::size_t i = n - 2; i-- > 0;)
        mantissa = mantissa * 256 + b[i];
    mantissa /= std::pow(2.0L, 8.0L * (n - 1));
    const long double v = std::ldexp(mantissa, exponent - 128);
    return (b[n - 2] & 0x80) ? -v : v;
}

// A sign and a digit string (leading zeros kept: equal lengths compare as numbers).
struct Digits {
    bool negative;
    std::string digits;
};
// Both digit strings must have the same length, since they are compared as text. Minus zero counts
// as zero, so it ties with plus zero. For two negatives the result is turned round: "12" is above
// "07", so -12 sorts before -7.
int cmpDigits(const Digits& x, const Digits& y)
{
    auto zero = [](const Digits& d) { return d.digits.find_first_not_of('0') == std::string::npos; };
    const bool nx = x.negative && !zero(x), ny = y.negative && !zero(y);
    if (nx != ny)
        return nx ? -1 : 1;
    const int c = sign(x.digits, y.digits);
    return nx ? -c : c;
}
// Each byte holds two digits except the last, whose low half is the sign: 12 3D gives the digits
// 123 and a minus. D and B mean negative, anything else positive.
Digits packed(const Bytes& b)
{
    Digits d{false, ""};
    for (std::size_t i = 0; i < b.size(); ++i) {
        d.digits += static_cast<char>('0' + (b[i] >> 4));
        if (i + 1 < b.size())
            d.digits += static_cast<char>('0' + (b[i] & 15));
    }
    const int s = b.back() & 15;
    d.negative = s == 0xD || s == 0xB;
    return d;
}
// The last byte carries both a digit and the sign. The alphabet has the digits 0 to 9 for positive
// values first, then 0 to 9 for negative ones. With numAlpha, "12K" has K at position 12, so it
// reads as -122. The last byte must occur in the alphabet, because the result of the search is
// used unchecked.
Digits overpunch(const Bytes& b, const char* alphabet)
{
    Digits d{false, std::string(b.begin(), b.end())};
    const char* hit = std::strchr(alphabet, b.back());
    const int pos = static_cast<int>(hit - alphabet);
    d.digits.back() = static_cast<char>('0' + pos % 10);
    d.negative = pos >= 10;
    return d;
}

Bytes genPacked(std::mt19937& g, std::size_t n)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(((g() % 10) << 4) | (g() % 10));
    // A third of the values keep just the last digit, so repeated values, zeros and minus zeros
    // turn up.
    if (g() % 3 == 0)
        for (std::size_t i = 0; i + 1 < n; ++i)
            b[i] = 0;
    b[n - 1] = static_cast<unsigned char>((b[n - 1] & 0xF0) | ((g() % 2) ? 0x0C : 0x0D));
    return b;
}
// The alphabet must have at least twenty characters. Zero digits are drawn more often than the
// others, so leading zeros are common.
Bytes genOverpunch(std::mt19937& g, std::size_t n, const char* alphabet)
{
    Bytes b(n);
    for (std::size_t i = 0; i + 1 < n; ++i)
        b[i] = static_cast<unsigned char>('0' + ((g() % 3 == 0) ? 0 : g() % 10));
    b[n - 1] = static_cast<unsigned char>(alphabet[g() % 20]);
    return b;
}

unsigned char upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// Content first, then length: a value sorts before every longer value it begins.
int cmpPrefixed(const Bytes& a, const Bytes& b, std::size_t prefix, bool fold)
{
    auto content = [&](const Bytes& v) {
        std::size_t n = prefix == 1 ? v[0] : (v[0] | (v[1] << 8));
        // A length larger than the room behind the prefix is cut to that room. Bytes after the
        // content are not compared.
        n = std::min(n, v.size() - prefix);
        Bytes c(v.begin() + prefix, v.begin() + prefix + n);
        if (fold)
            for (auto& x : c)
                x = upper(x);
        return c;
    };
    return sign(content(a), content(b));
}
Bytes genPrefixed(std::mt19937& g, std::size_t n, std::size_t prefix)
{
    // The whole field is filled with letters, even past the length set below, so an engine order
    // that looked at the unused tail would differ from the reference. With n = 300 and a 2-byte
    // prefix the length runs from 0 to 298 and needs its high byte.
    Bytes b = fromAlphabet(g, n, "ab\1", n);
    const std::size_t room = n - prefix;
    const std::size_t used = g() % (room + 1);
    b[0] = static_cast<unsigned char>(used & 0xFF);
    if (prefix == 2)
        b[1] = static_cast<unsigned char>(used >> 8);
    return b;
}

// Splits the bytes into little-endian 16-bit units. With `terminated`, the first zero unit ends
// the value and what follows does not count.
std::vector<std::uint16_t> units(const Bytes& b, bool terminated)
{
    std::vector<std::uint16_t> u;
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
        std::uint16_t x = static_cast<std::uint16_t>(b[i] | (b[i + 1] << 8));
        if (terminated && x == 0)
            break;
        u.push_back(x);
    }
    return u;
}
Bytes genWide(std::mt19937& g, std::size_t n)
{
    // 0x00E9 and 0x0100 tell unit order from byte order: stored as E9 00 and 00 01, a plain byte
    // comparison would put them the wrong way round. The zero unit ends a wzstring in the middle,
    // with noise behind it.
    static const std::uint16_t pool[] = {0x0041, 0x00E9, 0x4E00, 0xFF21, 0x0000, 0x0100};
    Bytes b(n, 0);
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        std::uint16_t x = pool[g() % 6];
        b[i] = x & 0xFF;
        b[i + 1] = x >> 8;
    }
    return b;
}

// One key type under test. gen must return exactly len bytes, and cmp gives the sign of the
// reference order, already reversed for descending cases. nullValue matters only with NULL_ALL.
struct Case {
    const char* name;
    std::uint8_t type;
    std::uint16_t len;
    std::uint16_t flags;
    Gen gen;
    Cmp cmp;
    std::uint8_t nullValue = 0;
};

constexpr std::uint16_t DESC = 0x0040, NOCASE = 0x0400, NULL_ALL = 0x0008;

std::vector<Case> cases()
{
    Cmp sInt = [](const Bytes& a, const Bytes& b) { return sign(sle(a), sle(b)); };
    Cmp uInt = [](const Bytes& a, const Bytes& b) { return sign(ule(a), ule(b)); };
    Cmp flt = [](const Bytes& a, const Bytes& b) { return sign(ieeeValue(a), ieeeValue(b)); };
    Cmp mbf = [](const Bytes& a, const Bytes& b) { return sign(mbfValue(a), mbfValue(b)); };
    Gen any = randomBytes;
    // Mixes special values, among them both zeros and very small ones, with integers from -10000
    // to 10000 scaled by powers of two. It makes no NaN, which has no place in an order.
    Gen fltGen = [](std::mt19937& g, std::size_t n) {
        static const double specials[] = {0.0, -0.0, 1.0, -1.0, 1e300, -1e-300, 1e-40, -1e30};
        double d = (g() % 3 == 0) ? specials[g() % 8] : std::ldexp(double(int(g() % 20001) - 10000), int(g() % 60) - 30);
        Bytes b(n);
        if (n == 4) {
            float f = static_cast<float>(d);
            std::memcpy(b.data(), &f, 4);
        } else {
            std::memcpy(b.data(), &d, 8);
        }
        return b;
    };
    Gen mbfGen = [](std::mt19937& g, std::size_t n) {
        Bytes b = randomBytes(g, n);
        if (g() % 5 == 0)
            b[n - 1] = 0;  // zero, whatever the mantissa says
        return b;
    };
    // The year in bytes 2 and 3 weighs most and is signed, then come byte 1 and byte 0. The
    // generator gives arbitrary bytes, so the order must also hold for values that are no calendar
    // dates.
    Cmp date = [](const Bytes& a, const Bytes& b) {
        auto t = [](const Bytes& v) { return std::make_tuple(std::int16_t(v[2] | (v[3] << 8)), v[1], v[0]); };
        return sign(t(a), t(b));
    };
    Cmp time = [](const Bytes& a, const Bytes& b) {
        auto t = [](const Bytes& v) { return std::make_tuple(v[3], v[2], v[1], v[0]); };
        return sign(t(a), t(b));
    };
    Cmp dec = [](const Bytes& a, const Bytes& b) { return cmpDigits(packed(a), packed(b)); };
    // Position 0 to 9 is a positive last digit and 10 to 19 a negative one, as overpunch()
    // expects. In saAlpha, Q is +1 and q is -1.
    const char* numAlpha = "{ABCDEFGHI}JKLMNOPQR";
    const char* saAlpha = "PQRSTUVWXYpqrstuvwxy";
    Cmp num = [=](const Bytes& a, const Bytes& b) { return cmpDigits(overpunch(a, numAlpha), overpunch(b, numAlpha)); };
    Cmp numSa = [=](const Bytes& a, const Bytes& b) { return cmpDigits(overpunch(a, saAlpha), overpunch(b, saAlpha)); };
    // Here the sign is a byte of its own at the end, so the digits are everything before it.
    Cmp numSts = [](const Bytes& a, const Bytes& b) {
        auto d = [](const Bytes& v) { return Digits{v.back() == '-', std::string(v.begin(), v.end() - 1)}; };
        return cmpDigits(d(a), d(b));
    };
    // genOverpunch picks one of twenty characters for the last byte, so ten of each sign give plus
    // and minus equal chances.
    Gen stsGen = [](std::mt19937& g, std::size_t n) {
        Bytes b = genOverpunch(g, n, "++++++++++----------");
        return b;
    };
    // The length varies from 0 to n with zeros behind it. The byte 1 sorts just above that padding
    // and below the letters, and the mixed case gives the case-insensitive order something to
    // fold.
    Gen text = [](std::mt19937& g, std::size_t n) { return fromAlphabet(g, n, "aAbB\1", g() % (n + 1)); };
    Cmp folded = [](const Bytes& a, const Bytes& b) {
        Bytes x = a, y = b;
        for (auto& c : x)
            c = upper(c);
        for (auto& c : y)
            c = upper(c);
        return sign(x, y);
    };
    Cmp zstr = [](const Bytes& a, const Bytes& b) {
        auto z = [](const Bytes& v) { return Bytes(v.begin(), std::find(v.begin(), v.end(), 0)); };
        return sign(z(a), z(b));
    };
    Cmp wide = [](const Bytes& a, const Bytes& b) { return sign(units(a, false), units(b, false)); };
    Cmp wideZ = [](const Bytes& a, const Bytes& b) { return sign(units(a, true), units(b, true)); };
    Gen pref1 = [](std::mt19937& g, std::size_t n) { return genPrefixed(g, n, 1); };
    Gen pref2 = [](std::mt19937& g, std::size_t n) { return genPrefixed(g, n, 2); };
    Cmp lstr = [](const Bytes& a, const Bytes& b) { return cmpPrefixed(a, b, 1, false); };
    Cmp lstrFold = [](const Bytes& a, const Bytes& b) { return cmpPrefixed(a, b, 1, true); };
    Cmp var2 = [](const Bytes& a, const Bytes& b) { return cmpPrefixed(a, b, 2, false); };

    // The lambdas copy the comparers and alphabets they use, because they outlive this function.
    // Each name also becomes a test name and the random seed, so names must stay distinct once
    // their punctuation is replaced by underscores.
    return {
        {"integer 1", 1, 1, 0, any, sInt}, {"integer 2", 1, 2, 0, any, sInt}, {"integer 3", 1, 3, 0, any, sInt},
        {"integer 4", 1, 4, 0, any, sInt}, {"integer 8", 1, 8, 0, any, sInt},
        {"integer 4 descending", 1, 4, DESC, any, [=](const Bytes& a, const Bytes& b) { return -sInt(a, b); }},
        {"currency", 19, 8, 0, any, sInt},
        {"unsigned 2", 14, 2, 0, any, uInt}, {"unsigned 4", 14, 4, 0, any, uInt}, {"unsigned 8", 14, 8, 0, any, uInt},
        {"logical 2", 7, 2, 0, any, uInt}, {"timestamp", 20, 8, 0, any, uInt},
        {"float 4", 2, 4, 0, fltGen, flt}, {"float 8", 2, 8, 0, fltGen, flt},
        {"float 8 descending", 2, 8, DESC, fltGen, [=](const Bytes& a, const Bytes& b) { return -flt(a, b); }},
        {"bfloat 4", 9, 4, 0, mbfGen, mbf}, {"bfloat 8", 9, 8, 0, mbfGen, mbf},
        {"date", 3, 4, 0, any, date}, {"time", 4, 4, 0, any, time},
        {"decimal 5", 5, 5, 0, genPacked, dec}, {"money 8", 6, 8, 0, genPacked, dec},
        {"numeric 6", 8, 6, 0, [=](std::mt19937& g, std::size_t n) { return genOverpunch(g, n, numAlpha); }, num},
        {"numericsa 6", 18, 6, 0, [=](std::mt19937& g, std::size_t n) { return genOverpunch(g, n, saAlpha); }, numSa},
        {"numericsts 6", 17, 6, 0, stsGen, numSts},
        {"string", 0, 6, 0, text, cmpBytes},
        {"string case-insensitive", 0, 6, NOCASE, text, folded},
        {"string descending", 0, 6, DESC, text, [](const Bytes& a, const Bytes& b) { return -cmpBytes(a, b); }},
        {"zstring", 11, 6, 0, text, zstr},
        {"lstring", 10, 6, 0, pref1, lstr},
        {"lstring case-insensitive", 10, 6, NOCASE, pref1, lstrFold},
        {"myvarchar 2-byte length", 40, 300, 0, pref2, var2},
        {"wstring", 25, 8, 0, genWide, wide}, {"wzstring", 26, 8, 0, genWide, wideZ},
        {"null key", 14, 2, NULL_ALL, [](std::mt19937& g, std::size_t n) {
             Bytes b = randomBytes(g, n);
             // A third of the values consist of the null byte alone; they must be missing from the
             // key while their records are still inserted.
             if (g() % 3 == 0)
                 std::fill(b.begin(), b.end(), 0x20);
             return b;
         }, uInt, 0x20},
    };
}

// googletest finds this by its name and argument type and prints the case name in failure
// messages.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class KeyOrder : public ::testing::TestWithParam<Case> {};

}  // namespace

// Inserts all values in one request, works out the expected serials from the reference order, and
// then compares them with what the engine returns walking the key both ways.
TEST_P(KeyOrder, EngineOrderIsTheTypeOrder)
{
    const Case& c = GetParam();
    BTRCALLID_PTR fn = entry();
    ASSERT_NE(fn, nullptr);
    TempDir dir;
    const std::string path = dir.file("k.dat");
    // record: the value, then a 4-byte serial that tells the insertion order
    const std::uint16_t reclen = static_cast<std::uint16_t>(c.len + 4);
    // Flags 1 and 2, duplicates and modifiable, are added to every case. Without the first, the
    // repeated values would be refused. Key positions count from 1, so the key covers the value at
    // the start of the record.
    ASSERT_EQ(createFile(fn, path, std::move(Spec(reclen).key({{1, c.len, static_cast<std::uint16_t>(c.flags | 0x0001 | 0x0002), c.type, c.nullValue}}))), 0);
    ClientId client;
    Table t(fn, &client);
    // The largest batch is that of the 300-byte case: 2 + 150 * (2 + 304) = 45902 bytes.
    t.data.resize(65536);
    ASSERT_EQ(t.open(path), 0);
    t.key.resize(c.len);
    // The seed comes from the name, so a case draws the same values on each run with the same
    // standard library, and renaming it draws others.
    std::mt19937 g(std::hash<std::string>()(c.name));
    constexpr int N = 150;
    std::vector<Bytes> values;
    // The request starts with a 2-byte record count, then holds a 2-byte length and the bytes of
    // each record. A 4-byte integer key makes records of 8 bytes and entries of 10.
    Bytes req = le(N, 2);
    for (int i = 0; i < N; ++i) {
        Bytes v = c.gen(g, c.len);
        values.push_back(v);
        Bytes r = v;
        Bytes serial = le(i, 4);
        r.insert(r.end(), serial.begin(), serial.end());
        Bytes n = le(r.size(), 2);
        req.insert(req.end(), n.begin(), n.end());
        req.insert(req.end(), r.begin(), r.end());
    }
    ASSERT_EQ(t.call(40, 0, req.data(), static_cast<unsigned>(req.size())), 0);

    // The expected order: stable sort by the reference order, null keys left out.
    std::vector<int> expected;
    // A value is left out only if the case has NULL_ALL and every byte equals nullValue. One
    // differing byte keeps it in.
    for (int i = 0; i < N; ++i)
        if (!((c.flags & NULL_ALL) && std::all_of(values[i].begin(), values[i].end(),
                                                  [&](unsigned char x) { return x == c.nullValue; })))
            expected.push_back(i);
    // The sort has to be stable: ties stay in the order of their index, which is the insertion
    // order the engine must reproduce.
    std::stable_sort(expected.begin(), expected.end(),
                     [&](int a, int b) { return c.cmp(values[a], values[b]) < 0; });
    std::vector<int> forward, backward;
    // Operation 12 gets the first record and 6 the next. The serial sits right behind the value,
    // at offset c.len. A nonzero status of any kind ends the walk, and one that came too early
    // shows up as a short list below.
    for (short st = t.call(12, 0); st == 0; st = t.call(6, 0))
        forward.push_back(static_cast<int>(t.u32(c.len)));
    for (short st = t.call(13, 0); st == 0; st = t.call(7, 0))
        backward.push_back(static_cast<int>(t.u32(c.len)));
    // Equal values keep their insertion order: forward as inserted, backward
    // as the mirror of it (the last inserted first).
    const std::vector<int> reversed(expected.rbegin(), expected.rend());
    EXPECT_EQ(forward, expected) << c.name;
    EXPECT_EQ(backward, reversed) << c.name;
    // Every value is found again by get equal, at the first of its equals.
    for (int i : {expected.front(), expected[expected.size() / 2], expected.back()}) {
        ASSERT_EQ(t.seek(5, 0, values[i]), 0) << c.name;
        // Compared by the reference order and not byte by byte, since equal values can differ in
        // their bytes, such as the two zeros or letters of different case.
        EXPECT_EQ(c.cmp(Bytes(t.data.begin(), t.data.begin() + c.len), values[i]), 0);
    }
    t.close();
}

// googletest accepts only letters, digits and underscores in these names, so "float 8" becomes
// "float_8".
INSTANTIATE_TEST_SUITE_P(Types, KeyOrder, ::testing::ValuesIn(cases()), [](const auto& info) {
    std::string n = info.param.name;
    for (auto& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

TEST(KeyOrderSegments, SegmentsCompareInTurnAndAutoIncrementFillsIn)
{
    BTRCALLID_PTR fn = entry();
    TempDir dir;
    const std::string path = dir.file("s.dat");
    // key 0: auto-increment; key 1: integer ascending, then string descending
    ASSERT_EQ(createFile(fn, path, std::move(Spec(16).key({{1, 4, 0x0002, 15}}).key({{5, 2, 0x0003, 1}, {7, 4, 0x0043, 0}}))), 0);
    ClientId client;
    Table t(fn, &client);
    ASSERT_EQ(t.open(path), 0);
    // Groups 1 and 2 each occur twice with the smaller name inserted first, so insertion order
    // cannot pass for descending order. The -3 checks that the group is compared as signed.
    struct Row {
        std::int16_t group;
        const char* name;
    } rows[] = {{2, "bbbb"}, {1, "aaaa"}, {2, "dddd"}, {1, "cccc"}, {-3, "zzzz"}};
    for (const Row& r : rows) {
        // The first four bytes stay zero, which asks the engine to assign the key value.
        Bytes rec(16, 0);
        std::memcpy(rec.data() + 4, &r.group, 2);
        std::memcpy(rec.data() + 6, r.name, 4);
        ASSERT_EQ(t.insert(rec), 0);
        EXPECT_NE(t.u32(0), 0u) << "the engine filled in the value and returned it";
    }
    std::vector<std::uint32_t> ids;
    for (short st = t.call(12, 0); st == 0; st = t.call(6, 0))
        ids.push_back(t.u32(0));
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
    std::vector<std::string> names;
    for (short st = t.call(12, 1); st == 0; st = t.call(6, 1))
        names.emplace_back(reinterpret_cast<const char*>(t.data.data()) + 6, 4);
    // The group decides first: -3, then 1 with cccc before aaaa, then 2 with dddd before bbbb.
    EXPECT_EQ(names, (std::vector<std::string>{"zzzz", "cccc", "aaaa", "dddd", "bbbb"}));
    // an explicit value is kept, and the next one continues above it
    Bytes rec(16, 0);
    std::uint32_t forty = 40;
    std::memcpy(rec.data(), &forty, 4);
    ASSERT_EQ(t.insert(rec), 0);
    // Back to zero, so the engine assigns again. The highest value is now 40, not 5, so the result
    // must be 41.
    std::memset(rec.data(), 0, 4);
    rec[6] = 'q';
    ASSERT_EQ(t.insert(rec), 0);
    EXPECT_EQ(t.u32(0), 41u);
    t.close();
}

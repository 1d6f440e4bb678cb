// The compare functions order values exactly as the engine's key entries do:
// sign(compare(a, b)) = sign(memcmp(encodeSegment(a), encodeSegment(b))),
// over random values of every type, length and flag both sides define.
#include "db/protocol/qorp/fieldComp.h"
#include "db/protocol/qorp/fieldTypes.h"
#include "engine/core/keyCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace hvn::db::protocol::qorp;
using hvn::engine::Segment;
using hvn::engine::encodeSegment;
namespace keyFlag = hvn::engine::keyFlag;

namespace {

// std::string::compare promises only a sign, so its result is reduced before it is matched with
// that of the compare function.
int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Chooses how the bytes of a test value are made. It does not select a compare rule, which is why
// dates and decimals can use the integer kind: edge bytes are all they need.
enum class valueKind
{
    integer,  // bytes, biased to the edges of the value range
    floating,
    text,
    wide,
    varText,  // a length prefix within the field's room, then data
    varWide,
};

struct orderCase
{
    uchar_qv type;
    // The full field length, which for the two kinds with a length prefix includes the prefix.
    ushort_qv len;
    // Goes into both the compare flags and the flags of the key segment, so both sides fold case
    // together.
    bool ci;
    uchar_qv charset;
    valueKind kind;
};

// All values come from one generator, so a fixed seed repeats the same run. Adding a case or a
// draw changes every value made after it.
class valueMaker
{
public:
    explicit valueMaker(std::uint64_t seed) : m_rnd(seed) {}

    std::string make(const orderCase& c)
    {
        std::string v(c.len, '\0');
        switch (c.kind)
        {
        case valueKind::integer:
            for (char& ch : v)
                ch = pick("\x00\x01\x7f\x80\xff", 5);
            break;
        case valueKind::floating:
            return floating(c.len);
        case valueKind::text:
            for (char& ch : v)
                ch = textByte();
            break;
        case valueKind::wide:
            fillWide(&v[0], c.len);
            break;
        case valueKind::varText:
        case valueKind::varWide:
        {
            const std::size_t prefix = c.len < 256 ? 1 : 2;
            const std::size_t room = c.len - prefix;
            // The length counts bytes for wide text too, so it can be odd and end in the middle of
            // a unit.
            const std::size_t n = small(room);
            v[0] = static_cast<char>(n & 0xFF);
            if (prefix == 2)
                v[1] = static_cast<char>(n >> 8);
            // The bytes after the data are garbage neither side may read.
            if (c.kind == valueKind::varWide)
                fillWide(&v[prefix], room);
            else
                for (std::size_t i = prefix; i < v.size(); ++i)
                    v[i] = textByte();
            break;
        }
        }
        return v;
    }

    // A near copy: one or two units changed, or the length moved by one.
    std::string mutate(const orderCase& c, std::string v)
    {
        const bool var = c.kind == valueKind::varText || c.kind == valueKind::varWide;
        // About half of the changes to a prefixed value touch only its length, which tests the
        // rule for values where one is the start of the other.
        if (var && m_rnd() % 2)
        {
            const std::size_t prefix = c.len < 256 ? 1 : 2;
            // The casts to unsigned keep a length byte such as 0xFF at 255; a signed char would
            // turn it into -1.
            std::size_t n = static_cast<unsigned char>(v[0]) | (prefix == 2 ? static_cast<unsigned char>(v[1]) << 8 : 0);
            // The length moves down by one or up by one but never leaves the room of the field.
            // With a field of 6 and a one-byte prefix the room is 5: a length of 5 can shrink to 4
            // or stay, and a length of 0 can only grow to 1.
            n = (m_rnd() % 2 && n > 0) ? n - 1 : (n < c.len - prefix ? n + 1 : n);
            v[0] = static_cast<char>(n & 0xFF);
            if (prefix == 2)
                v[1] = static_cast<char>(n >> 8);
            return v;
        }
        // A float is replaced as a whole, because changing single bytes could produce a NaN, for
        // which compare and key order differ.
        if (c.kind == valueKind::floating)
            return floating(c.len);
        // The replacement bytes come from a second value of the same case, so they are drawn from
        // the same pool as the rest.
        const std::string other = make(c);
        const int changes = 1 + static_cast<int>(m_rnd() % 2);
        for (int i = 0; i < changes; ++i)
        {
            // Starts behind the prefix, since a random byte there could claim more data than the
            // field holds.
            std::size_t at = var ? (c.len < 256 ? 1 : 2) : 0;
            at += m_rnd() % (v.size() - at);
            // The new byte may equal the old one, so some pairs stay identical and equality is
            // tested as well.
            v[at] = other[at];
        }
        return v;
    }

private:
    std::mt19937_64 m_rnd;

    // The pool size is passed in because the pools begin with a zero byte, which would end a
    // normal string at once.
    char pick(const char* pool, std::size_t n)
    {
        // One byte in four is any byte.
        if (m_rnd() % 4 == 0)
            return static_cast<char>(m_rnd() & 0xFF);
        return pool[m_rnd() % n];
    }
    // The pool mixes letters with ASCII characters that lie next to them, where a wrong fold range
    // would show, and with high bytes, some of which start a two-byte character in certain sets.
    // The literal is split after \x00 because the following 'a' would otherwise be read as part of
    // the hex escape.
    char textByte() { return pick("\x00" "aAzZ_`[@0\x81\x82\xa4\xe0\xff\x7f", 16); }

    std::size_t small(std::size_t room)
    {
        if (room == 0)
            return 0;
        // Half of the lengths are spread over the whole room. The others are at most 3, or at most
        // the room if that is smaller, so empty values and short common prefixes occur often even
        // in a field of 300 bytes.
        return (m_rnd() % 2) ? m_rnd() % (room + 1) : m_rnd() % (room < 4 ? room + 1 : 4);
    }

    void fillWide(char* p, std::size_t bytes)
    {
        // The pair 0x00FF and 0x0100 sorts one way as units and the other way as stored bytes, and
        // values from 0x8000 up would turn negative in a signed comparison.
        static const std::uint16_t pool[] = {0, 'a', 'A', 'z', 'Z', '_', 0x00FF, 0x0100, 0xFF21, 0xD800, 0xFFFF};
        for (std::size_t i = 0; i + 1 < bytes; i += 2)
        {
            std::uint16_t u = (m_rnd() % 4 == 0) ? static_cast<std::uint16_t>(m_rnd()) : pool[m_rnd() % 11];
            // Copied with memcpy because a one-byte length prefix puts the units at odd offsets.
            std::memcpy(p + i, &u, 2);
        }
        // An odd room leaves one byte that belongs to no unit, as with a field of 301: its
        // two-byte prefix leaves 299.
        if (bytes % 2)
            p[bytes - 1] = textByte();
    }

    std::string floating(std::size_t len)
    {
        // Holds both zeros, denormal numbers, very large values and both infinities. NaN is left
        // out because it has no common order on the two sides and is covered by a separate test.
        static const double pool[] = {0.0, -0.0, 1.0, -1.0, 1e-310, -1e-310, 1e300, -1e300,
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity(), 0.5, 2.0};
        // The other half are whole numbers from -1000 to 999 scaled by powers of two from -30 to
        // 29, which gives ordinary values of both signs.
        double d = (m_rnd() % 2) ? pool[m_rnd() % 12]
                                 : std::ldexp(static_cast<double>(m_rnd() % 2000) - 1000.0, static_cast<int>(m_rnd() % 60) - 30);
        if (len == 4)
        {
            float f = static_cast<float>(d);
            return std::string(reinterpret_cast<const char*>(&f), 4);
        }
        return std::string(reinterpret_cast<const char*>(&d), 8);
    }
};

std::vector<orderCase> orderCases()
{
    std::vector<orderCase> cases;
    // Each of the widths from 1 to 8 is tried, because odd widths such as 3 or 5 have no machine
    // type of their own and are easily compared by the wrong rule.
    for (ushort_qv len = 1; len <= 8; ++len)
        for (uchar_qv type : {ft_integer, ft_uinteger, ft_set, ft_autoIncUnsigned})
            cases.push_back({type, len, false, 0, valueKind::integer});
    for (uchar_qv type : {ft_autoinc, ft_currency, ft_timestamp, ft_logical, ft_enum, ft_myyear})
        cases.push_back({type, type == ft_myyear ? ushort_qv(1) : ushort_qv(type == ft_autoinc ? 4 : 8), false, 0,
                         valueKind::integer});
    cases.push_back({ft_logical, 2, false, 0, valueKind::integer});
    cases.push_back({ft_enum, 2, false, 0, valueKind::integer});
    cases.push_back({ft_date, 4, false, 0, valueKind::integer});
    cases.push_back({ft_time, 4, false, 0, valueKind::integer});
    cases.push_back({ft_mydate, 3, false, 0, valueKind::integer});
    cases.push_back({ft_float, 4, false, 0, valueKind::floating});
    cases.push_back({ft_float, 8, false, 0, valueKind::floating});
    // 5.6 time forms and decimals: byte-ordered images.
    for (ushort_qv len : {3, 4, 5, 6})
        cases.push_back({ft_mytime, len, false, 0, valueKind::integer});
    for (ushort_qv len : {5, 6, 7, 8})
        cases.push_back({ft_mydatetime, len, false, 0, valueKind::integer});
    for (ushort_qv len : {4, 5, 6, 7})
        cases.push_back({ft_mytimestamp, len, false, 0, valueKind::integer});
    for (ushort_qv len : {1, 5, 9, 16})
        cases.push_back({ft_mydecimal, len, false, 0, valueKind::integer});
    for (bool ci : {false, true})
        for (uchar_qv cs : {0, 11, 19, 2})
        {
            // The character set matters only for folding case, so without the case flag the first
            // set stands for all of them.
            if (!ci && cs)
                continue;
            for (ushort_qv len : {1, 2, 5, 12})
            {
                cases.push_back({ft_zstring, len, ci, cs, valueKind::text});
                cases.push_back({ft_string, len, ci, cs, valueKind::text});
                cases.push_back({ft_mychar, len, ci, cs, valueKind::text});
            }
            // A length of 2 leaves a single data byte behind the prefix, and 300 is the one length
            // here that needs a two-byte prefix.
            for (ushort_qv len : {2, 6, 40, 300})
            {
                cases.push_back({ft_lstring, len, ci, cs, valueKind::varText});
                cases.push_back({ft_myvarchar, len, ci, cs, valueKind::varText});
                cases.push_back({ft_myvarbinary, len, ci, cs, valueKind::varText});
            }
        }
    for (bool ci : {false, true})
    {
        for (ushort_qv len : {2, 6, 20})
        {
            cases.push_back({ft_wstring, len, ci, 0, valueKind::wide});
            cases.push_back({ft_mywchar, len, ci, 0, valueKind::wide});
            cases.push_back({ft_wzstring, len, ci, 0, valueKind::wide});
        }
        // The first three lengths are odd so that whole units remain after the one-byte prefix,
        // for example 9 - 1 = 8.
        for (ushort_qv len : {3, 9, 41, 301})
        {
            cases.push_back({ft_mywvarchar, len, ci, 0, valueKind::varWide});
            cases.push_back({ft_mywvarbinary, len, ci, 0, valueKind::varWide});
        }
    }
    return cases;
}

// The segment is described with the same type, length, character set and case flag that select the
// compare function. If one of them were left out, the two sides would follow different rules and
// the comparison would mean nothing.
std::string entry(const orderCase& c, const std::string& v)
{
    Segment seg;
    seg.length = c.len;
    seg.type = c.type;
    seg.charset = c.charset;
    seg.flags = c.ci ? keyFlag::CASE_INSENSITIVE : 0;
    std::string out;
    encodeSegment(seg, reinterpret_cast<const unsigned char*>(v.data()), out);
    return out;
}

int prefixBytes(const orderCase& c)
{
    const bool var = c.kind == valueKind::varText || c.kind == valueKind::varWide;
    // Must use the same limit as valueMaker, which writes one length byte below 256 and two from
    // there on. Otherwise the compare function would take a length byte for data.
    return var ? (c.len < 256 ? 1 : 2) : 0;
}

TEST(KeyOrder, CompareAgreesWithTheKeyEntries)
{
    valueMaker maker(20261226);
    for (const orderCase& c : orderCases())
    {
        // The whole flag is required here: without it "abcd" against "abc" would compare as 0,
        // while their key entries differ.
        const char logType = static_cast<char>(eEqual | CMPLOGICAL_VAR_COMP_ALL | (c.ci ? CMPLOGICAL_CASEINSENSITIVE : 0));
        compareFunc f = selectCompareFunc(c.type, c.len, logType, prefixBytes(c), c.charset);
        ASSERT_NE(nullptr, f) << int(c.type);
        int failures = 0;
        // Stops after three failures in a case, so one wrong rule does not flood the log but the
        // remaining cases still run.
        for (int i = 0; i < 3000 && failures < 3; ++i)
        {
            const std::string a = maker.make(c);
            // Odd rounds use a near copy, because two independent values mostly differ in their
            // first bytes and would rarely test the later ones or the length.
            const std::string b = (i % 2) ? maker.mutate(c, a) : maker.make(c);
            const std::string ea = entry(c, a), eb = entry(c, b);
            // std::string compares its bytes as unsigned and then puts the shorter string first,
            // so entries of different lengths have a defined order too.
            const int expected = sign(ea.compare(eb));
            const int got = sign(f(a.data(), b.data(), c.len));
            if (expected != got)
            {
                ++failures;
                ADD_FAILURE() << "type " << int(c.type) << " len " << c.len << " ci " << c.ci << " charset "
                              << int(c.charset) << ": key order " << expected << ", compare " << got;
            }
        }
    }
}

TEST(KeyOrder, NaNEqualsEverythingButSortsLastInKeys)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const orderCase c = {ft_float, 8, false, 0, valueKind::floating};
    const std::string n(reinterpret_cast<const char*>(&nan), 8);
    compareFunc f = selectCompareFunc(ft_float, 8, eEqual, 0);
    for (double d : {-1e300, 0.0, 1.0, std::numeric_limits<double>::infinity()})
    {
        const std::string v(reinterpret_cast<const char*>(&d), 8);
        EXPECT_EQ(0, f(n.data(), v.data(), 8));
        EXPECT_EQ(0, f(v.data(), n.data(), 8));
        // The entry of NaN is greater even than that of infinity, so a scan in key order meets NaN
        // last, while the compare function reports it as equal to each of these values.
        EXPECT_GT(entry(c, n), entry(c, v));
    }
}

}  // namespace

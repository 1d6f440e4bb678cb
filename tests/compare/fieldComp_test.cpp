// The compare and judge functions on raw field bytes.
#include "db/protocol/qorp/fieldComp.h"
#include "db/protocol/qorp/fieldTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

using namespace hvn::db::protocol::qorp;

namespace {

// A std::string carries its own length, so values with zero bytes inside stay whole.
typedef std::string bytes;

// A literal with its zero bytes.
#define B(lit) bytes(lit, sizeof(lit) - 1)

// Reduces a result to -1, 0 or 1, so a table row needs to state only the direction and not the
// size of the difference.
int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Builds the low w bytes of v with the lowest byte first, whatever the byte order of the host. For
// example le(256, 3) gives 00 01 00. Bits above the width are dropped.
bytes le(std::uint64_t v, int w)
{
    bytes b;
    for (int i = 0; i < w; ++i)
        b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return b;
}

// Takes the bytes of v as they lie in memory, which is the form the float rules read.
template <typename F>
bytes raw(F v)
{
    return bytes(reinterpret_cast<const char*>(&v), sizeof(v));
}

// Puts a one-byte length before the data, so the data may have at most 255 bytes: a length of 300
// would be stored as 44. Longer values in the table therefore write their prefix with le(n, 2).
bytes var1(const bytes& data) { return le(data.size(), 1) + data; }

// Writes each UTF-16 unit as two bytes, low byte first, and adds no terminator, so a zero unit
// appears only where a row asks for one.
bytes units(const std::u16string& s)
{
    bytes b;
    for (char16_t u : s)
        b += le(u, 2);
    return b;
}

const char CI = static_cast<char>(CMPLOGICAL_CASEINSENSITIVE);
const char WHOLE = CMPLOGICAL_VAR_COMP_ALL;
const char BITS = eBitAnd;

struct ruleCase
{
    const char* what;
    uchar_qv type;
    // Used twice: to select the function and as the compare length in the call.
    ushort_qv len;
    char logType;
    // The number of bytes in the length prefix, or 0 for types without one.
    int sizeBytes;
    bytes left, right;
    // For a bit test, 0 means that the left side has all bits of the right side, and any other
    // sign means that at least one is missing.
    int expected;  // sign
    // With 0 the row also checks the overload that takes no character set.
    uchar_qv charset;
};

// Many integer rows are chosen so that comparing by value and comparing by bytes give opposite
// results. In a six-byte field 256 is stored as 00 01 00 and so on, and 1 as 01 00 00: by bytes
// 256 would come first, by value it is greater. The signed and unsigned rows share bit patterns in
// the same way, so that FF FF is below 1 as a signed number and above it as an unsigned one.
std::vector<ruleCase> ruleCases()
{
    // One row has NaN on the left and another on the right, and the table test also swaps the
    // sides, so both rules must give 0 for NaN in either place.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const float nanf = std::numeric_limits<float>::quiet_NaN();
    // Without the whole flag the right side acts as a prefix: "abcd" against "abc" gives 0, but
    // "abc" against "abcd" gives -1. With the flag the shorter value comes first when the shared
    // part is equal. In the multibyte rows a letter after a lead byte is not folded, so 0x82 'a'
    // against 0x82 'A' gives 1 (0x61 over 0x41), while under charset 1 the same bytes are equal.
    return {
        {"int2 -1 < 1", ft_integer, 2, 0, 0, le(0xFFFF, 2), le(1, 2), -1, 0},
        {"uint2 65535 > 1", ft_uinteger, 2, 0, 0, le(0xFFFF, 2), le(1, 2), 1, 0},
        {"int3 -8388608 < 0", ft_integer, 3, 0, 0, le(0x800000, 3), le(0, 3), -1, 0},
        {"uint3 8388608 > 0", ft_uinteger, 3, 0, 0, le(0x800000, 3), le(0, 3), 1, 0},
        {"int8 min < max", ft_integer, 8, 0, 0, le(0x8000000000000000ull, 8), le(0x7FFFFFFFFFFFFFFFull, 8), -1, 0},
        {"uint8 by value", ft_uinteger, 8, 0, 0, le(0x0100000000000000ull, 8), le(0xFF, 8), 1, 0},
        {"int6 by value, 256 > 1", ft_integer, 6, 0, 0, le(256, 6), le(1, 6), 1, 0},
        {"int6 negative", ft_integer, 6, 0, 0, le(0xFFFFFFFFFFFFull, 6), le(1, 6), -1, 0},
        {"int6 case flag: still by value", ft_integer, 6, CI, 0, le(256, 6), le(1, 6), 1, 0},
        {"ft_set 5 bytes, 256 > 1", ft_set, 5, 0, 0, le(256, 5), le(1, 5), 1, 0},
        {"uint7 by value", ft_uinteger, 7, 0, 0, le(0x01000000000000ull, 7), le(0xFFFF, 7), 1, 0},
        {"uint 12 bytes by value", ft_uinteger, 12, 0, 0, bytes(11, '\0') + "\x01", bytes(1, '\xff') + bytes(11, '\0'), 1, 0},
        {"int 12 bytes, sign in the last byte", ft_integer, 12, 0, 0, bytes(11, '\0') + "\x80", bytes(12, '\0'), -1, 0},
        {"bit test 0x0F has 0x05", ft_integer, 1, BITS, 0, le(0x0F, 1), le(0x05, 1), 0, 0},
        {"bit test 0x0F lacks 0x10", ft_uinteger, 1, BITS, 0, le(0x0F, 1), le(0x10, 1), 1, 0},
        {"bit test uint6", ft_uinteger, 6, BITS, 0, le(0x0F0000000000ull, 6), le(0x010000000000ull, 6), 0, 0},
        {"bit test uint6 missing", ft_uinteger, 6, BITS, 0, le(0x0F, 6), le(0x010000000000ull, 6), 1, 0},
        {"bit test int3 sign bit missing", ft_integer, 3, BITS, 0, le(0, 3), le(0x800000, 3), -1, 0},
        {"ft_bit bytes", ft_bit, 2, 0, 0, B("\x01\x00"), B("\x00\x01"), 1, 0},
        {"ft_bit 10 bytes: bits past 8 ignored", ft_bit, 10, BITS, 0, bytes(10, '\0'), bytes(8, '\0') + "\xff\xff", 0, 0},
        {"ft_bit 10 bytes: 8th byte tested", ft_bit, 10, BITS, 0, bytes(10, '\0'), bytes(7, '\0') + B("\x01\x00\x00"), 1, 0},
        {"ft_date signed year", ft_date, 4, 0, 0, "\x01\x01\xff\xff", B("\x01\x01\x01\x00"), -1, 0},
        {"ft_date day order", ft_date, 4, 0, 0, "\x02\x01\xd0\x07", "\x01\x02\xd0\x07", -1, 0},
        {"ft_time", ft_time, 4, 0, 0, B("\x00\x00\x00\x02"), "\x63\x3b\x3b\x01", 1, 0},
        {"double", ft_float, 8, 0, 0, raw(1.5), raw(2.5), -1, 0},
        {"double -0 = +0", ft_float, 8, 0, 0, raw(-0.0), raw(0.0), 0, 0},
        {"double NaN equals", ft_float, 8, 0, 0, raw(nan), raw(1.0), 0, 0},
        {"float", ft_float, 4, 0, 0, raw(-3.0f), raw(2.0f), -1, 0},
        {"float NaN equals", ft_float, 4, 0, 0, raw(1.0f), raw(nanf), 0, 0},
        {"float of 6 bytes: bytes", ft_float, 6, 0, 0, B("\x01\x00\x00\x00\x00\x00"), B("\x00\x01\x00\x00\x00\x00"), 1, 0},
        {"ft_string bytes past zero", ft_string, 4, 0, 0, bytes("ab\0x", 4), bytes("ab\0y", 4), -1, 0},
        {"ft_string ci", ft_string, 3, CI, 0, "ABC", "abc", 0, 0},
        {"ft_string ci past zero", ft_string, 4, CI, 0, bytes("AB\0x", 4), bytes("ab\0y", 4), -1, 0},
        {"ft_string ci _ after letters", ft_string, 1, CI, 0, "_", "a", 1, 0},
        {"ft_string ci: no fold beyond ASCII", ft_mychar, 1, CI, 0, "\xc4", "\xe4", -1, 0},
        {"ft_zstring stops at zero", ft_zstring, 4, 0, 0, bytes("ab\0x", 4), bytes("ab\0y", 4), 0, 0},
        {"ft_zstring shorter first", ft_zstring, 4, 0, 0, bytes("ab\0\0", 4), bytes("abc\0", 4), -1, 0},
        {"ft_zstring high bytes unsigned", ft_zstring, 2, 0, 0, B("\xe4\0"), B("a\0"), 1, 0},
        {"ft_zstring ci", ft_zstring, 4, CI, 0, bytes("aBc\0", 4), bytes("AbC\0", 4), 0, 0},
        {"ft_zstring ci stops at zero", ft_zstring, 4, CI, 0, bytes("a\0bx", 4), bytes("A\0cy", 4), 0, 0},
        {"sjis ci: trail byte not folded", ft_zstring, 3, CI, 0, bytes("\x82" "a\0", 3), bytes("\x82" "A\0", 3), 1, 11},
        {"sjis ci: letters folded", ft_string, 3, CI, 0, "\x82\x60" "a", "\x82\x60" "A", 0, 38},
        {"gbk ci: trail byte not folded", ft_mychar, 2, CI, 0, "\x81" "a", "\x81" "A", 1, 19},
        {"big5 ci varchar: trail byte not folded", ft_myvarchar, 3, CI, 1, var1("\xa4" "a"), var1("\xa4" "A"), 1, 2},
        {"latin1 ci: 0x82 is a letter's neighbour", ft_string, 2, CI, 0, "\x82" "a", "\x82" "A", 0, 1},
        {"wstring U+0100 > U+00FF", ft_wstring, 2, 0, 0, units(u"\u0100"), units(u"\u00ff"), 1, 0},
        {"mywchar ci", ft_mywchar, 4, CI, 0, units(u"aB"), units(u"Ab"), 0, 0},
        {"wstring past zero unit", ft_wstring, 4, 0, 0, units(std::u16string(u"\0a", 2)), units(std::u16string(u"\0b", 2)), -1, 0},
        {"wzstring stops at zero unit", ft_wzstring, 4, 0, 0, units(std::u16string(u"\0a", 2)), units(std::u16string(u"\0b", 2)), 0, 0},
        {"wzstring units unsigned", ft_wzstring, 2, 0, 0, units(u"\uff21"), units(u"a"), 1, 0},
        {"wzstring ci", ft_wzstring, 4, CI, 0, units(u"xY"), units(u"Xy"), 0, 0},
        {"varchar abcd vs abc whole", ft_myvarchar, 10, WHOLE, 1, var1("abcd"), var1("abc"), 1, 0},
        {"varchar abcd vs abc prefix", ft_myvarchar, 10, 0, 1, var1("abcd"), var1("abc"), 0, 0},
        {"varchar abc vs abcd whole", ft_myvarchar, 10, WHOLE, 1, var1("abc"), var1("abcd"), -1, 0},
        {"varchar abc vs abcd prefix", ft_myvarchar, 10, 0, 1, var1("abc"), var1("abcd"), -1, 0},
        {"varchar abc vs abd", ft_myvarchar, 10, 0, 1, var1("abc"), var1("abd"), -1, 0},
        {"varchar abc vs abd whole", ft_myvarchar, 10, WHOLE, 1, var1("abc"), var1("abd"), -1, 0},
        {"varchar ci", ft_myvarchar, 10, WHOLE | CI, 1, var1("ABC"), var1("abc"), 0, 0},
        {"varbinary ci folds too", ft_myvarbinary, 10, WHOLE | CI, 1, var1("ABC"), var1("abc"), 0, 0},
        {"varbinary bytes", ft_myvarbinary, 10, WHOLE, 1, var1("ABC"), var1("abc"), -1, 0},
        {"varchar data past zero", ft_myvarchar, 10, WHOLE, 1, var1(bytes("a\0b", 3)), var1(bytes("a\0c", 3)), -1, 0},
        {"lstring 2-byte length", ft_lstring, 300, WHOLE, 2, le(2, 2) + "ab", le(3, 2) + "abc", -1, 0},
        {"varchar 2-byte length", ft_myvarchar, 300, WHOLE, 2, le(300, 2) + bytes(300, 'a'), le(299, 2) + bytes(299, 'a'), 1, 0},
        {"wvarchar counts bytes", ft_mywvarchar, 10, WHOLE, 1, le(4, 1) + units(u"ab"), le(2, 1) + units(u"a"), 1, 0},
        {"wvarchar prefix", ft_mywvarchar, 10, 0, 1, le(4, 1) + units(u"ab"), le(2, 1) + units(u"a"), 0, 0},
        {"wvarchar ci", ft_mywvarchar, 10, WHOLE | CI, 1, le(4, 1) + units(u"aB"), le(4, 1) + units(u"Ab"), 0, 0},
        {"wvarbinary units unsigned", ft_mywvarbinary, 10, WHOLE, 1, le(2, 1) + units(u"\u0100"), le(2, 1) + units(u"\u00ff"), 1, 0},
        {"wvarbinary ci", ft_mywvarbinary, 10, WHOLE | CI, 1, le(2, 1) + units(u"A"), le(2, 1) + units(u"a"), 0, 0},
        {"mytime bytes", ft_mytime, 3, 0, 0, B("\x80\x00\x01"), B("\x80\x00\x00"), 1, 0},
        {"mydecimal bytes", ft_mydecimal, 4, 0, 0, "\x7f\xff\xff\xff", B("\x80\x00\x00\x00"), -1, 0},
        {"legacy mytime as unsigned", 56, 3, 0, 0, le(256, 3), le(1, 3), 1, 0},
    };
}

TEST(CompareRules, Table)
{
    for (const ruleCase& c : ruleCases())
    {
        SCOPED_TRACE(c.what);
        compareFunc f = selectCompareFunc(c.type, c.len, c.logType, c.sizeBytes, c.charset);
        ASSERT_NE(nullptr, f);
        // Exactly sized copies: the sanitizer sees a read past either side.
        std::vector<char> l(c.left.begin(), c.left.end()), r(c.right.begin(), c.right.end());
        // For types with a length prefix the copies are often shorter than c.len: "abc" with its
        // prefix takes 4 bytes in a field of 10. The function must therefore go by the prefix and
        // not by the length passed in.
        EXPECT_EQ(c.expected, sign(f(l.data(), r.data(), c.len)));
        // Bit tests and prefix matches are not antisymmetric.
        const bool prefixMatch = (c.type == ft_lstring || (c.type >= ft_myvarchar && c.type <= ft_mywvarbinary)) &&
                                 !(c.logType & WHOLE);
        // Swapping the sides of a bit test asks another question: 0x0F has all bits of 0x05, but
        // 0x05 lacks two bits of 0x0F. In the same way "abcd" matches the prefix "abc" with 0, but
        // the swapped call gives -1. For all other rows the swap must exactly reverse the sign.
        if (!(c.logType & BITS) && !prefixMatch)
        {
            EXPECT_EQ(-c.expected, sign(f(r.data(), l.data(), c.len)));
        }
        if (c.charset == 0)
        {
            // Comparing the function pointers shows that leaving out the character set selects the
            // very same rule as passing 0.
            EXPECT_EQ(f, selectCompareFunc(c.type, c.len, c.logType, c.sizeBytes));
        }
    }
}

TEST(CompareRules, FixedWidthRulesReadNoMoreThanLen)
{
    // A 4-byte rule called with a compare length of 2 reads 2 bytes.
    const bytes a = le(0x0102, 2), b = le(0x0103, 2);
    for (uchar_qv type : {ft_integer, ft_uinteger})
    {
        compareFunc f = selectCompareFunc(type, 4, 0, 0);
        // The vectors hold exactly two bytes, so a rule that read its full four would run past the
        // end. The values are 258 and 259, which differ only in the low byte.
        std::vector<char> l(a.begin(), a.end()), r(b.begin(), b.end());
        EXPECT_EQ(-1, f(l.data(), r.data(), 2));
    }
}

TEST(CompareRules, MultibyteFoldNeedsTheCharset)
{
    // Without a character set the trail byte is an ASCII letter and folds.
    compareFunc plain = selectCompareFunc(ft_string, 2, CI, 0);
    compareFunc sjis = selectCompareFunc(ft_string, 2, CI, 0, 11);
    // The letter after 0x82 is folded here because, without a character set, each byte is taken by
    // itself.
    EXPECT_EQ(0, plain("\x82" "a", "\x82" "A", 2));
    EXPECT_NE(0, sjis("\x82" "a", "\x82" "A", 2));
    // Lead bytes of one set are ordinary bytes in another.
    compareFunc gbk = selectCompareFunc(ft_string, 2, CI, 0, 19);
    // In set 19 the byte 0xA0 starts a two-byte character, so the letter after it is kept as it
    // is. In set 11 it stands alone, and the letter is folded.
    EXPECT_NE(0, gbk("\xa0" "a", "\xa0" "A", 2));
    EXPECT_EQ(0, sjis("\xa0" "a", "\xa0" "A", 2));
}

// A long value in record form: the length, then the address of the data.
bytes longRecord(const bytes& lenBytes, const char* data)
{
    bytes b = lenBytes;
    // Appends the bytes of the pointer itself, not the data it points to. The record does not own
    // the data, so the caller must keep it alive for as long as the record is compared.
    b.append(reinterpret_cast<const char*>(&data), sizeof(data));
    return b;
}

TEST(CompareRules, LongValues)
{
    // The records built below hold addresses into these strings, so the strings must outlive all
    // the comparisons.
    const std::string abc = "abc", abd = "abd", ABC = "ABC";
    for (int s = 1; s <= 4; ++s)
    {
        SCOPED_TRACE(s);
        // The left side is in record form throughout this test, while CMPLOGICAL_FIELD decides how
        // the right side is read. The width s is part of the layout: the address starts s bytes
        // into the record, which makes the field 8 + s bytes long.
        const bytes left = longRecord(le(3, s), abc.data());
        // Inline right side: the length and the data itself.
        compareFunc inl = selectCompareFunc(ft_mytext, static_cast<ushort_qv>(8 + s), WHOLE, s);
        // The compare length is 0 because these rules take both lengths from the values
        // themselves.
        EXPECT_EQ(0, inl(left.data(), (le(3, s) + "abc").data(), 0));
        EXPECT_EQ(-1, sign(inl(left.data(), (le(3, s) + "abd").data(), 0)));
        // The first three bytes are equal, so the lengths 3 and 4 decide, and the whole flag makes
        // the shorter value the lesser one.
        EXPECT_EQ(-1, sign(inl(left.data(), (le(4, s) + "abca").data(), 0)));
        // Record form on both sides.
        compareFunc rec = selectCompareFunc(ft_mytext, static_cast<ushort_qv>(8 + s), WHOLE | CMPLOGICAL_FIELD, s);
        EXPECT_EQ(-1, sign(rec(left.data(), longRecord(le(3, s), abd.data()).data(), 0)));
        EXPECT_EQ(0, rec(left.data(), longRecord(le(3, s), abc.data()).data(), 0));
        compareFunc blob = selectCompareFunc(ft_myblob, static_cast<ushort_qv>(8 + s), WHOLE | CMPLOGICAL_FIELD, s);
        compareFunc blobCi = selectCompareFunc(ft_myblob, static_cast<ushort_qv>(8 + s), WHOLE | CI | CMPLOGICAL_FIELD, s);
        EXPECT_NE(0, blob(left.data(), longRecord(le(3, s), ABC.data()).data(), 0));
        // The case flag also folds binary long values, just as it does for the short varbinary
        // types in the table.
        EXPECT_EQ(0, blobCi(left.data(), longRecord(le(3, s), ABC.data()).data(), 0));
        // Prefix match without the whole flag; a null address is empty.
        compareFunc prefix = selectCompareFunc(ft_myjson, static_cast<ushort_qv>(8 + s), CMPLOGICAL_FIELD, s);
        // The right length is 2, so only the "ab" of "abd" takes part, and "abc" starts with it.
        // The third byte would make the values differ if it were read.
        EXPECT_EQ(0, prefix(left.data(), longRecord(le(2, s), abd.data()).data(), 0));
        EXPECT_EQ(1, rec(left.data(), longRecord(le(0, s), nullptr).data(), 0));
        // The left record claims five bytes but has a null address. It must count as empty, equal
        // to a record of length 0, and the address must not be followed.
        EXPECT_EQ(0, rec(longRecord(le(5, s), nullptr).data(), longRecord(le(0, s), nullptr).data(), 0));
    }
    // With a 2-byte length the inline value's data starts after two bytes.
    compareFunc two = selectCompareFunc(ft_mytext, 10, WHOLE, 2);
    EXPECT_EQ(0, two(longRecord(le(3, 2), abc.data()).data(), (le(3, 2) + "abc").data(), 0));
}

// Types with a client-side comparison, whatever the length and flags.
bool compared(int type)
{
    // The type codes are listed by hand, apart from the selection code, so a rule that is added or
    // lost there shows up as a mismatch here. When a type gains or loses its comparison, this set
    // has to change with it.
    static const std::set<int> types = {0,  1,  2,  3,  4,  7,  10, 11, 12, 14, 15, 16, 19, 20, 25, 26, 40, 41, 42,
                                        43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 54, 55, 56, 57, 58, 59, 60, 61, 62};
    return types.count(type) != 0;
}

// For these types the width of the length prefix also says where the address or the data starts,
// so selection succeeds only for prefixes of 1 to 4 bytes.
bool isLongType(int type) { return type == 50 || type == 51 || type == 60 || type == 61; }

TEST(CompareRules, SelectionOverEveryTypeLengthAndFlag)
{
    // Covers the small integer widths, some lengths beyond them, and both sides of the step from
    // 255 to 256.
    const ushort_qv lens[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 255, 256};
    const int flags[] = {0, 8, 16, 64, 128, 8 | 128, 16 | 64 | 128, 32};
    // Both sides zero: every rule finds them equal, and reads inside the
    // exactly sized buffers (a zero length prefix reads no data; a zero
    // long-value address is an empty value).
    for (int type = 0; type < 256; ++type)
        for (ushort_qv len : lens)
            for (int flag : flags)
                for (int op = 0; op < 16; op += 5)
                    for (int sizeBytes = 0; sizeBytes <= 5; ++sizeBytes)
                    {
                        // The operator code sits in the low four bits and is stepped through 0, 5,
                        // 10 and 15. The flag 8 lies in the same four bits, so the bit test is
                        // combined with other codes as well.
                        const char logType = static_cast<char>(flag | op);
                        compareFunc f = selectCompareFunc(static_cast<uchar_qv>(type), len, logType, sizeBytes);
                        // Neither the length nor the flags appear in this condition: they may
                        // change which rule is chosen, but must not make a supported type lose its
                        // comparison.
                        const bool expectNull =
                            !compared(type) || (isLongType(type) && (sizeBytes < 1 || sizeBytes > 4));
                        // An assertion that ends the test is used because the loops make 786432
                        // combinations, and one broken type would otherwise report thousands of
                        // failures.
                        ASSERT_EQ(expectNull, f == nullptr)
                            << "type " << type << " len " << len << " flags " << flag << " sizeBytes " << sizeBytes;
                        if (!f)
                            continue;
                        // Even a length of 0 needs room for the length prefix and an 8-byte
                        // address, since the long-value rules read both whatever length is passed.
                        const std::size_t room = std::max<std::size_t>(len, sizeBytes + 8);
                        std::vector<char> a(room, 0), b(room, 0);
                        ASSERT_EQ(0, f(a.data(), b.data(), len)) << "type " << type << " len " << len;
                    }
}

TEST(CompareRules, NamedNulls)
{
    EXPECT_EQ(nullptr, selectCompareFunc(ft_decimal, 8, eEqual, 0));
    EXPECT_EQ(nullptr, selectCompareFunc(ft_datetime, 8, eEqual, 0));
    EXPECT_EQ(nullptr, selectCompareFunc(ft_myfixedbinary, 10, eEqual, 0));
    // This type does have a comparison. It is refused here, and in the next check, only because a
    // prefix of 0 or 5 bytes is outside the range of 1 to 4.
    EXPECT_EQ(nullptr, selectCompareFunc(ft_mytext, 10, eEqual, 0));
    EXPECT_EQ(nullptr, selectCompareFunc(ft_mytext, 13, eEqual, 5));
}

TEST(CompareU16, UnitsAsUnsignedNumbers)
{
    const bytes a = units(u"a\u00ff\u8000"), b = units(u"a\u0100\u0001");
    // The count is in units, so 3 means six bytes. The second unit decides: 0x00FF is below
    // 0x0100, although its first stored byte, FF, is the larger one.
    EXPECT_EQ(-1, compareU16(a.data(), b.data(), 3));
    // The offset of 2 bytes skips the equal first unit, so the deciding unit comes first and the
    // swapped sides give 1.
    EXPECT_EQ(1, compareU16(b.data() + 2, a.data() + 2, 2));
    EXPECT_EQ(0, compareU16(a.data(), b.data(), 1));
    EXPECT_EQ(0, compareU16(a.data(), b.data(), 0));
    // Unaligned units.
    const bytes c = " " + a, d = " " + units(u"a\u00ff\u7fff");
    // The extra leading byte puts the units at an offset of one byte, so they cannot be read as
    // aligned 16-bit numbers. The last units are 0x8000 and 0x7FFF, whose order would turn around
    // if they were taken as signed.
    EXPECT_EQ(1, compareU16(c.data() + 1, d.data() + 1, 3));
}

TEST(JudgeFunctions, ByOperatorCode)
{
    struct
    {
        int code;
        bool less, equal, greater;  // the judge of -5, 0 and 7
    } judged[] = {
        {eEqual, false, true, false},       {eGreater, false, false, true},    {eLess, true, false, false},
        {eNotEq, true, false, true},        {eGreaterEq, false, true, true},   {eLessEq, true, true, false},
        {eBitAnd, false, true, false},      {eNotBitAnd, true, false, true},
    };
    for (const auto& j : judged)
        for (int flag : {0, 16, 64, 128, 128 | 64 | 16})
        {
            SCOPED_TRACE(j.code | flag);
            // A judge turns the result of a compare function into a yes or no for one operator.
            // Only the low four bits choose it, so the added flags must not change the answer. The
            // bit operators judge like equal and not equal, because a bit test returns 0 when all
            // the requested bits are set.
            judgeFunc f = selectJudgeFunc(static_cast<char>(j.code | flag));
            ASSERT_NE(nullptr, f);
            // The inputs -5 and 7 make sure that a judge looks at the sign and does not expect
            // exactly -1 or 1.
            EXPECT_EQ(j.less, f(-5));
            EXPECT_EQ(j.equal, f(0));
            EXPECT_EQ(j.greater, f(7));
        }
    // Codes without a judge give a null pointer, even with a flag added. Codes 10 and 11 are among
    // them, although the operator texts "<==>" and "<!=>" do produce those numbers.
    for (int code : {0, 7, 10, 11, 12, 13, 14, 15})
        EXPECT_EQ(nullptr, selectJudgeFunc(static_cast<char>(code | 128))) << code;
}

TEST(FilterLogicType, Texts)
{
    struct
    {
        const char* text;
        int code;
    } texts[] = {
        {"=", 1},     {">", 2},     {"<", 3},     {"<>", 4},    {"=>", 5},    {">=", 5},    {"=<", 6},
        {"<=", 6},    {"&", 8},     {"!&", 9},    {"=i", 0x81}, {">i", 0x82}, {"<i", 0x83}, {"<>i", 0x84},
        {"=>i", 0x85}, {">=i", 0x85}, {"=<i", 0x86}, {"<=i", 0x86}, {"<==>", 10}, {"<!=>", 11},
        // Near misses.
        {"==", 255},  {"= ", 255},  {" =", 255},  {"", 255},    {"=I", 255},  {"&i", 255},  {"!&i", 255},
        {"<==>i", 255}, {"<=>", 255}, {"!=", 255}, {"i", 255},  {"><", 255},  {"=<>", 255},
    };
    // A trailing i adds 0x80 to the code, so "=>" is 5 and "=>i" is 0x85. The whole text has to
    // match: blanks, a capital I, or an i after a bit operator give 255, the value for an unknown
    // operator.
    for (const auto& t : texts)
        EXPECT_EQ(t.code, getFilterLogicTypeCode(t.text)) << '"' << t.text << '"';
    // A null text is treated like an unknown one, so a caller needs to check only for 255.
    EXPECT_EQ(255, getFilterLogicTypeCode(nullptr));
}

}  // namespace

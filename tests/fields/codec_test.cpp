// The decimal codecs byte for byte: MySQL DECIMAL, Btrieve digit text and
// packed decimal, with the values that do not fit and damaged images.
#include "db/protocol/qorp/btrNumeric.h"
#include "db/protocol/qorp/fieldTypes.h"
#include "db/protocol/qorp/myDecimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace hvn::db::protocol::qorp;

namespace {

// Gives the form the expected strings use: two capital digits a byte and one blank between bytes,
// so 0x80 0x7B becomes "80 7B".
std::string hex(const std::vector<unsigned char>& b)
{
    static const char H[] = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < b.size(); ++i)
    {
        if (i)
            s += ' ';
        s += H[b[i] >> 4];
        s += H[b[i] & 15];
    }
    return s;
}

std::string text(const unsigned char* p, std::size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

// digits counts all digits and dec those after the point, so 5 and 2 leave three before it.
struct decimalCase
{
    int digits, dec;
    const char* in;
    const char* bytes;  // NULL: not checked
    const char* out;
};

// In 5,2 the three digits before the point take two bytes and the two after it one: 123 is 00 7B
// and 45 is 2D. Flipping the top bit gives 80 7B 2D, and a negative number inverts all of it to 7F
// 84 D2. With 11,2 the nine digits before the point take four bytes, hence the two extra zeros.
const decimalCase DECIMAL_CASES[] = {
    {5, 2, "123.45", "80 7B 2D", "123.45"},
    {5, 2, "-123.45", "7F 84 D2", "-123.45"},
    {11, 2, "123.45", "80 00 00 7B 2D", "123.45"},
    {10, 3, "1.5", nullptr, "1.500"},
    {5, 0, "0", nullptr, "0"},
    {5, 0, "7", nullptr, "7"},
    {20, 10, "0.0000000001", nullptr, "0.0000000001"},
    {65, 30, "99999999999999999999999999999999999.999999999999999999999999999999", nullptr,
     "99999999999999999999999999999999999.999999999999999999999999999999"},
    {65, 30, "-12345678901234567890123456789012345.123456789012345678901234567890", nullptr,
     "-12345678901234567890123456789012345.123456789012345678901234567890"},
    {65, 0, "12345678901234567890123456789012345678901234567890123456789012345", nullptr,
     "12345678901234567890123456789012345678901234567890123456789012345"},
    {30, 30, "0.5", nullptr, "0.500000000000000000000000000000"},
    {18, 9, "123456789.987654321", nullptr, "123456789.987654321"},
    // digits past D are not read; leading zeros and blanks do not count
    {5, 2, "1.239", nullptr, "1.23"},
    {5, 2, "  +0001.5", nullptr, "1.50"},
    {5, 2, "12abc", nullptr, "12.00"},
    {5, 2, "abc", nullptr, "0.00"},
    // too many integer digits: the largest value of the sign, never "-0.00"
    {5, 2, "1234.5", "83 E7 63", "999.99"},
    {5, 2, "-1234.5", nullptr, "-999.99"},
    {20, 10, "12345678901.5", nullptr, "9999999999.9999999999"},
    {5, 2, "-0.001", nullptr, "0.00"},
    {5, 2, "-0", "80 00 00", "0.00"},
};

}  // namespace

TEST(MyDecimal, StoresAndPrintsTheMysqlForm)
{
    for (const decimalCase& c : DECIMAL_CASES)
    {
        SCOPED_TRACE(std::to_string(c.digits) + "," + std::to_string(c.dec) + " " + c.in);
        myDecimal d(static_cast<unsigned char>(c.digits), static_cast<unsigned char>(c.dec));
        ASSERT_TRUE(d.valid());
        std::vector<unsigned char> bytes(d.length() + 1, 0xEE);  // one guard byte
        d = c.in;
        d.store(bytes.data());
        EXPECT_EQ(0xEE, bytes.back()) << "wrote past the field";
        // The guard byte goes before the comparison, which is for the field's own bytes.
        bytes.pop_back();
        if (c.bytes)
        {
            EXPECT_EQ(c.bytes, hex(bytes));
        }
        // A second object reads the bytes back, so the text printed cannot come from what d still
        // holds.
        myDecimal r(static_cast<unsigned char>(c.digits), static_cast<unsigned char>(c.dec));
        r.read(bytes.data());
        char buf[100];
        EXPECT_STREQ(c.out, r.toString(buf, sizeof(buf)));
    }
}

TEST(MyDecimal, DamagedGroupsAndShortBuffersStayInBounds)
{
    // Every byte 0xFF but the sign bit: groups far above nine digits.
    myDecimal d(18, 9);
    // Nine digits take four bytes. Without the sign bit the first group is 0x7FFFFFFF, 2147483647,
    // and the second 0xFFFFFFFF, 4294967295; both exceed 999999999 and are read as that.
    std::vector<unsigned char> bytes(d.length(), 0xFF);
    d.read(bytes.data());
    char buf[100];
    EXPECT_STREQ("999999999.999999999", d.toString(buf, sizeof(buf)));

    char small[6];
    std::memset(small, 'x', sizeof(small));
    // The text is cut to five characters, as the sixth byte is needed for the terminator.
    EXPECT_STREQ("99999", d.toString(small, sizeof(small)));

    // Definitions outside the codec's range read as zero and store nothing.
    for (auto md : {std::pair<int, int>{0, 0}, {66, 2}, {40, 31}, {3, 4}})
    {
        // The pairs break one limit each: no digits at all, more than 65 digits, more than 30
        // decimals, and more decimals than digits.
        myDecimal bad(static_cast<unsigned char>(md.first), static_cast<unsigned char>(md.second));
        EXPECT_FALSE(bad.valid());
        bad = "12";
        EXPECT_STREQ("", bad.toString(buf, sizeof(buf)));
    }
}

namespace {

// back differs from v where storing rounds the value or limits it to the field.
struct numericCase
{
    std::uint8_t type;
    unsigned len, dec;
    double v;
    const char* stored;
    double back;
};

// The last character holds a digit and the sign. In ft_numeric a positive 0 to 9 is { and A to I,
// a negative one } and J to R, so 123 ends in C and -123 in L. In ft_numericsa they are P to Y and
// p to y. ft_numericsts gives the sign a character of its own and so has one digit less: 12345 in
// four becomes "999+". Decimals are rounded here, 0.005 to 0.01, whereas myDecimal above cuts
// 1.239 to 1.23.
const numericCase NUMERIC_CASES[] = {
    {ft_numeric, 8, 0, 123, "0000012C", 123},
    {ft_numeric, 8, 0, -123, "0000012L", -123},
    {ft_numeric, 8, 0, -120, "0000012}", -120},
    {ft_numericsa, 8, 0, 123, "0000012S", 123},
    {ft_numericsa, 8, 0, -120, "0000012p", -120},
    {ft_numericsts, 8, 0, -123, "0000123-", -123},
    {ft_numericsts, 8, 0, 123, "0000123+", 123},
    {ft_numeric, 8, 2, 123.45, "0001234E", 123.45},
    {ft_numeric, 8, 2, 0.005, "0000000A", 0.01},
    {ft_numeric, 15, 0, 999999999999999, "99999999999999I", 999999999999999},
    {ft_numeric, 15, 4, -12345678901.2345, "12345678901234N", -12345678901.2345},
    // more integer digits than fit: the largest value of the sign
    {ft_numeric, 4, 0, 123456, "999I", 9999},
    {ft_numericsa, 4, 1, -123456, "999y", -999.9},
    {ft_numericsts, 4, 0, 12345, "999+", 999},
    // no negative zero, and NaN stores zero
    {ft_numeric, 4, 0, -0.2, "000{", 0},
    {ft_numeric, 4, 0, NAN, "000{", 0},
};

}  // namespace

TEST(BtrNumeric, DigitTextWithTheSignInTheLastCharacter)
{
    for (const numericCase& c : NUMERIC_CASES)
    {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.len) + "/" + std::to_string(c.dec) + " " +
                     std::to_string(c.v));
        // The extra byte after the field shows a store that runs past its length.
        std::vector<unsigned char> b(c.len + 1, 0xEE);
        storeNumeric(c.type, b.data(), c.len, c.dec, c.v);
        EXPECT_EQ(0xEE, b[c.len]);
        EXPECT_EQ(c.stored, text(b.data(), c.len));
        EXPECT_DOUBLE_EQ(c.back, readNumeric(c.type, b.data(), c.len, c.dec));
    }
}

TEST(BtrNumeric, ReadsForeignDigitText)
{
    const struct
    {
        std::uint8_t type;
        const char* bytes;
        unsigned dec;
        double v;
    } cases[] = {
        {ft_numeric, "00000123", 0, 123},   // a plain last digit is positive
        {ft_numeric, "00012\0zz", 1, 1.2},  // ends at a zero byte
        {ft_numeric, "\0\0\0\0\0\0\0\0", 2, 0},
        {ft_numericsa, "0000012y", 0, -129},
        {ft_numericsts, "0000123x", 0, 123},
    };
    // The length is passed as 8 and not measured, since some texts contain zero bytes; every row
    // therefore needs eight bytes. In the last row x is not a minus sign, so the number stays
    // positive.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.v, readNumeric(c.type, reinterpret_cast<const unsigned char*>(c.bytes), 8, c.dec))
            << c.bytes;
}

// Each byte holds two digits, except that the last nibble is the sign, C or D, so four bytes hold
// seven digits. 123.45 with two decimals is stored as 12345, giving 00 12 34 5C. 100000.00 would
// need eight digits and becomes 99999.99.
TEST(BtrNumeric, PackedDecimal)
{
    const struct
    {
        unsigned len, dec;
        double v;
        const char* bytes;
        double back;
    } cases[] = {
        {4, 2, 123.45, "00 12 34 5C", 123.45},
        {4, 2, -123.45, "00 12 34 5D", -123.45},
        {4, 0, 123, "00 00 12 3C", 123},
        {4, 2, 99999.99, "99 99 99 9C", 99999.99},
        {4, 2, 100000.00, "99 99 99 9C", 99999.99},   // overflow: the largest value
        {4, 2, -100000.00, "99 99 99 9D", -99999.99},
        {1, 0, 7, "7C", 7},
        {8, 0, 999999999999999, "99 99 99 99 99 99 99 9C", 999999999999999},
        {8, 4, -12345678901.2345, "12 34 56 78 90 12 34 5D", -12345678901.2345},
        {3, 0, NAN, "00 00 0C", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.len) + "/" + std::to_string(c.dec) + " " + std::to_string(c.v));
        // The vector has exactly the field's length, so hex compares every byte stored.
        std::vector<unsigned char> b(c.len);
        storePacked(b.data(), c.len, c.dec, c.v);
        EXPECT_EQ(c.bytes, hex(b));
        EXPECT_DOUBLE_EQ(c.back, readPacked(b.data(), c.len, c.dec));
    }
}

TEST(BtrNumeric, PackedSignAndDamagedNibbles)
{
    const unsigned char positiveF[] = {0x00, 0x12, 0x3F};
    EXPECT_DOUBLE_EQ(123, readPacked(positiveF, 3, 0));
    const unsigned char negativeB[] = {0x00, 0x12, 0x3B};
    EXPECT_DOUBLE_EQ(123, readPacked(negativeB, 3, 0));  // only 0xD is negative
    EXPECT_TRUE(isNegativePackedSign(0xD));
    EXPECT_FALSE(isNegativePackedSign(0xB));
    // Reading ends at the nibble A. The digits before it, 0, 1 and 2, count as the whole number
    // 12; the point is not moved by the two decimals, which would give 0.12, and 4, 5 and 6 are
    // ignored.
    const unsigned char badNibble[] = {0x01, 0x2A, 0x45, 0x6C};
    EXPECT_DOUBLE_EQ(12, readPacked(badNibble, 4, 2));
    // The first nibble is already no digit, so nothing is read and the result is 0.
    const unsigned char allBad[] = {0xFF, 0xFF};
    EXPECT_DOUBLE_EQ(0, readPacked(allBad, 2, 0));
}

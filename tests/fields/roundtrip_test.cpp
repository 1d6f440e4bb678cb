// Every setter then every getter, over the field types, their valid lengths,
// decimals, null and pad options: what each type gives back is stated per
// type below.
#include "fieldTestSupport.h"

#include "db/protocol/qorp/btrDate.h"
#include "db/protocol/qorp/client/dbdef.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace qvfields;

namespace {

// Widens char by char, which is right for ASCII only. Text with other characters needs its own
// UTF-16 literal, as in the last test.
std::u16string wideOf(const std::string& s) { return std::u16string(s.begin(), s.end()); }

unsigned int validLen(eFieldQuery q, std::uint8_t type) { return dbdef::fieldValidLength(q, type); }

// Each length the schema allows for the type, that the form supports.
std::vector<unsigned int> lengthsOf(std::uint8_t type, std::vector<unsigned int> supported)
{
    // Both limits are inclusive. If no length fits, the result is empty and the caller's loop runs
    // no case at all.
    std::vector<unsigned int> out;
    for (unsigned int len : supported)
        if (len >= validLen(eMinlen, type) && len <= validLen(eMaxlen, type))
            out.push_back(len);
    return out;
}

// A view over a fresh record of one field, nullable or not.
struct cell
{
    // The definition has to be finished before oneField takes it, since the list and the record
    // size are made from it at once.
    cell(fielddef fd, bool nullable) : one(prepare(fd, nullable)) {}
    static fielddef prepare(fielddef fd, bool nullable)
    {
        if (nullable)
        {
            // A nullable cell has one null byte before the value; otherwise the value starts at
            // byte 0 of the record. Tests that look at raw bytes depend on this.
            fd.setNullable(true, true);
            fd.m_nullbit = 0;
            fd.m_nullbytes = 1;
        }
        return fd;
    }
    field f() { return one.f(); }
    oneField one;
};

// Writes the value through the setter named by `how`, then checks that it
// is not null and that every getter gives the expected results.
struct expectation
{
    std::string text;       // getFVAstr and getFVWstr
    std::int64_t i64;       // getFV64
    double dbl;             // getFVdbl
};

// The field is passed by value, but it is only a view, so the copy reads the same record bytes.
// The double is compared within a few units in the last place, the other results exactly.
void checkGetters(field f, const expectation& e, const std::string& what)
{
    SCOPED_TRACE(what);
    EXPECT_FALSE(f.isNull());
    EXPECT_EQ(e.text, FA::getFVAstr(f));
    EXPECT_EQ(wideOf(e.text), FA::getFVWstr(f));
    EXPECT_EQ(e.i64, FA::getFV64(f));
    EXPECT_DOUBLE_EQ(e.dbl, FA::getFVdbl(f));
}

// Destroys the value, so it belongs at the end of a case. It does nothing for a field that is not
// nullable.
void checkNullCycle(cell& c)
{
    field f = c.f();
    if (!f.def()->isNullable())
        return;
    f.setNull(true);
    EXPECT_TRUE(f.isNull());
    f.setNull(false);
    EXPECT_FALSE(f.isNull());
    // setNull above touched only the state; a null text must also wipe the value, whatever the
    // type. For long value fields that includes the stored length and address.
    FA::setFVA(f, nullptr);
    EXPECT_TRUE(f.isNull());
    const std::vector<unsigned char>& b = c.one.bytes();
    for (std::size_t i = 1; i < b.size(); ++i)  // after the null byte: zeros
        EXPECT_EQ(0, b[i]) << i;
}

std::string i64text(std::int64_t v)
{
    // The longest texts, INT64_MIN and UINT64_MAX, have 20 characters and a terminator, so 32
    // bytes are enough.
    char b[32];
    std::snprintf(b, sizeof(b), "%" PRId64, v);
    return b;
}

std::string u64text(std::uint64_t v)
{
    char b[32];
    std::snprintf(b, sizeof(b), "%" PRIu64, v);
    return b;
}

}  // namespace

TEST(RoundTrip, IntegersOverEachLengthsWholeRange)
{
    const std::uint8_t types[] = {ft_integer, ft_autoinc, ft_uinteger, ft_autoIncUnsigned, ft_enum, ft_set};
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937_64 rnd(15);
    for (std::uint8_t type : types)
        for (unsigned int len : lengthsOf(type, {1, 2, 3, 4, 8}))
            for (bool nullable : {false, true})
            {
                const bool isSigned = type == ft_integer || type == ft_autoinc;
                const int bits = 8 * static_cast<int>(len);
                // Limits for the width: three bytes give -8388608 to 8388607 signed and 0 to
                // 16777215 unsigned. 64 bits is handled apart, because the shift would overflow
                // the type.
                const std::int64_t lo = isSigned ? (bits == 64 ? INT64_MIN : -(std::int64_t(1) << (bits - 1))) : 0;
                const std::uint64_t hi = isSigned ? (bits == 64 ? INT64_MAX : (std::uint64_t(1) << (bits - 1)) - 1)
                                                  : (bits == 64 ? UINT64_MAX : (std::uint64_t(1) << bits) - 1);
                // Values travel as unsigned 64-bit numbers so that the upper half of the 8-byte
                // unsigned range fits. Negative ones are kept as their two's complement.
                std::vector<std::uint64_t> values = {static_cast<std::uint64_t>(lo), hi, 0, 1, hi / 3};
                if (isSigned)
                    values.push_back(static_cast<std::uint64_t>(-1));
                for (int i = 0; i < 4; ++i)
                {
                    // The mask keeps r within 0 to hi. Adding lo then covers the negative half
                    // without leaving the range: for one byte, -128 + 127 gives -1 at most.
                    std::uint64_t r = rnd() & hi;
                    values.push_back(isSigned && (rnd() & 1) ? static_cast<std::uint64_t>(lo) + (r & hi) : r);
                }
                for (std::uint64_t raw : values)
                {
                    const std::int64_t v = static_cast<std::int64_t>(raw);
                    const std::string text = isSigned ? i64text(v) : u64text(raw);
                    // For unsigned types from 2^63 up, the 64-bit getter gives the same bits as a
                    // negative number, while text and double show the real value. UINT64_MAX is
                    // expected as -1, as 18446744073709551615 and as about 1.8e19.
                    const expectation e{text, v, isSigned ? static_cast<double>(v) : static_cast<double>(raw)};
                    const std::string what = std::to_string(type) + "/" + std::to_string(len) + " " + text;
                    cell c(makeDef(type, static_cast<std::uint16_t>(len)), nullable);
                    field f = c.f();
                    FA::setFV(f, v);
                    checkGetters(f, e, what + " 64");
                    // Sets a nullable field to null first, so that the next check also proves that
                    // writing a text ends the null state.
                    f.setNull(true);
                    FA::setFVA(f, text.c_str());
                    checkGetters(f, e, what + " text");
                    FA::setFVW(f, wideOf(text).c_str());
                    checkGetters(f, e, what + " wide");
                    // A double holds all integers only up to 2^53, so larger values cannot come
                    // back exactly. Negative values look huge as raw, which is why they are tested
                    // through v.
                    if (raw < (std::uint64_t(1) << 53) || (isSigned && v > -(std::int64_t(1) << 53) && v < 0))
                    {
                        FA::setFV(f, e.dbl);
                        checkGetters(f, e, what + " double");
                    }
                    FA::setFV(f, text.data(), len);  // bytes: the same bytes back
                    unsigned int n = 0;
                    const void* p = FA::getFVbin(f, n);
                    EXPECT_EQ(len, n);
                    EXPECT_EQ(0, std::memcmp(p, text.data(), len < text.size() ? len : text.size()));
                    checkNullCycle(c);
                }
            }
}

TEST(RoundTrip, SmallIntegerFamilies)
{
    // Logical, bit field, year: their own value rules.
    for (unsigned int len : lengthsOf(ft_logical, {1, 2}))
    {
        cell c(makeDef(ft_logical, static_cast<std::uint16_t>(len)), true);
        field f = c.f();
        // Any non-zero number is kept as it is: 2 stays 2 and is not turned into 1.
        FA::setFVA(f, "2");
        checkGetters(f, {"2", 2, 2}, "logical");
        // The switch belongs to the list, so the existing view changes at once. It affects only
        // the text; the numbers still read 2.
        c.one.list->setLogicalToString(true);
        checkGetters(f, {"Yes", 2, 2}, "logical as text");
        FA::setFVA(f, "yes");
        checkGetters(f, {"Yes", 1, 1}, "yes");
        // With the switch on, text is matched as a whole word regardless of case. "yes" stores 1,
        // while "Yes!" is no match and stores 0.
        FA::setFVA(f, "Yes!");
        checkGetters(f, {"No", 0, 0}, "Yes!");
        checkNullCycle(c);
    }
    for (unsigned int len : lengthsOf(ft_bit, {1, 2, 3, 4, 5, 6, 7, 8}))
    {
        cell c(makeDef(ft_bit, static_cast<std::uint16_t>(len)), false);
        field f = c.f();
        // Keeps the low len bytes of the pattern, so three bytes hold 0x060708. Eight bytes need
        // no mask, and a shift by 64 would be undefined.
        const std::uint64_t v = len == 8 ? 0x0102030405060708ULL : (0x0102030405060708ULL & ((1ULL << (8 * len)) - 1));
        FA::setFV(f, static_cast<std::int64_t>(v));
        const expectation e{u64text(v), static_cast<std::int64_t>(v), static_cast<double>(v)};
        checkGetters(f, e, "bit " + std::to_string(len));
        // The first stored byte is 9 - len: 6 for three bytes, where 0x060708 is stored as 06 07
        // 08.
        EXPECT_EQ(len == 1 ? 8 : static_cast<int>(len == 8 ? 1 : 9 - len), c.one.bytes()[0]) << len;  // most significant first
        FA::setFVA(f, e.text.c_str());
        checkGetters(f, e, "bit text");
        // The bit set view must give the same number as the getters, in spite of the reversed byte
        // order in the record.
        EXPECT_EQ(static_cast<std::int64_t>(v), f.getBits().internalValue());
    }
    // One byte holds the year less 1900, so 2024 is stored as 124. The full years 1901 to 2155
    // fit, and 124 itself is taken as already reduced. 0 stays 0, and what fits neither form, such
    // as 1900, 2156, 300 or -5, becomes 0 and reads as 0.
    const struct
    {
        std::int64_t in;
        int stored;
        std::int64_t out;
    } years[] = {{2024, 124, 2024}, {1901, 1, 1901}, {2155, 255, 2155}, {124, 124, 2024},
                 {0, 0, 0},         {1900, 0, 0},    {2156, 0, 0},      {-5, 0, 0}, {300, 0, 0}};
    for (const auto& y : years)
    {
        cell c(makeDef(ft_myyear, 1), false);
        field f = c.f();
        FA::setFV(f, y.in);
        EXPECT_EQ(y.stored, c.one.bytes()[0]) << y.in;
        checkGetters(f, {i64text(y.out), y.out, static_cast<double>(y.out)}, "year " + i64text(y.in));
        // The text and double setters must follow the same rule as the integer setter.
        FA::setFVA(f, i64text(y.in).c_str());
        EXPECT_EQ(y.stored, c.one.bytes()[0]) << y.in;
        FA::setFV(f, static_cast<double>(y.in));
        EXPECT_EQ(y.stored, c.one.bytes()[0]) << y.in;
    }
}

TEST(RoundTrip, CurrencyExactToTenThousandths)
{
    // Amounts are stored as whole ten-thousandths, so 19.99 is 199900. Text with more digits is
    // cut: 1.23456 gives 12345. Too large a number stops at the 64-bit limit, an exponent is
    // accepted, and reading ends at the first character that does not belong to a number, so
    // "12abc" is 12 and "abc" is 0.
    const struct
    {
        const char* in;
        std::int64_t units;
        const char* out;  // at 4 decimals
    } cases[] = {
        {"19.99", 199900, "19.9900"},
        {"-19.99", -199900, "-19.9900"},
        {"0.0001", 1, "0.0001"},
        {"-0.0001", -1, "-0.0001"},
        {"1.23456", 12345, "1.2345"},
        {"922337203685477.5807", INT64_MAX, "922337203685477.5807"},
        {"-922337203685477.5808", INT64_MIN, "-922337203685477.5808"},
        {"99999999999999999999", INT64_MAX, "922337203685477.5807"},
        {"12abc", 120000, "12.0000"},
        {"abc", 0, "0.0000"},
        {"1e2", 1000000, "100.0000"},
    };
    for (bool nullable : {false, true})
        for (const auto& c : cases)
        {
            cell cc(makeDef(ft_currency, 8, 4), nullable);
            field f = cc.f();
            FA::setFVA(f, c.in);
            checkGetters(f, {c.out, c.units, static_cast<double>(c.units) / 10000}, c.in);
            // The 64-bit setter takes ten-thousandths too and not whole units of currency, so what
            // getFV64 returns can be written back unchanged.
            FA::setFV(f, c.units);
            checkGetters(f, {c.out, c.units, static_cast<double>(c.units) / 10000}, c.in);
            checkNullCycle(cc);
        }
    // Doubles are rounded where text is cut: 1.23456 gives 12346. Halves go away from zero, so
    // -0.00005, half a unit, becomes -1. Values out of range stop at the limits, and NaN gives 0.
    const struct
    {
        double in;
        std::int64_t units;
    } doubles[] = {{1.23456, 12346}, {-1.23456, -12346}, {19.99, 199900}, {-19.99, -199900}, {-0.00005, -1},
                   {1e300, INT64_MAX}, {-1e300, INT64_MIN}, {NAN, 0}};
    for (const auto& d : doubles)
    {
        cell cc(makeDef(ft_currency, 8, 2), false);
        field f = cc.f();
        FA::setFV(f, d.in);
        EXPECT_EQ(d.units, FA::getFV64(f)) << d.in;
    }
    // The decimals of the definition limit the text only. The loop above also uses two of them,
    // and its 64-bit results still carry all four digits.
    cell two(makeDef(ft_currency, 8, 2), false);
    field f = two.f();
    FA::setFVA(f, "-2.345");
    EXPECT_STREQ("-2.35", FA::getFVAstr(f));  // half away from zero at the shown digits
    FA::setFVA(f, "0.0001");
    EXPECT_STREQ("0.00", FA::getFVAstr(f));
}

TEST(RoundTrip, MyDecimalThroughTextAndDouble)
{
    std::mt19937 rnd(62);
    // Pairs of total digits and digits after the point. {9, 9} and {30, 30} leave no integer
    // digits, so their text begins with "0.".
    const int shapes[][2] = {{1, 0}, {1, 1}, {5, 2}, {9, 0}, {9, 9}, {10, 3}, {18, 9}, {20, 10}, {30, 30},
                             {38, 10}, {65, 0}, {65, 30}, {64, 1}};
    for (auto s : shapes)
        for (bool nullable : {false, true})
        {
            fielddef fd = makeDef(ft_mydecimal, 0);
            // Must come before the cell is made: the definition starts with length 0, and the
            // record memory is sized from the definition.
            fd.setDecimalDigits(s[0], s[1]);
            const int intg = s[0] - s[1];
            // Round 0 is all nines, the largest value of the shape. Round 1 has the integer part
            // 1, which leaves the upper digits empty. The rest are random, and odd rounds are
            // negative.
            for (int round = 0; round < 6; ++round)
            {
                // The first integer digit is never 0, because the text is compared exactly and
                // leading zeros would not come back.
                std::string ip, fp;
                for (int i = 0; i < intg; ++i)
                    ip += static_cast<char>('0' + (round == 0 ? 9 : (i == 0 ? 1 + rnd() % 9 : rnd() % 10)));
                for (int i = 0; i < s[1]; ++i)
                    fp += static_cast<char>('0' + (round == 0 ? 9 : rnd() % 10));
                if (round == 1)
                    ip = intg ? "1" : "";
                // Random digits can all be 0 in small shapes such as {1, 1}; a minus sign would
                // then be lost on reading and the texts would differ.
                const bool zero = (ip + fp).find_first_not_of('0') == std::string::npos;
                const bool negative = round % 2 == 1 && !zero;  // zero has no sign
                std::string text = (negative ? "-" : "") + (ip.empty() ? "0" : ip) + (s[1] ? "." + fp : "");
                cell c(fd, nullable);
                field f = c.f();
                FA::setFVA(f, text.c_str());
                EXPECT_FALSE(f.isNull());
                EXPECT_EQ(text, FA::getFVAstr(f)) << s[0] << "," << s[1];
                EXPECT_EQ(wideOf(text), FA::getFVWstr(f));
                FA::setFVW(f, wideOf(text).c_str());
                EXPECT_EQ(text, FA::getFVAstr(f));
                checkNullCycle(c);
            }
        }
    // From a double: rounded to D digits; integers exact.
    fielddef fd = makeDef(ft_mydecimal, 0);
    fd.setDecimalDigits(10, 2);
    cell c(fd, false);
    field f = c.f();
    FA::setFV(f, 2.675);  // the double below 2.675
    EXPECT_STREQ("2.67", FA::getFVAstr(f));
    // Just beyond the half, so it rounds away from zero to -1.01.
    FA::setFV(f, -1.005001);
    EXPECT_STREQ("-1.01", FA::getFVAstr(f));
    EXPECT_DOUBLE_EQ(-1.01, FA::getFVdbl(f));
    // Eight digits fill the integer part completely: 10 digits in all, 2 of them after the point.
    FA::setFV(f, static_cast<std::int64_t>(-12345678));
    EXPECT_STREQ("-12345678.00", FA::getFVAstr(f));
    EXPECT_EQ(-12345678, FA::getFV64(f));
}

TEST(RoundTrip, PackedAndDigitTextUpTo15Digits)
{
    std::mt19937_64 rnd(5);
    const std::uint8_t types[] = {ft_decimal, ft_money, ft_numeric, ft_numericsa, ft_numericsts};
    for (std::uint8_t type : types)
        for (unsigned int len = validLen(eMinlen, type); len <= validLen(eMaxlen, type); ++len)
        {
            // Digits the form holds: 2L - 1 packed, L or L - 1 as text; at most 15.
            const unsigned int room = type == ft_decimal || type == ft_money ? 2 * len - 1
                                      : type == ft_numericsts            ? len - 1
                                                                         : len;
            // Up to 15 significant digits survive the way from text to double and back, which the
            // double setter below relies on.
            const unsigned int digits = room < 15 ? room : 15;
            // Tries 0, 2, 4 and 6 decimals for longer fields, and each count for fields of at most
            // 4 digits, where a step of 2 would skip too much.
            for (unsigned int dec = 0; dec <= digits && dec <= 6; dec += (digits > 4 ? 2 : 1))
                for (int k = 0; k < 4; ++k)
                {
                    std::uint64_t scaled = 0;
                    // Builds the value as one integer without its decimal point; k = 0 gives all
                    // nines, the largest value that fits.
                    for (unsigned int i = 0; i < digits; ++i)
                        scaled = scaled * 10 + (k == 0 ? 9 : rnd() % 10);
                    const bool negative = k % 2 == 1;
                    // Splits that integer for printing. With two decimals p10 is 100, so 12305
                    // becomes 123 and 5, and the zero-padded width prints it as 123.05.
                    std::uint64_t p10 = 1;
                    for (unsigned int i = 0; i < dec; ++i)
                        p10 *= 10;
                    char text[40];
                    // The sign is left out for zero, since "-0" would not read back as the same
                    // text.
                    if (dec)
                        std::snprintf(text, sizeof(text), "%s%" PRIu64 ".%0*" PRIu64, negative && scaled ? "-" : "",
                                      scaled / p10, static_cast<int>(dec), scaled % p10);
                    else
                        std::snprintf(text, sizeof(text), "%s%" PRIu64, negative && scaled ? "-" : "", scaled);
                    fielddef fd = makeDef(type, static_cast<std::uint16_t>(len), static_cast<std::uint8_t>(dec));
                    // Only the last of the four values uses a nullable field, so checkNullCycle
                    // has an effect only there.
                    cell c(fd, k == 3);
                    field f = c.f();
                    const std::string what = std::to_string(type) + "/" + std::to_string(len) + "/" + std::to_string(dec);
                    FA::setFVA(f, text);
                    EXPECT_EQ(std::string(text), FA::getFVAstr(f)) << what;
                    // Writes the same value again as a double; the text must not change in any
                    // digit.
                    FA::setFV(f, std::strtod(text, nullptr));
                    EXPECT_EQ(std::string(text), FA::getFVAstr(f)) << what;
                    // The 64-bit getter drops the fraction towards zero, just as the cast does, so
                    // -123.45 gives -123.
                    EXPECT_EQ(static_cast<std::int64_t>(std::strtod(text, nullptr)), FA::getFV64(f)) << what;
                    if (dec == 0)
                    {
                        const std::int64_t v = static_cast<std::int64_t>(scaled) * (negative ? -1 : 1);
                        FA::setFV(f, v);
                        EXPECT_EQ(v, FA::getFV64(f)) << what;
                    }
                    checkNullCycle(c);
                }
        }
}

TEST(RoundTrip, FloatsAndBtrieveDates)
{
    for (std::uint8_t type : {ft_float, ft_bfloat})
        for (unsigned int len : lengthsOf(type, {4, 8, 10}))
        {
            cell c(makeDef(type, static_cast<std::uint16_t>(len), 2), true);
            field f = c.f();
            FA::setFV(f, 0.1);
            // Four bytes hold only the float nearest to 0.1, so the value read back as a double is
            // that float widened and not 0.1 itself. The text with two decimals hides the
            // difference.
            const double expect = len == 4 ? static_cast<double>(0.1f) : 0.1;
            checkGetters(f, {"0.10", 0, expect}, "float " + std::to_string(len));
            FA::setFVA(f, "-12.5");
            checkGetters(f, {"-12.50", -12, -12.5}, "float text");
            FA::setFV(f, static_cast<std::int64_t>(7));
            checkGetters(f, {"7.00", 7, 7}, "float int");
            checkNullCycle(c);
        }
    {
        cell c(makeDef(ft_date, 4), true);
        field f = c.f();
        FA::setFVA(f, "2020/01/02");
        // The date as a number is year * 65536 + month * 256 + day, so January 2 adds 258.
        checkGetters(f, {"2020/01/02", 2020 * 65536 + 1 * 256 + 2, 2020 * 65536 + 258}, "date");
        checkNullCycle(c);
    }
    {
        cell c(makeDef(ft_time, 4), false);
        field f = c.f();
        FA::setFVA(f, "23:59:58");
        // One byte each from the top: 0x17 is 23, 0x3B is 59 and 0x3A is 58, with 0 in the lowest
        // byte.
        checkGetters(f, {"23:59:58", 0x173B3A00, 0x173B3A00}, "time");
    }
    {
        cell c(makeDef(ft_datetime, 8), true);
        field f = c.f();
        FA::setFVA(f, "2020/01/02 03:04:05");
        btrDateTime dt;
        // The 64-bit value holds date and time together; the union takes it apart to check one
        // part of each before the whole is compared.
        dt.i64 = FA::getFV64(f);
        EXPECT_EQ(2020, dt.date.yy);
        EXPECT_EQ(5, dt.time.ss);
        checkGetters(f, {"2020/01/02 03:04:05", dt.i64, static_cast<double>(static_cast<std::uint64_t>(dt.i64))},
                     "datetime");
        std::int64_t same = dt.i64;
        FA::setFV(f, same);
        EXPECT_STREQ("2020/01/02 03:04:05", FA::getFVAstr(f));
    }
    {
        cell c(makeDef(ft_timestamp, 8), true);
        field f = c.f();
        const unsigned char ticks[] = {0, 0, 0, 0, 0, 0, 0, 0x08};
        // Only raw bytes can set this type. The numeric getters give 0, and the number written
        // below is ignored, so the text stays as it was.
        FA::setFV(f, ticks, 8);
        const std::string before = FA::getFVAstr(f);
        EXPECT_FALSE(before.empty());
        EXPECT_EQ(0, FA::getFV64(f));
        EXPECT_EQ(0.0, FA::getFVdbl(f));
        FA::setFV(f, static_cast<std::int64_t>(5));
        EXPECT_EQ(before, FA::getFVAstr(f));
    }
}

TEST(RoundTrip, MysqlDatesAndTimesInEachForm)
{
    // Must be in place before the first value is set, and stay so until the last is read, so that
    // the results do not depend on the time zone of the machine.
    timeZoneUtc utc;
    {
        cell c(makeDef(ft_mydate, 3), true);
        field f = c.f();
        FA::setFVA(f, "2024-02-29");
        // Day in the low 5 bits, month in the next 4, year above: 29 + 64 + 1036288 = 1036381,
        // which fits in three bytes.
        const std::int64_t v = 29 + 2 * 32 + 2024 * 512;
        checkGetters(f, {"2024-02-29", v, static_cast<double>(v)}, "date");
        FA::setFV(f, v);
        EXPECT_STREQ("2024-02-29", FA::getFVAstr(f));
        checkNullCycle(c);
    }
    enum form { legacy, mysql56, maria };
    for (form fm : {legacy, mysql56, maria})
        for (int dec = 0; dec <= 6; ++dec)
        {
            if (fm == legacy && dec)
                continue;  // the old forms have no fraction
            // The form is chosen by the definition's options alone; with 0 the field uses the form
            // named mysql56.
            const std::uint8_t options = fm == legacy ? FIELD_OPTION_LEGACY_TIME : fm == maria ? FIELD_OPTION_MARIADB : 0;
            // Takes the first dec digits, so 3 gives ".654". No digit is 0 and no two are alike,
            // so a lost or shifted digit shows up.
            const std::string fraction = dec ? "." + std::string("654321").substr(0, dec) : "";
            const struct
            {
                std::uint8_t type;
                // Two fraction digits share one byte, rounded up: none for 0 decimals, 1 for 1 or
                // 2, 2 for 3 or 4, and 3 for 5 or 6. The legacy date with time takes 8 bytes
                // instead.
                unsigned int len;
                std::string text;
            } cases[] = {
                {ft_mytime, 3u + (dec + 1) / 2, "12:34:56" + fraction},
                {ft_mydatetime, fm == legacy ? 8u : 5u + (dec + 1) / 2, "2021-12-31 23:59:58" + fraction},
                {ft_mytimestamp, 4u + (dec + 1) / 2, "2021-06-15 08:09:10" + fraction},
            };
            for (const auto& tc : cases)
                for (bool nullable : {false, true})
                {
                    const std::string what = std::to_string(tc.type) + " form " + std::to_string(fm) + " dec " +
                                             std::to_string(dec);
                    fielddef fd = makeDef(tc.type, static_cast<std::uint16_t>(tc.len), static_cast<std::uint8_t>(dec));
                    fd.options = options;
                    cell c(fd, nullable);
                    field f = c.f();
                    FA::setFVA(f, tc.text.c_str());
                    EXPECT_EQ(tc.text, FA::getFVAstr(f)) << what;
                    const std::int64_t internal = FA::getFV64(f);
                    // Replaces the stored value first, so the next check cannot pass on bytes left
                    // from the text setter.
                    FA::setFVA(f, "");
                    FA::setFV(f, internal);
                    EXPECT_EQ(tc.text, FA::getFVAstr(f)) << what;
                    FA::setFVW(f, wideOf(tc.text).c_str());
                    EXPECT_EQ(wideOf(tc.text), FA::getFVWstr(f)) << what;
                    checkNullCycle(c);
                }
        }
}

// Numbers are written into these types as text and parsed again on reading, in binary and long
// value fields as well as in character fields.
TEST(RoundTrip, TextTypesTakeNumbersAndBytes)
{
    const std::uint8_t types[] = {ft_string, ft_zstring, ft_note, ft_lstring, ft_myvarchar, ft_myvarbinary, ft_mychar,
                                  ft_mytext, ft_myblob, ft_wstring, ft_wzstring, ft_mywvarchar, ft_mywvarbinary,
                                  ft_mywchar};
    for (std::uint8_t type : types)
        for (bool nullable : {false, true})
            for (std::uint8_t charset : {mysql::CHARSET_UTF8B4, mysql::CHARSET_LATIN1})
            {
                // Room for 30 characters of 4 bytes where the type counts characters.
                const std::uint16_t len = fieldType::isBlob(type) ? 10 : (type == ft_mychar || type == ft_mywchar ? 120 : 121);
                fielddef fd = makeDef(type, len);
                fd.setCharsetIndex(charset);
                // Trimming is on together with padding, because the getters must return the bare
                // text from fixed-length fields too.
                fd.padCharOptions = PADCHAR_SAVED | PADCHAR_USE | PADCHAR_TRIM;
                cell c(fd, nullable);
                field f = c.f();
                const std::string what = std::to_string(type) + "/" + std::to_string(charset);
                // Written as a subtraction because 9223372036854775808 alone does not fit a long
                // long, and the minus sign would be applied only afterwards.
                FA::setFV(f, static_cast<std::int64_t>(-9223372036854775807LL - 1));
                checkGetters(f, {"-9223372036854775808", INT64_MIN, -9223372036854775808.0}, what + " 64");
                // A double is written with six decimals here, though the definition has 0, so -2.5
                // reads "-2.500000".
                FA::setFV(f, -2.5);
                checkGetters(f, {"-2.500000", -2, -2.5}, what + " double");
                FA::setFVA(f, "12abc");
                // The numeric getters use the leading digits and stop at the first letter.
                checkGetters(f, {"12abc", 12, 12}, what + " text");
                checkNullCycle(c);
            }
    // Bytes into a text field read back as its text.
    fielddef fd = makeDef(ft_lstring, 20);
    fd.setCharsetIndex(mysql::CHARSET_UTF8B4);
    cell c(fd, true);
    field f = c.f();
    // Seven bytes but six characters, as the last one takes two bytes in UTF-8. The wide getter
    // must therefore return six units and end with U+00E9.
    FA::setFV(f, "7 caf\xC3\xA9", 7);
    EXPECT_STREQ("7 caf\xC3\xA9", FA::getFVAstr(f));
    EXPECT_EQ(std::u16string(u"7 caf\u00E9"), FA::getFVWstr(f));
    EXPECT_EQ(7, FA::getFV64(f));
}

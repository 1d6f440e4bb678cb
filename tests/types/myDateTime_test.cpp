/*
 * Checks the time, date, datetime and timestamp types by moving values between text, the stored
 * integer and the Btrieve form. Known byte images pin down each format, and loops over server
 * kind, byte form and 0 to 6 decimals check that a value survives setValue(getValue()). The
 * MariaDB classes are used through references to their MySQL bases, so both kinds run the same
 * checks. The legacy forms store no fraction, so text read back from them shows zeros there.
 * Timestamp texts depend on the local time zone, which those tests set to UTC first.
 */
#include "db/protocol/qorp/myDateTime.h"
#include "db/protocol/qorp/btrDate.h"

#include "testSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using namespace hvn::db::protocol::qorp;

namespace {

// The stored form of field bytes: byte 0 is the lowest byte.
std::int64_t stored(std::vector<int> bytes)
{
    // The shift is 8 * i, so at most 8 bytes may be given.
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        v |= static_cast<std::uint64_t>(bytes[i] & 0xFF) << (8 * i);
    return static_cast<std::int64_t>(v);
}

// Each overload copies the characters into the returned string before the local buffer goes out of
// scope.
std::string text(const myTime& t) { char b[64]; return t.toString(b, sizeof(b)); }
std::string text(const myDateTime& t) { char b[64]; return t.toString(b, sizeof(b)); }
std::string text(const myTimeStamp& t) { char b[64]; return t.toString(b, sizeof(b)); }

// "hh:mm:ss" and the first `decimals` digits of ".123456".
std::string withFraction(const std::string& base, int decimals, bool kept = true)
{
    // Without decimals there is no point either. With kept false the digits become zeros, as after
    // a trip through the legacy form: 3 decimals give ".000".
    if (!decimals)
        return base;
    std::string f = std::string("123456").substr(0, decimals);
    return base + "." + (kept ? f : std::string(decimals, '0'));
}

}  // namespace

TEST(MyTime, KnownStoredForms)
{
    // In the MySQL form 12:32:30 is 0x800000 + (12 << 12) + (32 << 6) + 30 = 0x80C81E, and .123
    // follows as 1230 (0x04CE). The MariaDB form counts units from 3020400 seconds: 00:00:01 is
    // 3020401 (0x2E1671), and 01:02:03.45 is 302040000 + 372345 hundredths. Its all-zero image
    // also stands for 00:00:00.
    struct
    {
        bool maria, bigendian;
        int decimals;
        std::vector<int> bytes;
        const char* text;
    } cases[] = {
        {false, true, 3, {0x80, 0xC8, 0x1E, 0x04, 0xCE}, "12:32:30.123"},
        {false, false, 0, {0x5E, 0xE1, 0x01}, "12:32:30"},  // 123230
        {false, true, 0, {0x80, 0xC8, 0x1E}, "12:32:30"},
        {false, true, 6, {0xB4, 0x6E, 0xFB, 0x0F, 0x42, 0x3F}, "838:59:59.999999"},
        {true, true, 0, {0, 0, 0}, "00:00:00"},
        {true, true, 0, {0x2E, 0x16, 0x71}, "00:00:01"},
        {true, true, 2, {0x12, 0x06, 0x72, 0x39}, "01:02:03.45"},
        {true, false, 0, {0x5E, 0xE1, 0x01}, "12:32:30"},  // legacy form on MariaDB too
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        myTime my(c.decimals, c.bigendian);
        maTime ma(c.decimals, c.bigendian);
        // The checks go through the base reference, so the MariaDB form has to come from the
        // object and not from the static type.
        myTime& t = c.maria ? static_cast<myTime&>(ma) : my;
        t.setValue(stored(c.bytes));
        EXPECT_EQ(+c.text, text(t));
        EXPECT_EQ(stored(c.bytes), t.getValue());
        EXPECT_EQ(t.getValue(), t.getValue());  // reading does not change the value

        // "838:59:59.999999" has a digit at index 2, so only its stored form is tested.
        if (c.text[2] != ':')
            continue;  // texts are read at fixed positions: two-digit hours only
        myTime my2(c.decimals, c.bigendian);
        maTime ma2(c.decimals, c.bigendian);
        myTime& fromText = c.maria ? static_cast<myTime&>(ma2) : my2;
        fromText = c.text;
        EXPECT_EQ(stored(c.bytes), fromText.getValue());
    }

    // The image is 3128400, which is 3020400 + 108000 seconds or 30 hours. Reading it as text
    // wraps the hours at 24.
    maTime wrapped(0, true);
    wrapped.setValue(stored({0x2F, 0xBC, 0x50}));  // 30:00:00
    EXPECT_EQ("06:00:00", text(wrapped));
}

TEST(MyTime, EachPrecisionRoundTrips)
{
    for (int maria = 0; maria < 2; ++maria)
        for (int big = 0; big < 2; ++big)
            for (int dec = 0; dec <= 6; ++dec)
            {
                // The trace is three digits: "103" means MariaDB, legacy form, 3 decimals.
                SCOPED_TRACE(std::to_string(maria) + std::to_string(big) + std::to_string(dec));
                myTime my(dec, big), my2(dec, big);
                maTime ma(dec, big), ma2(dec, big);
                myTime& t = maria ? static_cast<myTime&>(ma) : my;
                myTime& back = maria ? static_cast<myTime&>(ma2) : my2;
                t = "23:45:07.123456";
                // The fraction is cut and not rounded: 5 decimals give .12345. The object keeps it
                // even in the legacy form; it is lost only in the stored value read back below.
                EXPECT_EQ(withFraction("23:45:07", dec), text(t));
                back.setValue(t.getValue());
                // The legacy form has no fraction.
                EXPECT_EQ(withFraction("23:45:07", dec, big), text(back));
            }
}

TEST(MyTime, BtrieveForm)
{
    // The text carries no hundredths, so they are set by hand.
    btrTime bt = atobtrt("10:20:30");
    bt.uu = 45;
    struct
    {
        int decimals;
        const char* text;
        // Digits beyond the precision are dropped on the way in, so 45 hundredths come back as 40
        // with one decimal and as 0 with none.
        int hundredths;
    } cases[] = {{0, "10:20:30", 0}, {1, "10:20:30.4", 40}, {2, "10:20:30.45", 45},
                 {4, "10:20:30.4500", 45}, {6, "10:20:30.450000", 45}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.decimals);
        myTime t(c.decimals, true);
        // The second argument selects the Btrieve form; getValue(true) gives it back.
        t.setValue(bt.i, true);
        EXPECT_EQ(+c.text, text(t));
        btrTime out;
        out.i = static_cast<int>(t.getValue(true));
        EXPECT_EQ(10, +out.hh);
        EXPECT_EQ(30, +out.ss);
        EXPECT_EQ(+c.hundredths, +out.uu);
    }
    // 200 is 0xC8, so its top bit becomes the sign bit of the 32-bit Btrieve value.
    myTime late(0, true);
    late = "200:00:00";
    EXPECT_LT(late.getValue(true), 0);  // sign-extended from 32 bits
}

TEST(MyTime, ShortFractionTextsAreScaled)
{
    myTime t(3, true);
    t = "12:32:30.12";  // .12 is 120 milliseconds
    EXPECT_EQ("12:32:30.120", text(t));
    // Reading stops at the first character that is not a digit, and the one digit found counts as
    // tenths.
    t = "12:32:30.1x";
    EXPECT_EQ("12:32:30.100", text(t));
    // A text too short to hold a time gives zero and replaces the earlier value.
    t = "1";
    EXPECT_EQ("00:00:00.000", text(t));
}

TEST(MyDateTime, KnownStoredForms)
{
    // The MySQL form packs year * 13 + month, then day, hour, minute and second as bit fields
    // under a set top bit. Odd precisions use the units of the next even one: .99999 is stored as
    // 999990 (0x0F4236). The MariaDB form is one mixed-radix number, with factors 13, 32, 24, 60
    // and 60 and then 1000 for milliseconds: 72468304496789 for the last case.
    struct
    {
        bool maria, bigendian;
        int decimals;
        std::vector<int> bytes;
        const char* text;
    } cases[] = {
        {false, true, 0, {0x99, 0x98, 0xC2, 0xC8, 0xB8}, "2016-03-01 12:34:56"},
        {false, true, 4, {0xFE, 0xF3, 0xFF, 0x7E, 0xFB, 0x27, 0x0F}, "9999-12-31 23:59:59.9999"},
        {false, true, 5, {0xFE, 0xF3, 0xFF, 0x7E, 0xFB, 0x0F, 0x42, 0x36}, "9999-12-31 23:59:59.99999"},
        {true, true, 3, {0x00, 0x41, 0xE8, 0xD7, 0x8C, 0x08, 0x95}, "2016-03-01 12:34:56.789"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        myDateTime my(c.decimals, c.bigendian);
        maDateTime ma(c.decimals, c.bigendian);
        myDateTime& t = c.maria ? static_cast<myDateTime&>(ma) : my;
        t.setValue(stored(c.bytes));
        EXPECT_EQ(+c.text, text(t));
        EXPECT_EQ(stored(c.bytes), t.getValue());
        myDateTime my2(c.decimals, c.bigendian);
        maDateTime ma2(c.decimals, c.bigendian);
        myDateTime& fromText = c.maria ? static_cast<myDateTime&>(ma2) : my2;
        fromText = c.text;
        EXPECT_EQ(stored(c.bytes), fromText.getValue());
    }

    // The legacy form is the decimal number YYYYMMDDhhmmss, and strToDateTime64 gives the same
    // value directly.
    myDateTime legacy(0, false);
    legacy = "2016-03-01 12:34:56";
    EXPECT_EQ(20160301123456LL, legacy.getValue());
    EXPECT_EQ(20160301123456LL, strToDateTime64("2016-03-01 12:34:56", 0, false));
}

TEST(MyDateTime, EachPrecisionRoundTrips)
{
    for (int maria = 0; maria < 2; ++maria)
        for (int big = 0; big < 2; ++big)
            for (int dec = 0; dec <= 6; ++dec)
            {
                SCOPED_TRACE(std::to_string(maria) + std::to_string(big) + std::to_string(dec));
                myDateTime my(dec, big), my2(dec, big);
                maDateTime ma(dec, big), ma2(dec, big);
                myDateTime& t = maria ? static_cast<myDateTime&>(ma) : my;
                myDateTime& back = maria ? static_cast<myDateTime&>(ma2) : my2;
                // A leap day near midnight uses high values in several parts at once.
                t = "2024-02-29 23:59:58.123456";
                EXPECT_EQ(withFraction("2024-02-29 23:59:58", dec), text(t));
                back.setValue(t.getValue());
                EXPECT_EQ(withFraction("2024-02-29 23:59:58", dec, big), text(back));
                // Both calls below write to this buffer, so each result is compared before the
                // next call.
                char buf[32];
                EXPECT_STREQ("2024-02-29", back.dateStr(buf, sizeof(buf)));
                EXPECT_EQ(withFraction("23:59:58", dec, big), back.timeStr(buf, sizeof(buf)));
            }
}

TEST(MyDateTime, ShortTextsAndTimesOfDay)
{
    myDateTime t(0, true);
    t = "2016-0";  // 6 characters: nothing
    EXPECT_EQ(0, t.internalValue());
    EXPECT_EQ("0000-00-00 00:00:00", text(t));
    // Seven characters are enough for year and month; the day stays 0.
    t = "2016-03";
    EXPECT_EQ("2016-03-00 00:00:00", text(t));
    myDateTime time(2, true);
    // Only the time of day is set; the date part stays zero.
    time.setTime("07:08:09.5");
    EXPECT_EQ("0000-00-00 07:08:09.50", text(time));
    // The seconds and fraction left by the previous call are cleared, not kept.
    time.setTime(u"07:08");
    EXPECT_EQ("0000-00-00 07:08:00.00", text(time));
    char16_t wide[40];
    t = u"2001-02-03 04:05:06";
    // The size counts characters here, not bytes.
    std::u16string w = t.toString(wide, 40);
    EXPECT_EQ(u"2001-02-03 04:05:06", w);
    // A zero DATETIME2 has no fraction bytes to read.
    myDateTime z(6, true);
    // The five date and time bytes are zero, so the trailing 1, 2, 3 must be ignored even though 6
    // decimals would use three fraction bytes.
    z.setValue(stored({0, 0, 0, 0, 0, 1, 2, 3}));
    EXPECT_EQ(0, z.internalValue());
}

TEST(MyDate, FormsAndTexts)
{
    myDate d;
    d = "2016-03";  // 7 characters: year and month
    char buf[32];
    EXPECT_STREQ("2016-03-00", d.toString(buf, sizeof(buf)));
    d = "2016-03-01";
    EXPECT_STREQ("2016/03/01", d.toString(buf, sizeof(buf), true));
    // The stored date is day + month * 32 + year * 512, here 1 + 96 + 1032192 = 1032289.
    EXPECT_EQ(1 + 3 * 32 + 2016 * 512, d.getValue());
    EXPECT_EQ(+atobtrd("2016-03-01").i, d.getValue(true));
    myDate e;
    e.setValue(atobtrd("1999-12-31").i, true);
    EXPECT_STREQ("1999-12-31", e.toString(buf, sizeof(buf)));
    myDate f;
    // The value comes back through the packed form, while e was filled from the Btrieve form; both
    // must lead to the same internal value.
    f.setValue(e.getValue());
    EXPECT_EQ(e.internalValue(), f.internalValue());
    d = u"2020-01-02";
    char16_t wide[16];
    EXPECT_EQ(u"2020-01-02", std::u16string(d.toString(wide, 16)));
}

TEST(MyTimeStamp, FormsAtEachPrecision)
{
    // The expected seconds hold for UTC only, including those checked after the loops.
    qvtest::timeZone utc("UTC0");
    for (int maria = 0; maria < 2; ++maria)
        for (int big = 0; big < 2; ++big)
            for (int dec = 0; dec <= 6; ++dec)
            {
                SCOPED_TRACE(std::to_string(maria) + std::to_string(big) + std::to_string(dec));
                myTimeStamp my(dec, big);
                maTimeStamp ma(dec, big);
                myTimeStamp& t = maria ? static_cast<myTimeStamp&>(ma) : my;
                t = "2016-03-01 12:34:56.123456";
                EXPECT_EQ(1456835696u, t.seconds());
                myTimeStamp back(dec, big);
                maTimeStamp maBack(dec, big);
                myTimeStamp& b = maria ? static_cast<myTimeStamp&>(maBack) : back;
                b.setValue(t.getValue());
                EXPECT_EQ(withFraction("2016-03-01 12:34:56", dec, big), text(b));
            }

    myTimeStamp t3(3, true);
    t3 = "2016-03-01 12:34:56.123";
    // The seconds 1456835696 are 0x56D58C70, high byte first, followed by .123 as 1230 (0x04CE).
    EXPECT_EQ(stored({0x56, 0xD5, 0x8C, 0x70, 0x04, 0xCE}), t3.getValue());
    myTimeStamp legacy(0, false);
    legacy = "2016-03-01 12:34:56";
    EXPECT_EQ(1456835696, legacy.getValue());
}

TEST(MyTimeStamp, OddDecimalsScaleOnlyForMysql)
{
    myTimeStamp my(1, true);
    maTimeStamp ma(1, true);
    // Internally the seconds sit above bit 24 and the fraction below it. In the stored value the
    // fraction byte follows four seconds bytes, hence the shift by 32. With one decimal MySQL
    // stores 5 tenths as 50 hundredths, while MariaDB keeps the 5.
    my.setInternalValue((std::int64_t(1000) << 24) | 5);
    ma.setInternalValue((std::int64_t(1000) << 24) | 5);
    EXPECT_EQ(50, (my.getValue() >> 32) & 0xFF);
    EXPECT_EQ(5, (ma.getValue() >> 32) & 0xFF);
}

TEST(MyTimeStamp, ZeroAndEarlyTimes)
{
    qvtest::timeZone utc("UTC0");
    // A new object holds zero, which prints as a zero date and not as 1970-01-01.
    myTimeStamp t(3, true);
    EXPECT_EQ("0000-00-00 00:00:00.000", text(t));
    char buf[32];
    EXPECT_STREQ("0000-00-00", t.dateStr(buf, sizeof(buf)));
    EXPECT_STREQ("00:00:00.000", t.timeStr(buf, sizeof(buf)));
    t = "1969-12-31 23:59:59.5";  // before 1970: no TIMESTAMP value
    EXPECT_EQ(0, t.internalValue());
    t = "0000-00-00 00:00:00";
    EXPECT_EQ(0, t.internalValue());
    // One day after the start of 1970 is 24 * 3600 = 86400 seconds.
    t = u"1970-01-02 00:00:00";
    EXPECT_EQ(86400u, t.seconds());
}

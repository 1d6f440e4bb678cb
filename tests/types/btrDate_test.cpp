/*
 * Checks how dates, times and date-times are parsed from narrow and UTF-16 text into packed
 * integers with overlaid parts, and how they are printed back. The time stamp tests do the same
 * for 64-bit tick counts, which depend on the process time zone, so each sets a zone before
 * building a stamp. Text that does not fit a format gives zero instead of an error, and many cases
 * pin that down.
 */
#include "db/protocol/qorp/btrDate.h"
#include "db/protocol/qorp/btrTimeStamp.h"

#include "testSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

using namespace hvn::db::protocol::qorp;

namespace {

// Keeps the low byte of each unit, so it suits only ASCII text such as these dates. A null pointer
// gives an empty string.
std::string narrow(const char16_t* s)
{
    std::string out;
    for (; s && *s; ++s)
        out += static_cast<char>(*s);
    return out;
}

}  // namespace

TEST(BtrDate, ParseDates)
{
    // Exactly ten characters make a date. Longer text passes here when a 'T' or a space follows
    // the tenth, while an 'X' there zeroes the whole result.
    struct
    {
        const char* in;
        int year, month, day;
    } cases[] = {
        {"2016/03/01", 2016, 3, 1},
        {"2016-03-01T12:00:00", 2016, 3, 1},
        {"2016-03-01 12:00", 2016, 3, 1},
        {"2016/13/45", 2016, 13, 45},  // no range check
        {"2016/03/1", 0, 0, 0},        // 9 characters
        {"2016/03/01X", 0, 0, 0},
        {"", 0, 0, 0},
        {nullptr, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.in ? c.in : "NULL");
        btrDate d = atobtrd(c.in);
        // Unary plus makes a promoted temporary, so the macro binds no reference to the packed
        // member and small parts print as numbers.
        EXPECT_EQ(+c.year, +d.yy);
        EXPECT_EQ(+c.month, +d.mm);
        EXPECT_EQ(+c.day, +d.dd);
        // The year fills the high 16 bits, then a byte each for month and day: 2016/03/01 is 2016
        // * 65536 + 3 * 256 + 1 = 132121345. Packed dates therefore sort in calendar order.
        if (c.year)
            EXPECT_EQ(+c.year * 65536 + c.month * 256 + c.day, +d.i);
        else
            EXPECT_EQ(0, +d.i);
    }
    EXPECT_EQ(+atobtrd("2020-02-29").i, +atobtrd(u"2020-02-29").i);
    EXPECT_EQ(0, +atobtrd(static_cast<const char16_t*>(nullptr)).i);
}

TEST(BtrDate, ParseTimesAndDateTimes)
{
    btrTime t = atobtrt("12:34:56");
    EXPECT_EQ(12, +t.hh);
    EXPECT_EQ(34, +t.nn);
    EXPECT_EQ(56, +t.ss);
    EXPECT_EQ(0, +t.uu);
    // A time must be exactly 8 characters: 5 and 10 both give zero, with no partial result.
    EXPECT_EQ(0, +atobtrt("12:34").i);
    EXPECT_EQ(0, +atobtrt("12:34:56.7").i);
    EXPECT_EQ(+t.i, +atobtrt(u"12:34:56").i);

    // The two halves fail separately: a time of the wrong length becomes midnight while the date
    // is kept.
    struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"2016-03-01T12:34:56", "2016/03/01 12:34:56"},
        {"2016-03-01 12:34:56", "2016/03/01 12:34:56"},
        {"2016-03-01 12:34", "2016/03/01 00:00:00"},      // the time is not 8 characters
        {"2016-03-01T12:34:56.5", "2016/03/01 00:00:00"},
        {"2016-03-01", "2016/03/01 00:00:00"},
        {"bad", "0000/00/00 00:00:00"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.in);
        char buf[32];
        EXPECT_STREQ(c.out, btrstoa(atobtrs(c.in), buf, false));
        // Widening char by char is enough because the inputs are ASCII. Both overloads must then
        // give the same packed value.
        std::u16string wide(c.in, c.in + std::strlen(c.in));
        EXPECT_EQ(+atobtrs(c.in).i64, +atobtrs(wide.c_str()).i64);
    }
    EXPECT_EQ(0, +atobtrs(static_cast<const char*>(nullptr)).i64);
}

TEST(BtrDate, Texts)
{
    btrDateTime dt = atobtrs("2016-01-02T03:04:05");
    char buf[32];
    EXPECT_STREQ("2016/01/02", btrdtoa(dt.date, buf, false));
    EXPECT_STREQ("2016-01-02", btrdtoa(dt.date, buf, true));
    EXPECT_STREQ("03:04:05", btrttoa(dt.time, buf));
    EXPECT_STREQ("2016-01-02T03:04:05", btrstoa(dt, buf, true));
    char16_t wbuf[32];
    EXPECT_EQ("2016-01-02T03:04:05", narrow(btrstoa(dt, wbuf, true)));
    EXPECT_EQ("2016/01/02", narrow(btrdtoa(dt.date, wbuf)));
    EXPECT_EQ("03:04:05", narrow(btrttoa(dt.time, wbuf)));
    btrDate zero;
    zero.i = 0;
    EXPECT_STREQ("0000/00/00", btrdtoa(zero, buf));
    // The date is the high half and the time the low half. The cast to unsigned stops a time with
    // its top bit set from sign-extending over the date.
    EXPECT_EQ(static_cast<std::int64_t>(dt.date.i) << 32 | static_cast<std::uint32_t>(dt.time.i), +dt.i64);
}

TEST(BtrDate, TextsWithoutABufferShareTheThreadBuffer)
{
    btrDate a = atobtrd("2001/01/01"), b = atobtrd("2002/02/02");
    const char* first = btrdtoa(a, static_cast<char*>(nullptr));
    const char* second = btrdtoa(b, static_cast<char*>(nullptr));
    // Compares the pointers, not the texts: the second call has overwritten the first result, so a
    // caller must copy it before converting again on the same thread.
    EXPECT_EQ(first, second);
    EXPECT_STREQ("2002/02/02", first);
}

TEST(BtrDate, Now)
{
    std::time_t t = std::time(nullptr);
    std::tm lt;
    localtime_r(&t, &lt);
    btrDate d;
    d.i = getNowDate();
    EXPECT_EQ(lt.tm_year + 1900, +d.yy);
    btrTime now;
    now.i = getNowTime();
    EXPECT_LT(+now.hh, 24);
    EXPECT_LT(+now.uu, 100);
}

TEST(BtrTimeStamp, SameTextInAnyTimeZone)
{
    // POSIX zone strings count westward, so JST-9 is nine hours ahead of UTC and HST10 ten behind.
    for (const char* tz : {"UTC0", "JST-9", "EST5EDT", "NZST-12", "HST10"})
    {
        SCOPED_TRACE(tz);
        qvtest::timeZone zone(tz);
        btrTimeStamp ts(atobtrd("2016-03-01"), atobtrt("12:34:56"));
        char buf[32];
        EXPECT_STREQ("2016/03/01 12:34:56", ts.toString(buf));
        btrTimeStamp parsed("2016/03/01 12:34:56");
        EXPECT_EQ(+ts.i64, +parsed.i64);
        btrTimeStamp wide(u"2016/03/01 12:34:56");
        EXPECT_EQ(+ts.i64, +wide.i64);
        char16_t wbuf[32];
        EXPECT_EQ("2016/03/01 12:34:56", narrow(ts.toString(wbuf)));
    }
}

TEST(BtrTimeStamp, TicksSinceYearOne)
{
    qvtest::timeZone zone("UTC0");
    // A tick is 100 ns, hence 10000000 per second. Under UTC0 no zone offset enters the count.
    btrTimeStamp ts("1980/01/01 00:00:01");
    // 1980-01-01 is day 722814 after 0001-01-01.
    EXPECT_EQ((722814ULL * 86400 + 1) * 10000000ULL, +ts.i64);
    btrTimeStamp noTime("1980/01/01 1:2:3");  // time part not 8 characters
    EXPECT_EQ(722814ULL * 86400 * 10000000ULL, +noTime.i64);
}

TEST(BtrTimeStamp, ZeroAndEarlyValuesPrintWithoutADate)
{
    qvtest::timeZone zone("JST-9");
    char buf[32];
    // Zero ticks print as all zeros, without the nine-hour shift that the next value gets.
    EXPECT_STREQ("0000/00/00 00:00:00", btrTimeStamp(std::uint64_t(0)).toString(buf));
    // One hour of ticks, shown nine hours ahead in JST, reads 10:00:00.
    btrTimeStamp early(static_cast<std::uint64_t>(3600) * 10000000ULL);
    EXPECT_STREQ("0000/00/00 10:00:00", early.toString(buf));
    btrTimeStamp fromNull(static_cast<const char*>(nullptr));
    EXPECT_EQ(0u, +fromNull.i64);
    btrTimeStamp big(~0ULL);
    EXPECT_NE(nullptr, big.toString(buf));  // far future: still a text
}

TEST(Bdate, PartsAndTexts)
{
    // Only the month is replaced; the year stays 2016 and does not step back to 2015.
    bdate d("2016/00/15");  // month 0 is December
    EXPECT_EQ(2016, d.year());
    EXPECT_EQ(12, d.month());
    EXPECT_EQ(15, d.date());
    EXPECT_STREQ("2016/12/15", d.c_str());
    EXPECT_STREQ("12", d.month_str());
    EXPECT_STREQ("2016", d.year_str());
    EXPECT_STREQ("15", d.date_str());
    // The packed integer is the other way in, and must come back unchanged.
    bdate v(atobtrd("1999/07/04").i);
    EXPECT_EQ(+atobtrd("1999/07/04").i, +v.btr_date().i);
}

/*
 * Checks the calendar helpers with fixed dates: day numbers to and from text, serial days within a
 * year, and the parts of a date text. The chosen values sit at leap days, year ends and the limits
 * where input is carried over or clamped.
 */
#include "rtl/datetime.h"

#include <gtest/gtest.h>

#include <string>

using namespace hvn::rtl;

TEST(RtlDate, JulianDayNumbers)
{
    struct
    {
        const char* date;
        int jdn;
    } cases[] = {
        {"1900/01/01", 2415021}, {"1900/03/01", 2415080},  // 1900 is no leap year
        {"1979/12/31", 2444239}, {"1980/01/01", 2444240},
        {"2000/02/29", 2451604}, {"2000/03/01", 2451605},  // 2000 is one
        {"2016-03-01", 2457449}, {"2100/03/01", 2488129},
        {"9999/12/31", 5373484},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(+c.jdn, JDate2Num(c.date));
        std::string slashed(c.date);
        // JNum2Date writes slashes, so a date given with dashes is changed before the comparison.
        slashed[4] = slashed[7] = '/';
        EXPECT_STREQ(slashed.c_str(), JNum2Date(c.jdn));
        // The range copies ten characters, so each date in the table must have exactly that
        // length.
        std::u16string wide(c.date, c.date + 10);
        EXPECT_EQ(+c.jdn, JDate2Num(wide.c_str()));
    }
    // One day before 1900/01/01 (2415021) there is no text.
    EXPECT_EQ(nullptr, JNum2Date(2415020));
    EXPECT_EQ(JDate2Num("2016/12/15"), JDate2Num("2016/00/15"));  // month 0 counts as December
    EXPECT_EQ(JDate2Num("2016/12/31") + 1, JDate2Num("2016/13/01"));
    EXPECT_EQ(JDate2Num("2016/12/31") + 1, JDate2Num("2016/99/01"));  // no month past 13
    EXPECT_EQ(JDate2Num("0019/00/00"), JDate2Num("19"));  // short texts read no further than their end
}

TEST(RtlDate, LeapYearsAndSerialDays)
{
    EXPECT_TRUE(IsUrudosi(2000));
    EXPECT_TRUE(IsUrudosi(2016));
    EXPECT_FALSE(IsUrudosi(1900));
    EXPECT_FALSE(IsUrudosi(2019));
    char buf[20];
    // Day 60 is 31 days of January plus 29 of February.
    EXPECT_TRUE(GetDatefromYearSerialDays(2016, 60, buf, false));
    EXPECT_STREQ("2016/02/29", buf);
    EXPECT_TRUE(GetDatefromYearSerialDays(2015, 365, buf, false));
    EXPECT_STREQ("2015/12/31", buf);
    // Two days past the end of 2015. With true the days carry into the next year, with false the
    // date stops at the last day; the result is false either way.
    EXPECT_FALSE(GetDatefromYearSerialDays(2015, 367, buf, true));
    EXPECT_STREQ("2016/01/02", buf);
    EXPECT_FALSE(GetDatefromYearSerialDays(2015, 367, buf, false));
    EXPECT_STREQ("2015/12/31", buf);
    EXPECT_FALSE(GetDatefromYearSerialDays(2015, 0, buf, true));
    EXPECT_STREQ("2015/01/01", buf);
}

TEST(RtlDate, PartsOfTextDates)
{
    // With true, January counts as month 12 of the year before.
    EXPECT_EQ(12, GetMonth("2016/01/15", true));
    EXPECT_EQ(2015, GetYear("2016/01/15", true));
    EXPECT_EQ(2016, GetYear("2016/02/15", true));
    EXPECT_EQ(1, GetMonth("2016/01/15", false));
    EXPECT_EQ(12, GetMonth("2016/00/15", false));
    EXPECT_EQ(15, GetDate("2016/01/15"));
    EXPECT_EQ(0, GetDate("2016"));

    char date[] = "2016/03/09";
    EXPECT_EQ(20160309, StrToLongDate(date));
    char shortDate[] = "2016";
    EXPECT_EQ(2016, StrToLongDate(shortDate));
    // Ten characters and the terminator.
    char dest[11];
    EXPECT_STREQ("0000/00/00", LongToStrDate(0, dest));
    EXPECT_STREQ("2016/03/09", LongToStrDate(20160309, dest));
    char t[9];
    EXPECT_STREQ("12:34:56", LongToStrTime(123456, t));
    EXPECT_STREQ("09:30:00", LongToStrTime(93000, t));  // one-digit hours

    // The text depends on the clock, so only its length is checked.
    char now[32];
    EXPECT_EQ(19u, std::string(dateTimeStr(now, sizeof(now))).size());
}

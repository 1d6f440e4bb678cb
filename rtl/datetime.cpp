/*
 * Converts dates between fixed-position text, yyyymmdd numbers and Julian day numbers, and formats
 * times. JDate2Num turns year, month and day into a day count from one of two bases; JNum2Date
 * walks back from the same bases and leaves month and day to GetDatefromYearSerialDays. Each base
 * is the day before a January 1st, so day 1 of a count is January 1st.
 */
#include "rtl/datetime.h"

#include "rtl/threadBuffers.h"
#include "rtl/platform/localTime.h"
#include "rtl/textNumber.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace hvn {
namespace rtl {

namespace {

const int JDN_1900 = 2415020;  // day 0 of the 1900 count
const int JDN_1980 = 2444239;  // day 0 of the 1980 count
const int DATE_SIZE = 20;

int monthDays(int year, int month)
{
    static const int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12, as it indexes the table.
    return month == 2 && IsUrudosi(year) ? 29 : DAYS[month - 1];
}

int yearDays(int year) { return IsUrudosi(year) ? 366 : 365; }

// "%04d/%02d/%02d" into buf of DATE_SIZE bytes.
void writeDate(char* buf, int year, int month, int day)
{
    char text[48];
    int n = std::snprintf(text, sizeof(text), "%04d/%02d/%02d", year, month, day);
    // snprintf returns the length of the uncut text; 19 characters at most leave room for the
    // zero.
    if (n >= DATE_SIZE)
        n = DATE_SIZE - 1;
    std::memcpy(buf, text, static_cast<std::size_t>(n));
    buf[n] = 0;
}

// Leap years in [1, y).
long long leapsBefore(long long y)
{
    // For 1981 this counts up to 1980: 495 - 19 + 4 = 480, one more than leapsBefore(1980).
    --y;
    return y / 4 - y / 100 + y / 400;
}

}  // namespace

bool IsUrudosi(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int JDate2Num(const char* s)
{
    int y = numberAt(s, 0);
    int m = numberAt(s, 5);
    int d = numberAt(s, 8);
    long long n;
    if (y < 1980)
        n = JDN_1900 + (y - 1900) * 365LL + (y > 1900 ? leapsBefore(y) - leapsBefore(1900) : 0);
    else
        n = JDN_1980 + (y - 1980) * 365LL + leapsBefore(y) - leapsBefore(1980);
    if (m == 0)
        m = 12;  // month 0 counts as December
    // Month 13 adds all twelve months and so lands in the next January; the limit keeps monthDays
    // within its table.
    if (m > 13)
        m = 13;
    for (int i = 1; i < m; ++i)
        n += monthDays(y, i);
    return static_cast<int>(n + d);
}

int JDate2Num(const char16_t* s)
{
    char buf[DATE_SIZE + 1];
    narrowAscii(s, buf, sizeof(buf));
    return JDate2Num(buf);
}

const char* JNum2Date(int jdn)
{
    if (jdn < JDN_1900 + 1)
        return nullptr;
    int year;
    int n;
    // 2444239 itself is 1979/12/31, so it takes the 1900 base, with n = 29219.
    if (jdn > JDN_1980)
    {
        n = jdn - JDN_1980;
        year = 1980;
    }
    else
    {
        n = jdn - JDN_1900;
        year = 1900;
    }
    const int CYCLE = 146097;  // days of 400 Gregorian years
    if (n > CYCLE)
    {
        // n - 1 keeps the last day of a cycle inside it: n = 292194 gives one cycle and leaves
        // 146097, not 0.
        int cycles = (n - 1) / CYCLE;
        n -= cycles * CYCLE;
        year += cycles * 400;
    }
    while (n > yearDays(year))
        n -= yearDays(year++);
    char* buf = threadBufferOrFallback(THREAD_BUFFER_DATE);
    GetDatefromYearSerialDays(year, n, buf, false);
    return buf;
}

bool GetDatefromYearSerialDays(int year, int dayOfYear, char* buf, bool carry)
{
    if (dayOfYear < 1)
    {
        writeDate(buf, year, 1, 1);
        return false;
    }
    int rest = dayOfYear;
    // Day 60 leaves 29 after January: 02/29 in 1980, but 03/01 in 1981.
    for (int month = 1; month <= 12; ++month)
    {
        int len = monthDays(year, month);
        if (rest <= len)
        {
            writeDate(buf, year, month, rest);
            return true;
        }
        rest -= len;
    }
    // rest is now the number of days past the year's end, limited to a valid day of January.
    if (rest > 31)
        rest = 31;
    if (carry)
        writeDate(buf, year + 1, 1, rest);
    else
        writeDate(buf, year, 12, 31);
    return false;
}

int GetYear(const char* s, bool previousMonth)
{
    // Use the same flag here and in GetMonth: 2024/01/15 with previousMonth gives 2023 and 12.
    int year = numberAt(s, 0);
    if (previousMonth && numberAt(s, 5) == 1)
        --year;
    return year;
}

int GetMonth(const char* s, bool previousMonth)
{
    int month = numberAt(s, 5);
    if (previousMonth)
        --month;
    return month == 0 ? 12 : month;
}

int GetDate(const char* s)
{
    return numberAt(s, 8);
}

long StrToLongDate(char* s)
{
    static const int POS[8] = {0, 1, 2, 3, 5, 6, 8, 9};
    char digits[9];
    std::size_t len = s ? std::strlen(s) : 0;
    int n = 0;
    for (int pos : POS)
    {
        // A short text gives fewer digits: "2024/05" yields 202405, and NULL yields 0.
        if (static_cast<std::size_t>(pos) >= len)
            break;
        digits[n++] = s[pos];
    }
    digits[n] = 0;
    return std::strtol(digits, nullptr, 10);
}

char* LongToStrDate(long v, char* dest)
{
    char t[32];
    // Eight digits make the fixed slices below line up.
    std::snprintf(t, sizeof(t), "%08ld", v);
    std::snprintf(dest, 11, "%.4s/%.2s/%.2s", t, t + 4, t + 6);
    return dest;
}

char* LongToStrTime(long v, char* dest)
{
    // Hours below 10 have one digit in v: pad to six digits first.
    char t[32];
    std::snprintf(t, sizeof(t), "%06ld", v);
    std::snprintf(dest, 9, "%.2s:%.2s:%.2s", t, t + 2, t + 4);
    return dest;
}

const char* dateTimeStr(char* buf, unsigned size)
{
    std::tm t;
    platform::now(&t, nullptr);
    std::snprintf(buf, size, "%04d/%02d/%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

}  // namespace rtl
}  // namespace hvn

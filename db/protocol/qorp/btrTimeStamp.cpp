/*
 * Converts between date and time texts, packed dates and a 64-bit tick count. The constructor from
 * a date and a time and both fromString overloads reduce their input to a Julian day number and
 * seconds of the day, and set turns that pair into ticks; toString goes back through
 * getDateTimeInt. The time-zone offset is added on the way in and subtracted on the way out, so
 * the two directions must be changed together.
 */
#include "db/protocol/qorp/btrTimeStamp.h"

#include "db/protocol/qorp/myDateTimeForm.h"
#include "rtl/datetime.h"
#include "rtl/platform/localTime.h"
#include "rtl/textNumber.h"
#include "rtl/threadBuffers.h"

#include <cstdio>
#include <cstring>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {

namespace {

const int JDN_0001 = 1721426;             // Julian day number of 0001-01-01
const std::int64_t TICKS = 10000000;      // 100-ns units per second
const long DAY = 86400;

}  // namespace

// The day count is widened to 64 bits before the multiplication, so a 32-bit long cannot overflow.
// With a zero offset, day 1721427 and 1 second give 86401 seconds, stored as 864010000000.
void btrTimeStamp::set(int julianDay, long secondsOfDay)
{
    std::int64_t secs = static_cast<std::int64_t>(julianDay - JDN_0001) * DAY +
                        rtl::platform::timezoneSeconds() + secondsOfDay;
    i64 = static_cast<std::uint64_t>(secs) * TICKS;  // wraps for dates before 0001
}

btrTimeStamp::btrTimeStamp(btrDate d, btrTime t) : i64(0)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%04d/%02d/%02d", d.yy, d.mm, d.dd);
    set(rtl::JDate2Num(text), t.hh * 3600L + t.nn * 60L + t.ss);
}

void btrTimeStamp::fromString(const char* s)
{
    if (!s)
    {
        i64 = 0;
        return;
    }
    long seconds = 0;
    if (const char* b = std::strchr(s, ' '))
    {
        // "2020/01/02 10:20:30" gives 10 * 3600 + 20 * 60 + 30 = 37230; a time of another length,
        // such as one with fraction digits, leaves midnight.
        if (std::strlen(b + 1) == 8)
            seconds = rtl::numberAt(b + 1, 0) * 3600L + rtl::numberAt(b + 1, 3) * 60L +
                      rtl::numberAt(b + 1, 6);
    }
    set(rtl::JDate2Num(s), seconds);
}

void btrTimeStamp::fromString(const char16_t* s)
{
    if (!s)
    {
        i64 = 0;
        return;
    }
    char date[20];  // the date part: 19 characters at most
    rtl::narrowAscii(s, date, sizeof(date));
    form::narrowed text(s);
    long seconds = 0;
    if (const char* b = std::strchr(text.text, ' '))
    {
        btrTime t = atobtrt(b + 1);
        seconds = t.hh * 3600L + t.nn * 60L + t.ss;
    }
    set(rtl::JDate2Num(date), seconds);
}

std::int64_t btrTimeStamp::getDateTimeInt(int& secondsOfDay) const
{
    std::int64_t secs = static_cast<std::int64_t>(i64 / TICKS) - rtl::platform::timezoneSeconds();
    // Floor division: a value within the first day west of UTC stays in range.
    std::int64_t days = secs / DAY;
    std::int64_t rest = secs - days * DAY;
    // Division truncates toward zero, so -18000 seconds first gives day 0 and rest -18000; this
    // makes it day -1 and 68400 seconds, which is 19:00:00.
    if (rest < 0)
    {
        rest += DAY;
        --days;
    }
    secondsOfDay = static_cast<int>(rest);
    return days + JDN_0001;
}

char* btrTimeStamp::toString(char* buf) const
{
    unsigned int size = 20;
    buf = form::textBuffer(buf, size);
    int rest = 0;
    std::int64_t jdn = getDateTimeInt(rest);
    // Dates the day count cannot name (the zero timestamp among them) print
    // as zeros rather than through a missing text.
    const char* date = i64 && jdn <= 0x7FFFFFFF ? rtl::JNum2Date(static_cast<int>(jdn)) : nullptr;
    // Without this the zero timestamp would show the time-zone offset as its time of day.
    if (!i64)
        rest = 0;
    std::snprintf(buf, size, "%s %02d:%02d:%02d", date ? date : "0000/00/00", rest / 3600,
                  rest % 3600 / 60, rest % 60);
    return buf;
}

char16_t* btrTimeStamp::toString(char16_t* buf) const
{
    char text[20];
    return form::widen(toString(text), buf, 21);
}

bdate::bdate(const char* s) : m_date()
{
    int month = rtl::numberAt(s, 5);
    if (month == 0)
        month = 12;
    // The year sits above the low 16 bits, month and day take one byte each: 2020/03/05 packs as
    // 2020 * 65536 + 3 * 256 + 5 = 132383493.
    m_date.i = rtl::numberAt(s, 0) * 65536 + (month & 0xFF) * 256 + (rtl::numberAt(s, 8) & 0xFF);
}

namespace {

// year_str, month_str and date_str share this buffer, so copy one result before asking for the
// next on the same thread.
const char* numberText(int v)
{
    char* buf = rtl::threadBufferOrFallback(rtl::THREAD_BUFFER_DATE);
    std::snprintf(buf, rtl::threadBufferSize(rtl::THREAD_BUFFER_DATE), "%d", v);
    return buf;
}

}  // namespace

const char* bdate::year_str() const { return numberText(year()); }
const char* bdate::month_str() const { return numberText(month()); }
const char* bdate::date_str() const { return numberText(date()); }

const char* bdate::c_str() const
{
    return btrdtoa(m_date, static_cast<char*>(nullptr), false);
}

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

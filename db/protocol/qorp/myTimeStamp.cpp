/*
 * Holds a timestamp as seconds above bit 24 of m_value and a fraction below, and converts it to
 * stored bytes and text. The stored forms carry the seconds unchanged; only text goes through the
 * platform's local-time calls, format in one direction and the assignment from text in the other.
 * Zero seconds is a special value that prints as zeros, and text that yields no storable time
 * falls back to it. The text methods share format, and their wide versions convert its narrow
 * result.
 */
#include "db/protocol/qorp/myDateTime.h"

#include "db/protocol/qorp/myDateTimeForm.h"
#include "rtl/platform/localTime.h"
#include "rtl/textNumber.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {

void myTimeStamp::setValue(std::int64_t v)
{
    m_value = 0;
    std::uint64_t secs;
    unsigned int fraction = 0;
    // The mask keeps four bytes as an unsigned count, so a sign-extended v does not produce huge
    // seconds.
    if (!m_bigendian)
        secs = static_cast<std::uint64_t>(v) & 0xFFFFFFFF;
    else
    {
        secs = form::readBE(v, 0, 4);
        // With zero seconds the fraction bytes are ignored, keeping the zero timestamp free of a
        // fraction.
        if (m_decimals && secs)
        {
            fraction = static_cast<unsigned int>(form::readBE(v, 4, form::fracBytes(m_decimals)));
            // Only the form without m_maria pads an odd digit count: .123 is stored as 1230 there,
            // but as plain 123 with m_maria. getValue must make the same choice.
            if (m_decimals % 2 && !m_maria)
                fraction /= 10;
        }
    }
    // Six digits reach at most 999999, which fits the 24 fraction bits.
    m_value = static_cast<std::int64_t>((secs << 24) | (fraction & 0xFFFFFF));
}

std::int64_t myTimeStamp::getValue() const
{
    // The little-endian form is the seconds alone; the fraction is lost.
    if (!m_bigendian)
        return seconds();
    std::int64_t v = form::writeBE(seconds(), 0, 4);
    if (m_decimals)
    {
        std::uint64_t f = fraction();
        if (m_decimals % 2 && !m_maria)
            f *= 10;
        v |= form::writeBE(f, 4, form::fracBytes(m_decimals));
    }
    return v;
}

char* myTimeStamp::format(char* buf, unsigned int size, part p) const
{
    buf = form::textBuffer(buf, size);
    std::tm t;
    std::memset(&t, 0, sizeof(t));
    unsigned int f = fraction();
    if (seconds() == 0)
    {
        // The zero timestamp prints as zeros, fraction included.
        t.tm_year = -1900;
        // With the 1900 and the 1 added back when the date is printed, these give year 0000 and
        // month 00; the day is already 0 from memset.
        t.tm_mon = -1;
        f = 0;
    }
    else if (!rtl::platform::localTime(seconds(), &t))
    {
        // Saved first, because the calls that follow may change errno. The message takes the place
        // of the whole text, whichever part was asked for.
        int err = errno;
        std::snprintf(buf, size, "er:%d %s", err, std::strerror(err));
        return buf;
    }
    // Both parts are built in full and then chosen from, so all three text methods format alike.
    char date[32], time[48];
    std::snprintf(date, sizeof(date), "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    form::timeText(time, sizeof(time), t.tm_hour, t.tm_min, t.tm_sec, m_decimals, f);
    if (p == datePart)
        std::snprintf(buf, size, "%s", date);
    else if (p == timePart)
        std::snprintf(buf, size, "%s", time);
    else
        std::snprintf(buf, size, "%s %s", date, time);
    return buf;
}

char* myTimeStamp::toString(char* buf, unsigned int size) const { return format(buf, size, wholeText); }
char* myTimeStamp::dateStr(char* buf, unsigned int size) const { return format(buf, size, datePart); }
char* myTimeStamp::timeStr(char* buf, unsigned int size) const { return format(buf, size, timePart); }

char16_t* myTimeStamp::toString(char16_t* buf, unsigned int size) const
{
    // Twice the usual size, since the date and time buffers can together give 79 characters with
    // the blank, more than TEXT_SIZE.
    char text[form::TEXT_SIZE * 2];
    return form::widen(toString(text, sizeof(text)), buf, size);
}

char16_t* myTimeStamp::dateStr(char16_t* buf, unsigned int size) const
{
    char text[form::TEXT_SIZE * 2];
    return form::widen(dateStr(text, sizeof(text)), buf, size);
}

char16_t* myTimeStamp::timeStr(char16_t* buf, unsigned int size) const
{
    char text[form::TEXT_SIZE * 2];
    return form::widen(timeStr(text, sizeof(text)), buf, size);
}

// Fields are read at fixed positions as far as the text reaches; the others stay 0 from memset.
// Year and month are shifted to the offsets std::tm uses: 2024-03 becomes 124 and 2.
myTimeStamp& myTimeStamp::operator=(const char* s)
{
    std::size_t len = s ? std::strlen(s) : 0;
    std::tm t;
    std::memset(&t, 0, sizeof(t));
    if (len > 6)
    {
        t.tm_year = rtl::numberAt(s, 0) - 1900;
        t.tm_mon = rtl::numberAt(s, 5) - 1;
    }
    if (len > 9)
        t.tm_mday = rtl::numberAt(s, 8);
    if (len > 12)
        t.tm_hour = rtl::numberAt(s, 11);
    if (len > 15)
        t.tm_min = rtl::numberAt(s, 14);
    if (len > 18)
        t.tm_sec = rtl::numberAt(s, 17);
    // Marks the fields as standard time, not daylight saving time.
    t.tm_isdst = 0;
    unsigned int f = m_decimals && len > 20 ? form::fractionAt(s, len, 20, m_decimals) : 0;
    std::int64_t secs = rtl::platform::makeTime(&t);
    // Times before 1970 (the all-zero text too) have no TIMESTAMP value.
    if (secs < 0 || secs > 0xFFFFFFFFLL)
    {
        // Clearing both makes the result the zero timestamp. The upper limit is the largest count
        // that four stored bytes can hold.
        secs = 0;
        f = 0;
    }
    m_value = static_cast<std::int64_t>((static_cast<std::uint64_t>(secs) << 24) | (f & 0xFFFFFF));
    return *this;
}

myTimeStamp& myTimeStamp::operator=(const char16_t* s)
{
    return *this = form::narrowed(s).text;
}

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

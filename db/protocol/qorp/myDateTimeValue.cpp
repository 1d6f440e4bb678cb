// myDateTime and maDateTime.
#include "db/protocol/qorp/myDateTime.h"

#include "db/protocol/qorp/myDateTimeForm.h"
#include "rtl/textNumber.h"

#include <cstdio>
#include <cstring>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {

namespace {

// Top bit of the five-byte big-endian datetime. getValue sets it and setValue clears it, so it
// never reaches the year and month bits just below it.
const std::uint64_t DATETIME2_NONNEGATIVE = std::uint64_t(1) << 39;

}  // namespace

// The shared way into m_value, used by the stored-form and text readers. The fraction takes bits 0
// to 23, then second, minute, hour, day and, from bit 46, year * 13 + month, so 2024-03 is held as
// 26315. Each field is masked to its width: an oversized value wraps (hour 32 becomes 0) instead
// of spilling into its neighbour.
void myDateTime::set(int yearMonth, int day, int hour, int minute, int second, unsigned int fraction)
{
    m_value = (static_cast<std::int64_t>(yearMonth & 0x1FFFF) << 46) |
              (static_cast<std::int64_t>(day & 0x1F) << 41) |
              (static_cast<std::int64_t>(hour & 0x1F) << 36) |
              (static_cast<std::int64_t>(minute & 0x3F) << 30) |
              (static_cast<std::int64_t>(second & 0x3F) << 24) | (fraction & 0xFFFFFF);
}

void myDateTime::setValue(std::int64_t v)
{
    m_value = 0;
    if (!m_bigendian)
    {
        // YYYYMMDDhhmmss as decimal digits.
        std::uint64_t n = static_cast<std::uint64_t>(v);
        // Pairs of digits are peeled off from the right: 20240315123045 gives second 45, minute
        // 30, hour 12, day 15, month 3 and year 2024. This form has no fraction.
        int second = n % 100, minute = n / 100 % 100, hour = n / 10000 % 100;
        int day = n / 1000000 % 100, month = n / 100000000 % 100;
        int year = static_cast<int>(n / 10000000000ULL);
        set(year * 13 + month, day, hour, minute, second, 0);
        return;
    }
    // Byte 0 of the stored form is the low byte of v, so readBE must reassemble the five bytes
    // before fields can be shifted out.
    std::uint64_t d = form::readBE(v, 0, 5);
    unsigned int fraction = 0;
    // The test runs while d still has its top bit, so d is 0 only when all five bytes are zero;
    // the fraction bytes are then ignored.
    if (m_decimals && d)
    {
        fraction = static_cast<unsigned int>(form::readBE(v, 5, form::fracBytes(m_decimals)));
        // Fraction bytes hold digits in pairs, so an odd count carries one padding digit: .123 is
        // stored as 1230 in two bytes and divided back to 123.
        if (m_decimals % 2)
            fraction /= 10;
    }
    d &= ~DATETIME2_NONNEGATIVE;
    set(static_cast<int>(d >> 22), (d >> 17) & 0x1F, (d >> 12) & 0x1F, (d >> 6) & 0x3F, d & 0x3F,
        fraction);
}

std::int64_t myDateTime::getValue() const
{
    if (!m_bigendian)
    {
        std::uint64_t n = static_cast<std::uint64_t>(year()) * 10000000000ULL +
                          static_cast<std::uint64_t>(month()) * 100000000ULL +
                          static_cast<std::uint64_t>(day()) * 1000000ULL + hour() * 10000ULL +
                          minute() * 100ULL + second();
        // The decimal-digit form has no place for a fraction, so it is dropped here.
        return static_cast<std::int64_t>(n);
    }
    std::uint64_t d = DATETIME2_NONNEGATIVE | (static_cast<std::uint64_t>(yearMonth()) << 22) |
                      (static_cast<std::uint64_t>(day()) << 17) |
                      (static_cast<std::uint64_t>(hour()) << 12) |
                      (static_cast<std::uint64_t>(minute()) << 6) | second();
    std::int64_t v = form::writeBE(d, 0, 5);
    if (m_decimals)
    {
        std::uint64_t f = fraction();
        if (m_decimals % 2)
            f *= 10;
        // The fraction starts at byte 5, after the bytes of d, so OR joins the two without
        // overlap. Six decimals need three bytes, which fills the integer's eight exactly.
        v |= form::writeBE(f, 5, form::fracBytes(m_decimals));
    }
    return v;
}

myDateTime& myDateTime::operator=(const char* s)
{
    // Fields sit at fixed positions, and each is read only when the text reaches its second digit.
    // "2024-03-15 12:30" has 16 characters, so the minute is read and the second stays 0. A null
    // pointer counts as length 0 and gives all zeros.
    std::size_t len = s ? std::strlen(s) : 0;
    int ym = len > 6 ? rtl::numberAt(s, 0) * 13 + rtl::numberAt(s, 5) : 0;
    int day = len > 9 ? rtl::numberAt(s, 8) : 0;
    int hour = len > 12 ? rtl::numberAt(s, 11) : 0;
    int minute = len > 15 ? rtl::numberAt(s, 14) : 0;
    int second = len > 18 ? rtl::numberAt(s, 17) : 0;
    unsigned int f = m_decimals && len > 20 ? form::fractionAt(s, len, 20, m_decimals) : 0;
    set(ym, day, hour, minute, second, f);
    return *this;
}

myDateTime& myDateTime::operator=(const char16_t* s)
{
    // The temporary holding the narrow text lives until the end of the full expression, long
    // enough for the char overload to parse it.
    return *this = form::narrowed(s).text;
}

// Positions are those of the full text less the 11 characters of date and separator. Year, month
// and day are overwritten with 0, not kept.
void myDateTime::setTime(const char* s)
{
    std::size_t len = s ? std::strlen(s) : 0;
    int hour = len >= 2 ? rtl::numberAt(s, 0) : 0;
    int minute = len >= 5 ? rtl::numberAt(s, 3) : 0;
    int second = len >= 8 ? rtl::numberAt(s, 6) : 0;
    unsigned int f = m_decimals && len > 9 ? form::fractionAt(s, len, 9, m_decimals) : 0;
    set(0, 0, hour, minute, second, f);
}

void myDateTime::setTime(const char16_t* s)
{
    setTime(form::narrowed(s).text);
}

char* myDateTime::dateStr(char* buf, unsigned int size) const
{
    // Must come before the formatting: it can replace buf and also change size, which then bounds
    // snprintf.
    buf = form::textBuffer(buf, size);
    std::snprintf(buf, size, "%04d-%02d-%02d", year(), month(), day());
    return buf;
}

char* myDateTime::timeStr(char* buf, unsigned int size) const
{
    return form::timeText(buf, size, hour(), minute(), second(), m_decimals, fraction());
}

char* myDateTime::toString(char* buf, unsigned int size) const
{
    buf = form::textBuffer(buf, size);
    // The fraction is padded on the left to m_decimals digits, so 5 with 3 decimals prints as .005
    // and not .5.
    if (m_decimals)
        std::snprintf(buf, size, "%04d-%02d-%02d %02d:%02d:%02d.%0*u", year(), month(), day(),
                      hour(), minute(), second(), m_decimals, fraction());
    else
        std::snprintf(buf, size, "%04d-%02d-%02d %02d:%02d:%02d", year(), month(), day(), hour(),
                      minute(), second());
    return buf;
}

char16_t* myDateTime::dateStr(char16_t* buf, unsigned int size) const
{
    char text[form::TEXT_SIZE];
    return form::widen(dateStr(text, sizeof(text)), buf, size);
}

char16_t* myDateTime::timeStr(char16_t* buf, unsigned int size) const
{
    char text[form::TEXT_SIZE];
    return form::widen(timeStr(text, sizeof(text)), buf, size);
}

char16_t* myDateTime::toString(char16_t* buf, unsigned int size) const
{
    char text[form::TEXT_SIZE];
    return form::widen(toString(text, sizeof(text)), buf, size);
}

// Here the big-endian form is one mixed-radix number rather than bit fields, so parts are divided
// off from the smallest up. Without decimals, 72757053045 yields second 45, minute 30, hour 12,
// day 15 and the rest 26315, which is 2024-03.
void maDateTime::setValue(std::int64_t v)
{
    if (!m_bigendian)
    {
        myDateTime::setValue(v);
        return;
    }
    std::uint64_t scale = form::pow10(m_decimals);
    std::uint64_t n = form::readBE(v, 0, 5 + form::fracBytes(m_decimals));
    unsigned int fraction = static_cast<unsigned int>(n % scale);
    n /= scale;
    int second = n % 60;
    n /= 60;
    int minute = n % 60;
    n /= 60;
    int hour = n % 24;
    n /= 24;
    int day = n % 32;
    n /= 32;
    set(static_cast<int>(n), day, hour, minute, second, fraction);
}

std::int64_t maDateTime::getValue() const
{
    if (!m_bigendian)
        return myDateTime::getValue();
    // Mirrors setValue: the radices 32, 24, 60, 60 and the fraction scale must match there, in
    // reverse order.
    std::uint64_t n = static_cast<std::uint64_t>(yearMonth());
    n = n * 32 + day();
    n = n * 24 + hour();
    n = n * 60 + minute();
    n = n * 60 + second();
    n = n * form::pow10(m_decimals) + fraction();
    return form::writeBE(n, 0, 5 + form::fracBytes(m_decimals));
}

// Works through myDateTime, so the big-endian result is the bit-field form, not that of
// maDateTime. A null text gives zero fields, yet the big-endian result is 128, because the top bit
// of byte 0 is still set.
std::int64_t strToDateTime64(const char* s, int decimals, bool bigendian)
{
    myDateTime dt(decimals, bigendian);
    dt = s;
    return dt.getValue();
}

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

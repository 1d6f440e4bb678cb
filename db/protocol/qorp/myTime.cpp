/*
 * Holds a time as hour, minute, second and fraction fields packed in m_value, and converts it to
 * and from three integer forms and text. Each reader breaks its input into fields and hands them
 * to set; the writers start again from the fields. maTime replaces only the big-endian form, a
 * count of fraction units with an offset, and passes the other two to myTime. The fraction is
 * counted in units of m_decimals digits, so every conversion depends on that setting.
 */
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

// Equal to 839 hours. It is in whole seconds, so it must be multiplied by the fraction scale
// before it is added or subtracted.
const std::uint64_t MARIA_TIME_OFFSET = 3020400;  // seconds added to a MariaDB TIME
// Top bit of the three-byte big-endian time, above the ten hour bits.
const std::uint32_t TIME2_NONNEGATIVE = 0x800000;

}  // namespace

// The hour has ten bits, so it holds up to 1023 and is not limited to a day. Larger values wrap
// under the mask.
void myTime::set(int hour, int minute, int second, unsigned int fraction)
{
    m_value = (static_cast<std::int64_t>(hour & 0x3FF) << 36) |
              (static_cast<std::int64_t>(minute & 0x3F) << 30) |
              (static_cast<std::int64_t>(second & 0x3F) << 24) | (fraction & 0xFFFFFF);
}

void myTime::setValue(std::int64_t v, bool btrvFormat)
{
    m_value = 0;
    if (btrvFormat)
    {
        // btrTime: hundredths, second, minute, hour in bytes 0 to 3.
        unsigned int hundredths = v & 0xFF;
        unsigned int fraction = 0;
        // Rescales hundredths to m_decimals digits: 45 becomes 4 with one decimal, 45 with two and
        // 450 with three. With none it is dropped.
        if (m_decimals == 1)
            fraction = hundredths / 10;
        else if (m_decimals >= 2)
            fraction = static_cast<unsigned int>(hundredths * form::pow10(m_decimals - 2));
        set((v >> 24) & 0xFF, (v >> 16) & 0xFF, (v >> 8) & 0xFF, fraction);
    }
    else if (!m_bigendian)
    {
        // Decimal digits hhmmss from the low three bytes: 123045 is 12:30:45.
        unsigned int n = static_cast<unsigned int>(v & 0xFFFFFF);
        set(n / 10000, n / 100 % 100, n % 100, 0);
    }
    else
    {
        std::uint32_t hms = static_cast<std::uint32_t>(form::readBE(v, 0, 3)) & ~TIME2_NONNEGATIVE;
        unsigned int fraction = 0;
        if (m_decimals)
        {
            fraction = static_cast<unsigned int>(form::readBE(v, 3, form::fracBytes(m_decimals)));
            // An odd digit count is stored with one padding digit, so 5 with one decimal arrives
            // as 50.
            if (m_decimals % 2)
                fraction /= 10;
        }
        set((hms >> 12) & 0x3FF, (hms >> 6) & 0x3F, hms & 0x3F, fraction);
    }
}

std::int64_t myTime::getValue(bool btrvFormat) const
{
    if (btrvFormat)
    {
        unsigned int hundredths = 0;
        // The reverse of the scaling in setValue. Digits beyond hundredths are cut, not rounded:
        // 459 with three decimals gives 45.
        if (m_decimals == 1)
            hundredths = fraction() * 10;
        else if (m_decimals >= 2)
            hundredths = static_cast<unsigned int>(fraction() / form::pow10(m_decimals - 2));
        std::uint32_t t = (static_cast<std::uint32_t>(hour() & 0xFF) << 24) |
                          (static_cast<std::uint32_t>(minute()) << 16) |
                          (static_cast<std::uint32_t>(second()) << 8) | (hundredths & 0xFF);
        // The signed 32-bit cast makes the result negative when the hour byte is 128 or more.
        return static_cast<std::int32_t>(t);
    }
    if (!m_bigendian)
        return hour() * 10000 + minute() * 100 + second();
    std::uint32_t hms = TIME2_NONNEGATIVE | (static_cast<std::uint32_t>(hour()) << 12) |
                        (static_cast<std::uint32_t>(minute()) << 6) | second();
    std::int64_t v = form::writeBE(hms, 0, 3);
    if (m_decimals)
    {
        std::uint64_t f = fraction();
        if (m_decimals % 2)
            f *= 10;
        // The fraction follows the three time bytes, so OR merges separate bytes.
        v |= form::writeBE(f, 3, form::fracBytes(m_decimals));
    }
    return v;
}

char* myTime::toString(char* buf, unsigned int size) const
{
    return form::timeText(buf, size, hour(), minute(), second(), m_decimals, fraction());
}

char16_t* myTime::toString(char16_t* buf, unsigned int size) const
{
    char text[form::TEXT_SIZE];
    return form::widen(toString(text, sizeof(text)), buf, size);
}

myTime& myTime::operator=(const char* s)
{
    // Expects two-digit fields as in "12:30:45.5": each is read only if the text reaches its
    // second digit, and the fraction starts at position 9, past the point. A null text gives
    // 00:00:00.
    std::size_t len = s ? std::strlen(s) : 0;
    int h = len > 1 ? rtl::numberAt(s, 0) : 0;
    int m = len > 4 ? rtl::numberAt(s, 3) : 0;
    int sec = len > 7 ? rtl::numberAt(s, 6) : 0;
    unsigned int f = m_decimals && len > 9 ? form::fractionAt(s, len, 9, m_decimals) : 0;
    set(h, m, sec, f);
    return *this;
}

myTime& myTime::operator=(const char16_t* s)
{
    return *this = form::narrowed(s).text;
}

void maTime::setValue(std::int64_t v, bool btrvFormat)
{
    if (!m_bigendian || btrvFormat)
    {
        myTime::setValue(v, btrvFormat);
        return;
    }
    m_value = 0;
    std::uint64_t scale = form::pow10(m_decimals);
    std::uint64_t n = form::readBE(v, 0, 3 + form::fracBytes(m_decimals));
    // All-zero bytes mean 00:00:00 without the offset, matching getValue, which adds none to a
    // zero time. Without this test they would count as lying below the offset.
    if (n == 0)
        return;
    if (n < MARIA_TIME_OFFSET * scale)
        return;  // a negative time: not held by this value
    n -= MARIA_TIME_OFFSET * scale;
    // Split only after the offset is gone. Without decimals, 3024000 less 3020400 leaves 3600
    // seconds, which is 01:00:00.
    unsigned int fraction = static_cast<unsigned int>(n % scale);
    std::uint64_t secs = n / scale;
    set(static_cast<int>(secs / 3600 % 24), static_cast<int>(secs / 60 % 60),
        static_cast<int>(secs % 60), fraction);
}

std::int64_t maTime::getValue(bool btrvFormat) const
{
    if (!m_bigendian || btrvFormat)
        return myTime::getValue(btrvFormat);
    std::uint64_t scale = form::pow10(m_decimals);
    std::uint64_t n = ((static_cast<std::uint64_t>(hour()) * 60 + minute()) * 60 + second()) * scale +
                      fraction();
    // Any nonzero time is shifted by the offset, so 01:00:00 without decimals is written as 3600 +
    // 3020400 = 3024000.
    if (n)
        n += MARIA_TIME_OFFSET * scale;
    return form::writeBE(n, 0, 3 + form::fracBytes(m_decimals));
}

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

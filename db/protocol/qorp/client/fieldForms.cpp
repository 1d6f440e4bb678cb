// The value forms the field conversions share: numbers in the "C" form,
// currency units, years, floats and the MySQL and MariaDB time objects.
#include "db/protocol/qorp/client/fieldForms.h"

#include "db/protocol/qorp/myDateTime.h"
#include "rtl/platform/cNumber.h"
#include "rtl/platform/codePage.h"

#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {
namespace forms {

using rtl::platform::formatC;
using rtl::platform::parseDouble;

// --- numbers in the "C" form

std::int64_t atoi64(const char* s) { return std::strtoll(s, nullptr, 10); }

std::uint64_t atoui64(const char* s) { return std::strtoull(s, nullptr, 10); }

// A double as an integer: truncated toward zero, clamped to the range, NaN 0.
std::int64_t toInt64(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::max();
    if (v < -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

std::int64_t roundToInt64(double v)
{
    return toInt64(std::isnan(v) ? v : (v < 0 ? v - 0.5 : v + 0.5));
}

// Low len bytes of v most significant first (len 2 to 8); len 1 unchanged.
std::uint64_t reversedBits(std::uint64_t v, unsigned int len)
{
    if (len < 2 || len > 8)
        return v;
    std::uint64_t r = 0;
    for (unsigned int i = 0; i < len; ++i)
        r |= ((v >> (8 * i)) & 0xFF) << (8 * (len - 1 - i));
    return r;
}

// Currency text exactly in units of 1/10000; digits past the fourth are cut.
std::int64_t currencyOfText(const char* s)
{
    const char* p = s;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    const char* digits = p;
    while (*p >= '0' && *p <= '9')
        ++p;
    const char* point = p;
    const char* frac = *p == '.' ? p + 1 : p;
    const char* fracEnd = frac;
    while (*fracEnd >= '0' && *fracEnd <= '9')
        ++fracEnd;
    if ((*fracEnd == 'e' || *fracEnd == 'E') && (point > digits || fracEnd > frac))
        return roundToInt64(parseDouble(s) * CURRENCY_SCALE);  // exponent forms
    const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    std::uint64_t v = 0;
    bool over = false;
    auto add = [&](int d) {
        if (v > (limit - static_cast<unsigned>(d)) / 10)
            over = true;
        else
            v = v * 10 + static_cast<unsigned>(d);
    };
    for (const char* q = digits; q < point && !over; ++q)
        add(*q - '0');
    for (int i = 0; i < 4 && !over; ++i)
        add(frac + i < fracEnd ? frac[i] - '0' : 0);
    if (over)
        v = limit;
    return negative ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
}

// Currency units as text with `decimals` digits, rounded half away from zero.
void currencyText(std::int64_t units, int decimals, char* buf, std::size_t size)
{
    const bool negative = units < 0;
    std::uint64_t v = negative ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
    int shown = decimals < 4 ? decimals : 4;
    static const std::uint64_t DROP[5] = {10000, 1000, 100, 10, 1};
    const std::uint64_t drop = DROP[shown];
    v = (v + drop / 2) / drop;  // units of 10^-shown
    std::uint64_t scale = 1;
    for (int i = 0; i < shown; ++i)
        scale *= 10;
    const std::uint64_t whole = v / scale, frac = v % scale;
    int n;
    if (shown)
        n = formatC(buf, size, "%s%" PRIu64 ".%0*" PRIu64, negative && v ? "-" : "", whole, shown, frac);
    else
        n = formatC(buf, size, "%s%" PRIu64, negative && v ? "-" : "", whole);
    // Decimals past the stored four are zeros.
    for (int i = shown; i < decimals && n > 0 && static_cast<std::size_t>(n) + 1 < size; ++i)
    {
        buf[n++] = '0';
        buf[n] = 0;
    }
}

// myYear: 1 to 255 are stored years, 1901 to 2155 years; anything else is
// the zero year rather than a stored byte that reads as another year.
std::int64_t yearToStored(std::int64_t v)
{
    if (v >= 1901 && v <= 2155)
        return v - 1900;
    if (v >= 1 && v <= 255)
        return v;
    return 0;
}

float toFloat(double v)
{
    if (std::isfinite(v) && std::fabs(v) > FLT_MAX)
        return std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(v > 0 ? 1 : -1));
    return static_cast<float>(v);
}

// Wide text in the ANSI code page, at most size - 1 bytes and terminated.
void wideToAnsi(const char16_t* s, char* buf, std::size_t size)
{
    std::size_t units = 0;
    while (s[units])
        ++units;
    const std::size_t n = rtl::platform::fromUtf16(rtl::platform::ansiCodePage(), s, units, buf, size - 1);
    buf[n] = 0;
}

// --- MySQL and MariaDB times by type and options

bool isMaria(const fielddef& fd) { return (fd.options & FIELD_OPTION_MARIADB) != 0; }
bool bigEndian(const fielddef& fd) { return !fd.isLegacyTimeFormat(); }

namespace {

// Calls f with the time object of the field's type and options.
template <class F>
std::int64_t onTimeObject(const fielddef& fd, F f)
{
    const int dec = fd.decimals;
    const bool be = bigEndian(fd);
    const bool maria = isMaria(fd);
    switch (fd.type)
    {
    case ft_mytime:
    {
        maTime ma(dec, be);
        myTime my(dec, be);
        return f(maria ? static_cast<myTime&>(ma) : my);
    }
    case ft_mydatetime:
    {
        maDateTime ma(dec, be);
        myDateTime my(dec, be);
        return f(maria ? static_cast<myDateTime&>(ma) : my);
    }
    default:
    {
        maTimeStamp ma(dec, be);
        myTimeStamp my(dec, be);
        return f(maria ? static_cast<myTimeStamp&>(ma) : my);
    }
    }
}

}  // namespace

// Text or an internal value to the stored form (times in their own form,
// not the Btrieve one).
std::int64_t myTimeStoredOf(const fielddef& fd, const char* text, const std::int64_t* internal)
{
    return onTimeObject(fd, [&](auto& t) -> std::int64_t {
        if (internal)
            t.setInternalValue(*internal);
        else
            t = text;
        return t.getValue();
    });
}

namespace {

// Appends v in decimal with at least `width` digits, two digits a step.
char* putNumber(char* p, unsigned int v, int width)
{
    static const char PAIRS[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    char digits[12];
    int n = 0;
    while (v >= 100)
    {
        const unsigned int pair = v % 100;
        v /= 100;
        digits[n++] = PAIRS[2 * pair + 1];
        digits[n++] = PAIRS[2 * pair];
    }
    if (v >= 10)
    {
        digits[n++] = PAIRS[2 * v + 1];
        digits[n++] = PAIRS[2 * v];
    }
    else
        digits[n++] = static_cast<char>('0' + v);
    for (int i = n; i < width; ++i)
        *p++ = '0';
    while (n)
        *p++ = digits[--n];
    return p;
}

// Two digits of v below 100.
char* putTwo(char* p, unsigned int v)
{
    p[0] = static_cast<char>('0' + v / 10);
    p[1] = static_cast<char>('0' + v % 10);
    return p + 2;
}

// A date-time as its toString writes it ("%04d-%02d-%02d %02d:%02d:%02d"
// and ".%0*u" of the fraction), without the cost of a format call: the text
// of every record read.  Times and timestamps use their own toString.
void timeText(const myDateTime& t, char* buf, std::size_t size)
{
    if (size < 48)
    {
        t.toString(buf, static_cast<unsigned int>(size));
        return;
    }
    char* p = buf;
    const unsigned int year = static_cast<unsigned int>(t.year());
    p = year < 10000 ? putTwo(putTwo(p, year / 100), year % 100) : putNumber(p, year, 4);
    *p++ = '-';
    p = putTwo(p, static_cast<unsigned int>(t.month()));
    *p++ = '-';
    p = putTwo(p, static_cast<unsigned int>(t.day()));
    *p++ = ' ';
    p = putTwo(p, static_cast<unsigned int>(t.hour()));
    *p++ = ':';
    p = putTwo(p, static_cast<unsigned int>(t.minute()));
    *p++ = ':';
    p = putTwo(p, static_cast<unsigned int>(t.second()));
    if (t.decimals())
    {
        *p++ = '.';
        p = putNumber(p, t.fraction(), t.decimals());
    }
    *p = 0;
}

template <class T>
void timeText(const T& t, char* buf, std::size_t size)
{
    t.toString(buf, static_cast<unsigned int>(size));
}

}  // namespace

// The stored form to the internal value, and to text when buf is given.
std::int64_t myTimeRead(const fielddef& fd, std::int64_t stored, char* buf, std::size_t size)
{
    return onTimeObject(fd, [&](auto& t) -> std::int64_t {
        t.setValue(stored);
        if (buf)
            timeText(t, buf, size);
        return t.internalValue();
    });
}


}  // namespace forms

float narrowToFloat(double v) { return forms::toFloat(v); }

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

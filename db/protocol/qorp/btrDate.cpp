/*
 * Converts packed date and time values to text and back, and packs the current local date and
 * time. Text that does not fit the expected length gives a zero value rather than an error. Wide
 * input is narrowed first and wide output is widened from narrow text, so both widths share the
 * same field parsers and formats.
 */
#include "db/protocol/qorp/btrDate.h"

#include "db/protocol/qorp/myDateTimeForm.h"
#include "rtl/platform/localTime.h"
#include "rtl/textNumber.h"

#include <cstdio>
#include <cstring>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {

namespace {

const unsigned int DATE_TEXT = 20;      // btrdtoa, btrttoa: 19 characters at most
const unsigned int DATETIME_TEXT = 21;  // btrstoa: 20 characters at most

// 2024, 3, 15 becomes 0x07E8030F, that is 132645647, so of two dates with valid fields the later
// is the greater int.
btrDate makeDate(int year, int month, int day)
{
    btrDate d;
    d.i = 0;
    d.yy = static_cast<std::int16_t>(year);
    d.mm = static_cast<std::uint8_t>(month);
    d.dd = static_cast<std::uint8_t>(day);
    return d;
}

// The caller must have checked for 8 characters. Hundredths stay 0 from t.i; "12:34:56" gives hh
// 12, nn 34, ss 56.
btrTime timeAt(const char* s)
{
    btrTime t;
    t.i = 0;
    t.hh = static_cast<std::uint8_t>(rtl::numberAt(s, 0));
    t.nn = static_cast<std::uint8_t>(rtl::numberAt(s, 3));
    t.ss = static_cast<std::uint8_t>(rtl::numberAt(s, 6));
    return t;
}

}  // namespace

btrDate atobtrd(const char* s)
{
    btrDate d;
    d.i = 0;
    if (!s)
        return d;
    std::size_t len = std::strlen(s);
    // The length is tested first, so s[10] is read only when it is part of the text.
    if (len < 10 || (len > 10 && s[10] != 'T' && s[10] != ' '))
        return d;
    return makeDate(rtl::numberAt(s, 0), rtl::numberAt(s, 5), rtl::numberAt(s, 8));
}

btrDate atobtrd(const char16_t* s)
{
    if (!s)
        return atobtrd(static_cast<const char*>(nullptr));
    // The narrowed temporary lives until the call returns, and the result holds no pointer into
    // it.
    return atobtrd(form::narrowed(s).text);
}

btrTime atobtrt(const char* s)
{
    if (!s || std::strlen(s) != 8)
    {
        btrTime t;
        t.i = 0;
        return t;
    }
    return timeAt(s);
}

btrTime atobtrt(const char16_t* s)
{
    if (!s)
        return atobtrt(static_cast<const char*>(nullptr));
    return atobtrt(form::narrowed(s).text);
}

btrDateTime atobtrs(const char* s)
{
    btrDateTime dt;
    dt.i64 = 0;
    if (!s)
        return dt;
    dt.date = atobtrd(s);
    // 'T' is looked for before a blank. If the part after it is not 8 characters, the date is kept
    // with time 0, as with "2024-03-15T12:34".
    if (const char* t = std::strchr(s, 'T'))
    {
        if (std::strlen(t + 1) == 8)
            dt.time = timeAt(t + 1);
    }
    else if (const char* b = std::strchr(s, ' '))
        dt.time = atobtrt(b + 1);
    return dt;
}

btrDateTime atobtrs(const char16_t* s)
{
    btrDateTime dt;
    dt.i64 = 0;
    if (!s)
        return dt;
    // n is a named object because rest points into its text until the time is parsed.
    form::narrowed n(s);
    dt.date = atobtrd(n.text);
    const char* rest = std::strchr(n.text, 'T');
    if (!rest)
        rest = std::strchr(n.text, ' ');
    if (rest)
        dt.time = atobtrt(rest + 1);
    return dt;
}

const char* btrdtoa(const btrDate& d, char* buf, bool dashes)
{
    unsigned int size = DATE_TEXT;
    buf = form::textBuffer(buf, size);
    std::snprintf(buf, size, dashes ? "%04d-%02d-%02d" : "%04d/%02d/%02d", d.yy, d.mm, d.dd);
    return buf;
}

const char16_t* btrdtoa(const btrDate& d, char16_t* buf, bool dashes)
{
    // Formatting into a local array keeps the narrow step off the thread's date buffer.
    char text[DATE_TEXT];
    return form::widen(btrdtoa(d, text, dashes), buf, DATE_TEXT);
}

const char* btrttoa(const btrTime& t, char* buf)
{
    unsigned int size = DATE_TEXT;
    buf = form::textBuffer(buf, size);
    std::snprintf(buf, size, "%02d:%02d:%02d", t.hh, t.nn, t.ss);
    return buf;
}

const char16_t* btrttoa(const btrTime& t, char16_t* buf)
{
    char text[DATE_TEXT];
    return form::widen(btrttoa(t, text), buf, DATE_TEXT);
}

const char* btrstoa(const btrDateTime& dt, char* buf, bool isoForm)
{
    unsigned int size = DATETIME_TEXT;
    buf = form::textBuffer(buf, size);
    std::snprintf(buf, size,
                  isoForm ? "%04d-%02d-%02dT%02d:%02d:%02d" : "%04d/%02d/%02d %02d:%02d:%02d",
                  dt.date.yy, dt.date.mm, dt.date.dd, dt.time.hh, dt.time.nn, dt.time.ss);
    return buf;
}

const char16_t* btrstoa(const btrDateTime& dt, char16_t* buf, bool isoForm)
{
    char text[DATETIME_TEXT];
    return form::widen(btrstoa(dt, text, isoForm), buf, DATETIME_TEXT);
}

int getNowDate()
{
    std::tm t;
    rtl::platform::now(&t, nullptr);
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 mean March 2024.
    return makeDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday).i;
}

int getNowTime()
{
    std::tm t;
    int ms = 0;
    rtl::platform::now(&t, &ms);
    btrTime bt;
    bt.hh = static_cast<std::uint8_t>(t.tm_hour);
    bt.nn = static_cast<std::uint8_t>(t.tm_min);
    bt.ss = static_cast<std::uint8_t>(t.tm_sec);
    // Milliseconds 0 to 999 become hundredths 0 to 99; 987 gives 98.
    bt.uu = static_cast<std::uint8_t>(ms / 10);
    return bt.i;
}

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

// fielddef: default values.  Their form in the 8 bytes of defValue depends on
// the type: a 64-bit integer, a double, the first 7 bytes of the big-endian
// DATETIME2 form (byte 7 the on-update flag), or a text of 7 characters.
#include "db/protocol/qorp/fielddef.h"

#include "db/protocol/qorp/myDateTime.h"
#include "rtl/platform/cNumber.h"
#include "rtl/threadBuffers.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {

namespace {

const int DATETIME_BYTES = 7;     // date-time default bytes (5 + 2 of fraction)
const int ON_UPDATE_BYTE = 7;     // byte 94 of the definition
const int DEFAULT_TEXT_SIZE = 64; // defaultValue_str

// memcpy lets p have any alignment. The result is in host byte order, so the code that masks or
// shifts bytes out of it relies on a little-endian host.
std::uint64_t loadU64(const std::uint8_t* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

void storeU64(std::uint8_t* p, std::uint64_t v)
{
    std::memcpy(p, &v, sizeof(v));
}

// The 7 date-time bytes as a little-endian integer.
std::uint64_t dateTimeBytes(const std::uint8_t* p)
{
    // The mask drops the top byte, which is byte 7, so the on-update flag never enters the value:
    // bytes 01 00 00 00 00 00 00 01 give 1.
    return loadU64(p) & 0x00FFFFFFFFFFFFFFULL;
}

// The stored text, at most 8 bytes long, terminated.
struct storedText
{
    explicit storedText(const std::uint8_t* p)
    {
        std::memcpy(text, p, 8);
        text[8] = 0;
    }
    char text[9];
};

// Saturates, because casting a NaN or an out-of-range double to an integer is undefined. The upper
// constant rounds to 2^63 as a double, so >= catches the first value that does not fit. In range
// the cast cuts towards zero: -2.7 gives -2.
std::int64_t doubleToInt64(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= 9223372036854775807.0)
        return INT64_MAX;
    if (d <= -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<std::int64_t>(d);
}

}  // namespace

// The text setter and the getters pick the layout of defValue through this one mapping, so moving
// a type to another group changes how bytes already stored are read. Types not listed fall to
// dkText.
fielddef::defaultKind fielddef::defaultForm() const
{
    switch (type)
    {
    case ft_integer: case ft_autoinc:
        return dkSigned;
    case ft_logical: case ft_uinteger: case ft_bit: case ft_autoIncUnsigned: case ft_enum:
    case ft_set: case ft_myyear:
        return dkUnsigned;
    case ft_float: case ft_decimal: case ft_money: case ft_numeric: case ft_bfloat:
    case ft_numericsts: case ft_numericsa: case ft_currency: case ft_mydecimal:
        return dkDouble;
    case ft_date: case ft_time: case ft_timestamp: case ft_datetime: case ft_mydate:
    case ft_mytime: case ft_mydatetime: case ft_mytimestamp:
        return dkDateTime;
    case ft_mytext: case ft_myblob: case ft_mygeometry: case ft_myjson:
        return dkBlob;
    }
    return dkText;
}

// Null counts as empty text. For integer forms strtoll and strtoull stop at the first character
// they cannot use and clamp on overflow: "12abc" stores 12, "abc" stores 0.
void fielddef::setDefaultValue(const char* s)
{
    if (!s)
        s = "";
    defaultKind kind = defaultForm();
    if (kind == dkBlob)
    {
        // Zeroed bytes make defaultValue_strA return empty text. This path leaves before bitF is
        // cleared, so the flag keeps its state.
        std::memset(defValue, 0, sizeof(defValue));
        return;
    }
    flags.bitF = 0;
    switch (kind)
    {
    case dkSigned:
        storeU64(defValue, static_cast<std::uint64_t>(std::strtoll(s, nullptr, 10)));
        break;
    case dkUnsigned:
        storeU64(defValue, std::strtoull(s, nullptr, 10));
        break;
    case dkDouble:
    {
        double d = rtl::platform::parseDouble(s);
        std::memcpy(defValue, &d, sizeof(d));
        break;
    }
    case dkDateTime:
    {
        // DATETIME2 without fraction: the fraction bytes are always 0.
        myDateTime dt(0, true);
        if (type == ft_time || type == ft_mytime)
            dt.setTime(s);
        else
            dt = s;
        std::uint64_t v = static_cast<std::uint64_t>(dt.getValue());
        // Just bytes 0 to 6 are written, lowest first, so an on-update flag already in byte 7
        // survives a new default.
        for (int i = 0; i < DATETIME_BYTES; ++i)
            defValue[i] = static_cast<std::uint8_t>(v >> (8 * i));
        break;
    }
    default:
        // Clearing first and copying at most 7 characters keeps byte 7 as terminator: "abcdefghij"
        // is stored as "abcdefg".
        std::memset(defValue, 0, sizeof(defValue));
        std::strncpy(reinterpret_cast<char*>(defValue), s, sizeof(defValue) - 1);
        break;
    }
}

void fielddef::setDefaultValue(std::int64_t v)
{
    // For ft_mytimestamp the integer 1 is a marker, not a date, and must not reach the text parser
    // below. storeU64 writes all 8 bytes, hence byte 7 is saved and put back.
    if (v == 1 && type == ft_mytimestamp)
    {
        // The current time at insertion; the on-update flag stays.
        std::uint8_t onUpdate = defValue[ON_UPDATE_BYTE];
        storeU64(defValue, 1);
        defValue[ON_UPDATE_BYTE] = onUpdate;
        flags.bitF = 0;
        return;
    }
    // Going through text lets the type's own parsing apply. A negative v in an unsigned field
    // wraps, as strtoull accepts the sign: -1 becomes 2^64 - 1.
    char text[32];
    std::snprintf(text, sizeof(text), "%" PRId64, v);
    setDefaultValue(text);
}

void fielddef::setDefaultValue(double d)
{
    if (d == DFV_TIMESTAMP_DEFAULT && type == ft_mytimestamp)
    {
        // The cast selects the int64 overload; a plain 1 would be ambiguous between the integer
        // and double ones.
        setDefaultValue(static_cast<std::int64_t>(1));
        return;
    }
    // The text carries `decimals` digits, so the value is rounded first: 2.346 with 2 decimals
    // becomes "2.35". A signed or unsigned field then keeps what stands before the point.
    char text[512];
    rtl::platform::formatC(text, sizeof(text), "%.*lf", static_cast<int>(decimals), d);
    setDefaultValue(text);
}

// A date-time default comes back as the integer of its 7 bytes, not as a calendar number. A double
// holds 53 bits exactly, so use defaultValue64 where the exact bits matter.
double fielddef::defaultValue() const
{
    switch (defaultForm())
    {
    case dkSigned:
        return static_cast<double>(static_cast<std::int64_t>(loadU64(defValue)));
    case dkUnsigned:
        return static_cast<double>(loadU64(defValue));
    case dkDouble:
    {
        double d;
        std::memcpy(&d, defValue, sizeof(d));
        return d;
    }
    case dkDateTime:
        return static_cast<double>(dateTimeBytes(defValue));
    default:
        break;
    }
    if (isStringType())
        return rtl::platform::parseDouble(storedText(defValue).text);
    return 0;
}

std::int64_t fielddef::defaultValue64() const
{
    switch (defaultForm())
    {
    case dkSigned:
    case dkUnsigned:
        return static_cast<std::int64_t>(loadU64(defValue));
    case dkDouble:
    {
        double d;
        std::memcpy(&d, defValue, sizeof(d));
        return doubleToInt64(d);
    }
    case dkDateTime:
        return static_cast<std::int64_t>(dateTimeBytes(defValue));
    default:
        break;
    }
    if (isStringType())
        return std::strtoll(storedText(defValue).text, nullptr, 10);
    return 0;
}

// The text lasts until the shared buffer is used again, so copy it before another call.
const char* fielddef::defaultValue_str() const
{
    return defaultValue_strA(rtl::threadBufferOrFallback(rtl::THREAD_BUFFER_TEXT), DEFAULT_TEXT_SIZE);
}

const char* fielddef::defaultValue_strA(char* buf, unsigned int size) const
{
    if (!buf || !size)
        return "";
    buf[0] = 0;
    // An all-zero default counts as none, so an integer 0 yields empty text rather than "0".
    if (loadU64(defValue) == 0)
        return buf;
    switch (defaultForm())
    {
    case dkSigned:
        std::snprintf(buf, size, "%" PRId64, static_cast<std::int64_t>(loadU64(defValue)));
        break;
    case dkUnsigned:
        std::snprintf(buf, size, "%" PRIu64, loadU64(defValue));
        break;
    case dkDouble:
    {
        double d;
        std::memcpy(&d, defValue, sizeof(d));
        rtl::platform::formatC(buf, size, "%.*lf", static_cast<int>(decimals), d);
        break;
    }
    case dkDateTime:
    {
        if ((type == ft_mydatetime || type == ft_mytimestamp) && dateTimeBytes(defValue) == 1)
        {
            std::snprintf(buf, size, "1");
            break;
        }
        // The on-update byte is not part of the value.
        myDateTime dt(4, true);
        // Four decimals make the expected form 5 + 2 bytes, which matches DATETIME_BYTES.
        dt.setValue(static_cast<std::int64_t>(dateTimeBytes(defValue)));
        if (dt.internalValue() == 0)
            break;
        if (type == ft_date || type == ft_mydate)
            dt.dateStr(buf, size);
        else if (type == ft_time || type == ft_mytime)
            dt.timeStr(buf, size);
        else
            dt.toString(buf, size);
        break;
    }
    case dkBlob:
        break;  // long values have no default
    case dkText:
        // Texts of 7 characters (a stored image may fill all 8 bytes).
        std::snprintf(buf, size, "%s", storedText(defValue).text);
        break;
    case dkNone:
        break;
    }
    return buf;
}

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

// field: the typed setters and getters, dispatched on the field type.
#include "db/protocol/qorp/client/field.h"

#include "db/protocol/qorp/btrDate.h"
#include "db/protocol/qorp/btrTimeStamp.h"
#include "db/protocol/qorp/client/fieldForms.h"
#include "db/protocol/qorp/client/fielddefs.h"
#include "db/protocol/qorp/myDateTime.h"
#include "db/protocol/qorp/myDecimal.h"
#include "rtl/platform/cNumber.h"
#include "rtl/platform/codePage.h"
#include "rtl/textNumber.h"

#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

using namespace forms;
using rtl::platform::formatC;
using rtl::platform::parseDouble;

// The size given to the number formatters; getFVAstr never asks for a smaller buffer than this.
const std::size_t NUMBER_TEXT = 70;
const std::size_t CODEC_TEXT = 100;

// The conversion families. Setters and getters switch on these instead of on raw field types, so a
// new field type needs an entry in kindOf, and a new family needs a case in each switch that
// should support it.
enum kind
{
    kNarrowText,
    kWideText,
    kSigned,
    kUnsigned,
    kLogical,
    kBit,
    kCurrency,
    kBtrDate,
    kBtrTime,
    kBtrDateTime,
    kBtrTimeStamp,
    kFloat,
    kPacked,
    kNumeric,
    kMyDate,
    kMyTime,
    kMyYear,
    kMyDecimal,
    kGeometry,
    kBytes
};

kind kindOf(std::uint8_t t)
{
    switch (t)
    {
    case ft_string: case ft_lstring: case ft_zstring: case ft_note: case ft_myvarchar: case ft_myvarbinary:
    case ft_mychar: case ft_mytext: case ft_myblob: case ft_myjson:
        return kNarrowText;
    case ft_wstring: case ft_wzstring: case ft_mywvarchar: case ft_mywvarbinary: case ft_mywchar:
        return kWideText;
    case ft_integer: case ft_autoinc:
        return kSigned;
    case ft_uinteger: case ft_autoIncUnsigned: case ft_enum: case ft_set:
        return kUnsigned;
    case ft_logical:
        return kLogical;
    case ft_bit:
        return kBit;
    case ft_currency:
        return kCurrency;
    case ft_date:
        return kBtrDate;
    case ft_time:
        return kBtrTime;
    case ft_datetime:
        return kBtrDateTime;
    case ft_timestamp:
        return kBtrTimeStamp;
    case ft_float: case ft_bfloat:
        return kFloat;
    case ft_decimal: case ft_money:
        return kPacked;
    case ft_numeric: case ft_numericsts: case ft_numericsa:
        return kNumeric;
    case ft_mydate:
        return kMyDate;
    case ft_mytime: case ft_mydatetime: case ft_mytimestamp:
        return kMyTime;
    case ft_myyear:
        return kMyYear;
    case ft_mydecimal:
        return kMyDecimal;
    case ft_mygeometry:
        return kGeometry;
    }
    // Types not listed above have no typed conversion: the text and number setters ignore them and
    // the number getters give 0.
    return kBytes;
}

}  // namespace

// ---------------------------------------------------------------- setters

void field::storeMyDecimal(const char* text)
{
    // The first argument is one byte, so a larger ddfid is passed as 0 instead of wrapping; 266
    // would otherwise arrive as 10.
    myDecimal dec(static_cast<unsigned char>(m_fd->ddfid > 255 ? 0 : m_fd->ddfid), m_fd->decimals);
    // The decimal's own length must equal the field length, because store gets no length and could
    // otherwise write past the field. On a mismatch the bytes stay as they were.
    if (!dec.valid() || dec.length() != m_fd->len)
        return;
    dec = text;
    dec.store(value());
}

// The central setter for text: the integer and double setters and most of setFVW also end here for
// some types. A null s clears the bytes and sets the field null, which happens before the type is
// looked at and so applies to all types.
void field::setFVA(const char* s)
{
    if (!m_fd || !m_ptr)
        return;
    if (!s)
    {
        std::memset(value(), 0, m_fd->len);
        setNull(true);
        return;
    }
    const kind k = kindOf(m_fd->type);
    // Types without a conversion for text keep their value and null state.
    if (k == kBytes || k == kGeometry || k == kBtrTimeStamp)
        return;
    // A text that does not parse still makes the field not null, since the state is changed before
    // the conversion.
    setNull(false);
    switch (k)
    {
    case kNarrowText: case kWideText:
        storeValueStrA(s);
        break;
    case kSigned:
        storeValue64(atoi64(s));
        break;
    case kUnsigned:
        storeValue64(static_cast<std::int64_t>(atoui64(s)));
        break;
    case kLogical:
        if (m_fds && m_fds->logicalToString())
        {
            // Upper-cases at most five characters and keeps the sixth byte as terminator. "yes"
            // becomes "YES" and stores 1; "yesterday" becomes "YESTE" and stores 0, as does "1" in
            // this mode.
            char up[6] = {0};
            for (int i = 0; i < 5 && s[i]; ++i)
                up[i] = static_cast<char>(s[i] >= 'a' && s[i] <= 'z' ? s[i] - 32 : s[i]);
            storeValue64(std::strcmp(up, "YES") == 0 ? 1 : 0);
        }
        else
            storeValue64(static_cast<int>(std::strtol(s, nullptr, 10)));
        break;
    case kBit:
        // Bit fields pass through reversedBits with the field length on every write and read, so
        // the raw image differs from the number the caller sees.
        storeValue64(static_cast<std::int64_t>(reversedBits(atoui64(s), m_fd->len)));
        break;
    case kCurrency:
        storeValue64(currencyOfText(s));
        break;
    case kBtrDate:
        storeValue64(static_cast<std::uint32_t>(atobtrd(s).i));
        // The cast through 32 unsigned bits keeps a set top bit from spreading into the upper half
        // of the 64-bit value.
        break;
    case kBtrTime:
        storeValue64(static_cast<std::uint32_t>(atobtrt(s).i));
        break;
    case kBtrDateTime:
        storeValue64(atobtrs(s).i64);
        break;
    case kFloat:
        storeValueDbl(parseDouble(s));
        break;
    case kPacked:
        storeValueDecimal(parseDouble(s));
        break;
    case kNumeric:
        storeValueNumeric(parseDouble(s));
        break;
    case kMyDate:
    {
        myDate d;
        d = s;
        storeValue64(d.getValue(false));
        break;
    }
    case kMyTime:
        // myTimeStoredOf takes either a text or a number; the argument not used is null. setFV
        // passes the number instead.
        storeValue64(myTimeStoredOf(*m_fd, s, nullptr));
        break;
    case kMyYear:
        storeValue64(yearToStored(atoi64(s)));
        break;
    case kMyDecimal:
        storeMyDecimal(s);
        break;
    default:
        break;
    }
}

void field::setFVW(const char16_t* s)
{
    if (!m_fd || !m_ptr)
        return;
    if (!s)
    {
        // The narrow setter owns the rule for null, so both text forms behave alike.
        setFVA(nullptr);
        return;
    }
    const kind k = kindOf(m_fd->type);
    if (k == kNarrowText || k == kWideText)
    {
        setNull(false);
        storeValueStrW(s);
        return;
    }
    // This one type, outside the isMaria case, is parsed from the wide text directly; the other
    // time types go through the narrow path below.
    if (k == kMyTime && m_fd->type == ft_mydatetime && !isMaria(*m_fd))
    {
        setNull(false);
        myDateTime t(m_fd->decimals, bigEndian(*m_fd));
        t = s;
        storeValue64(t.getValue());
        return;
    }
    // Numbers, dates and times are ASCII texts: the narrow rules apply.
    char narrow[CODEC_TEXT + 156];
    // Decimals are converted with a tighter limit of 101, while other texts may use the whole
    // 256-byte buffer.
    if (k == kMyDecimal)
        wideToAnsi(s, narrow, CODEC_TEXT + 1);
    else
        rtl::narrowAscii(s, narrow, sizeof(narrow));
    // From here setFVA applies the type rules, including leaving types without a text conversion
    // untouched.
    setFVA(narrow);
}

void field::setFV(std::int64_t v)
{
    if (!m_fd || !m_ptr)
        return;
    const kind k = kindOf(m_fd->type);
    if (k == kBytes || k == kGeometry || k == kBtrTimeStamp)
        return;
    char text[NUMBER_TEXT];
    switch (k)
    {
    // These types are stored as text or parsed from it, so the number is printed first and setFVA
    // also clears the null state.
    case kNarrowText: case kWideText: case kMyDecimal:
        formatC(text, sizeof(text), "%" PRId64, v);
        setFVA(text);
        return;
    default:
        break;
    }
    setNull(false);
    switch (k)
    {
    // The number is stored as it is, without scaling or parsing. For currency it is therefore the
    // raw scaled count, which getFV64 returns unchanged, while the double setter multiplies by
    // CURRENCY_SCALE.
    case kSigned: case kUnsigned: case kLogical: case kCurrency: case kBtrDate: case kBtrTime:
    case kBtrDateTime: case kMyDate:
        storeValue64(v);
        break;
    case kBit:
        storeValue64(static_cast<std::int64_t>(reversedBits(static_cast<std::uint64_t>(v), m_fd->len)));
        break;
    case kFloat:
        storeValueDbl(static_cast<double>(v));
        break;
    case kPacked:
        storeValueDecimal(static_cast<double>(v));
        break;
    case kNumeric:
        storeValueNumeric(static_cast<double>(v));
        break;
    case kMyTime:
        storeValue64(myTimeStoredOf(*m_fd, nullptr, &v));
        break;
    case kMyYear:
        // The stored year is an offset that the getters add to 1900, so the caller's number is
        // converted first.
        storeValue64(yearToStored(v));
        break;
    default:
        break;
    }
}

void field::setFV(double v)
{
    if (!m_fd || !m_ptr)
        return;
    const kind k = kindOf(m_fd->type);
    char text[400];  // the widest double with 30 decimals
    switch (k)
    {
    case kNarrowText: case kWideText:
        // This format prints six decimals whatever the field definition says: 1.5 becomes
        // "1.500000".
        formatC(text, sizeof(text), "%lf", v);
        setFVA(text);
        return;
    case kMyDecimal:
        // NaN and infinity would print as words instead of digits, so NaN becomes 0 and an
        // infinity becomes a huge finite number of the same sign.
        if (std::isnan(v))
            v = 0;
        else if (std::isinf(v))
            v = std::copysign(1e300, v);
        formatC(text, sizeof(text), "%.*lf", static_cast<int>(m_fd->decimals), v);
        setFVA(text);
        return;
    case kFloat:
        setNull(false);
        storeValueDbl(v);
        return;
    case kPacked:
        setNull(false);
        storeValueDecimal(v);
        return;
    case kNumeric:
        setNull(false);
        storeValueNumeric(v);
        return;
    case kCurrency:
        setNull(false);
        // Scaled and then rounded, because a product such as 0.29 times a power of ten may fall
        // just below the whole number.
        storeValue64(roundToInt64(v * CURRENCY_SCALE));
        return;
    default:
        // The remaining types hold whole numbers. The integer setter converts them and also turns
        // away the types that have no conversion.
        setFV(toInt64(v));
    }
}

// ---------------------------------------------------------------- getters

const char* field::getFVAstr() const
{
    // The definition list is required here because it supplies the text buffer and the logical
    // text mode.
    if (!m_fd || !m_ptr || !m_fds)
        return "";
    const kind k = kindOf(m_fd->type);
    if (k == kNarrowText || k == kWideText)
        return readValueStrA();
    if (k == kGeometry)
        return "";
    // These are constant texts, so no buffer is taken from the list.
    if (k == kLogical && m_fds->logicalToString())
        return static_cast<int>(readValue64()) ? "Yes" : "No";
    // Twice the field length, but at least NUMBER_TEXT: a field of 20 bytes gets 70, one of 100
    // bytes gets 200.
    const std::size_t size = m_fd->len * 2u > NUMBER_TEXT ? m_fd->len * 2u : NUMBER_TEXT;
    char* buf = m_fds->strBufs()->getPtrA(size);
    if (!buf)
        return "";
    const int dec = m_fd->decimals;
    switch (k)
    {
    case kSigned:
        formatC(buf, NUMBER_TEXT, "%" PRId64, readValue64());
        break;
    case kUnsigned:
        formatC(buf, NUMBER_TEXT, "%" PRIu64, static_cast<std::uint64_t>(readValue64()));
        break;
    case kLogical:
        formatC(buf, NUMBER_TEXT, "%d", static_cast<int>(readValue64()));
        break;
    case kBit:
        formatC(buf, NUMBER_TEXT, "%" PRIu64, reversedBits(static_cast<std::uint64_t>(readValue64()), m_fd->len));
        break;
    case kCurrency:
        currencyText(readValue64(), dec, buf, NUMBER_TEXT);
        break;
    case kBtrDate:
    {
        btrDate d;
        d.i = static_cast<int>(readValue64());
        btrdtoa(d, buf);
        break;
    }
    case kBtrTime:
    {
        btrTime t;
        t.i = static_cast<int>(readValue64());
        btrttoa(t, buf);
        break;
    }
    case kBtrDateTime:
    {
        btrDateTime dt;
        dt.i64 = readValue64();
        btrstoa(dt, buf);
        break;
    }
    case kBtrTimeStamp:
        btrTimeStamp(static_cast<std::uint64_t>(readValue64())).toString(buf);
        break;
    case kFloat:
        formatC(buf, NUMBER_TEXT, "%.*lf", dec, readValueDbl());
        break;
    case kPacked:
        formatC(buf, NUMBER_TEXT, "%.*lf", dec, readValueDecimal());
        break;
    case kNumeric:
        formatC(buf, NUMBER_TEXT, "%.*lf", dec, readValueNumeric());
        break;
    case kMyDate:
    {
        myDate d;
        d.setValue(static_cast<int>(readValue64()), false);
        d.toString(buf, NUMBER_TEXT);
        break;
    }
    case kMyTime:
        myTimeRead(*m_fd, readValue64(), buf, NUMBER_TEXT);
        break;
    case kMyYear:
    {
        const std::int64_t y = readValue64();
        // A stored 124 reads as 2024, while 0 stays 0 and does not become 1900.
        formatC(buf, NUMBER_TEXT, "%" PRId64, y ? y + 1900 : 0);
        break;
    }
    case kMyDecimal:
    {
        myDecimal d(static_cast<unsigned char>(m_fd->ddfid > 255 ? 0 : m_fd->ddfid), m_fd->decimals);
        // The bytes are read only when the decimal's length equals the field length, so read
        // cannot run past the field.
        if (d.valid() && d.length() == m_fd->len)
            d.read(value());
        d.toString(buf, NUMBER_TEXT);
        // Replaces whatever toString produced when the definition does not fit the field, so the
        // text is then a plain "0".
        if (!d.valid() || d.length() != m_fd->len)
            formatC(buf, NUMBER_TEXT, "0");
        break;
    }
    default:
        // Types without a text form show a zero with the field's decimals, for example "0.00" for
        // 2.
        formatC(buf, NUMBER_TEXT, "%.*lf", dec, 0.0);
        break;
    }
    return buf;
}

const char16_t* field::getFVWstr() const
{
    if (!m_fd || !m_ptr || !m_fds)
        return u"";
    const kind k = kindOf(m_fd->type);
    if (k == kNarrowText || k == kWideText)
        return readValueStrW();
    // Text types returned above; the rest are formatted as narrow text first, so both forms show
    // the same characters.
    return widen(getFVAstr());
}

std::int64_t field::getFV64() const
{
    if (!m_fd || !m_ptr)
        return 0;
    switch (kindOf(m_fd->type))
    {
    case kNarrowText: case kWideText: case kMyDecimal:
        // These have no direct integer form, so the value goes through its text and takes up
        // buffer space in the definition list. A view without a list reads the empty text.
        return atoi64(getFVAstr());
    case kSigned: case kUnsigned: case kLogical: case kCurrency: case kBtrDate: case kBtrTime:
    case kBtrDateTime: case kMyDate:
        return readValue64();
    case kBit:
        return static_cast<std::int64_t>(reversedBits(static_cast<std::uint64_t>(readValue64()), m_fd->len));
    case kFloat:
        return toInt64(readValueDbl());
    case kPacked:
        return toInt64(readValueDecimal());
    case kNumeric:
        return toInt64(readValueNumeric());
    case kMyTime:
        // With no buffer given, only the numeric result of myTimeRead is wanted; getFVAstr uses
        // the same function for the text.
        return myTimeRead(*m_fd, readValue64(), nullptr, 0);
    case kMyYear:
    {
        const std::int64_t y = readValue64();
        return y ? y + 1900 : 0;
    }
    // Besides the types without conversion, ft_timestamp ends here: it can be read as text, but as
    // a number it gives 0.
    default:
        return 0;
    }
}

double field::getFVdbl() const
{
    if (!m_fd || !m_ptr)
        return 0;
    switch (kindOf(m_fd->type))
    {
    case kNarrowText: case kWideText: case kMyDecimal:
        return parseDouble(getFVAstr());
    // Only this family is converted as signed. The next one goes through an unsigned type, so
    // eight FF bytes read as about 1.8e19 there and as -1 here.
    case kSigned:
        return static_cast<double>(readValue64());
    case kUnsigned: case kLogical: case kBtrDate: case kBtrTime: case kBtrDateTime: case kMyDate:
        return static_cast<double>(static_cast<std::uint64_t>(readValue64()));
    case kBit:
        return static_cast<double>(reversedBits(static_cast<std::uint64_t>(readValue64()), m_fd->len));
    case kCurrency:
        // Undoes the scaling of the double setter, so this result is in whole currency units while
        // getFV64 gives the raw scaled count.
        return static_cast<double>(readValue64()) / CURRENCY_SCALE;
    case kFloat:
        return readValueDbl();
    case kPacked:
        return readValueDecimal();
    case kNumeric:
        return readValueNumeric();
    case kMyTime:
        return static_cast<double>(static_cast<std::uint64_t>(myTimeRead(*m_fd, readValue64(), nullptr, 0)));
    case kMyYear:
    {
        const std::int64_t y = readValue64();
        // The same year rule as in the other getters: 0 stays 0, other values count from 1900.
        return static_cast<double>(y ? y + 1900 : 0);
    }
    default:
        return 0;
    }
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

// field: text into and out of the text types, in the field's character set.
#include "db/protocol/qorp/client/field.h"

#include "db/protocol/qorp/client/fielddefs.h"
#include "db/protocol/qorp/client/stringConverter.h"
#include "rtl/mbstring.h"

#include <cstring>
#include <vector>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

std::size_t wideLength(const char16_t* w)
{
    std::size_t n = 0;
    while (w[n])
        ++n;
    return n;
}

// The first half of a surrogate pair. A text whose last unit is one has been cut inside a
// character.
bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }

// Writes the low n bytes of v, least significant first, whatever the host's byte order or the
// alignment of p: 300 in two bytes is 2C 01.
void storeLE(unsigned char* p, unsigned int n, std::uint64_t v)
{
    for (unsigned int i = 0; i < n; ++i, v >>= 8)
        p[i] = static_cast<unsigned char>(v);
}

// Trailing blanks of a terminated text become zeros.
template <class C>
void trimBlanks(C* text)
{
    std::size_t n = 0;
    while (text[n])
        ++n;
    // Blanks inside the text stay; a text of blanks alone becomes empty.
    while (n && text[n - 1] == C(0x20))
        text[--n] = 0;
}

// UTF-16 units of a record image (any alignment) in an aligned array.
class unitCopy
{
public:
    // At least one unit is allocated, so data() is a usable pointer even for an empty text.
    explicit unitCopy(std::size_t units) : m_units(units ? units : 1) {}
    char16_t* data() { return m_units.data(); }

private:
    std::vector<char16_t> m_units;
};

bool isFixedWideType(std::uint8_t t) { return t == ft_wstring || t == ft_mywchar; }

}  // namespace

// ---------------------------------------------------------------- store

std::size_t field::putNarrow(unsigned char* dst, std::size_t room, const char* s, const char16_t* w) const
{
    // Gives the bytes written, at most room and without a terminator; padding and length prefix
    // are left to storeText. A wide text takes precedence over s.
    const stringConverter* cv = m_fds->cv();
    char* out = reinterpret_cast<char*>(dst);
    if (w)
        return cv->wideToField(out, room, w, wideLength(w));
    const std::size_t len = std::strlen(s);
    if (cv->isNeedConvert(false, false))
        return cv->toField(out, room, s, len);
    std::size_t n;
    // Code page 0 is cut at a plain byte count. Otherwise mbPrefixLength gets the application's
    // code page, which describes s, since no conversion takes place on this path.
    if (cv->fieldCodePage() == 0)
        n = len < room ? len : room;
    else
        n = rtl::mbPrefixLength(s, room, cv->appCodePage());
    std::memcpy(out, s, n);
    return n;
}

// Gives the units written, at most room, without a terminator. With room 3, two letters and a
// surrogate pair (4 units) are cut to 3, then to 2 as the third is half a pair.
std::size_t field::putWide(char16_t* dst, std::size_t room, const char* s, const char16_t* w) const
{
    std::size_t n;
    if (w)
    {
        n = wideLength(w);
        if (n > room)
            n = room;
        std::memcpy(dst, w, n * sizeof(char16_t));
    }
    else
        n = m_fds->cv()->appToWide(dst, room, s, std::strlen(s));
    // The room may have split a surrogate pair.
    if (n && isHighSurrogate(dst[n - 1]))
        --n;
    return n;
}

// Pad bytes: the field's encoding of a blank (a whole one per step, zeros
// for a tail shorter than one), or zeros.
void field::padNarrow(unsigned char* p, std::size_t n, bool usePad) const
{
    const unsigned int cp = m_fds->cv()->fieldCodePage();
    const unsigned int unit = codeUnitBytes(cp);
    if (!usePad || unit == 1)
    {
        std::memset(p, usePad ? 0x20 : 0, n);
        return;
    }
    char blank[8];
    const std::size_t b = m_fds->cv()->wideToField(blank, sizeof(blank), u" ", 1);
    std::size_t at = 0;
    // With a two-byte blank and n = 5, two blanks fill 4 bytes and the last byte becomes zero. If
    // the blank could not be encoded, b is 0 and the whole range is zeroed.
    for (; b && at + b <= n; at += b)
        std::memcpy(p + at, blank, b);
    std::memset(p + at, 0, n - at);
}

void field::storeLongTextOf(const char* s, const char16_t* w)
{
    const stringConverter* cv = m_fds->cv();
    const int lb = blobLenBytes();
    if (lb <= 0 || lb > 4)
        return;
    // The longest value the length bytes can count: 255 for one, 65535 for two. The 64-bit shift
    // keeps the four-byte case from overflowing.
    const std::size_t largest = static_cast<std::size_t>((std::uint64_t(1) << (8 * lb)) - 1);
    const std::size_t n = w ? wideLength(w) : std::strlen(s);
    if (w || cv->isNeedConvert(false, false))
    {
        // A UTF-16 unit takes at most 4 bytes in any code page.
        std::size_t room = 4 * n + 8;
        if (room > largest)
            room = largest;
        std::vector<char> bytes(room + 1);
        const std::size_t m = w ? cv->wideToField(bytes.data(), room, w, n) : cv->toField(bytes.data(), room, s, n);
        storeLongText(bytes.data(), m);
        return;
    }
    // No conversion is needed here, so s goes on directly without a temporary buffer, cut in the
    // same way as in putNarrow.
    const std::size_t m = cv->fieldCodePage() == 0 ? (n < largest ? n : largest)
                                                   : rtl::mbPrefixLength(s, largest, cv->appCodePage());
    storeLongText(s, m);
}

void field::storeValueStrA(const char* s) { storeText(s, nullptr); }

void field::storeValueStrW(const char16_t* s) { storeText(nullptr, s); }

// Exactly one of s and w is given, and it selects the source form; the field's type selects the
// layout.
void field::storeText(const char* s, const char16_t* w)
{
    if (!m_fds)
        return;
    stringConverter* cv = m_fds->cv();
    // The converter belongs to m_fds, not to this field, so its code page must be set before the
    // put and pad helpers use it.
    cv->setFieldCodePage(m_fd->codePage());
    const std::uint8_t t = m_fd->type;
    const unsigned int L = m_fd->len;
    unsigned char* p = value();
    if (fieldType::isBlob(t))
    {
        storeLongTextOf(s, w);
        return;
    }
    const unsigned int prefix = prefixBytes();
    // The lengths are unsigned: without this test a field shorter than its prefix or terminator
    // would make the subtractions below wrap to a huge room.
    if (L < prefix || (t == ft_wzstring && L < 2) || ((t == ft_zstring || t == ft_note) && L < 1))
        return;
    if (fieldType::isWide(t))
    {
        // Room is counted in whole units: a field of 21 bytes with a one-byte prefix holds 10.
        // ft_wzstring keeps two bytes back for its terminator.
        const std::size_t roomBytes = t == ft_wzstring ? L - 2 : L - prefix;
        const std::size_t room = roomBytes / 2;
        unitCopy units(room);
        char16_t* u = units.data();
        std::size_t n = putWide(u, room, s, w);
        // These types are limited by characters as well as by bytes, so the text may be shortened
        // once more.
        if (t == ft_mywchar || t == ft_mywvarchar)
            n = static_cast<std::size_t>(charUnitsUtf16(u, static_cast<int>(n), static_cast<int>(m_fd->charNum())));
        if (n && isHighSurrogate(u[n - 1]))
            --n;
        const char16_t pad = (t == ft_mywchar || (t == ft_wstring && m_fd->isUsePadChar())) ? 0x20 : 0;
        for (std::size_t i = n; i < room; ++i)
            u[i] = isFixedWideType(t) ? pad : 0;
        // Clearing the data area first leaves the ft_wzstring terminator and an odd last byte
        // zero, as the copy covers neither.
        std::memset(p + prefix, 0, L - prefix);
        std::memcpy(p + prefix, u, room * sizeof(char16_t));
        // The prefix counts bytes, not units: 5 units are stored as 10.
        if (prefix)
            storeLE(p, prefix, 2 * n);
        return;
    }
    const std::size_t room = (t == ft_zstring || t == ft_note) ? L - 1 : L - prefix;
    unsigned char* data = p + prefix;
    std::size_t n = putNarrow(data, room, s, w);
    const unsigned int cp = cv->fieldCodePage();
    switch (t)
    {
    case ft_string:
        padNarrow(data + n, room - n, m_fd->isUsePadChar());
        break;
    case ft_zstring: case ft_note:
        // Always terminated, the last byte of the field included.
        std::memset(data + n, 0, L - n);
        break;
    // Cut to the field's number of characters, then filled with blanks whatever the pad setting
    // says, unlike ft_string.
    case ft_mychar:
        n = static_cast<std::size_t>(charBytes(cp, data, static_cast<int>(n), static_cast<int>(m_fd->charNum()), -1));
        padNarrow(data + n, room - n, true);
        break;
    case ft_myvarchar:
        n = static_cast<std::size_t>(charBytes(cp, data, static_cast<int>(n), static_cast<int>(m_fd->charNum()), -1));
        // The unused tail is zeroed so that no bytes of an earlier, longer value remain in the
        // record.
        std::memset(data + n, 0, room - n);
        storeLE(p, prefix, n);
        break;
    default:  // ft_lstring, ft_myvarbinary
        std::memset(data + n, 0, room - n);
        storeLE(p, prefix, n);
        break;
    }
}

// ---------------------------------------------------------------- read

const unsigned char* field::longValuePtr(unsigned int& m) const
{
    // Set before the early returns, so a null result comes with length 0.
    m = 0;
    const int lb = blobLenBytes();
    if (lb <= 0 || lb > 4)
        return nullptr;
    std::uint64_t n = 0;
    // Runs from the last length byte down, the reverse of storeLE: 2C 01 gives 0x012C, that is
    // 300.
    for (int i = lb; i-- > 0;)
        n = (n << 8) | value()[i];
    const unsigned char* ptr = nullptr;
    // The record holds the address of the data right after the length bytes, possibly unaligned,
    // so it is copied out rather than read through a cast.
    std::memcpy(&ptr, value() + lb, sizeof(ptr));
    if (!ptr)
        return nullptr;
    m = static_cast<unsigned int>(n);
    return ptr;
}

const char* field::convertedText(const unsigned char* p, std::size_t m, bool trim) const
{
    const stringConverter* cv = m_fds->cv();
    const std::size_t size = m * cv->appBytesPerUnit() + 1;
    char* buf = m_fds->strBufs()->getPtrA(size);
    if (!buf)
        return "";
    const std::size_t n = cv->fromField(buf, size - 1, reinterpret_cast<const char*>(p), m);
    buf[n] = 0;
    // Trimming follows the conversion, so the blank is looked for in the application's encoding
    // and not in the field's.
    if (trim)
        trimBlanks(buf);
    return buf;
}

const char* field::copiedText(const unsigned char* p, std::size_t m, bool trim) const
{
    char* buf = m_fds->strBufs()->getPtrA(m + 1);
    if (!buf)
        return "";
    std::memcpy(buf, p, m);
    buf[m] = 0;
    if (trim)
        trimBlanks(buf);
    return buf;
}

const char* field::wideToAppText(const unsigned char* p, std::size_t units, bool trim) const
{
    const stringConverter* cv = m_fds->cv();
    // The record may place the text at an odd address, while the converter reads char16_t units;
    // the copy aligns them.
    unitCopy copy(units);
    std::memcpy(copy.data(), p, units * sizeof(char16_t));
    const std::size_t size = units * cv->appBytesPerUnit() + 1;
    char* buf = m_fds->strBufs()->getPtrA(size);
    if (!buf)
        return "";
    const std::size_t n = cv->wideToApp(buf, size - 1, copy.data(), units);
    buf[n] = 0;
    if (trim)
        trimBlanks(buf);
    return buf;
}

const char16_t* field::narrowToWideText(const unsigned char* p, std::size_t m, bool trim) const
{
    // One unit is reserved per field byte, plus the terminator, and the conversion is limited to m
    // so that the terminator fits.
    char16_t* buf = m_fds->strBufs()->getPtrW(m + 1);
    if (!buf)
        return u"";
    const std::size_t n = m_fds->cv()->fieldToWide(buf, m, reinterpret_cast<const char*>(p), m);
    buf[n] = 0;
    if (trim)
        trimBlanks(buf);
    return buf;
}

const char16_t* field::copiedWideText(const unsigned char* p, std::size_t units, bool trim) const
{
    char16_t* buf = m_fds->strBufs()->getPtrW(units + 1);
    if (!buf)
        return u"";
    std::memcpy(buf, p, units * sizeof(char16_t));
    buf[units] = 0;
    if (trim)
        trimBlanks(buf);
    return buf;
}

// The result points either into the record or into a buffer of m_fds, so the caller does not own
// it and must not free it.
const char* field::readValueStrA() const
{
    stringConverter* cv = m_fds->cv();
    cv->setFieldCodePage(m_fd->codePage());
    const std::uint8_t t = m_fd->type;
    const unsigned int L = m_fd->len;
    unsigned char* p = value();
    const bool trim = m_fd->isTrimPadChar();
    if (fieldType::isWide(t))
    {
        if (t == ft_mywvarchar || t == ft_mywvarbinary)
            return wideToAppText(p + prefixBytes(), storedLength() / 2, false);
        // Fixed-length text is read at full width. Zero padding ends the resulting text by itself,
        // so trimming only has to remove blanks before the first zero.
        return wideToAppText(p, L / 2, t != ft_wzstring && trim);
    }
    const bool convert = cv->isNeedConvert(false, false);
    switch (t)
    {
    case ft_string: case ft_mychar:
        return convert ? convertedText(p, L, trim) : copiedText(p, L, trim);
    case ft_zstring: case ft_note:
    {
        // In an encoding with wider units a zero byte can be part of a character, as in 41 00 for
        // "A" in UTF-16. A search for the terminator by bytes would stop there, so the whole field
        // is converted instead.
        const bool byBytes = !convert || codeUnitBytes(cv->fieldCodePage()) == 1;
        const std::size_t m = byBytes ? strnlen(reinterpret_cast<const char*>(p), L) : L;
        if (convert)
            return convertedText(p, m, false);
        // In place when the terminator lies inside the field.
        return m < L ? reinterpret_cast<const char*>(p) : copiedText(p, m, false);
    }
    case ft_lstring: case ft_myvarchar: case ft_myvarbinary:
    {
        const unsigned int prefix = prefixBytes();
        unsigned char* data = p + prefix;
        const unsigned int m = storedLength();
        if (convert)
            return convertedText(data, m, false);
        // Data that fills the field leaves no byte for a terminator, so it has to be copied.
        if (m == L - prefix)
            return copiedText(data, m, false);
        // Shorter data is terminated inside the record, in the unused tail, which saves a copy.
        // The prefix still gives the length, so the stored value is unchanged.
        data[m] = 0;
        return reinterpret_cast<const char*>(data);
    }
    default:  // long values
    {
        unsigned int m;
        const unsigned char* ptr = longValuePtr(m);
        if (!ptr || !m)
            return "";
        return convert ? convertedText(ptr, m, false) : copiedText(ptr, m, false);
    }
    }
}

// Narrow types always go through the converter here, as the result is UTF-16; nothing is returned
// in place and the record is not written to.
const char16_t* field::readValueStrW() const
{
    stringConverter* cv = m_fds->cv();
    cv->setFieldCodePage(m_fd->codePage());
    const std::uint8_t t = m_fd->type;
    const unsigned int L = m_fd->len;
    const unsigned char* p = value();
    const bool trim = m_fd->isTrimPadChar();
    if (fieldType::isWide(t))
    {
        if (t == ft_mywvarchar || t == ft_mywvarbinary)
            return copiedWideText(p + prefixBytes(), storedLength() / 2, false);
        // ft_wzstring is never trimmed: blanks before its terminator are part of the value, not
        // padding.
        return copiedWideText(p, L / 2, t != ft_wzstring && trim);
    }
    switch (t)
    {
    case ft_string: case ft_mychar:
        return narrowToWideText(p, L, trim);
    case ft_zstring: case ft_note:
    {
        const bool byBytes = codeUnitBytes(narrowCodePageOfWide(cv->fieldCodePage())) == 1;
        return narrowToWideText(p, byBytes ? strnlen(reinterpret_cast<const char*>(p), L) : L, false);
    }
    case ft_lstring: case ft_myvarchar: case ft_myvarbinary:
        return narrowToWideText(p + prefixBytes(), storedLength(), false);
    default:
    {
        unsigned int m;
        const unsigned char* ptr = longValuePtr(m);
        if (!ptr || !m)
            return u"";
        return narrowToWideText(ptr, m, false);
    }
    }
}

// Takes text in the application's code page, not the field's, so the field code page need not be
// set first. One unit per byte of s is reserved, plus the terminator.
const char16_t* field::widen(const char* s) const
{
    const std::size_t n = std::strlen(s);
    char16_t* buf = m_fds->strBufs()->getPtrW(n + 1);
    if (!buf)
        return u"";
    const std::size_t r = m_fds->cv()->appToWide(buf, n, s, n);
    buf[r] = 0;
    return buf;
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

/*
 * Converts text between the application's code page, a field's code page and UTF-16, and counts or
 * cuts multibyte text at character boundaries. UTF-16 is the middle form: toField and fromField
 * read the source into a wideScratch and write the target from it, while the wide methods do one
 * half of that way. Output through fromWide is shortened to whole characters, whereas fromField
 * gives 0 when the text does not fit. A single-byte field read as UTF-8 skips the middle form and
 * uses a table that is shared by the converters and built under a lock.
 */
#include "db/protocol/qorp/client/stringConverter.h"

#include "rtl/platform/codePage.h"

#include <array>
#include <map>
#include <mutex>
#include <vector>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

using rtl::platform::fromUtf16;
using rtl::platform::toUtf16;

// The first unit of a pair that stands for one character above U+FFFF; U+1F600, for example, is
// D83D DE00.
bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }

// Bytes A1 to DF lie between the two ranges because they are single-byte half-width katakana.
bool isLeadCp932(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// In UTF-8 this number tells the role of a byte: 0 is ASCII, 1 a continuation byte, and 2 or more
// the lead byte of a character of that many bytes. E3 is 11100011 and gives 3.
int leadingOnes(unsigned char c)
{
    int n = 0;
    while (n < 8 && (c & (0x80 >> n)))
        ++n;
    return n;
}

// UTF-16 into code page cp, whole characters within room.  A stateful code
// page that ran out of room is converted again from a shorter source, so
// that its text ends with the shift back to the initial state.
std::size_t fromWide(unsigned int cp, char* dst, std::size_t room, const char16_t* src, std::size_t units)
{
    bool complete = false;
    std::size_t n = fromUtf16(cp, src, units, dst, room, &complete);
    if (complete || !isStatefulCodePage(cp))
        return n;
    // The search halves the range between a length that fits and one that does not. Each try
    // overwrites dst, so its content means nothing until the last conversion.
    std::size_t lo = 0, hi = units;  // lo fits, hi does not
    n = 0;
    while (hi - lo > 1)
    {
        std::size_t mid = lo + (hi - lo) / 2;
        // A cut between the halves of a surrogate pair would convert half a character, so the
        // middle moves back in front of the pair.
        if (mid > 0 && isHighSurrogate(src[mid - 1]))
            --mid;
        if (mid <= lo)
            break;
        fromUtf16(cp, src, mid, dst, room, &complete);
        if (complete)
            lo = mid;
        else
            hi = mid;
    }
    // The last try may have been one that did not fit, so the text is written once more from the
    // length known to fit.
    return lo ? fromUtf16(cp, src, lo, dst, room, &complete) : 0;
}

// A temporary UTF-16 text: on the stack when short.
class wideScratch
{
public:
    // Up to 512 units stay in the object and 513 go to the vector. m_data may point into the
    // object itself, so it must not be copied.
    explicit wideScratch(std::size_t units)
    {
        if (units > sizeof(m_small) / sizeof(m_small[0]))
        {
            m_large.resize(units);
            m_data = m_large.data();
        }
        else
            m_data = m_small;
    }
    char16_t* data() { return m_data; }

private:
    char16_t m_small[512];
    std::vector<char16_t> m_large;
    char16_t* m_data;
};

// Code pages of one byte a character, whatever the byte.
bool isSingleByteCodePage(unsigned int cp)
{
    // A page belongs here only if the meaning of a byte does not depend on its neighbours, since
    // singleByteToUtf8 maps each byte alone.
    switch (cp)
    {
    case 437: case 850: case 852: case 866: case 1250: case 1251: case 1252: case 1253: case 1254:
    case 1255: case 1256: case 1257: case 20866: case 21866: case 28591: case 28592:
        return true;
    }
    return false;
}

// The character of each byte of a single-byte code page, as the converter
// gives it (U+FFFD for a byte the code page leaves undefined); made once.
const char16_t* byteTable(unsigned int cp)
{
    static std::mutex lock;
    // Entries are not erased and a std::map does not move its nodes, so the returned pointer stays
    // valid after the lock is released.
    static std::map<unsigned int, std::array<char16_t, 256>> tables;
    std::lock_guard<std::mutex> guard(lock);
    auto it = tables.find(cp);
    if (it == tables.end())
    {
        std::array<char16_t, 256> t;
        for (int b = 0; b < 256; ++b)
        {
            const char c = static_cast<char>(b);
            if (toUtf16(cp, &c, 1, &t[static_cast<std::size_t>(b)], 1) != 1)
                t[static_cast<std::size_t>(b)] = 0xFFFD;
        }
        it = tables.emplace(cp, t).first;
    }
    return it->second.data();
}

}  // namespace

// Reading a latin1 field is the most common conversion: a table per byte
// instead of two conversion calls.
std::size_t stringConverter::singleByteToUtf8(char* dst, std::size_t room, const char* src, std::size_t srcLen) const
{
    // setFieldCodePage does not touch the cached table; this comparison notices the change. The
    // initial 0 is not a single-byte page, so the first call loads a table, and later calls avoid
    // the lock.
    if (m_tableCodePage != m_fieldCodePage)
    {
        m_table = byteTable(m_fieldCodePage);
        m_tableCodePage = m_fieldCodePage;
    }
    std::size_t n = 0;
    for (std::size_t i = 0; i < srcLen; ++i)
    {
        const char16_t u = m_table[static_cast<unsigned char>(src[i])];
        // A table entry is one UTF-16 unit, so three bytes are enough. Byte E9 of code page 28591
        // is U+00E9, needs two, and becomes C3 A9.
        const std::size_t need = u < 0x80 ? 1 : (u < 0x800 ? 2 : 3);
        // Gives up as a whole, as fromField does, though dst may already hold the first
        // characters.
        if (n + need > room)
            return 0;
        if (need == 1)
            dst[n++] = static_cast<char>(u);
        else if (need == 2)
        {
            dst[n++] = static_cast<char>(0xC0 | (u >> 6));
            dst[n++] = static_cast<char>(0x80 | (u & 0x3F));
        }
        else
        {
            dst[n++] = static_cast<char>(0xE0 | (u >> 12));
            dst[n++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            dst[n++] = static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return n;
}

bool stringConverter::isNeedConvert(bool fieldWide, bool appWide) const
{
    if (fieldWide)
        return !appWide;
    if (appWide)
        return true;
    return m_fieldCodePage != 0 && m_fieldCodePage != m_appCodePage;
}

std::size_t stringConverter::toField(char* dst, std::size_t room, const char* src, std::size_t srcLen) const
{
    wideScratch wide(srcLen + 1);
    const std::size_t units = toUtf16(m_appCodePage, src, srcLen, wide.data(), srcLen + 1);
    return fromWide(m_fieldCodePage, dst, room, wide.data(), units);
}

std::size_t stringConverter::fromField(char* dst, std::size_t room, const char* src, std::size_t srcLen) const
{
    // The short way writes UTF-8 itself, so it can serve no other application code page.
    if (m_appCodePage == 65001 && isSingleByteCodePage(m_fieldCodePage))
        return singleByteToUtf8(dst, room, src, srcLen);
    // Drops a code unit cut at the end: 7 bytes of a code page with 2-byte units are read as 6.
    const std::size_t whole = srcLen / codeUnitBytes(m_fieldCodePage) * codeUnitBytes(m_fieldCodePage);
    wideScratch wide(whole + 1);
    const std::size_t units = toUtf16(m_fieldCodePage, src, whole, wide.data(), whole + 1);
    bool complete = false;
    std::size_t n = fromUtf16(m_appCodePage, wide.data(), units, dst, room, &complete);
    // Text that was cut for lack of room is reported as 0, the same result as for empty text.
    return complete ? n : 0;
}

std::size_t stringConverter::wideToField(char* dst, std::size_t room, const char16_t* src, std::size_t units) const
{
    // Code page 0 is replaced by UTF-8 here and in fieldToWide alike; both must use the same
    // mapping or stored text would not read back.
    return fromWide(narrowCodePageOfWide(m_fieldCodePage), dst, room, src, units);
}

std::size_t stringConverter::fieldToWide(char16_t* dst, std::size_t room, const char* src, std::size_t srcLen) const
{
    const unsigned int cp = narrowCodePageOfWide(m_fieldCodePage);
    const std::size_t whole = srcLen / codeUnitBytes(cp) * codeUnitBytes(cp);
    return toUtf16(cp, src, whole, dst, room);
}

std::size_t stringConverter::appToWide(char16_t* dst, std::size_t room, const char* src, std::size_t srcLen) const
{
    return toUtf16(m_appCodePage, src, srcLen, dst, room);
}

std::size_t stringConverter::wideToApp(char* dst, std::size_t room, const char16_t* src, std::size_t units) const
{
    return fromWide(m_appCodePage, dst, room, src, units);
}

std::size_t stringConverter::appBytesPerUnit() const
{
    switch (m_appCodePage)
    {
    case 65001:
        // A unit below the surrogates takes at most 3 bytes, and a pair takes 4 for its two units.
        return 3;
    case 1250: case 1251: case 1252: case 1253: case 1254: case 1255: case 1256: case 1257:
    case 28591: case 28592: case 20127:
        return 1;
    }
    // One 2-byte character between two 3-byte escape sequences already takes 3 + 2 + 3 = 8.
    if (isStatefulCodePage(m_appCodePage))
        return 8;
    return 4;
}

// Must walk from the start, as a trail byte can look like a lead byte. For 82 A0 41 the first
// character ends at 2 and the second at 3; a lead byte at the very end counts as one byte, which
// keeps the result within size.
int charBytesCp932(const unsigned char* data, int size, int n)
{
    int at = 0;
    for (int c = 0; c < n && at < size; ++c)
        at += (isLeadCp932(data[at]) && at + 1 < size) ? 2 : 1;
    return at;
}

int trimCp932(unsigned char* buffer, int size, int fill)
{
    if (size <= 0)
        return size;
    int run = 0;
    // The byte before the run is no lead byte, so the run starts at a character. An even run is
    // made of whole pairs; an odd one leaves the last byte without its trail: 41 82 has a run of 1
    // and is cut to 41.
    for (int i = size - 1; i >= 0 && isLeadCp932(buffer[i]); --i)
        ++run;
    if (run % 2 == 0)
        return size;
    buffer[size - 1] = static_cast<unsigned char>(fill == -1 ? 0 : fill);
    return size - 1;
}

int trimUtf8(unsigned char* buffer, int size, int fill)
{
    if (size <= 0 || buffer[size - 1] < 0x80)
        return size;
    int lead = size - 1;
    // Steps back over continuation bytes, which have just one leading 1, to the byte that tells
    // the length.
    while (lead >= 0 && leadingOnes(buffer[lead]) < 2)
        --lead;
    if (lead < 0)
        return size;
    // A text ending in E3 81 has 2 bytes from the lead on where 3 are needed, so both are
    // overwritten and the length drops by 2.
    if (size - lead == leadingOnes(buffer[lead]))
        return size;
    for (int i = lead; i < size; ++i)
        buffer[i] = static_cast<unsigned char>(fill == -1 ? 0 : fill);
    return lead;
}

namespace {

int charBytesUtf8(const unsigned char* data, int size, int n)
{
    int at = 0;
    for (int c = 0; c < n && at < size; ++c)
    {
        const int ones = leadingOnes(data[at]);
        // A stray continuation byte counts as one character, so the walk moves on for malformed
        // text too.
        const int len = ones >= 2 ? ones : 1;
        at = at + len > size ? size : at + len;
    }
    return at;
}

// Any other code page: the bytes that convert to the first n characters.
int charBytesByConversion(unsigned int cp, const unsigned char* data, int size, int n)
{
    const char* src = reinterpret_cast<const char*>(data);
    std::vector<char16_t> wide(static_cast<std::size_t>(size) + 1);
    const std::size_t units = toUtf16(cp, src, static_cast<std::size_t>(size), wide.data(), wide.size());
    const int keep = charUnitsUtf16(wide.data(), static_cast<int>(units), n);
    // All the text lies within n characters, so the full size is given without converting back.
    if (static_cast<std::size_t>(keep) >= units)
        return size;
    std::vector<char> back(static_cast<std::size_t>(size) + 16);
    // The length in bytes is found by converting the kept characters back: in code page 936, D6 D0
    // 41 with n = 1 keeps one unit, which is 2 bytes again.
    const std::size_t bytes = fromUtf16(cp, wide.data(), static_cast<std::size_t>(keep), back.data(), back.size());
    return bytes < static_cast<std::size_t>(size) ? static_cast<int>(bytes) : size;
}

}  // namespace

int charBytes(unsigned int cp, unsigned char* data, int size, int n, int fill)
{
    int result = size;
    // No text has more characters than bytes, so n >= size keeps everything. A stateful page is
    // not cut, since the shift back to the initial state could be lost.
    if (n < size && !isStatefulCodePage(cp))
    {
        if (cp == 932)
            result = charBytesCp932(data, size, n);
        else if (cp == 65001)
            result = charBytesUtf8(data, size, n);
        else if (cp != 0)
            result = charBytesByConversion(cp, data, size, n);
    }
    if (result != 0 && fill != -1)
        for (int i = result; i < size; ++i)
            data[i] = static_cast<unsigned char>(fill);
    return result;
}

int charUnitsUtf16(const char16_t* data, int units, int n)
{
    int at = 0;
    // A high surrogate in the last unit has no partner and counts as one, so the result stays
    // within units.
    for (int c = 0; c < n && at < units; ++c)
        at += (isHighSurrogate(data[at]) && at + 1 < units) ? 2 : 1;
    return at;
}

void trimPadW(char16_t* begin, char16_t* end, char16_t ch)
{
    while (end > begin && end[-1] == ch)
        *--end = 0;
}

bool isStatefulCodePage(unsigned int cp)
{
    // The ISO-2022-JP pages switch character sets by escape sequences and UTF-7 moves in and out
    // of base64, so the meaning of a byte depends on those before it.
    return (cp >= 50220 && cp <= 50222) || cp == 65000;
}

// Must not give 0, because fromField and fieldToWide divide by the result.
unsigned int codeUnitBytes(unsigned int cp)
{
    switch (cp)
    {
    case 1200: case 1201:
        return 2;
    case 12000: case 12001:
        return 4;
    }
    return 1;
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

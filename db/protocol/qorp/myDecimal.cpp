/*
 * Converts decimals between packed bytes, groups of up to nine digits and text. m_data holds the
 * magnitude group by group and m_sign holds 0 or -1 apart from it, so the complementing of
 * negative numbers exists only in the stored bytes. groupsOf fixes the group order that read,
 * store and text assignment share, and toString steps through the same order by hand. A change to
 * the grouping therefore has to be made in both places.
 */
#include "db/protocol/qorp/myDecimal.h"

#include <cstdio>
#include <cstring>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {

namespace {

// Indexed by the digits of a partial group: two digits (99) fit one byte, four (9999) two, six
// three and eight four.
const std::uint8_t BYTES_OF_DIGITS[9] = {0, 1, 1, 2, 2, 3, 3, 4, 4};
const std::int32_t POWERS[10] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
                                 1000000000};

// The groups in stored order with their bytes and digits.
struct layout
{
    int count = 0;
    int bytes[8];
    int digits[8];

    void add(int b, int d)
    {
        bytes[count] = b;
        digits[count++] = d;
    }
};

// The partial integer group comes first and the partial fraction group last, so full groups line
// up at the decimal point. DECIMAL(12,2) has 10 integer digits: groups of 1, 9 and 2 digits in 1,
// 4 and 1 bytes, six in all.
layout groupsOf(int intg, int frac)
{
    layout l;
    if (intg % 9)
        l.add(BYTES_OF_DIGITS[intg % 9], intg % 9);
    for (int i = 0; i < intg / 9; ++i)
        l.add(4, 9);
    for (int i = 0; i < frac / 9; ++i)
        l.add(4, 9);
    if (frac % 9)
        l.add(BYTES_OF_DIGITS[frac % 9], frac % 9);
    return l;
}

// The number of `n` digit characters at s (atoi of at most 9).
std::int32_t digitsValue(const char* s, int n)
{
    std::int32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = v * 10 + (s[i] - '0');
    return v;
}

}  // namespace

myDecimal::myDecimal(unsigned char digits, unsigned char dec)
    : m_data(), m_sign(0), m_digit(digits), m_dec(dec), m_intBytes(0), m_decBytes(0), m_lead(0),
      m_trail(0), m_valid(digits >= 1 && digits <= 65 && dec <= 30 && dec <= digits)
{
    // Leaves the byte counts at 0, so length() is 0 for an invalid codec.
    if (!m_valid)
        return;
    const int intg = digits - dec;
    m_intBytes = static_cast<std::uint8_t>(4 * (intg / 9));
    m_decBytes = static_cast<std::uint8_t>(4 * (dec / 9));
    m_lead = BYTES_OF_DIGITS[intg % 9];
    m_trail = BYTES_OF_DIGITS[dec % 9];
}

// Undoes store. For DECIMAL(3,1), -1.5 is stored as 7E FA: the clear top bit means negative,
// toggling it gives FE, and complementing both bytes gives 01 and 05.
void myDecimal::read(const unsigned char* ptr)
{
    std::memset(m_data, 0, sizeof(m_data));
    m_sign = 0;
    if (!m_valid)
        return;
    m_sign = (ptr[0] & 0x80) ? 0 : -1;
    const layout l = groupsOf(m_digit - m_dec, m_dec);
    unsigned int at = 0;
    for (int g = 0; g < l.count; ++g)
    {
        std::uint32_t v = 0;
        for (int i = 0; i < l.bytes[g]; ++i, ++at)
        {
            unsigned char b = ptr[at];
            // Only the first byte of the whole value carries the toggled bit, hence the test on at
            // and not on i.
            if (at == 0)
                b ^= 0x80;
            if (m_sign)
                b = static_cast<unsigned char>(~b);
            v = (v << 8) | b;
        }
        // Compared as unsigned, since a four-byte group can exceed the range of int32. A two-digit
        // group holding 255 is cut to 99, which keeps every group within its printed width.
        const std::uint32_t largest = static_cast<std::uint32_t>(POWERS[l.digits[g]] - 1);
        m_data[g] = static_cast<std::int32_t>(v > largest ? largest : v);
    }
}

void myDecimal::store(unsigned char* ptr) const
{
    if (!m_valid)
        return;
    const layout l = groupsOf(m_digit - m_dec, m_dec);
    unsigned int at = 0;
    for (int g = 0; g < l.count; ++g)
    {
        std::uint32_t v = static_cast<std::uint32_t>(m_data[g]);
        for (int i = l.bytes[g] - 1; i >= 0; --i)
        {
            unsigned char b = static_cast<unsigned char>(v >> (8 * i));
            ptr[at++] = m_sign ? static_cast<unsigned char>(~b) : b;
        }
    }
    // Done once after the loop, when the first byte already has its final, possibly complemented,
    // value; read tests this bit to find the sign.
    ptr[0] ^= 0x80;
}

char* myDecimal::toString(char* buf, std::size_t size) const
{
    if (size == 0)
        return buf;
    buf[0] = 0;
    if (!m_valid)
        return buf;
    // Each piece is cut to the room left, so a short buffer keeps a prefix.
    std::size_t at = 0;
    // Keeps at no higher than size - 1, where the terminator sits. snprintf returns the length it
    // wanted, so the advance is cut: five digits into four bytes write three and move at by 3.
    // Width 0 selects formats that take no width argument.
    auto put = [&](const char* format, int width, std::int32_t v) {
        if (at + 1 >= size)
            return;
        int n = width ? std::snprintf(buf + at, size - at, format, width, v)
                      : std::snprintf(buf + at, size - at, format, v);
        if (n > 0)
            at += static_cast<std::size_t>(n) < size - at ? static_cast<std::size_t>(n) : size - at - 1;
    };
    const int intg = m_digit - m_dec;
    if (m_sign && size > 1)
    {
        buf[at++] = '-';
        buf[at] = 0;
    }
    // g runs on through the integer and fraction groups; a skipped zero group must still advance
    // it.
    int g = 0;
    bool printed = false;
    if (intg % 9)
    {
        if (m_data[g])
        {
            put("%d", 0, m_data[g]);
            printed = true;
        }
        ++g;
    }
    for (int i = 0; i < intg / 9; ++i, ++g)
    {
        if (!printed && m_data[g] == 0)
            continue;
        // The first group printed has no padding; later ones need all nine digits. Groups 1, 5 and
        // 7 of a DECIMAL(12,2) print as 1000000005.07.
        put(printed ? "%09d" : "%d", 0, m_data[g]);
        printed = true;
    }
    // Covers a zero integer part and also M equal to D, where there are no integer groups, so a
    // digit stands before the point.
    if (!printed)
        put("%d", 0, 0);
    if (m_dec == 0)
        return buf;
    if (at + 1 < size)
    {
        buf[at++] = '.';
        buf[at] = 0;
    }
    for (int i = 0; i < m_dec / 9; ++i, ++g)
        put("%09d", 0, m_data[g]);
    if (m_dec % 9)
        put("%0*d", m_dec % 9, m_data[g]);
    return buf;
}

myDecimal& myDecimal::operator=(const char* text)
{
    std::memset(m_data, 0, sizeof(m_data));
    m_sign = 0;
    if (!m_valid || !text)
        return *this;
    const char* s = text;
    while (*s == ' ' || *s == '\t')
        ++s;
    if (*s == '-' || *s == '+')
        m_sign = *s++ == '-' ? -1 : 0;
    // Leading zeros are skipped before counting, so "00012" counts as two digits and fits a
    // two-digit integer part.
    while (*s == '0')
        ++s;
    const char* intBegin = s;
    while (*s >= '0' && *s <= '9')
        ++s;
    const int c = static_cast<int>(s - intBegin);
    const char* fracBegin = *s == '.' ? s + 1 : s;
    int fracLen = 0;
    if (*s == '.')
        while (fracLen < m_dec && fracBegin[fracLen] >= '0' && fracBegin[fracLen] <= '9')
            ++fracLen;

    const int intg = m_digit - m_dec;
    if (c > intg)
    {
        // m_sign is already set and is not touched, so a negative overflow becomes the largest
        // negative value.
        setLargest();
        return *this;
    }
    // Both parts padded to their full widths: zeros before and after.
    char digits[100];
    // M is at most 65, so the padded digits fit. For DECIMAL(5,2), "7.5" becomes 00750, cut into
    // groups 7 and 50.
    std::memset(digits, '0', sizeof(digits));
    std::memcpy(digits + (intg - c), intBegin, static_cast<std::size_t>(c));
    std::memcpy(digits + intg, fracBegin, static_cast<std::size_t>(fracLen));
    const layout l = groupsOf(intg, m_dec);
    const char* at = digits;
    for (int g = 0; g < l.count; ++g)
    {
        m_data[g] = digitsValue(at, l.digits[g]);
        at += l.digits[g];
    }
    // Catches "-0" and also values such as "-0.001" with two decimals, whose nonzero digit was not
    // read.
    if (isZero())
        m_sign = 0;
    return *this;
}

void myDecimal::setLargest()
{
    const layout l = groupsOf(m_digit - m_dec, m_dec);
    for (int g = 0; g < l.count; ++g)
        m_data[g] = POWERS[l.digits[g]] - 1;
}

bool myDecimal::isZero() const
{
    for (std::int32_t v : m_data)
        if (v)
            return false;
    return true;
}

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

#include "db/protocol/qorp/btrNumeric.h"

#include "rtl/platform/cNumber.h"

#include <cmath>
#include <cstring>
#include <string>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {

namespace {

using rtl::platform::formatC;
using rtl::platform::parseDouble;

// The digits of |v| rounded to dec decimals, without leading zeros ("" for
// zero), as printf rounds; false for NaN.  Infinity gives `largest` digits.
bool scaledDigits(double v, unsigned int dec, unsigned int largest, std::string& digits, bool& negative)
{
    digits.clear();
    negative = std::signbit(v);
    if (std::isnan(v))
    {
        negative = false;
        return false;
    }
    if (std::isinf(v))
    {
        digits.assign(largest + 1, '9');
        return true;
    }
    char buf[400];  // the widest double with 30 decimals
    formatC(buf, sizeof(buf), "%.*f", static_cast<int>(dec), std::fabs(v));
    for (const char* s = buf; *s; ++s)
        if (*s >= '0' && *s <= '9' && (!digits.empty() || *s != '0'))
            digits.push_back(*s);
    if (digits.empty())
        negative = false;
    return true;
}

// Exactly n digit characters: leading zeros, or n nines on overflow.
std::string fitDigits(const std::string& digits, unsigned int n)
{
    if (digits.size() > n)
        return std::string(n, '9');
    return std::string(n - digits.size(), '0') + digits;
}

// The number of sign, digits and point text; dec digits after the point.
double parseScaled(bool negative, const std::string& digits, unsigned int dec)
{
    std::string text(negative ? "-" : "+");
    if (digits.size() < dec + 1)
        text.append(dec + 1 - digits.size(), '0');
    text += digits;
    if (dec)
        text.insert(text.size() - dec, 1, '.');
    return parseDouble(text.c_str());
}

}  // namespace

const char* numericSignAlphabet(std::uint8_t type)
{
    switch (type)
    {
    case 8:
        return NUMERIC_SIGN_ALPHABET;
    case 18:
        return NUMERICSA_SIGN_ALPHABET;
    }
    return nullptr;
}

void storeNumeric(std::uint8_t type, unsigned char* p, unsigned int len, unsigned int dec, double v)
{
    if (len == 0)
        return;
    const bool trailingSign = type == 17;
    const unsigned int n = trailingSign ? len - 1 : len;
    std::string digits;
    bool negative = false;
    scaledDigits(v, dec, n, digits, negative);
    const std::string text = fitDigits(digits, n);
    std::memcpy(p, text.data(), n);
    if (trailingSign)
        p[n] = negative ? '-' : '+';
    else if (const char* alphabet = numericSignAlphabet(type))
        p[n - 1] = static_cast<unsigned char>(alphabet[(text[n - 1] - '0') + (negative ? 10 : 0)]);
}

double readNumeric(std::uint8_t type, const unsigned char* p, unsigned int len, unsigned int dec)
{
    const void* zero = std::memchr(p, 0, len);
    std::string s(reinterpret_cast<const char*>(p),
                  zero ? static_cast<const unsigned char*>(zero) - p : len);
    bool negative = false;
    if (s.empty())
        return 0;
    if (type == 17)
    {
        negative = s.back() == '-';
        s.pop_back();
    }
    else if (const char* alphabet = numericSignAlphabet(type))
    {
        const void* hit = std::memchr(alphabet, static_cast<unsigned char>(s.back()), SIGN_ALPHABET_SIZE);
        if (hit)
        {
            const int pos = static_cast<int>(static_cast<const char*>(hit) - alphabet);
            s.back() = static_cast<char>('0' + pos % 10);
            negative = pos >= 10;
        }
    }
    return parseScaled(negative, s, dec);
}

void storePacked(unsigned char* p, unsigned int len, unsigned int dec, double v)
{
    if (len == 0)
        return;
    const unsigned int n = 2 * len - 1;
    std::string digits;
    bool negative = false;
    scaledDigits(v, dec, n, digits, negative);
    const std::string text = fitDigits(digits, n);
    std::memset(p, 0, len);
    // A leading zero nibble when the digit count is even: here n is odd,
    // so the digits fill from the first high nibble.
    for (unsigned int i = 0; i < n; ++i)
    {
        const unsigned char d = static_cast<unsigned char>(text[i] - '0');
        p[i / 2] |= (i % 2) ? d : static_cast<unsigned char>(d << 4);
    }
    p[len - 1] |= negative ? PACKED_SIGN_NEGATIVE : PACKED_SIGN_POSITIVE;
}

double readPacked(const unsigned char* p, unsigned int len, unsigned int dec)
{
    if (len == 0)
        return 0;
    std::string digits;
    const unsigned int n = 2 * len - 1;
    for (unsigned int i = 0; i < n; ++i)
    {
        const unsigned int d = (i % 2) ? p[i / 2] & 0x0F : p[i / 2] >> 4;
        digits.push_back(d <= 9 ? static_cast<char>('0' + d) : 'x');
    }
    const bool negative = isNegativePackedSign(p[len - 1] & 0x0F);
    // A damaged nibble ends the number where it stands, as the digits before
    // it would read; the point is still placed by the whole width.
    const std::string::size_type bad = digits.find('x');
    if (bad == std::string::npos)
        return parseScaled(negative, digits, dec);
    std::string text(negative ? "-" : "+");
    text += digits;
    if (dec && dec < text.size())
        text.insert(text.size() - dec, 1, '.');
    return parseDouble(text.c_str());
}

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

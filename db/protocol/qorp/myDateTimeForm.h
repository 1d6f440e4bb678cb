#pragma once
// Helpers of the MySQL date and time values (internal to their sources): the
// bytes of a stored form held in a 64-bit integer, powers of ten, and the
// fixed-position text reader.

#include <cstddef>
#include <cstdint>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace form {

/// Fraction bytes of a stored form with `decimals` digits.
inline int fracBytes(int decimals)
{
    return decimals > 0 ? (decimals + 1) / 2 : 0;
}

inline std::uint64_t pow10(int n)
{
    std::uint64_t v = 1;
    while (n-- > 0)
        v *= 10;
    return v;
}

/// count field bytes from `at`, read big-endian (bytes past 8 read as 0).
inline std::uint64_t readBE(std::int64_t stored, int at, int count)
{
    std::uint64_t u = static_cast<std::uint64_t>(stored), v = 0;
    for (int i = at; i < at + count; ++i)
        v = (v << 8) | (i < 8 ? (u >> (8 * i)) & 0xFF : 0);
    return v;
}

/// value as count big-endian field bytes from `at` (bytes past 8 dropped).
inline std::int64_t writeBE(std::uint64_t value, int at, int count)
{
    std::uint64_t out = 0;
    for (int k = 0; k < count; ++k)
    {
        int i = at + k;
        if (i < 8)
            out |= ((value >> (8 * (count - 1 - k))) & 0xFF) << (8 * i);
    }
    return static_cast<std::int64_t>(out);
}

/// The fraction of `decimals` digits written from s + pos; fewer digits
/// are scaled up ("5" with 3 decimals is 500).  len: the length of s.
inline unsigned int fractionAt(const char* s, std::size_t len, std::size_t pos, int decimals)
{
    unsigned int v = 0;
    int n = 0;
    for (; n < decimals && pos + n < len && s[pos + n] >= '0' && s[pos + n] <= '9'; ++n)
        v = v * 10 + static_cast<unsigned int>(s[pos + n] - '0');
    for (; n < decimals; ++n)
        v *= 10;
    return v;
}

/// Size of the narrow copy of a wide date text.
constexpr std::size_t TEXT_SIZE = 64;

/// The output buffer of a text: buf, or the thread's date buffer when buf
/// is NULL (size then limited to it).
char* textBuffer(char* buf, unsigned int& size);
char16_t* textBuffer(char16_t* buf, unsigned int& size);

/// The narrow text as UTF-16 into buf of `size` units.
char16_t* widen(const char* text, char16_t* buf, unsigned int size);

/// A wide date text narrowed for the fixed-position readers.
struct narrowed
{
    explicit narrowed(const char16_t* s);
    char text[TEXT_SIZE];
};

/// "%02d:%02d:%02d", with ".%0*u" of the fraction when decimals is not 0.
char* timeText(char* buf, unsigned int size, int hour, int minute, int second, int decimals,
               unsigned int fraction);

}  // namespace form
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

/*
 * Reads numbers out of text and converts between narrow and UTF-16 buffers, cutting the copy to
 * fit and terminating it unless the size is zero.
 */
#include "rtl/textNumber.h"

#include <cstdlib>

namespace hvn {
namespace rtl {

int numberAt(const char* s, std::size_t pos)
{
    if (!s)
        return 0;
    // Steps through the text up to pos, so strtol never starts beyond the terminator.
    for (std::size_t i = 0; i < pos; ++i)
        if (!s[i])
            return 0;
    return static_cast<int>(std::strtol(s + pos, nullptr, 10));
}

std::size_t narrowAscii(const char16_t* s, char* buf, std::size_t size)
{
    if (!size)
        return 0;
    std::size_t n = 0;
    if (s)
        for (; s[n] && n + 1 < size; ++n)
            buf[n] = s[n] < 0x80 ? static_cast<char>(s[n]) : '?';
    buf[n] = 0;
    return n;
}

char16_t* widenAscii(const char* s, char16_t* buf, std::size_t size)
{
    if (!size)
        return buf;
    std::size_t n = 0;
    for (; s && s[n] && n + 1 < size; ++n)
        buf[n] = static_cast<unsigned char>(s[n]);
    buf[n] = 0;
    return buf;
}

}  // namespace rtl
}  // namespace hvn

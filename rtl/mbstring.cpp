#include "rtl/mbstring.h"

#include <cstring>

namespace hvn {
namespace rtl {

namespace {

// Length of the character that starts with byte c, 1 for a stray byte.
std::size_t charLength(unsigned char c, unsigned int codePage)
{
    switch (codePage)
    {
    case CP_UTF8_QV:
        if (c >= 0xF0 && c <= 0xF4) return 4;
        if (c >= 0xE0) return c <= 0xEF ? 3 : 1;
        if (c >= 0xC2) return 2;
        return 1;
    case 932:  // Shift_JIS
        return ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) ? 2 : 1;
    case 936:
    case 949:
    case 950:
        return (c >= 0x81 && c <= 0xFE) ? 2 : 1;
    }
    return 1;
}

}  // namespace

std::size_t mbPrefixLength(const char* s, std::size_t maxBytes, unsigned int codePage)
{
    std::size_t len = 0;
    while (len < maxBytes && s[len])
    {
        std::size_t n = charLength(static_cast<unsigned char>(s[len]), codePage);
        if (len + n > maxBytes)
            break;
        // A character cut by the text's own end counts byte by byte.
        std::size_t k = 1;
        while (k < n && s[len + k])
            ++k;
        len += k;
    }
    return len;
}

char* mbCopy(char* dst, const char* src, std::size_t size, unsigned int codePage)
{
    if (size == 0)
        return dst;
    std::size_t n = src ? mbPrefixLength(src, size - 1, codePage) : 0;
    if (n)
        std::memmove(dst, src, n);
    dst[n] = 0;
    return dst;
}

bool terminateReplyText(char* buf, std::size_t capacity, std::size_t len)
{
    if (!buf || capacity == 0)
        return false;
    if (len < capacity)
    {
        buf[len] = 0;
        return true;
    }
    if (buf[capacity - 1] == 0)
        return true;
    buf[0] = 0;
    return false;
}

}  // namespace rtl
}  // namespace hvn

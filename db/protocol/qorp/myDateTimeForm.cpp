/*
 * Shared helpers that give date and time texts a buffer, change their character width and format a
 * time of day. A null buffer is replaced by the shared date buffer, whose content lasts until its
 * next use. The size travels by reference, so the formatter that follows sees the limit of the
 * buffer really used.
 */
#include "db/protocol/qorp/myDateTimeForm.h"

#include "rtl/textNumber.h"
#include "rtl/threadBuffers.h"

#include <cstdio>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {

namespace form {

char* textBuffer(char* buf, unsigned int& size)
{
    if (buf)
        return buf;
    const unsigned int bytes = static_cast<unsigned int>(rtl::threadBufferSize(rtl::THREAD_BUFFER_DATE));
    if (size == 0 || size > bytes)
        size = bytes;
    return rtl::threadBufferOrFallback(rtl::THREAD_BUFFER_DATE);
}

char16_t* textBuffer(char16_t* buf, unsigned int& size)
{
    if (buf)
        return buf;
    const unsigned int units =
        static_cast<unsigned int>(rtl::threadBufferSize(rtl::THREAD_BUFFER_DATE) / sizeof(char16_t));
    // Sizes count char16_t units here, not bytes; 0 or too large a size becomes the whole buffer.
    if (size == 0 || size > units)
        size = units;
    return reinterpret_cast<char16_t*>(rtl::threadBufferOrFallback(rtl::THREAD_BUFFER_DATE));
}

char16_t* widen(const char* text, char16_t* buf, unsigned int size)
{
    buf = textBuffer(buf, size);
    return rtl::widenAscii(text, buf, size);
}

narrowed::narrowed(const char16_t* s)
{
    rtl::narrowAscii(s, text, sizeof(text));
}

char* timeText(char* buf, unsigned int size, int hour, int minute, int second, int decimals,
               unsigned int fraction)
{
    buf = textBuffer(buf, size);
    // `decimals` is the zero-padded width of the fraction: 3 with fraction 7 prints ".007".
    if (decimals)
        std::snprintf(buf, size, "%02d:%02d:%02d.%0*u", hour, minute, second, decimals, fraction);
    else
        std::snprintf(buf, size, "%02d:%02d:%02d", hour, minute, second);
    return buf;
}

}  // namespace form

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

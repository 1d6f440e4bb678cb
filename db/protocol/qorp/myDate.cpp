/*
 * Converts a date between its packed bits, the 3-byte stored form, the btrDate form and text. The
 * setters and the assignments from text fill m_value, which the getters and toString unpack. Wide
 * text passes through the narrow versions, so parsing and formatting exist once.
 */
#include "db/protocol/qorp/myDateTime.h"

#include "db/protocol/qorp/myDateTimeForm.h"
#include "rtl/textNumber.h"

#include <cstdio>
#include <cstring>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {

void myDate::setValue(int v, bool btrvFormat)
{
    // 2024-03-15 arrives as 2024 * 65536 + 3 * 256 + 15 and is kept as 15 + 3 * 32 + 2024 * 512 =
    // 1036399.
    if (btrvFormat)
    {
        std::uint32_t day = v & 0x1F, month = (v >> 8) & 0xF, year = (v >> 16) & 0x7FFF;
        m_value = day | (month << 5) | (year << 9);
    }
    else
        m_value = static_cast<std::uint32_t>(v) & 0xFFFFFF;
}

int myDate::getValue(bool btrvFormat) const
{
    if (btrvFormat)
        return day() | (month() << 8) | (year() << 16);
    return static_cast<int>(m_value & 0xFFFFFF);
}

char* myDate::toString(char* buf, unsigned int size, bool slashes) const
{
    buf = form::textBuffer(buf, size);
    std::snprintf(buf, size, slashes ? "%04d/%02d/%02d" : "%04d-%02d-%02d", year(), month(), day());
    return buf;
}

char16_t* myDate::toString(char16_t* buf, unsigned int size, bool slashes) const
{
    char text[form::TEXT_SIZE];
    return form::widen(toString(text, sizeof(text), slashes), buf, size);
}

myDate& myDate::operator=(const char* s)
{
    m_value = 0;
    std::size_t len = s ? std::strlen(s) : 0;
    std::uint32_t year = 0, month = 0, day = 0;
    // Parts are read at fixed offsets and the separators are not checked. Missing parts stay 0:
    // "2024-03" sets year and month, day 0.
    if (len > 3)
        year = rtl::numberAt(s, 0) & 0x7FFF;
    if (len > 6)
        month = rtl::numberAt(s, 5) & 0xF;
    if (len > 9)
        day = rtl::numberAt(s, 8) & 0x1F;
    m_value = day | (month << 5) | (year << 9);
    return *this;
}

myDate& myDate::operator=(const char16_t* s)
{
    return *this = form::narrowed(s).text;
}

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

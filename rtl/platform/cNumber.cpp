#include "rtl/platform/cNumber.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace hvn {
namespace rtl {
namespace platform {

namespace {

locale_t cLocale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

}  // namespace

double parseDouble(const char* s)
{
    if (!s)
        return 0;
    return strtod_l(s, nullptr, cLocale());
}

int formatC(char* buf, std::size_t size, const char* format, ...)
{
    // The locale is switched for this thread only, and back at once.
    locale_t old = uselocale(cLocale());
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buf, size, format, args);
    va_end(args);
    uselocale(old);
    return n;
}

}  // namespace platform
}  // namespace rtl
}  // namespace hvn

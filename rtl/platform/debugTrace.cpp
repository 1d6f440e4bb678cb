/*
 * Prints printf-style traces to standard error when QV_DEBUG_TRACE is defined; otherwise the
 * arguments are evaluated but nothing is printed.
 */
#include "rtl/platform/debugTrace.h"

#include <cstdarg>
#include <cstdio>

namespace hvn {
namespace rtl {
namespace platform {

void debugTrace(const char* format, ...)
{
#ifdef QV_DEBUG_TRACE
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
#else
    (void)format;
#endif
}

}  // namespace platform
}  // namespace rtl
}  // namespace hvn

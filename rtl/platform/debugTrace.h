#pragma once
// Debug traces of the class library.  They go nowhere unless the library is
// built with QV_DEBUG_TRACE defined; then they go to standard error.

namespace hvn {
namespace rtl {
namespace platform {

/// printf-style trace; thread-safe.
void debugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform
}  // namespace rtl
}  // namespace hvn

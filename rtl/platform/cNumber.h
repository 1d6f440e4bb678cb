#pragma once
// Number text in the "C" form, whatever locale the process runs under (a PHP
// script may call setlocale): the decimal point is always '.'.
// Thread-safe.

#include <cstddef>

namespace hvn {
namespace rtl {
namespace platform {

/// The double value of the leading number of s (strtod rules; 0 when there
/// is none or s is NULL).
double parseDouble(const char* s);

/// printf into buf of `size` bytes with the "C" locale.  Returns what
/// vsnprintf returns.
int formatC(char* buf, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace platform
}  // namespace rtl
}  // namespace hvn

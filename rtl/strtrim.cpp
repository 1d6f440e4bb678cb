/*
 * Trims blanks in place with one template per side, shared by the narrow and the UTF-16 entry
 * points.
 */
#include "rtl/strtrim.h"

#include <cstddef>

namespace hvn {
namespace rtl {

namespace {

template <typename C>
C* trimRight(C* s)
{
    if (!s)
        return s;
    std::size_t n = 0;
    while (s[n])
        ++n;
    // An all-blank text shrinks to length 0, where the n > 0 test keeps the index from passing the
    // start.
    while (n > 0 && s[n - 1] == C(' '))
        s[--n] = 0;
    return s;
}

template <typename C>
C* trimLeft(C* s)
{
    if (!s)
        return s;
    std::size_t skip = 0;
    while (s[skip] == C(' '))
        ++skip;
    if (skip)
    {
        std::size_t i = 0;
        do
            s[i] = s[i + skip];
        while (s[i++]);
    }
    return s;
}

}  // namespace

char* strtrimA(char* s) { return trimRight(s); }
char16_t* wcstrim(char16_t* s) { return trimRight(s); }
char* strltrimA(char* s) { return trimLeft(s); }
char16_t* wcsltrim(char16_t* s) { return trimLeft(s); }

}  // namespace rtl
}  // namespace hvn

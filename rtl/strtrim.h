#pragma once
// In-place trimming of blanks (the character ' ' only; tabs stay).  Each
// returns its argument; NULL stays NULL.  Wide text is UTF-16.

namespace hvn {
namespace rtl {

/// Removes trailing blanks.
char* strtrimA(char* s);
char16_t* wcstrim(char16_t* s);

/// Removes leading blanks by moving the rest, terminator included, to the
/// start.
char* strltrimA(char* s);
char16_t* wcsltrim(char16_t* s);

}  // namespace rtl
}  // namespace hvn

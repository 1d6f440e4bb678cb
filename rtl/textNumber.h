#pragma once
// Small readers of fixed-position text ("2016/03/01 12:34:56"): numbers at
// a position that never read past the terminator, and the narrowing of
// UTF-16 text that holds only digits and separators.

#include <cstddef>

namespace hvn {
namespace rtl {

/// The decimal integer at s + pos (atoi rules); 0 when s is NULL or ends
/// before pos.
int numberAt(const char* s, std::size_t pos);

/// Copies s into buf (size bytes, terminated), each unit below 0x80 as its
/// byte and any other as '?'.  Returns the length copied; NULL s gives "".
std::size_t narrowAscii(const char16_t* s, char* buf, std::size_t size);

/// Writes the narrow text s as UTF-16 into buf (size units, terminated).
char16_t* widenAscii(const char* s, char16_t* buf, std::size_t size);

}  // namespace rtl
}  // namespace hvn

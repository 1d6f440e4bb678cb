#pragma once
// Byte-bounded copies of narrow text that never cut a character of the
// text's code page (UTF-8 for 65001, the double-byte code pages by their
// lead bytes, one byte a character otherwise).  Thread-safe, no state.

#include <cstddef>

namespace hvn {
namespace rtl {

constexpr unsigned int CP_UTF8_QV = 65001;

/// The number of leading bytes of s, at most maxBytes and never past its
/// zero, that end on a character boundary.
std::size_t mbPrefixLength(const char* s, std::size_t maxBytes, unsigned int codePage);

/// Copies at most size - 1 bytes of src into dst, not cutting a character,
/// and zero-terminates.  Writes nothing when size is 0.  Returns dst.
char* mbCopy(char* dst, const char* src, std::size_t size, unsigned int codePage);

/// Makes a text reply of `len` bytes in a buffer of `capacity` bytes a
/// zero-terminated string: true when it is one (its zero was sent or there is
/// room for it); false, with the buffer emptied, when the text fills the
/// buffer without its zero.  Writes nothing when capacity is 0.
bool terminateReplyText(char* buf, std::size_t capacity, std::size_t len);

}  // namespace rtl
}  // namespace hvn

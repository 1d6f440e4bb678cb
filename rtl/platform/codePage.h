#pragma once
// Text conversion between Windows code pages and UTF-16 (char16_t), on the
// C library's iconv.  Every change of code page in the library goes through
// these functions.  Thread-safe: each thread keeps its own conversion
// descriptors.
//
// Conversion rules (those of the Windows code-page functions without flags):
//  - output holds whole characters only; when the room runs out the text
//    written so far stays in the output and the call reports "incomplete";
//  - a byte sequence that is not valid in the source code page becomes
//    U+FFFD; a character that the target code page lacks becomes '?';
//  - an unknown code page converts nothing.

#include <cstddef>

namespace hvn {
namespace rtl {
namespace platform {

/// The code page of narrow system text.  Linux keeps it in UTF-8: 65001.
unsigned ansiCodePage();

/// The iconv name of a Windows code page ("CP1252", "UTF-8", ...), or NULL
/// when the code page has no converter here.
const char* codePageName(unsigned codePage);

/// Converts srcLen bytes in `codePage` to UTF-16.  Writes at most dstUnits
/// units (dst may be NULL with dstUnits 0 to measure).  Returns the units
/// written (or needed); *complete (when given) tells whether the whole source
/// was converted.
std::size_t toUtf16(unsigned codePage, const char* src, std::size_t srcLen,
                    char16_t* dst, std::size_t dstUnits, bool* complete = nullptr);

/// Converts srcUnits UTF-16 units to `codePage`; as toUtf16.
std::size_t fromUtf16(unsigned codePage, const char16_t* src, std::size_t srcUnits,
                      char* dst, std::size_t dstBytes, bool* complete = nullptr);

/// The forms of MultiByteToWideChar / WideCharToMultiByte.  srcLen -1: the
/// source ends at its terminator, which is converted too.  dstSize 0: the
/// size needed is returned and nothing written.  Returns the units or bytes
/// written, or 0 when the text does not fit (what fitted is written) or the
/// code page is unknown.
int multiByteToWide(unsigned codePage, const char* src, int srcLen, char16_t* dst, int dstUnits);
int wideToMultiByte(unsigned codePage, const char16_t* src, int srcLen, char* dst, int dstBytes);

}  // namespace platform
}  // namespace rtl
}  // namespace hvn

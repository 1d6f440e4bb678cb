#pragma once
// The calling thread's text buffers of the schema and date texts.  A text
// returned in one stays valid until the next call on the same thread that
// writes the same buffer.  Each thread gets its buffers on first use.

#include <cstddef>

namespace hvn {
namespace rtl {

constexpr std::size_t SCHEMA_TEXT_SIZE = 512;
constexpr std::size_t DATE_TEXT_SIZE = 90;

/// 512 bytes: default-value texts and name conversions of definitions.
char* schemaTextBuffer();

/// 90 bytes: date and time texts (narrow, or 45 UTF-16 units).
char* dateTextBuffer();

}  // namespace rtl
}  // namespace hvn

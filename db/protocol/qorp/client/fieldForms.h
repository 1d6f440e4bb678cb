#pragma once
// The value forms that the field conversions share: locale-free number
// parsing, the clamps of doubles to integers, bit-field byte order, currency
// units, years, and the MySQL and MariaDB time objects chosen by a field's
// type and options.  Pure functions; thread-safe.

#include "db/protocol/qorp/fielddef.h"

#include <cstddef>
#include <cstdint>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {
namespace forms {

constexpr std::int64_t CURRENCY_SCALE = 10000;

/// Decimal integers as strtoll / strtoull read them (0 without digits).
std::int64_t atoi64(const char* s);
std::uint64_t atoui64(const char* s);
/// Truncated toward zero, clamped to the 64-bit range; NaN gives 0.
std::int64_t toInt64(double v);
/// Rounded half away from zero, clamped as toInt64.
std::int64_t roundToInt64(double v);
/// The low len bytes of v most significant first (len 2 to 8); else v.
std::uint64_t reversedBits(std::uint64_t v, unsigned int len);
/// Currency text exactly in units of 1/10000; digits past the fourth are
/// cut; a value beyond the range is clamped.
std::int64_t currencyOfText(const char* s);
/// Units as text with `decimals` digits, rounded half away from zero.
void currencyText(std::int64_t units, int decimals, char* buf, std::size_t size);
/// The stored byte of a year: 1901 to 2155 less 1900, 1 to 255 as given,
/// anything else the zero year.
std::int64_t yearToStored(std::int64_t v);
/// A double as a float; beyond the float range an infinity.
float toFloat(double v);
/// Wide text in the ANSI code page, at most size - 1 bytes, terminated.
void wideToAnsi(const char16_t* s, char* buf, std::size_t size);

bool isMaria(const fielddef& fd);
bool bigEndian(const fielddef& fd);
/// Text, or the internal value when `internal` is given, to the stored form
/// of a time, date-time or timestamp field.
std::int64_t myTimeStoredOf(const fielddef& fd, const char* text, const std::int64_t* internal);
/// The stored form to the internal value, and to its text when buf is given.
std::int64_t myTimeRead(const fielddef& fd, std::int64_t stored, char* buf, std::size_t size);

}  // namespace forms
}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

#pragma once
// The C runtime's local-time services in one place.  Thread-safe (the time
// zone is read from the environment on every call).

#include <cstdint>
#include <ctime>

namespace hvn {
namespace rtl {
namespace platform {

/// The fixed offset of the local time zone: seconds west of UTC, without
/// daylight saving.
long timezoneSeconds();

/// Breaks seconds since 1970 UTC into local time.  False (errno set) when
/// the time cannot be represented.
bool localTime(std::int64_t seconds, std::tm* out);

/// Seconds since 1970 UTC of a broken-down local time (mktime); -1 when it
/// cannot be represented.
std::int64_t makeTime(std::tm* t);

/// The current local time and its milliseconds.
void now(std::tm* out, int* milliseconds);

}  // namespace platform
}  // namespace rtl
}  // namespace hvn

/*
 * Converts between seconds since 1970 and broken-down local time through the C runtime, writing
 * into structures the caller owns.
 */
#include "rtl/platform/localTime.h"

#include <time.h>

#include <chrono>

namespace hvn {
namespace rtl {
namespace platform {

long timezoneSeconds()
{
    // Sets the global timezone, so it must run before the read.
    tzset();
    return timezone;
}

bool localTime(std::int64_t seconds, std::tm* out)
{
    time_t t = static_cast<time_t>(seconds);
    return localtime_r(&t, out) != nullptr;
}

std::int64_t makeTime(std::tm* t)
{
    return static_cast<std::int64_t>(mktime(t));
}

void now(std::tm* out, int* milliseconds)
{
    using namespace std::chrono;
    // One clock reading supplies both parts, so the milliseconds belong to the second returned.
    auto ms = duration_cast<std::chrono::milliseconds>(system_clock::now().time_since_epoch()).count();
    time_t t = static_cast<time_t>(ms / 1000);
    localtime_r(&t, out);
    if (milliseconds)
        *milliseconds = static_cast<int>(ms % 1000);
}

}  // namespace platform
}  // namespace rtl
}  // namespace hvn

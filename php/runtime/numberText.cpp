/*
 * Turns integers and doubles into text with std::to_chars, reading the fixed form of a double back
 * to check that no precision was lost.
 */
#include "php/runtime/numberText.h"

#include <charconv>
#include <cmath>

namespace hvn {
namespace php {

std::string int64ToString(std::int64_t v)
{
    char buf[24];
    std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string doubleToString(double v)
{
    if (std::isnan(v))
        return "nan";
    if (std::isinf(v))
        return v < 0 ? "-inf" : "inf";
    // Fixed notation of the largest doubles needs 309 digits before the point.
    char buf[400];
    std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 16);
    if (r.ec == std::errc())
    {
        double back = 0;
        std::from_chars(buf, r.ptr, back);
        // The length limit sends large values to the shortest form even when they read back
        // exactly: 1e300 would take 301 digits, a point and 16 decimals, 318 characters.
        if (back == v && r.ptr - buf <= 255)
            return std::string(buf, r.ptr);
    }
    r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace php
}  // namespace hvn

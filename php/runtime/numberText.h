#pragma once
// The texts that the seek-value lists of queries take for PHP integers and
// floats.  Both ignore the locale (scripts may call setlocale).
#include <cstdint>
#include <string>

namespace hvn {
namespace php {

/// The decimal text of v.
std::string int64ToString(std::int64_t v);

/// Fixed notation with 16 decimals (1.5 gives "1.5000000000000000") when
/// that text reads back as v; otherwise, as for 1e-20 or 1e300, the shortest
/// text that reads back as v.  "nan", "inf" and "-inf" for the others.
std::string doubleToString(double v);

}  // namespace php
}  // namespace hvn

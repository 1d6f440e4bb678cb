#pragma once
// File-system queries on paths given as narrow text.  Linux has no short
// path names and no drive types: texts are kept as given and every drive is
// local.  Every function here is thread-safe and never throws.

#include <string>

namespace hvn {
namespace rtl {
namespace platform {

/// The absolute form of a path (relative to the current directory); the
/// text itself when it cannot be made absolute.
std::string absolutePath(const char* path);

/// True when the path names an existing file system object; an error in the
/// query counts as false.
bool pathExists(const char* path);

}  // namespace platform
}  // namespace rtl
}  // namespace hvn

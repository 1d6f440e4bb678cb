/*
 * Makes paths absolute and tests their existence, taking file system errors as error codes rather
 * than exceptions.
 */
#include "rtl/platform/paths.h"

#include <filesystem>
#include <system_error>

namespace hvn {
namespace rtl {
namespace platform {

std::string absolutePath(const char* path)
{
    if (!path || !*path)
        return std::string();
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    if (ec)
        return path;
    // Resolves "." and ".." in the text alone, without following symbolic links.
    return p.lexically_normal().string();
}

bool pathExists(const char* path)
{
    if (!path || !*path)
        return false;
    std::error_code ec;
    return std::filesystem::exists(path, ec) && !ec;
}

}  // namespace platform
}  // namespace rtl
}  // namespace hvn

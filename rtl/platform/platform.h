#pragma once
// The Linux forms of the host facilities the library needs.  Only files under
// rtl/platform/ include system headers such as <dlfcn.h> or <iconv.h>.
// Every function here is thread-safe.

#include <cstdint>
#include <string>

namespace hvn {
namespace rtl {
namespace platform {

/// Loads the shared library "lib<name>.so" through the dynamic loader's
/// normal search path.  Returns NULL when it cannot be loaded.  Libraries are
/// never unloaded.
void* loadLibrary(const char* name);

/// The file name loadLibrary asks the loader for: "lib<name>.so".
std::string libraryFileName(const char* name);

/// The loader's message for the calling thread's last loadLibrary that
/// failed; empty when none has.
std::string lastLoadError();

/// The address of the exported symbol, or NULL.
void* findSymbol(void* library, const char* symbol);

/// Sleeps the calling thread.
void sleepMs(unsigned int ms);

/// Milliseconds of a monotonic clock.
std::uint64_t tickCount();

}  // namespace platform
}  // namespace rtl
}  // namespace hvn

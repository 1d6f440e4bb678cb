/*
 * Wraps the dynamic loader, thread sleep and the steady clock. A failed load leaves its message in
 * a thread-local string, which a later successful load on that thread does not clear.
 */
#include "rtl/platform/platform.h"

#include <dlfcn.h>

#include <chrono>
#include <string>
#include <thread>

namespace hvn {
namespace rtl {
namespace platform {

namespace {

thread_local std::string t_lastLoadError;

}  // namespace

std::string libraryFileName(const char* name)
{
    return std::string("lib") + name + ".so";
}

void* loadLibrary(const char* name)
{
    void* library = dlopen(libraryFileName(name).c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!library)
    {
        // dlerror forgets its message once read, so the text is copied at once; a null result is
        // stored as empty text.
        const char* why = dlerror();
        t_lastLoadError = why ? why : "";
    }
    return library;
}

std::string lastLoadError()
{
    return t_lastLoadError;
}

void* findSymbol(void* library, const char* symbol)
{
    return library ? dlsym(library, symbol) : nullptr;
}

void sleepMs(unsigned int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::uint64_t tickCount()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace platform
}  // namespace rtl
}  // namespace hvn

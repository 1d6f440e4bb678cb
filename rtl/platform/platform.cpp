#include "rtl/platform/platform.h"

#include <dlfcn.h>

#include <chrono>
#include <string>
#include <thread>

namespace hvn {
namespace rtl {
namespace platform {

void* loadLibrary(const char* name)
{
    std::string file = std::string("lib") + name + ".so";
    return dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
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

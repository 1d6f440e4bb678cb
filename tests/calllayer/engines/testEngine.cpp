// A stand-in library for the loader tests, built once per library name.  Its
// version reply carries QV_TEST_ENGINE_MARK as the major number of the
// client and engine entries, so a test can tell which library answered.

#include <cstring>

#ifndef QV_TEST_ENGINE_MARK
#error "QV_TEST_ENGINE_MARK names the library"
#endif

extern "C" {

__attribute__((visibility("default"))) short BTRCALLID(unsigned short op, void*, void* data,
                                                       unsigned int* datalen, void*,
                                                       unsigned short, char, unsigned char*)
{
    if (op == 26 && data && datalen && *datalen >= 10)
    {
        unsigned char reply[10] = {QV_TEST_ENGINE_MARK, 0, 1, 0, 'N',
                                   QV_TEST_ENGINE_MARK, 0, 2, 0, 'W'};
        std::memcpy(data, reply, sizeof(reply));
        *datalen = sizeof(reply);
    }
    return 0;
}

#ifdef QV_TEST_CALL_LIBRARY
}

namespace {
const char* (*g_resolver)(const char*, const char*, char*, unsigned int&) = nullptr;
int g_shutdowns = 0;
}  // namespace

extern "C" {
__attribute__((visibility("default"))) void RegisterHaNameResolver(
    const char* (*func)(const char*, const char*, char*, unsigned int&))
{
    g_resolver = func;
}

__attribute__((visibility("default"))) void BeginWinThreadPoolShutdown()
{
    ++g_shutdowns;
}

__attribute__((visibility("default"))) int qvtestShutdownCount()
{
    return g_shutdowns;
}

__attribute__((visibility("default"))) int qvtestResolverSet()
{
    return g_resolver != nullptr;
}
#endif
}

#include "rtl/threadBuffers.h"

#include "rtl/platform/debugTrace.h"

#include <new>

namespace hvn {
namespace rtl {

namespace {

constexpr std::size_t g_sizes[THREAD_BUFFER_COUNT] = {512, 90, 90};

// Plain pointers: trivially destructible, so they stay readable during the
// library's unload even after the thread's destructors have run.
thread_local char* t_buffers[THREAD_BUFFER_COUNT];

// Frees the thread's buffers when the thread ends.
struct threadBufferGuard
{
    ~threadBufferGuard() { detachThreadBuffers(); }
};
thread_local threadBufferGuard t_guard;

}  // namespace

std::size_t threadBufferSize(eThreadBuffer which)
{
    return g_sizes[which];
}

void attachThreadBuffers()
{
    (void)&t_guard;  // odr-use: makes the thread register its guard
    for (int i = 0; i < THREAD_BUFFER_COUNT; ++i)
        if (!t_buffers[i])
            t_buffers[i] = new (std::nothrow) char[g_sizes[i]]();
}

void detachThreadBuffers()
{
    for (int i = 0; i < THREAD_BUFFER_COUNT; ++i)
    {
        delete[] t_buffers[i];
        t_buffers[i] = nullptr;
    }
}

char* threadBuffer(eThreadBuffer which)
{
    if (!t_buffers[which])
    {
        (void)&t_guard;
        t_buffers[which] = new (std::nothrow) char[g_sizes[which]]();
    }
    return t_buffers[which];
}

char* threadBufferOrFallback(eThreadBuffer which)
{
    if (char* buf = threadBuffer(which))
        return buf;
    // Static storage of the thread cannot fail; it is used only when the
    // heap cannot give a thread its buffers.
    alignas(char16_t) thread_local char text[512];
    alignas(char16_t) thread_local char date[90];
    alignas(char16_t) thread_local char spare[90];
    static_assert(sizeof(text) == g_sizes[THREAD_BUFFER_TEXT] &&
                      sizeof(date) == g_sizes[THREAD_BUFFER_DATE] &&
                      sizeof(spare) == g_sizes[THREAD_BUFFER_SPARE],
                  "a fallback has the size of its buffer");
    switch (which)
    {
    case THREAD_BUFFER_TEXT: return text;
    case THREAD_BUFFER_DATE: return date;
    default: return spare;
    }
}

namespace {

// Load and unload of the class library: the loading thread gets its buffers
// at once; every other thread on first use.
__attribute__((constructor)) void onLibraryLoad()
{
    attachThreadBuffers();
}

__attribute__((destructor)) void onLibraryUnload()
{
    detachThreadBuffers();
    platform::debugTrace("After qvclient DLL_PROCESS_DETACH \n");
}

}  // namespace

}  // namespace rtl
}  // namespace hvn

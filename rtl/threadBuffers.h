#pragma once
// Per-thread text buffers.  Functions that return text without a caller
// buffer (dates, default values, converted names) write it into a buffer of
// the calling thread and return a pointer into it; the text stays valid
// until the next such call on the same thread.  Each thread has its own
// buffers, so no lock is taken.

#include <cstddef>

namespace hvn {
namespace rtl {

enum eThreadBuffer
{
    THREAD_BUFFER_TEXT = 0,   ///< 512 bytes: definition texts and names
    THREAD_BUFFER_DATE = 1,   ///< 90 bytes: date and time texts
    THREAD_BUFFER_SPARE = 2,  ///< 90 bytes: no writer yet
};
constexpr int THREAD_BUFFER_COUNT = 3;

/// Size in bytes of a buffer.
std::size_t threadBufferSize(eThreadBuffer which);

/// The calling thread's buffer, allocated (zero-filled) on first use by a
/// thread that started before the library was loaded.  NULL only when the
/// memory cannot be had.
char* threadBuffer(eThreadBuffer which);

/// The calling thread's buffer as threadBuffer gives it; when its memory
/// cannot be had, a buffer of the same size in the thread's static storage,
/// so that text functions always have somewhere to write.  Aligned for
/// char16_t either way.
char* threadBufferOrFallback(eThreadBuffer which);

/// Allocates the calling thread's buffers that it does not have yet.
void attachThreadBuffers();

/// Frees the calling thread's buffers.  They are freed at thread exit too.
void detachThreadBuffers();

}  // namespace rtl
}  // namespace hvn

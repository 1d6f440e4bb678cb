#include "rtl/localTextBuffers.h"

namespace hvn {
namespace rtl {

char* schemaTextBuffer()
{
    thread_local char buf[SCHEMA_TEXT_SIZE];
    return buf;
}

char* dateTextBuffer()
{
    // Wide date texts are written here too: keep it aligned for char16_t.
    alignas(char16_t) thread_local char buf[DATE_TEXT_SIZE];
    return buf;
}

}  // namespace rtl
}  // namespace hvn

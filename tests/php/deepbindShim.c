/* Preloaded before the sanitizer runtimes when a sanitized extension runs
 * in the interpreter: the interpreter opens extensions with RTLD_DEEPBIND,
 * which the sanitizer runtime refuses. */
#define _GNU_SOURCE
#include <dlfcn.h>

void* dlopen(const char* file, int mode)
{
    static void* (*real)(const char*, int);
    if (!real)
        real = (void* (*)(const char*, int))dlsym(RTLD_NEXT, "dlopen");
    return real(file, mode & ~RTLD_DEEPBIND);
}

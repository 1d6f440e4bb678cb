// A stand-in call library under the loaded name: it answers every request
// with status 20 and writes one line to the file named by
// QV_TEST_SHUTDOWN_LOG each time its thread-pool shutdown entry is called.

#include <cstdio>
#include <cstdlib>

extern "C" {

__attribute__((visibility("default"))) short BTRCALLID(unsigned short, void*, void*, unsigned int*,
                                                       void*, unsigned short, char, unsigned char*)
{
    return 20;
}

__attribute__((visibility("default"))) void BeginWinThreadPoolShutdown()
{
    const char* path = std::getenv("QV_TEST_SHUTDOWN_LOG");
    if (!path)
        return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fputs("shutdown\n", f);
        std::fclose(f);
    }
}
}

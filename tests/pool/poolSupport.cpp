#include "poolSupport.h"

#include <dirent.h>
#include <unistd.h>

#include <cstring>

namespace qvtest {

std::atomic<int> connManager::live{0};

int openSockets()
{
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    if (!d)
        return -1;
    while (dirent* e = readdir(d)) {
        char link[64] = {};
        const std::string path = std::string("/proc/self/fd/") + e->d_name;
        if (readlink(path.c_str(), link, sizeof(link) - 1) > 0 && !std::strncmp(link, "socket:", 7))
            ++n;
    }
    closedir(d);
    return n;
}

}  // namespace qvtest

#pragma once
// Shared pieces of the server benchmarks: a qvserver child process on a free
// loopback port with a data folder of its own, the call library's entry
// loaded by name, a wall-clock timer and medians.
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "db/protocol/qorp/sharedLayout.h"
#include "rtl/platform/platform.h"

namespace qvbench {

namespace fs = std::filesystem;

/// Pins the calling process (every thread made after) to one CPU.
inline void pinToCpu(int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    ::sched_setaffinity(0, sizeof set, &set);
}

/// Lets the calling process use every CPU again.
inline void unpin()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int i = 0; i < CPU_SETSIZE && i < 1024; ++i)
        CPU_SET(i, &set);
    ::sched_setaffinity(0, sizeof set, &set);
}

/// Raises the descriptor limit to the hard one (many connections).
inline void raiseFileLimit()
{
    rlimit rl;
    if (::getrlimit(RLIMIT_NOFILE, &rl) == 0) {
        rl.rlim_cur = rl.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &rl);
    }
}

class Server {
public:
    /// Starts qvserver on a data folder of its own; `cpu` >= 0 pins it.
    explicit Server(const std::vector<std::string>& extra = {}, int cpu = -1)
    {
        m_dir = fs::temp_directory_path() / ("qvserver-bench-" + std::to_string(::getpid()) + "-" +
                                             std::to_string(s_count++));
        fs::create_directories(m_dir);
        int out[2];
        if (::pipe(out))
            return;
        const std::string data = (m_dir / "data").string();
        std::vector<std::string> args = {QV_SERVER_PROGRAM, "--data", data, "--port", "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], 1);
            if (std::freopen("/dev/null", "w", stderr) == nullptr)
                ::_exit(127);
            if (cpu >= 0)
                pinToCpu(cpu);
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(&a[0]);
            argv.push_back(nullptr);
            ::execv(QV_SERVER_PROGRAM, argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        char ch;
        while (::read(out[0], &ch, 1) == 1 && ch != '\n')
            line.push_back(ch);
        ::close(out[0]);
        const std::size_t colon = line.rfind(':');
        m_port = colon == std::string::npos ? 0 : static_cast<unsigned short>(std::atoi(line.c_str() + colon + 1));
    }
    ~Server()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    unsigned short port() const { return m_port; }
    int pid() const { return m_pid; }
    std::string uri(const std::string& path) const
    {
        return "qorp://127.0.0.1:" + std::to_string(m_port) + "/" + path;
    }

private:
    static inline int s_count = 0;
    fs::path m_dir;
    pid_t m_pid = -1;
    unsigned short m_port = 0;
};

/// BTRCALLID of the call library, loaded by name as applications do.
inline BTRCALLID_PTR remoteEntry()
{
    static void* lib = hvn::rtl::platform::loadLibrary("qvcall_32_3_8");
    return lib ? reinterpret_cast<BTRCALLID_PTR>(hvn::rtl::platform::findSymbol(lib, "BTRCALLID")) : nullptr;
}

/// A create request: fixed records of `reclen` bytes, key 0 an
/// unsigned 4-byte integer at 0 (unique), in the 1024-byte block sent.
inline std::vector<unsigned char> fileSpec(unsigned short reclen)
{
    std::vector<unsigned char> b(1024, 0);
    const unsigned short header[] = {reclen, 4096, 1};
    std::copy(reinterpret_cast<const unsigned char*>(header), reinterpret_cast<const unsigned char*>(header) + 6,
              b.begin());
    const unsigned short segment[] = {1, 4, 0x0002 | 0x0100};
    std::copy(reinterpret_cast<const unsigned char*>(segment), reinterpret_cast<const unsigned char*>(segment) + 6,
              b.begin() + 16);
    b[16 + 10] = 14;  // unsigned binary
    return b;
}

typedef std::chrono::steady_clock Clock;

inline double secondsSince(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace qvbench

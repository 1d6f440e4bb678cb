#pragma once
// benchmark: one process-wide timer for scripts and test programs, started
// at its first use (a user that wants it running from load touches it then).  Reads
// and restarts are serialised, so threads never see a half-written time.
// Lines go to standard output through the C runtime, flushed at once so
// they keep their place among the host's own output.  Needs Boost.Timer's
// compiled library.

#include <boost/timer/timer.hpp>

#include <cstdio>
#include <mutex>
#include <string>

namespace hvn {
namespace rtl {

class benchmark
{
    static boost::timer::cpu_timer& timer()
    {
        static boost::timer::cpu_timer t;
        return t;
    }
    static std::mutex& lock()
    {
        static std::mutex m;
        return m;
    }
    static boost::timer::cpu_times elapsed()
    {
        std::lock_guard<std::mutex> g(lock());
        return timer().elapsed();
    }
    // A missing name prints as an empty one.
    static const char* nameOf(const char* name) { return name ? name : ""; }

public:
    /// Elapsed times from here on.
    static void start()
    {
        std::lock_guard<std::mutex> g(lock());
        timer().start();
    }
    /// Wall-clock milliseconds since the last start; the timer runs on.
    static int stop() { return static_cast<int>(elapsed().wall / 1000000); }
    static void showTimes(int msec, const char* name)
    {
        std::printf("------------------------------\n");
        std::fflush(stdout);
        std::printf("%s%.4f(sec)\n", nameOf(name), msec / 1000.0);
        std::fflush(stdout);
    }
    static void showTimeSec(bool result, const char* name)
    {
        if (!result)
        {
            std::printf("Erorr %s\n", nameOf(name));
            std::fflush(stdout);
            return;
        }
        boost::timer::cpu_times t = elapsed();
        std::printf("%d msec %s\n", static_cast<int>(t.wall / 1000000), nameOf(name));
        std::fflush(stdout);
        std::string report = boost::timer::format(t, 6);
        std::printf("%s\r\n", report.c_str());
        std::fflush(stdout);
    }
};

}  // namespace rtl
}  // namespace hvn

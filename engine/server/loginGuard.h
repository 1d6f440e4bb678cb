#pragma once
// Slows password guessing: every refused login from an address waits
// before its reply, longer per failure in a burst (capped), and a burst is
// logged once.  A burst ends after a quiet minute or an accepted login.
// Thread-safe.

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace hvn {
namespace engine {
namespace server {

class LoginGuard {
public:
    typedef std::chrono::steady_clock Clock;

    /// Notes a refused login from `address`; returns how long to wait
    /// before the reply, and sets `logIt` for the first failure of a burst.
    std::chrono::milliseconds refused(const std::string& address, bool& logIt);
    /// An accepted login ends the address's burst.
    void accepted(const std::string& address);

private:
    struct Burst {
        unsigned failures = 0;
        Clock::time_point last;
    };
    std::mutex m_mutex;
    std::map<std::string, Burst> m_bursts;
};

}  // namespace server
}  // namespace engine
}  // namespace hvn

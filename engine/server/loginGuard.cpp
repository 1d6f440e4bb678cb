#include "engine/server/loginGuard.h"

namespace hvn {
namespace engine {
namespace server {

namespace {
const auto QUIET = std::chrono::seconds(60);
// Capped below the time a client waits for its login reply.
const unsigned FIRST_DELAY_MS = 100;
const unsigned MAX_DELAY_MS = 2000;
// Bursts kept at most: older ones are forgotten first.
const std::size_t MAX_ADDRESSES = 4096;
}  // namespace

std::chrono::milliseconds LoginGuard::refused(const std::string& address, bool& logIt)
{
    std::lock_guard<std::mutex> g(m_mutex);
    const Clock::time_point now = Clock::now();
    if (m_bursts.size() >= MAX_ADDRESSES) {
        for (auto it = m_bursts.begin(); it != m_bursts.end();)
            it = now - it->second.last > QUIET ? m_bursts.erase(it) : std::next(it);
        if (m_bursts.size() >= MAX_ADDRESSES)
            m_bursts.erase(m_bursts.begin());
    }
    Burst& b = m_bursts[address];
    if (b.failures && now - b.last > QUIET)
        b.failures = 0;
    logIt = b.failures == 0;
    ++b.failures;
    b.last = now;
    unsigned delay = FIRST_DELAY_MS;
    for (unsigned i = 1; i < b.failures && delay < MAX_DELAY_MS; ++i)
        delay *= 2;
    return std::chrono::milliseconds(delay < MAX_DELAY_MS ? delay : MAX_DELAY_MS);
}

void LoginGuard::accepted(const std::string& address)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_bursts.erase(address);
}

}  // namespace server
}  // namespace engine
}  // namespace hvn

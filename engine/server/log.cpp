/*
 * Writes server events to standard error as single lines with a UTC time. logLine prints peer and
 * text as given, so client text must go through loggable first.
 */
#include "engine/server/log.h"

#include <sys/time.h>

#include <cstdio>
#include <ctime>
#include <mutex>

namespace hvn {
namespace engine {
namespace server {

namespace {
std::mutex g_logMutex;

const char* levelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Warning: return "WARN";
    case LogLevel::Error: return "ERROR";
    default: return "INFO";
    }
}
}  // namespace

void logLine(LogLevel level, std::uint32_t connection, const std::string& peer, const std::string& text)
{
    timeval tv;
    ::gettimeofday(&tv, nullptr);
    std::tm utc;
    const std::time_t secs = tv.tv_sec;
    ::gmtime_r(&secs, &utc);
    char stamp[96];
    // tm_year counts from 1900 and tm_mon from 0. Microseconds are cut, not rounded: 999999 gives
    // .999, so three digits suffice.
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(tv.tv_usec / 1000));
    std::lock_guard<std::mutex> g(g_logMutex);
    std::fprintf(stderr, "%s %s conn=%u peer=%s %s\n", stamp, levelName(level), static_cast<unsigned>(connection),
                 peer.empty() ? "-" : peer.c_str(), text.c_str());
    std::fflush(stderr);
}

std::string loggable(const std::string& text)
{
    std::string out = text;
    for (char& ch : out) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and count as below
        // 0x20.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f)
            ch = '?';
    }
    return out;
}

}  // namespace server
}  // namespace engine
}  // namespace hvn

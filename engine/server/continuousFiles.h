#pragma once
// Files held unchanged for continuous operation (operation 42): between a
// connection's start and its end no other connection writes them; writers
// wait as for a file lock.  One continuous operation at a time in a server
// process, whichever connection began it.  Thread-safe.

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace hvn {
namespace engine {
namespace server {

class ContinuousFiles {
public:
    static ContinuousFiles& instance();

    /// Holds `paths` for `owner`: false while a set is held already.
    bool start(std::uint64_t owner, const std::set<std::string>& paths);
    /// Lets the owner's files go; false when it held none.
    bool end(std::uint64_t owner);
    /// Whether a connection other than `writer` holds the file.
    bool heldFrom(const std::string& path, std::uint64_t writer) const;

private:
    mutable std::mutex m_lock;
    std::map<std::uint64_t, std::set<std::string>> m_held;
};

}  // namespace server
}  // namespace engine
}  // namespace hvn

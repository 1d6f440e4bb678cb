/*
 * Holds at most one set of paths per process, keyed by its owner, which writers test through
 * heldFrom before they write.
 */
#include "engine/server/continuousFiles.h"

namespace hvn {
namespace engine {
namespace server {

ContinuousFiles& ContinuousFiles::instance()
{
    static ContinuousFiles files;
    return files;
}

bool ContinuousFiles::start(std::uint64_t owner, const std::set<std::string>& paths)
{
    std::lock_guard<std::mutex> g(m_lock);
    // The current holder is refused too; it must call end before starting another set.
    if (!m_held.empty())
        return false;
    m_held.emplace(owner, paths);
    return true;
}

bool ContinuousFiles::end(std::uint64_t owner)
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_held.erase(owner) > 0;
}

bool ContinuousFiles::heldFrom(const std::string& path, std::uint64_t writer) const
{
    std::lock_guard<std::mutex> g(m_lock);
    // The owner's own set is skipped.
    for (const auto& held : m_held)
        if (held.first != writer && held.second.count(path))
            return true;
    return false;
}

}  // namespace server
}  // namespace engine
}  // namespace hvn

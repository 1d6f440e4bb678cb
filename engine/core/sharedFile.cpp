#include "engine/core/sharedFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace hvn {
namespace engine {

namespace {
/// Where SQLite's lock bytes begin in every database file.
constexpr std::int64_t SQLITE_PENDING_BYTE = 0x40000000;
constexpr std::int64_t MODE_LOCK = std::int64_t(1) << 40;
constexpr std::int64_t RECORD_LOCKS = MODE_LOCK + 16;
}  // namespace

SharedFile::SharedFile(const std::string& path) : m_path(path)
{
    m_fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (m_fd < 0)
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

SharedFile::~SharedFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool SharedFile::setLock(std::int64_t offset, short type)
{
    if (m_fd < 0)
        return true;  // nothing to share the file with
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = 1;
    if (::fcntl(m_fd, F_OFD_SETLK, &fl) == 0)
        return true;
    // A descriptor opened read-only cannot take write locks: the file cannot
    // be written through it either, so there is nothing to exclude.
    return errno == EBADF;
}

bool SharedFile::writerWaits(int fd)
{
    if (fd < 0)
        return true;
    // An open-file-description query sees the locks of every other open of
    // the file, this process's SQLite connections included.
    struct flock fl = {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = SQLITE_PENDING_BYTE;
    fl.l_len = 2;  // the pending and the reserved byte
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return true;
    return fl.l_type != F_UNLCK;
}

bool SharedFile::addOpen(bool exclusive)
{
    if (m_exclusive || (exclusive && m_opens > 0))
        return false;
    if (m_opens == 0 || exclusive) {
        if (!setLock(MODE_LOCK, exclusive ? F_WRLCK : F_RDLCK))
            return false;
    }
    ++m_opens;
    m_exclusive = exclusive;
    return true;
}

void SharedFile::removeOpen(bool exclusive)
{
    if (m_opens > 0)
        --m_opens;
    if (exclusive)
        m_exclusive = false;
    if (m_opens == 0)
        setLock(MODE_LOCK, F_UNLCK);
}

bool SharedFile::unusedElsewhere()
{
    if (m_opens > 0)
        return false;
    if (!setLock(MODE_LOCK, F_WRLCK))
        return false;
    setLock(MODE_LOCK, F_UNLCK);
    return true;
}

bool SharedFile::lockRecord(std::int64_t id, std::uint32_t owner)
{
    auto it = m_locks.find(id);
    if (it != m_locks.end())
        return it->second == owner;
    if (!setLock(RECORD_LOCKS + id, F_WRLCK))
        return false;
    m_locks.emplace(id, owner);
    return true;
}

void SharedFile::unlockRecord(std::int64_t id, std::uint32_t owner)
{
    auto it = m_locks.find(id);
    if (it == m_locks.end() || it->second != owner)
        return;
    m_locks.erase(it);
    setLock(RECORD_LOCKS + id, F_UNLCK);
    noteRelease();
}

bool SharedFile::mayChange(std::int64_t id, std::uint32_t owner)
{
    auto it = m_locks.find(id);
    if (it != m_locks.end())
        return it->second == owner;
    if (!setLock(RECORD_LOCKS + id, F_WRLCK))
        return false;
    setLock(RECORD_LOCKS + id, F_UNLCK);
    return true;
}

}  // namespace engine
}  // namespace hvn

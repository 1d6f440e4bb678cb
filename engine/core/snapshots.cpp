// Snapshots of a client: consistent copies of table files it reads from
// while other clients commit.  A read scope held for the snapshot's life
// would keep every other connection from committing (rollback journal), so
// the files are copied instead: shared locks on all of them at once (no
// commit can then be half done on them: a commit over several files holds
// its locks on all of them until it is complete), each copied with SQLite's
// backup into a private folder, the locks released.  The copy costs the
// size of the files once per snapshot.
//
// The change count (the replication position) grows with every commit that
// changed records; the copy is taken under the engine's lock, so the count
// it reports is exactly the commits it holds (commits of other processes on
// the same files are not counted).
#include <fcntl.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <thread>

#include "engine/core/engineImpl.h"
#include "engine/core/status.h"

namespace hvn {
namespace engine {

namespace {

/// Commits counted ahead of the kept count: one write of the file per block.
constexpr std::uint64_t CHANGE_BLOCK = 1024;
/// How long a copy waits for files another process holds locked.
constexpr int LOCK_TRIES = 25;
constexpr auto LOCK_RETRY = std::chrono::milliseconds(8);

/// A read connection on one file holding its shared lock.
struct Source {
    sqlite3* db = nullptr;
    ~Source()
    {
        if (db) {
            execSql(db, "ROLLBACK");
            sqlite3_close_v2(db);
        }
    }
};

/// Opens every file and takes its shared lock; SQLITE_BUSY when one is held
/// by a writer, so that the caller lets go of all and tries again.
int lockAll(const std::vector<std::string>& paths, std::vector<std::unique_ptr<Source>>& out)
{
    out.clear();
    for (const std::string& p : paths) {
        out.emplace_back(new Source);
        Source& s = *out.back();
        int rc = sqlite3_open_v2(fileUri(p, true).c_str(), &s.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (rc == SQLITE_OK)
            rc = execSql(s.db, "BEGIN");
        if (rc == SQLITE_OK)
            rc = execSql(s.db, "SELECT count(*) FROM sqlite_master");
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

int copyInto(sqlite3* source, const std::string& target)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(target.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup* b = sqlite3_backup_init(db, "main", source, "main");
        if (!b) {
            rc = sqlite3_errcode(db);
        } else {
            rc = sqlite3_backup_step(b, -1);
            const int done = sqlite3_backup_finish(b);
            rc = rc == SQLITE_DONE ? done : rc;
        }
    }
    sqlite3_close_v2(db);
    return rc;
}

bool writeCount(const std::string& file, std::uint64_t value)
{
    const std::string temp = file + ".new";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%" PRIu64 "\n", value);
    const bool ok = ::write(fd, text, static_cast<std::size_t>(n)) == n && ::fsync(fd) == 0;
    ::close(fd);
    return ok && ::rename(temp.c_str(), file.c_str()) == 0;
}

}  // namespace

Snapshot::~Snapshot()
{
    for (auto& c : copies)
        ::unlink(c.second.c_str());
    if (!folder.empty())
        ::rmdir(folder.c_str());
}

Client* Engine::Impl::findClient(SessionId session, const unsigned char* id)
{
    std::array<unsigned char, 16> key{};
    if (id)
        std::memcpy(key.data(), id, key.size());
    auto it = clients.find(std::make_pair(session, key));
    return it == clients.end() ? nullptr : it->second.get();
}

short Engine::Impl::beginSnapshot(Client& c, const std::vector<std::string>& files)
{
    if (c.snapshot)
        return status::ALREADY_IN_SNAPSHOT;
    if (c.userTxn)
        return status::ALREADY_IN_TRANSACTION;
    std::unique_ptr<Snapshot> snap(new Snapshot);
    std::string folder = tempDir() + "/qvsnapshot-XXXXXX";
    if (!::mkdtemp(&folder[0]))
        return status::IO_ERROR;
    snap->folder = folder;
    std::vector<std::string> paths;
    for (const std::string& f : files)
        paths.push_back(canonicalPath(f));

    std::vector<std::unique_ptr<Source>> sources;
    int rc = SQLITE_BUSY;
    for (int i = 0; i < LOCK_TRIES && rc == SQLITE_BUSY; ++i) {
        if (i)
            std::this_thread::sleep_for(LOCK_RETRY);
        rc = lockAll(paths, sources);
    }
    if (rc == SQLITE_BUSY)
        return status::FILE_LOCKED;
    if (rc != SQLITE_OK)
        return status::IO_ERROR;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string copy = folder + "/" + std::to_string(i);
        snap->copies[paths[i]] = copy;
        if (copyInto(sources[i]->db, copy) != SQLITE_OK)
            return status::IO_ERROR;
    }
    sources.clear();
    snap->position = changes;

    // Files the client has attached now read from their copies.
    endScope(c);
    for (auto& f : c.files) {
        auto copy = snap->copies.find(f.first);
        if (copy == snap->copies.end())
            continue;
        disconnect(c, *f.second);
        f.second->source = copy->second;
    }
    c.snapshot = std::move(snap);
    return status::SUCCESS;
}

void Engine::Impl::endSnapshot(Client& c)
{
    if (!c.snapshot)
        return;
    endScope(c);
    for (auto& f : c.files)
        if (!f.second->source.empty()) {
            disconnect(c, *f.second);
            f.second->source.clear();
        }
    c.snapshot.reset();
}

void Engine::Impl::noteCommit()
{
    ++changes;
    if (changeFile.empty() || changes < changesKept)
        return;
    if (writeCount(changeFile, changes + CHANGE_BLOCK))
        changesKept = changes + CHANGE_BLOCK;
    else
        std::fprintf(stderr, "qvengine: cannot keep the change count in %s\n", changeFile.c_str());
}

short Engine::beginSnapshot(SessionId session, const unsigned char* clientId, const std::vector<std::string>& files,
                            std::uint64_t& position)
{
    try {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        if (!m_impl->sessions.count(session))
            return status::FILE_NOT_OPEN;
        Client& c = m_impl->client(session, clientId);
        short st = m_impl->beginSnapshot(c, files);
        if (st == status::SUCCESS)
            position = c.snapshot->position;
        return st;
    } catch (...) {
        return status::IO_ERROR;
    }
}

short Engine::endSnapshot(SessionId session, const unsigned char* clientId)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    if (Client* c = m_impl->findClient(session, clientId))
        m_impl->endSnapshot(*c);
    return status::SUCCESS;
}

bool Engine::keepChangeCount(const std::string& file, std::string& error)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    std::uint64_t kept = 0;
    if (FILE* f = std::fopen(file.c_str(), "r")) {
        const bool ok = std::fscanf(f, "%" SCNu64, &kept) == 1;
        std::fclose(f);
        if (!ok) {
            error = "the change count in " + file + " is unreadable";
            return false;
        }
    }
    // Counting goes on from the kept count, which is above every count
    // reported before.
    if (kept + CHANGE_BLOCK < kept || !writeCount(file, kept + CHANGE_BLOCK)) {
        error = "cannot write the change count to " + file;
        return false;
    }
    m_impl->changes = kept;
    m_impl->changesKept = kept + CHANGE_BLOCK;
    m_impl->changeFile = file;
    return true;
}

std::uint64_t Engine::changeCount() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->changes;
}

}  // namespace engine
}  // namespace hvn

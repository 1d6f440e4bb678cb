/*
 * Maps databases and tables to the file system: each database is a folder under m_root and each
 * table a file in it. Names from requests pass validName before they are joined to a path, which
 * keeps them inside the root. At startup prepare makes the root, lock claims it for one process
 * and removeLeftovers clears what an earlier run left; the rest resolves, lists and creates names
 * for requests.
 */
#include "engine/server/dataFolder.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cstring>
#include <system_error>

#include "db/protocol/qorp/sharedLayout.h"
#include "engine/wire/qorpUri.h"

namespace hvn {
namespace engine {
namespace server {

namespace fs = std::filesystem;

namespace {

enum : short {
    TABLE_EXISTS = 59, CANNOT_CREATE = 25, NO_DATABASE = 172, NO_TABLE_NAME = 176,
};
const std::size_t MAX_NAME = 64;

/// The files the engine keeps beside a table (its rollback journal, a copy
/// being made): never tables of their own, or a request could replace or
/// drop the journal of a table another client is writing.
bool sideFile(const std::string& name)
{
    return name.find("-journal") != std::string::npos || name.find(".qvnew-") != std::string::npos;
}

}  // namespace

bool DataFolder::prepare(std::string& error) const
{
    std::error_code ec;
    fs::create_directories(m_root, ec);
    // The result of creating the folder is not looked at: what matters is that a directory is
    // there now, whether new or old.
    if (!fs::is_directory(m_root, ec)) {
        error = "cannot use the data folder " + m_root;
        return false;
    }
    return true;
}

bool DataFolder::lock(std::string& error)
{
    const std::string path = m_root + "/qvserver.lock";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot make the lock file " + path;
        return false;
    }
    // The kernel drops this lock when the process ends, so a lock file left by a crash does not
    // block the next start. LOCK_NB makes a second server fail at once instead of waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        error = "another qvserver is using the data folder " + m_root;
        return false;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0 && ::write(fd, pid.data(), pid.size()) < 0) {
        // The process id is for the operator only.
    }
    // The descriptor stays open because closing it would give up the lock.
    m_lockFd = fd;
    return true;
}

namespace {

bool startsWith(const std::string& s, const char* prefix)
{
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

/// Opens a table file and reads from it: SQLite rolls back a commit that a
/// crash cut short (a hot journal) on the first read.
void settle(const std::string& path)
{
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a journal whose table is gone does not bring an empty table into
    // being.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    // SQLite usually hands back a handle even when opening fails, so it is closed either way; null
    // is harmless.
    sqlite3_close_v2(db);
}

}  // namespace

// Needs the lock to be held first: it empties the work folder, which another running server could
// still be using.
unsigned DataFolder::removeLeftovers() const
{
    std::error_code ec;
    std::vector<fs::path> folders{fs::path(m_root), fs::path(workFolder())};
    for (fs::directory_iterator it(m_root, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec) && validName(it->path().filename().string()))
            folders.push_back(it->path());
    std::vector<fs::path> doomed;
    for (const fs::path& folder : folders) {
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            const std::size_t j = name.rfind("-journal");
            // Only a name that ends in the suffix counts: "t1-journal" has j = 2 and 2 + 8 = 10,
            // its full length, so table "t1" is settled. The journal is left to SQLite, as
            // deleting it would lose the means to roll back.
            if (j != std::string::npos && j + 8 == name.size() && validName(name.substr(0, j)))
                settle((folder / name.substr(0, j)).string());
            // The work folder holds nothing that outlives the server.
            if (folder == workFolder() || startsWith(name, "qvsnapshot-") || startsWith(name, ".qvengine-"))
                doomed.push_back(it->path());
        }
        ec.clear();
    }
    unsigned removed = 0;
    for (const fs::path& p : doomed)
        if (fs::remove_all(p, ec) > 0 && !ec)
            ++removed;
    return removed;
}

bool DataFolder::validName(const std::string& name)
{
    // Refusing a leading dot rules out "." and ".." as well as hidden files; with the separators
    // refused below, a name stays a single path component.
    if (name.empty() || name.size() > MAX_NAME || name[0] == '.')
        return false;
    for (unsigned char ch : name) {
        if (ch < 0x20 || ch == 0x7f || ch == '/' || ch == '\\')
            return false;
    }
    return true;
}

short DataFolder::tablePath(const std::string& uriOrName, std::string& database, std::string& path) const
{
    // A plain name is looked up in the caller's database, while a URI brings its own and overrides
    // it.
    std::string db = database;
    std::string table = uriOrName;
    if (uriOrName.compare(0, 7, "qorp://") == 0) {
        wire::QorpUri uri;
        if (!wire::parseQorpUri(uriOrName, uri, hvn::db::layout::QORP_DEFAULT_PORT))
            return NO_TABLE_NAME;
        db = uri.database;
        table = uri.table;
    }
    if (!validName(db))
        return NO_DATABASE;
    std::error_code ec;
    const fs::path folder = fs::path(m_root) / db;
    if (!fs::is_directory(folder, ec))
        return NO_DATABASE;
    // Set as soon as the folder is known to exist, so the caller gets the database even when the
    // table name is then refused.
    database = db;
    // A client joins a directory URI and a file name with a backslash.
    if (!table.empty() && table[0] == '\\')
        table.erase(0, 1);
    if (!validName(table) || sideFile(table))
        return NO_TABLE_NAME;
    // The file itself need not exist, so the path also serves for a table still to be created.
    path = (folder / table).string();
    return 0;
}

std::vector<std::string> DataFolder::tableNames(const std::string& database) const
{
    std::vector<std::string> names;
    if (!validName(database))
        return names;
    std::error_code ec;
    for (fs::directory_iterator it(fs::path(m_root) / database, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!it->is_regular_file(ec) || !validName(name) || sideFile(name))
            continue;
        names.push_back(name);
    }
    // Directory order is unspecified; sorting keeps it steady, and buildSchema numbers its tables
    // in this order.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> DataFolder::databaseNames() const
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(fs::path(m_root), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (it->is_directory(ec) && validName(name))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

short DataFolder::createDatabase(const std::string& uriText) const
{
    wire::QorpUri uri;
    if (!wire::parseQorpUri(uriText, uri, hvn::db::layout::QORP_DEFAULT_PORT) || !validName(uri.database))
        return NO_DATABASE;
    std::error_code ec;
    const fs::path folder = fs::path(m_root) / uri.database;
    // Anything of that name counts as existing, a plain file included.
    if (fs::exists(folder, ec))
        return TABLE_EXISTS;
    // create_directory also returns false when the folder appeared since the check, and that is
    // answered as CANNOT_CREATE.
    return fs::create_directory(folder, ec) ? 0 : CANNOT_CREATE;
}

}  // namespace server
}  // namespace engine
}  // namespace hvn

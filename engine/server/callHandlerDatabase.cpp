// Requests on a whole database: the reload of the login settings (96), the
// drop of a database (its schema table dropped, operation 14 with key
// number -128) and continuous operation (42), whose files no other
// connection writes until it ends.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

#include "db/protocol/qorp/qorpBase.h"
#include "engine/server/callHandler.h"
#include "engine/server/continuousFiles.h"
#include "engine/server/log.h"

namespace hvn {
namespace engine {
namespace server {

namespace fs = std::filesystem;
using namespace hvn::db::protocol::qorp;

namespace {

enum : short { NOT_FOUND = 12, INVALID_OWNER = 51, FILE_LOCKED = 85, NOT_SUPPORTED = 41, NO_DATABASE = 172, NO_TABLE_NAME = 176 };
const unsigned HELD_RETRY_MS = 20;

bool writesFile(unsigned base)
{
    switch (base) {
    case 2: case 3: case 4: case 40: case 70: case 71:
        return true;
    default:
        return false;
    }
}

/// A list entry without a table (the database URI itself) is no file.
bool namesTable(short st) { return st != NO_TABLE_NAME; }

}  // namespace

CallHandler::~CallHandler()
{
    ContinuousFiles::instance().end(m_session);
}

short CallHandler::awaitUnheld(const std::string& path)
{
    // As a file lock: the writer waits up to the lock-wait timeout.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_lockWaitMs);
    while (ContinuousFiles::instance().heldFrom(path, m_session)) {
        if (std::chrono::steady_clock::now() >= deadline || (m_stopping && m_stopping->load()))
            return FILE_LOCKED;
        std::this_thread::sleep_for(std::chrono::milliseconds(HELD_RETRY_MS));
    }
    return 0;
}

short CallHandler::heldCheck(const wire::Call& c)
{
    if (!m_hasPosblk || !writesFile(c.op % 100))
        return 0;
    const auto it = m_tables.find(tableKeyOf(m_posblk));
    return it == m_tables.end() ? 0 : awaitUnheld(it->second.path);
}

short CallHandler::reloadLogins(const wire::Call&, Parts& parts)
{
    parts.data = parts.key = false;
    if (!m_credentials)
        return NOT_SUPPORTED;
    std::string error;
    if (!m_credentials->reload(error)) {
        logLine(LogLevel::Error, 0, std::string(), "login settings not reloaded: " + error);
        return QV_BACKUP_MODE_SERVER_ERROR;
    }
    logLine(LogLevel::Info, 0, std::string(), "login settings reloaded");
    return 0;
}

short CallHandler::dropDatabase(const std::string& database, Parts& parts)
{
    // Every table of the database goes, or none: a table another connection
    // has open refuses the drop before anything is removed.
    parts.data = parts.key = false;
    std::vector<std::string> paths;
    for (const std::string& name : m_folder.tableNames(database)) {
        std::string path, db = database;
        if (m_folder.tablePath(name, db, path) == 0)
            paths.push_back(path);
    }
    std::vector<std::array<unsigned char, 128>> probes;
    short st = 0;
    for (std::size_t i = 0; i < paths.size() && st == 0; ++i) {
        std::string key = paths[i];
        key.push_back('\0');
        unsigned char owner[2] = {0, 0};
        unsigned int len = sizeof owner;
        std::array<unsigned char, 128> pb{};
        st = m_engine.call(m_session, 0, pb.data(), owner, &len, &key[0], static_cast<unsigned short>(key.size()), -4,
                           m_clientId);
        if (st == 0)
            probes.push_back(pb);
        else if (st == INVALID_OWNER)
            st = 0;  // not opened here; the drop itself refuses a file in use
        if (st == 0 && ContinuousFiles::instance().heldFrom(paths[i], m_session))
            st = FILE_LOCKED;
    }
    for (auto& pb : probes)
        m_engine.call(m_session, 1, pb.data(), nullptr, nullptr, nullptr, 0, 0, m_clientId);
    if (st)
        return st;
    for (const std::string& path : paths) {
        std::string key = path;
        key.push_back('\0');
        unsigned char pb[128] = {};
        if ((st = m_engine.call(m_session, 14, pb, nullptr, nullptr, &key[0], static_cast<unsigned short>(key.size()),
                                -128, m_clientId)))
            return st;
    }
    std::error_code ec;
    fs::remove_all(fs::path(m_folder.root()) / database, ec);
    if (m_database == database)
        m_database.clear();
    return ec ? static_cast<short>(2) : static_cast<short>(0);
}

short CallHandler::continuous(const wire::Call& c, Parts& parts)
{
    parts.data = parts.key = false;
    if (c.keynum == QV_BACKUP_END)
        return (ContinuousFiles::instance().end(m_session), 0);
    if (c.keynum != QV_BACKUP_START)
        return NOT_SUPPORTED;
    std::vector<std::string> entries;
    const std::string list(reinterpret_cast<const char*>(c.data), strnlen(reinterpret_cast<const char*>(c.data),
                                                                           c.dataSent));
    for (std::size_t at = 0; at <= list.size();) {
        std::size_t end = list.find(',', at);
        if (end == std::string::npos)
            end = list.size();
        if (end > at)
            entries.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    if (entries.empty())
        return NOT_FOUND;
    // The last entry is the database URI: bare names are in its database.
    std::string database = m_database, path;
    std::set<std::string> paths;
    short st = m_folder.tablePath(entries.back(), database, path);
    if (st && namesTable(st))
        return st;
    if (st == 0)
        paths.insert(path);
    entries.pop_back();
    for (const std::string& e : entries) {
        std::string db = database;
        if ((st = m_folder.tablePath(e, db, path)))
            return st;
        if (db != database)
            return NOT_FOUND;
        paths.insert(path);
    }
    std::error_code ec;
    for (const std::string& p : paths)
        if (!fs::is_regular_file(p, ec))
            return NOT_FOUND;
    return ContinuousFiles::instance().start(m_session, paths) ? 0 : static_cast<short>(QV_BACKUP_MODE_BUSY);
}

}  // namespace server
}  // namespace engine
}  // namespace hvn

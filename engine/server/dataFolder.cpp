#include "engine/server/dataFolder.h"

#include <algorithm>
#include <filesystem>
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
    if (!fs::is_directory(m_root, ec)) {
        error = "cannot use the data folder " + m_root;
        return false;
    }
    return true;
}

bool DataFolder::validName(const std::string& name)
{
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
    database = db;
    if (!validName(table) || sideFile(table))
        return NO_TABLE_NAME;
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
    if (fs::exists(folder, ec))
        return TABLE_EXISTS;
    return fs::create_directory(folder, ec) ? 0 : CANNOT_CREATE;
}

}  // namespace server
}  // namespace engine
}  // namespace hvn

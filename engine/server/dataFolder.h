#pragma once
// Where the server keeps its databases: one folder per database under the
// data folder, one table file of the engine core per table inside it (the
// core's transactions span the files of a client atomically).  Names from
// URIs are checked before they become paths, so no request reaches a file
// outside the data folder.  Thread-safe (no state beyond the root).

#include <string>
#include <vector>

namespace hvn {
namespace engine {
namespace server {

class DataFolder {
public:
    explicit DataFolder(const std::string& root) : m_root(root) {}

    /// Creates the root when missing; false when that fails.
    bool prepare(std::string& error) const;

    /// Takes the folder for this process: a lock file in it, held until the
    /// process ends.  False with a message when another server holds it.
    bool lock(std::string& error);

    const std::string& root() const { return m_root; }

    /// The folder the server's own temporary files live in (snapshot
    /// copies), inside the data folder.
    std::string workFolder() const { return m_root + "/.qvwork"; }

    /// Removes what a server that ended abruptly left: the work folder's
    /// contents (snapshot copies, temporary files) and the engine's side
    /// files.  Tables whose commit was cut short are
    /// rolled back first, while the side files that decide it still exist.
    /// Returns how many were removed.
    unsigned removeLeftovers() const;

    /// The file of a table named by a `qorp://` URI, or by a bare table name
    /// within `database`.  `database` becomes the URI's database once it is
    /// found to exist.  0, or 172
    /// (no such database), 176 (no or a bad table name).
    short tablePath(const std::string& uriOrName, std::string& database, std::string& path) const;

    /// Creates the database a URI names: 0, 59 when it exists, 172 for a bad
    /// name, 25 when the folder cannot be made.
    short createDatabase(const std::string& uri) const;

    /// The table names of a database in name order (files whose names a
    /// table may have; the engine's own side files left out).
    std::vector<std::string> tableNames(const std::string& database) const;

    /// The database names in name order.
    std::vector<std::string> databaseNames() const;

    /// Whether a database or table name may become a file name.
    static bool validName(const std::string& name);

private:
    std::string m_root;
    int m_lockFd = -1;
};

}  // namespace server
}  // namespace engine
}  // namespace hvn

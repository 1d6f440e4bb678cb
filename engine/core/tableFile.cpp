/*
 * Creates SQLite table files and reads or writes the rows of their meta table. A new file is built
 * completely under a temporary name beside its target and then renamed into place, so the target
 * path never shows a half-built table. readMeta gathers the rows that buildFile, writeSpec and
 * writeOwner store, and refuses a file whose format or spec row is missing or invalid.
 */
#include "engine/core/tableFile.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <sys/stat.h>

#include "engine/core/definition.h"
#include "engine/core/sqlite.h"
#include "engine/core/status.h"

namespace hvn {
namespace engine {

namespace {

// Keeps temporary names apart within one process; the process id in the name does so between
// processes.
std::atomic<unsigned> g_tempCounter{0};

short buildFile(sqlite3* db, const FileSpec& spec)
{
    // The page size has to be set while the database is still empty, so it comes before the
    // tables.
    std::string sql = "PRAGMA page_size=" + std::to_string(SQLITE_PAGE_SIZE) +
                      ";PRAGMA journal_mode=DELETE;BEGIN;"
                      "CREATE TABLE meta(k TEXT PRIMARY KEY, v);"
                      "CREATE TABLE rec(id INTEGER PRIMARY KEY, data BLOB NOT NULL, dup BLOB);";
    for (const Key& k : spec.keys)
        sql += createIndexSql("main", k.number) + ";";
    sql += "INSERT INTO meta VALUES('format'," + std::to_string(TABLE_FILE_FORMAT) + ");";
    if (execSql(db, sql) != SQLITE_OK)
        return status::CANNOT_CREATE;
    if (writeSpec(db, "main", spec) != status::SUCCESS)
        return status::CANNOT_CREATE;
    // The image is stored beside the spec because readMeta takes the keys from it when it is
    // present.
    if (spec.definition) {
        Stmt s;
        if (s.prepare(db, "INSERT INTO meta VALUES('tabledef',?1)") != SQLITE_OK)
            return status::CANNOT_CREATE;
        s.bindBlob(1, spec.definition->image);
        if (s.step() != SQLITE_DONE)
            return status::CANNOT_CREATE;
    }
    return execSql(db, "COMMIT") == SQLITE_OK ? status::SUCCESS : status::CANNOT_CREATE;
}

}  // namespace

std::string indexTable(const std::string& schema, int keyNumber)
{
    return schema + ".k" + std::to_string(keyNumber);
}

std::string createIndexSql(const std::string& schema, int keyNumber)
{
    // The bytes of e are the primary key, so rows are kept in their byte order and a second row
    // with equal e is a constraint error.
    return "CREATE TABLE " + indexTable(schema, keyNumber) +
           "(e BLOB PRIMARY KEY, id INTEGER NOT NULL) WITHOUT ROWID";
}

std::string fileUri(const std::string& path, bool readOnly)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path) {
        // Other bytes are escaped so that a ? or # in a path is not read as URI syntax: ? is 0x3F,
        // giving hex[3] and hex[15], so %3F.
        if (std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    // With mode=rw a missing file is an error; it is not created.
    return uri + (readOnly ? "?mode=ro" : "?mode=rw");
}

short createTableFile(const std::string& path, const FileSpec& spec, bool replace)
{
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !replace)
        return status::FILE_EXISTS;
    const std::string temp = path + ".qvnew-" + std::to_string(::getpid()) + "-" +
                             std::to_string(g_tempCounter++);
    ::unlink(temp.c_str());
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    short result = rc == SQLITE_OK ? buildFile(db, spec) : status::CANNOT_CREATE;
    // Closing drops a transaction that buildFile left unfinished, and it precedes the rename so
    // that this connection no longer uses the temporary name.
    sqlite3_close_v2(db);
    if (result == status::SUCCESS) {
        // A journal left by the replaced file must never be played into the new one.
        ::unlink((path + "-journal").c_str());
        if (::rename(temp.c_str(), path.c_str()) != 0)
            result = status::CANNOT_CREATE;
    }
    if (result != status::SUCCESS) {
        ::unlink(temp.c_str());
        ::unlink((temp + "-journal").c_str());
    }
    return result;
}

short readMeta(sqlite3* db, const std::string& schema, FileMeta& meta)
{
    Stmt s;
    if (s.prepare(db, "SELECT k, v FROM " + schema + ".meta") != SQLITE_OK)
        return status::IO_ERROR;
    meta = FileMeta();
    bool format = false;
    bool haveSpec = false;
    bool haveDefinition = false;
    bool badDefinition = false;
    // Held apart until the loop ends, since the query sets no row order and a later spec row would
    // overwrite it.
    FileSpec fromDefinition;
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
        const std::string k = s.stringAt(0);
        if (k == "format") {
            meta.format = static_cast<int>(s.intAt(1));
            // The type is checked as well because intAt would convert text to a number.
            format = s.typeAt(1) == SQLITE_INTEGER && meta.format >= OLDEST_TABLE_FILE_FORMAT &&
                     meta.format <= TABLE_FILE_FORMAT;
        }
        else if (k == "spec")
            haveSpec = decodeFileSpec(s.blobAt(1), s.sizeAt(1), meta.spec, true);
        else if (k == "tabledef") {
            haveDefinition = true;
            badDefinition = !decodeDefinition(s.blobAt(1), s.sizeAt(1), fromDefinition);
        }
        else if (k == "owner") {
            meta.hasOwner = true;
            meta.owner = s.stringAt(1);
        } else if (k == "ownerMode")
            meta.ownerMode = static_cast<int>(s.intAt(1));
    }
    // A locked file keeps its own status so that the caller can retry; other failures become an
    // I/O error.
    if (rc != SQLITE_DONE)
        return statusFromSqlite(rc) == status::FILE_LOCKED ? status::FILE_LOCKED : status::IO_ERROR;
    // A table from a definition takes its keys from the definition: the
    // stored spec cannot carry their null bits and orders.
    if (haveDefinition)
        meta.spec = fromDefinition;
    return (format && haveSpec && !badDefinition) ? status::SUCCESS : status::IO_ERROR;
}

short writeOwner(sqlite3* db, const std::string& schema, bool set, const std::string& owner, int mode)
{
    Stmt s;
    int rc;
    if (set) {
        // One statement writes both rows, so owner and mode change together.
        rc = s.prepare(db, "INSERT OR REPLACE INTO " + schema + ".meta VALUES('owner',?1),('ownerMode',?2)");
        if (rc == SQLITE_OK) {
            s.bindBlob(1, owner);
            s.bindInt(2, mode);
            rc = s.step();
        }
    } else {
        rc = s.prepare(db, "DELETE FROM " + schema + ".meta WHERE k IN ('owner','ownerMode')");
        if (rc == SQLITE_OK)
            rc = s.step();
    }
    // Deleting rows that do not exist also ends in SQLITE_DONE, so clearing an absent owner
    // succeeds.
    return rc == SQLITE_DONE ? status::SUCCESS : statusFromSqlite(rc);
}

short writeSpec(sqlite3* db, const std::string& schema, const FileSpec& spec)
{
    Stmt s;
    int rc = s.prepare(db, "INSERT OR REPLACE INTO " + schema + ".meta VALUES('spec',?1)");
    if (rc == SQLITE_OK) {
        // This overload copies the bytes, which is needed because the encoded temporary is gone
        // before the step.
        s.bindBlob(1, encodeFileSpec(spec));
        rc = s.step();
    }
    return rc == SQLITE_DONE ? status::SUCCESS : statusFromSqlite(rc);
}

}  // namespace engine
}  // namespace hvn

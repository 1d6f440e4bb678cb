/*
 * Maps SQLite result codes to engine statuses and wraps preparing, running and quoting SQL text.
 */
#include "engine/core/sqlite.h"

#include "engine/core/status.h"

namespace hvn {
namespace engine {

short statusFromSqlite(int rc)
{
    // The low byte of an extended code is its primary code: 1555 & 0xFF is 19, SQLITE_CONSTRAINT,
    // which gives status 5.
    switch (rc & 0xFF) {
    case SQLITE_OK: case SQLITE_DONE: case SQLITE_ROW:
        return status::SUCCESS;
    case SQLITE_BUSY: case SQLITE_LOCKED:
        return status::FILE_LOCKED;
    case SQLITE_CONSTRAINT:
        return status::DUPLICATE_KEY;
    case SQLITE_READONLY: case SQLITE_PERM: case SQLITE_AUTH:
        return status::ACCESS_DENIED;
    case SQLITE_CANTOPEN:
        return status::FILE_NOT_FOUND;
    default:
        return status::IO_ERROR;
    }
}

int Stmt::prepare(sqlite3* db, const std::string& sql)
{
    // Finalizing null does nothing, so a first prepare and a repeated one take the same path.
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    return sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                              &m_stmt, nullptr);
}

int execSql(sqlite3* db, const std::string& sql)
{
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

std::string sqlQuote(const std::string& name)
{
    std::string out = "'";
    for (char c : name) {
        // A quote is doubled inside the literal: a'b becomes 'a''b'.
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out + "'";
}

}  // namespace engine
}  // namespace hvn

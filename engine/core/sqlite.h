#pragma once
// Thin ownership of SQLite statements and the one mapping of SQLite result
// codes to statuses.

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace hvn {
namespace engine {

/// The status for a failed SQLite call: busy and locked databases are a
/// locked file (the caller retries), a full or broken database an I/O error,
/// a unique constraint a duplicate key.
short statusFromSqlite(int rc);

/// A prepared statement, finalized with its owner.  Not copyable.
class Stmt {
public:
    Stmt() = default;
    ~Stmt() { sqlite3_finalize(m_stmt); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    /// Prepares `sql` for repeated use; returns the SQLite code.
    int prepare(sqlite3* db, const std::string& sql);
    bool ready() const { return m_stmt != nullptr; }
    sqlite3_stmt* get() const { return m_stmt; }

    /// The bytes must stay valid until the statement is reset.
    void bindBlob(int i, const void* p, std::size_t n)
    {
        sqlite3_bind_blob(m_stmt, i, p ? p : "", static_cast<int>(n), SQLITE_STATIC);
    }
    /// Copies the bytes: safe for temporaries.
    void bindBlob(int i, const std::string& s)
    {
        sqlite3_bind_blob(m_stmt, i, s.empty() ? "" : s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    void bindInt(int i, std::int64_t v) { sqlite3_bind_int64(m_stmt, i, v); }
    void bindNull(int i) { sqlite3_bind_null(m_stmt, i); }
    int step() { return sqlite3_step(m_stmt); }
    void reset()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    std::int64_t intAt(int c) const { return sqlite3_column_int64(m_stmt, c); }
    int typeAt(int c) const { return sqlite3_column_type(m_stmt, c); }
    const unsigned char* blobAt(int c) const
    {
        return static_cast<const unsigned char*>(sqlite3_column_blob(m_stmt, c));
    }
    std::size_t sizeAt(int c) const { return static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, c)); }
    std::string stringAt(int c) const
    {
        const unsigned char* p = blobAt(c);
        return p ? std::string(reinterpret_cast<const char*>(p), sizeAt(c)) : std::string();
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

/// Resets a statement when the scope ends, whatever path leaves it.
class StmtReset {
public:
    explicit StmtReset(Stmt& s) : m_s(s) {}
    ~StmtReset() { m_s.reset(); }
    StmtReset(const StmtReset&) = delete;
    StmtReset& operator=(const StmtReset&) = delete;

private:
    Stmt& m_s;
};

/// Runs SQL without results; returns the SQLite code.
int execSql(sqlite3* db, const std::string& sql);

/// `name` quoted as an SQL string literal.
std::string sqlQuote(const std::string& name);

}  // namespace engine
}  // namespace hvn

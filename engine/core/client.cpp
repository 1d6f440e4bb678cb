// Clients: one SQLite connection per client identifier, the table files it
// uses attached to it, and the scope of its SQL transactions.
//
// Reads run inside a read scope, an SQL transaction kept across calls so that
// a run of reads pays for one transaction, not one each.  While it lasts no
// other connection can commit to the files it read, so every read still sees
// all that was committed.  The scope ends before this engine writes one of
// those files, when the client writes or begins a transaction, and soon after
// another connection (another engine or process) takes a file's write lock:
// the reaper thread looks every few milliseconds, which bounds how long that
// connection waits to commit.
#include <errno.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <sys/stat.h>

#include "engine/core/engineImpl.h"
#include "engine/core/status.h"

namespace hvn {
namespace engine {

namespace {
constexpr int BUSY_TIMEOUT_MS = 200;
constexpr std::uint64_t CACHE_KIB = 16384;
constexpr std::uint64_t MMAP_BYTES = 256ull << 20;
/// Files SQLite attaches to one connection at most (its compiled limit).
constexpr std::size_t ATTACH_LIMIT = 10;
}  // namespace

std::string tempDir()
{
    const char* t = std::getenv("TMPDIR");
    return (t && *t) ? t : "/tmp";
}

Stmt* Attached::stmt(sqlite3* db, int id, const std::string& sql)
{
    std::unique_ptr<Stmt>& s = stmts[id];
    if (!s) {
        s.reset(new Stmt);
        if (s->prepare(db, sql) != SQLITE_OK) {
            s.reset();
            return nullptr;
        }
    }
    return s.get();
}

int Client::run(Control which)
{
    static const char* const sql[CONTROLS] = {"BEGIN", "COMMIT", "ROLLBACK", "SAVEPOINT w", "RELEASE w",
                                              "ROLLBACK TO w"};
    std::unique_ptr<Stmt>& s = control[which];
    if (!s) {
        s.reset(new Stmt);
        const int rc = s->prepare(db, sql[which]);
        if (rc != SQLITE_OK) {
            s.reset();
            return rc;
        }
    }
    const int rc = s->step();
    s->reset();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

void Client::closeConnection()
{
    for (auto& s : control)
        s.reset();
    sqlite3_close_v2(db);
    db = nullptr;
}

Client::~Client()
{
    files.clear();
    if (db)
        closeConnection();
}

Client& Engine::Impl::client(SessionId session, const unsigned char* id)
{
    std::array<unsigned char, 16> key{};
    if (id)
        std::memcpy(key.data(), id, key.size());
    auto& slot = clients[std::make_pair(session, key)];
    if (!slot) {
        slot.reset(new Client);
        slot->session = session;
        slot->id = key;
    }
    return *slot;
}

void Engine::Impl::dropClient(Client* c)
{
    resetClient(c);
    for (auto it = clients.begin(); it != clients.end(); ++it)
        if (it->second.get() == c) {
            std::set<std::string> paths;
            for (auto& f : c->files)
                paths.insert(f.first);
            clients.erase(it);
            for (const std::string& p : paths)
                dropSharedFileIfUnused(p);
            return;
        }
}

void Engine::Impl::resetCursors(Client& c)
{
    for (std::uint32_t id : c.handles) {
        auto it = handles.find(id);
        if (it != handles.end())
            it->second->dropCursor();
    }
}

short Engine::Impl::beginRead(Client& c)
{
    if (c.sqlTxn)
        return status::SUCCESS;
    int rc = c.run(Client::BEGIN);
    if (rc != SQLITE_OK)
        return statusFromSqlite(rc);
    c.sqlTxn = true;
    c.readScope = !c.userTxn;
    c.serial++;
    if (c.readScope) {
        ++scopesBegun;
        if (reaperIdle)
            reaperWake.notify_one();
    }
    return status::SUCCESS;
}

void Engine::Impl::endScope(Client& c)
{
    if (!c.sqlTxn || !c.readScope)
        return;
    resetCursors(c);
    if (c.run(Client::COMMIT) != SQLITE_OK)
        c.run(Client::ROLLBACK);
    c.sqlTxn = false;
    c.readScope = false;
}

void Engine::Impl::endWantedScopes()
{
    for (auto& e : clients) {
        Client& c = *e.second;
        if (!c.readScope)
            continue;
        for (auto& f : c.files)
            if (f.second->live && SharedFile::writerWaits(f.second->file->descriptor())) {
                endScope(c);
                break;
            }
    }
}

void Engine::Impl::endScopesOn(SharedFile* f, Client* except)
{
    for (auto& e : clients) {
        Client& c = *e.second;
        if (&c == except || !c.readScope)
            continue;
        for (auto& a : c.files)
            if (a.second->file == f) {
                endScope(c);
                break;
            }
    }
}

bool Engine::Impl::touchedByOtherTxn(SharedFile* f, Client* except)
{
    // Only the clients noted on the file are looked at, not every client.
    std::set<SharedFile::ClientKey>& users = f->txnUsers();
    for (auto it = users.begin(); it != users.end();) {
        auto ci = clients.find(*it);
        Client* c = ci == clients.end() ? nullptr : ci->second.get();
        if (c == except) {
            ++it;
            continue;
        }
        auto a = c ? c->files.find(f->path()) : std::map<std::string, std::unique_ptr<Attached>>::iterator();
        if (!c || !c->userTxn || !c->sqlTxn || a == c->files.end() || a->second->file != f ||
            a->second->touchedSerial != c->serial) {
            it = users.erase(it);  // that transaction is over
            continue;
        }
        if (c->written.count(f) || (except && except->userTxn))
            return true;
        ++it;
    }
    return false;
}

SharedFile* Engine::Impl::sharedFile(const std::string& path)
{
    std::unique_ptr<SharedFile>& f = files[path];
    if (!f)
        f.reset(new SharedFile(path));
    return f.get();
}

void Engine::Impl::dropSharedFileIfUnused(const std::string& path)
{
    auto it = files.find(path);
    if (it == files.end() || it->second->openCount() > 0)
        return;
    for (auto& e : clients)
        if (e.second->files.count(path))
            return;
    files.erase(it);
}

short Engine::Impl::openConnection(Client& c, const std::string& nearPath)
{
    // The main database is a private, empty file: the files a transaction
    // spans are attached to it, and SQLite commits several attached files
    // atomically only when the main database has a name.  The journal that
    // makes such a commit atomic is kept beside the main database, so it
    // lies beside the first file the client uses (a lasting folder, on the
    // same disk), and only failing that in the temporary folder.
    static std::atomic<unsigned> counter{0};
    const std::string name = "/.qvengine-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                             std::to_string(nonceState) + ".db";
    const std::size_t slash = nearPath.rfind('/');
    const std::string dirs[] = {slash == std::string::npos ? "." : nearPath.substr(0, slash ? slash : 1), tempDir()};
    for (const std::string& dir : dirs) {
        const std::string main = dir + name;
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(main.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        ::unlink(main.c_str());
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
            // Savepoint journals stay in memory: a request's savepoint never
            // spills to a temporary file (the rollback journal is on disk).
            execSql(db, "PRAGMA temp_store=MEMORY");
            c.db = db;
            return status::SUCCESS;
        }
        sqlite3_close_v2(db);
    }
    return status::IO_ERROR;
}

short Engine::Impl::attach(Client& c, const std::string& path, bool readOnly, Attached*& out)
{
    auto it = c.files.find(path);
    if (it != c.files.end()) {
        out = it->second.get();
        out->refs++;
        return status::SUCCESS;
    }
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return status::FILE_NOT_FOUND;
    if (!c.db) {
        short result = openConnection(c, path);
        if (result != status::SUCCESS)
            return result;
    }
    std::unique_ptr<Attached> a(new Attached);
    a->path = path;
    a->schema = "f" + std::to_string(c.nextSchema++);
    a->readOnly = readOnly && ::access(path.c_str(), W_OK) != 0;
    a->file = sharedFile(path);
    if (c.snapshot) {
        auto copy = c.snapshot->copies.find(path);
        if (copy != c.snapshot->copies.end())
            a->source = copy->second;
    }
    short result = connect(c, *a);
    if (result == status::SUCCESS) {
        result = beginRead(c);
        if (result == status::SUCCESS)
            result = readMeta(c.db, a->schema, a->meta);
        if (result == status::SUCCESS)
            a->checkedSerial = c.serial;
        endScope(c);
    }
    if (result != status::SUCCESS) {
        disconnect(c, *a);
        a.reset();
        dropSharedFileIfUnused(path);
        return result;
    }
    a->refs = 1;
    out = a.get();
    c.files[path] = std::move(a);
    return status::SUCCESS;
}

short Engine::Impl::connect(Client& c, Attached& a)
{
    a.lastUse = ++c.useClock;
    if (a.live)
        return status::SUCCESS;
    endScope(c);
    if (c.sqlTxn && c.written.empty()) {
        // A transaction that has only read may start over with the file attached.
        resetCursors(c);
        c.run(Client::COMMIT);
        c.sqlTxn = false;
    }
    if (c.sqlTxn)
        return status::FILE_LOCKED;  // SQLite attaches nothing inside a transaction
    // SQLite keeps at most ATTACH_LIMIT files on a connection: the one used
    // least recently makes room.
    std::size_t live = 0;
    Attached* victim = nullptr;
    for (auto& f : c.files) {
        Attached& o = *f.second;
        if (!o.live || &o == &a)
            continue;
        ++live;
        if (!victim || o.lastUse < victim->lastUse)
            victim = &o;
    }
    if (live >= ATTACH_LIMIT && victim)
        disconnect(c, *victim);
    Stmt s;
    int rc = s.prepare(c.db, "ATTACH DATABASE ?1 AS " + a.schema);
    if (rc == SQLITE_OK) {
        const std::string uri = a.source.empty() ? fileUri(a.path, a.readOnly) : fileUri(a.source, true);
        sqlite3_bind_text(s.get(), 1, uri.c_str(), static_cast<int>(uri.size()), SQLITE_TRANSIENT);
        rc = s.step();
    }
    s.reset();
    if (rc == SQLITE_CANTOPEN) {
        // Out of descriptors the file exists all the same: a storage failure.
        const int err = sqlite3_system_errno(c.db);
        return (err == EMFILE || err == ENFILE) ? status::IO_ERROR : status::FILE_NOT_FOUND;
    }
    if (rc != SQLITE_DONE)
        return statusFromSqlite(rc);
    a.live = true;
    const std::string& n = a.schema;
    execSql(c.db, "PRAGMA " + n + ".cache_size=-" + std::to_string(CACHE_KIB) + ";PRAGMA " + n +
                      ".mmap_size=" + std::to_string(MMAP_BYTES));
    a.schemaVersion = -1;  // read again with the keys
    a.checkedSerial = 0;
    return status::SUCCESS;
}

void Engine::Impl::disconnect(Client& c, Attached& a)
{
    if (!a.live)
        return;
    // Statements and cursors on the file die with its attachment.
    for (std::uint32_t id : c.handles) {
        auto it = handles.find(id);
        if (it != handles.end() && it->second->att == &a) {
            it->second->dropCursor();
            it->second->navStmts.clear();
        }
    }
    a.dropStatements();
    execSql(c.db, "DETACH DATABASE " + a.schema);
    a.live = false;
}

short Engine::Impl::enter(Client& c, Attached& a)
{
    short st = connect(c, a);
    if (st == status::SUCCESS)
        st = beginRead(c);
    if (st == status::SUCCESS)
        st = checkMeta(c, a);
    return st;
}

void Engine::Impl::release(Client& c, Attached* a)
{
    if (--a->refs > 0)
        return;
    // Detached only outside a transaction; a file closed inside one stays
    // attached until the client opens it again or the transaction ends.
    if (c.userTxn)
        return;
    endScope(c);
    disconnect(c, *a);
    const std::string path = a->path;
    c.files.erase(path);
    dropSharedFileIfUnused(path);
    if (c.files.empty() && !c.sqlTxn) {
        // The next file may lie elsewhere, and this one's folder may go away:
        // the connection is made again beside the next file.
        c.closeConnection();
    }
}

short Engine::Impl::checkMeta(Client& c, Attached& a)
{
    a.touchedSerial = c.serial;
    if (c.userTxn)
        a.file->txnUsers().insert(std::make_pair(c.session, c.id));
    if (a.checkedSerial == c.serial)
        return status::SUCCESS;
    Stmt* v = a.stmt(c.db, -1, "PRAGMA " + a.schema + ".schema_version");
    if (!v)
        return status::IO_ERROR;
    int rc = v->step();
    const int version = rc == SQLITE_ROW ? static_cast<int>(v->intAt(0)) : -1;
    v->reset();
    if (rc != SQLITE_ROW)
        return statusFromSqlite(rc);
    if (version != a.schemaVersion) {
        // Another connection may have changed the keys (or the file was
        // attached again): read them, and when they changed, the statements
        // and positions on the old index tables are void.
        const std::string before = encodeFileSpec(a.meta.spec);
        short st = readMeta(c.db, a.schema, a.meta);
        if (st != status::SUCCESS)
            return st;
        if (encodeFileSpec(a.meta.spec) != before) {
            for (std::uint32_t id : c.handles) {
                auto it = handles.find(id);
                if (it != handles.end() && it->second->att == &a) {
                    it->second->dropCursor();
                    it->second->navStmts.clear();
                    it->second->hasEntry = false;
                }
            }
            a.dropStatements();
        }
    }
    a.schemaVersion = version;
    a.checkedSerial = c.serial;
    return status::SUCCESS;
}

}  // namespace engine
}  // namespace hvn

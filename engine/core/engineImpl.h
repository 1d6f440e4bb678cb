#pragma once
// The engine's private state: sessions, clients (one SQLite connection each,
// with every table file the client uses attached to it), open handles and the
// files they share.  Everything here runs under Impl::mutex.

#include <sqlite3.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>

#include "engine/core/engine.h"
#include "engine/core/request.h"
#include "engine/core/sharedFile.h"
#include "engine/core/sqlite.h"
#include "engine/core/tableFile.h"

namespace hvn {
namespace engine {

struct Client;
namespace extended {
struct ReadRequest;
}

/// A client's snapshot: private copies of table files, removed with it.
struct Snapshot {
    std::string folder;
    std::map<std::string, std::string> copies;  // table path -> copy
    std::uint64_t position = 0;

    ~Snapshot();
};

/// A table file attached to a client's connection.
struct Attached {
    std::string path;
    std::string schema;   // "fN"
    SharedFile* file = nullptr;
    FileMeta meta;
    int refs = 0;         // open handles of the client on it
    bool live = false;    // attached to the client's connection now
    bool readOnly = false;
    std::string source;   // the snapshot's copy the client reads instead, when set
    std::uint64_t lastUse = 0;
    int schemaVersion = -1;
    std::uint64_t checkedSerial = 0;  // transaction serial of the last check
    std::uint64_t touchedSerial = 0;  // transaction serial of the last use
    std::map<int, std::unique_ptr<Stmt>> stmts;  // shared one-shot statements
    // The next sequence of each duplicate chain written in the SQL
    // transaction `sequenceSerial` (key number byte + key bytes): while the
    // transaction lasts no other connection can commit to the file.
    std::unordered_map<std::string, std::uint64_t> nextSequence;
    std::uint64_t sequenceSerial = 0;
    // Layout 2: the highest sequence kept in a dup column, read once in the
    // SQL transaction `topSerial`.
    std::uint64_t topSequence = 0;
    std::uint64_t topSerial = 0;
    std::uint64_t raiseTop = 0;  // to be written when the record is in
    // The last record position given, counted in the SQL transaction `positionSerial`.
    std::int64_t lastPosition = 0;
    std::uint64_t positionSerial = 0;

    Stmt* stmt(sqlite3* db, int id, const std::string& sql);
    /// The statement `id` when it is prepared already, else NULL.
    Stmt* cached(int id) const
    {
        auto it = stmts.find(id);
        return it == stmts.end() ? nullptr : it->second.get();
    }
    void dropStatements()
    {
        stmts.clear();
        nextSequence.clear();
    }
};

struct Client {
    SessionId session = 0;
    std::array<unsigned char, 16> id{};
    sqlite3* db = nullptr;  // opened with the first file the client attaches
    std::map<std::string, std::unique_ptr<Attached>> files;  // by path
    unsigned nextSchema = 1;
    std::uint64_t useClock = 0;
    bool userTxn = false;   // a transaction of the client is open
    bool sqlTxn = false;    // BEGIN issued (read scope or user transaction)
    bool readScope = false; // the open SQL transaction only spans reads
    short lostTxn = 0;      // the status that took back the client's transaction
    std::uint64_t serial = 0;  // raised by every BEGIN
    std::set<std::uint32_t> handles;
    std::set<SharedFile*> written;  // files written in the user transaction
    // Destroyed after the connection is closed, which detaches the copies.
    std::unique_ptr<Snapshot> snapshot;

    /// Transaction control on the connection, each statement prepared once.
    /// The savepoint nests: its rollback and release take the innermost.
    enum Control { BEGIN, COMMIT, ROLLBACK, SAVEPOINT, RELEASE, ROLLBACK_TO, CONTROLS };
    std::array<std::unique_ptr<Stmt>, CONTROLS> control;
    /// Runs one of them; SQLITE_OK or the SQLite code of the failure.
    int run(Control which);
    void closeConnection();

    ~Client();
};

/// A kept cursor of a handle: a statement in progress whose next row is the
/// record after the handle's position, valid while nothing was written.
struct Cursor {
    Stmt* stmt = nullptr;
    int kind = -1;
    std::uint64_t serial = 0;
    std::uint64_t generation = 0;
    bool live = false;
};

struct Handle {
    std::uint32_t id = 0;
    std::uint32_t nonce = 0;
    SessionId session = 0;
    Client* client = nullptr;
    Attached* att = nullptr;
    bool readOnly = false;
    bool exclusive = false;

    // Currency: the record the handle stands on and, when known, its entry in
    // the key it was reached by (logical currency).
    bool hasRecord = false;
    bool recordGone = false;   // the current record was deleted by this handle
    std::int64_t rowid = 0;
    std::uint64_t recordHash = 0;  // of the image last read or written
    int entryKey = -1;
    bool hasEntry = false;
    std::string entry;

    std::int64_t singleLock = -1;
    std::set<std::int64_t> multiLocks;

    Cursor cursor;
    std::map<int, std::unique_ptr<Stmt>> navStmts;

    void dropCursor()
    {
        if (cursor.stmt)
            cursor.stmt->reset();
        cursor = Cursor();
    }
};

/// The folder for temporary files (TMPDIR, else /tmp).
std::string tempDir();

/// A hash of a record image: tells whether a record changed since it was read.
std::uint64_t imageHash(const void* p, std::size_t n);

struct Engine::Impl {
    std::mutex mutex;
    SessionId nextSession = 1;
    std::set<SessionId> sessions{DEFAULT_SESSION};
    std::map<std::pair<SessionId, std::array<unsigned char, 16>>, std::unique_ptr<Client>> clients;
    std::unordered_map<std::uint32_t, std::unique_ptr<Handle>> handles;
    std::map<std::string, std::unique_ptr<SharedFile>> files;  // by path
    std::uint32_t nextHandle = 1;
    std::uint32_t nonceState;

    // Read scopes are ended by this thread when another connection waits to
    // write their files, so that a client that stops calling does not keep
    // others from committing.
    std::thread reaper;
    std::condition_variable reaperWake;
    bool reaperIdle = false;  // waiting for a read scope to begin
    std::atomic<std::uint64_t> scopesBegun{0};
    std::atomic<bool> stopping{false};

    // Committed changes (the replication position); with a file, the count
    // is kept there a block ahead, so a restart goes on above any count
    // reported before.
    std::uint64_t changes = 0;
    std::uint64_t changesKept = 0;
    std::string changeFile;

    // Filters server connections prepared, by session and handle.
    std::map<std::pair<SessionId, std::uint16_t>, std::shared_ptr<extended::ReadRequest>> prepared;
    std::map<SessionId, std::uint16_t> nextPrepared;

    // Lock waits of server sessions: the file a refused request waits on and
    // its release count then; set by the refusal, taken by the wait.
    struct Block {
        std::string path;
        std::uint64_t releases = 0;
        bool fileLock = false;     // refused with 85
        std::uint64_t ticket = 0;  // place in the file's queue, once waiting
        bool wasFirst = false;     // first in the queue when refused
    };
    std::unordered_map<SessionId, Block> blocks;
    bool waitsInterrupted = false;

    Impl();
    ~Impl();
    void noteBlock(Request& r, short st);
    void endWait(SessionId session);

    short dispatch(Request& r);

    // clients and their SQL transactions (client.cpp)
    /// The client of that identifier in the session, made on first use.
    Client& client(SessionId session, const unsigned char* id);
    void dropClient(Client* c);
    short openConnection(Client& c, const std::string& nearPath);
    short beginRead(Client& c);
    void endScope(Client& c);
    void endScopesOn(SharedFile* f, Client* except);
    /// Ends the read scopes on files another connection waits to write.
    void endWantedScopes();
    bool touchedByOtherTxn(SharedFile* f, Client* except);
    short attach(Client& c, const std::string& path, bool readOnly, Attached*& out);
    void release(Client& c, Attached* a);
    short connect(Client& c, Attached& a);
    void disconnect(Client& c, Attached& a);
    /// Attaches the file when needed, begins the read scope or transaction
    /// and reloads the keys when another connection changed them.
    short enter(Client& c, Attached& a);
    short checkMeta(Client& c, Attached& a);
    SharedFile* sharedFile(const std::string& path);
    void dropSharedFileIfUnused(const std::string& path);
    void resetCursors(Client& c);

    // handles (engine.cpp)
    Handle* handleOf(Request& r, short& st);
    void bindHandle(Request& r, Handle& h);
    void closeHandle(Handle& h, Request* r);
    void releaseLocks(Handle& h);
    void resetClient(Client* c);

    /// The key a request names by its key number: NULL for a negative number
    /// when `optional`; 6 for an unknown key, 21 when `image` is asked and the
    /// key buffer is shorter than the key.
    short requestKey(const Request& r, const Attached& a, bool optional, bool image, const Key*& k);
    /// Reads record `id` and makes it current (in key `k` when not NULL),
    /// taking the lock of `bias`; `missing` is the status when it is gone.
    short deliverById(Request& r, Handle& h, const Key* k, std::int64_t id, unsigned bias, short missing);
    /// After a write: record `id` becomes current in key `k`, its key image
    /// written to the caller.
    void settleOn(Request& r, Handle& h, const Key& k, std::int64_t id);
    /// The same for the record just written: `data` and `dup` are its stored form.
    void settleOn(Request& r, Handle& h, const Key& k, std::int64_t id, std::string data, const std::string& dup);

    // the operations
    short opOpen(Request& r);
    short opClose(Request& r, Handle& h);
    short opCreate(Request& r);
    short opDrop(Request& r);
    short opRename(Request& r, bool swap);
    short opStat(Request& r, Handle& h);
    short opDirectory(Request& r);
    short opVersion(Request& r);
    short opBeginTrn(Request& r);
    // snapshots (snapshots.cpp)
    Client* findClient(SessionId session, const unsigned char* id);
    short beginSnapshot(Client& c, const std::vector<std::string>& files);
    void endSnapshot(Client& c);
    /// A commit that changed records: the change count grows.
    void noteCommit();
    short opEndTrn(Request& r, bool commit);
    short opReset(Request& r);
    short opOwner(Request& r, Handle& h, bool set);
    short opCreateIndex(Request& r, Handle& h);
    short opDropIndex(Request& r, Handle& h);
    short opGet(Request& r, Handle& h, unsigned base, unsigned bias);
    short opStep(Request& r, Handle& h, unsigned base, unsigned bias);
    short opGetPosition(Request& r, Handle& h);
    short opGetDirect(Request& r, Handle& h, unsigned bias);
    short opPercentage(Request& r, Handle& h, bool find, unsigned bias);
    short opInsert(Request& r, Handle& h);
    short opInsertExtended(Request& r, Handle& h);
    short opUpdate(Request& r, Handle& h);
    short opDelete(Request& r, Handle& h);
    short opUnlock(Request& r, Handle& h);
    short opLongValues(Request& r, Handle& h);
    // extended reads and prepared filters (extendedReads.cpp)
    short opExtended(Request& r, Handle& h, unsigned base);
    short readExtended(Request& r, Handle& h, unsigned base);
    bool extendedReplied = false;  // the request wrote its reply
    short prepareFilter(Request& r, extended::ReadRequest& req, const FileSpec& spec);
    void dropPrepared(SessionId session);
    /// The statement of an extended scan of `key` (255: physical order).
    Stmt* scanStatement(Handle& h, int key, int bound);
    short seekKeys(Request& r, Handle& h, const extended::ReadRequest& req);
    short opDefinition(Request& r);
    bool fileInUse(const std::string& path);

    // shared by the operations
    /// Runs a write request: in the client's transaction (under a savepoint
    /// unless `checked`), else in an SQL transaction of its own committed
    /// before the status returns.
    short runWrite(Client& c, Attached& a, const std::function<short()>& body, bool checked = false);
    /// The SQL transaction of the client's transaction was taken back by
    /// failure `st`: its writes and its commit fail with it from now on.
    void loseTransaction(Client& c, short st);
    short readRecord(Handle& h, std::int64_t id, std::string& data, std::string& dup);
    short lockFor(Handle& h, std::int64_t id, unsigned bias);
    short currentEntry(Handle& h, const Key& key, std::string& entry);
    /// Inserts `record` (its auto-increment values filled in): its position
    /// in `id` and its duplicate sequences (the record's dup column) in `dup`.
    short writeBody(Handle& h, std::string& record, std::int64_t& id, std::string& dup);
    /// The handle's current record, as long as nobody changed it since this
    /// handle read or wrote it (8 when gone, 80 when changed).
    short readUnchanged(Handle& h, std::string& old, std::string& dup);
    short changeBody(Handle& h, const std::string& record, bool& keyMoved);
    short deleteBody(Handle& h);
    void forgetKeys(Client& c, Attached& a);
    /// Writes a found record (and, when `logical`, its key image) to the
    /// caller and makes it the handle's current record; `entry` (may be NULL)
    /// is its entry in key `keyNum`.
    short deliver(Request& r, Handle& h, int keyNum, std::int64_t id, const unsigned char* data, std::size_t size,
                  const unsigned char* entry, std::size_t entrySize, bool logical);
    short deliver(Request& r, Handle& h, int keyNum, std::int64_t id, const std::string& data,
                  const std::string* entry, bool logical)
    {
        return deliver(r, h, keyNum, id, reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                       entry ? reinterpret_cast<const unsigned char*>(entry->data()) : nullptr,
                       entry ? entry->size() : 0, logical);
    }
};

}  // namespace engine
}  // namespace hvn

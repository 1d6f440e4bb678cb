// Transactions of a client (operations 19 to 21) and the frame every write
// runs in.  A client's transaction spans every file it uses: they are all
// attached to its one connection in rollback-journal mode, so the commit is
// atomic across them and an abort restores all of them.
#include "engine/core/engineImpl.h"
#include "engine/core/status.h"

namespace hvn {
namespace engine {

short Engine::Impl::opBeginTrn(Request& r)
{
    Client* c = &client(r.session, r.clientId);
    if (c->userTxn)
        return status::ALREADY_IN_TRANSACTION;
    if (c->snapshot)
        return status::ALREADY_IN_SNAPSHOT;  // its reads come from copies
    endScope(*c);
    // The SQL transaction begins with the first request that uses a file.
    c->userTxn = true;
    c->lostTxn = 0;
    c->written.clear();
    return status::SUCCESS;
}

short Engine::Impl::opEndTrn(Request& r, bool commit)
{
    std::array<unsigned char, 16> key{};
    if (r.clientId)
        std::memcpy(key.data(), r.clientId, key.size());
    auto it = clients.find(std::make_pair(r.session, key));
    if (it == clients.end() || !it->second->userTxn)
        return status::SUCCESS;  // nothing to end
    Client& c = *it->second;
    short st = status::SUCCESS;
    if (c.lostTxn && commit) {
        // Taken back already: the commit reports the failure that lost it.
        st = c.lostTxn;
        commit = false;
    }
    c.lostTxn = 0;
    if (c.sqlTxn) {
        resetCursors(c);
        if (commit) {
            for (SharedFile* f : c.written)
                endScopesOn(f, &c);
            int rc = c.run(Client::COMMIT);
            if (rc != SQLITE_OK) {
                st = statusFromSqlite(rc);
                c.run(Client::ROLLBACK);
            } else if (!c.written.empty()) {
                noteCommit();
            }
        } else {
            c.run(Client::ROLLBACK);
        }
    }
    for (SharedFile* f : c.written)
        f->bump();
    c.sqlTxn = c.userTxn = c.readScope = false;
    c.written.clear();
    // Waiters for the files the transaction used try again.
    for (auto& f : c.files)
        f.second->file->noteRelease();
    // Locks taken inside the transaction end with it.
    for (std::uint32_t id : c.handles) {
        auto h = handles.find(id);
        if (h != handles.end())
            releaseLocks(*h->second);
    }
    // Files closed inside the transaction were kept attached until now.
    std::vector<Attached*> idle;
    for (auto& f : c.files)
        if (f.second->refs == 0)
            idle.push_back(f.second.get());
    for (Attached* a : idle) {
        a->refs = 1;
        release(c, a);
    }
    return st;
}

void Engine::Impl::loseTransaction(Client& c, short st)
{
    resetCursors(c);
    if (!sqlite3_get_autocommit(c.db))
        c.run(Client::ROLLBACK);
    c.sqlTxn = c.readScope = false;
    c.lostTxn = st;
    // Its files are free again: waiters for them try again.
    for (auto& f : c.files)
        f.second->file->noteRelease();
}

short Engine::Impl::runWrite(Client& c, Attached& a, const std::function<short()>& body, bool checked)
{
    SharedFile* f = a.file;
    // A snapshot's tables are read-only copies for the client.
    if (!a.source.empty())
        return status::ACCESS_DENIED;
    if (touchedByOtherTxn(f, &c))
        return status::FILE_LOCKED;
    endScopesOn(f, &c);
    short st;
    if (c.userTxn) {
        if (c.lostTxn)
            return c.lostTxn;
        if ((st = enter(c, a)) != status::SUCCESS)
            return st;
        // A checked body has made sure that it can fail only before its
        // first write or through storage: it needs no savepoint.
        if (!checked && c.run(Client::SAVEPOINT) != SQLITE_OK)
            return status::IO_ERROR;
        const sqlite3_int64 changed = sqlite3_total_changes64(c.db);
        st = body();
        if (st != status::SUCCESS && !checked)
            c.run(Client::ROLLBACK_TO);
        if (!checked)
            c.run(Client::RELEASE);
        // A failure that SQLite answered by taking back the whole
        // transaction, or a checked body that failed after writing: the
        // transaction cannot be kept whole, so none of it is committed.
        if (st != status::SUCCESS &&
            (sqlite3_get_autocommit(c.db) || (checked && sqlite3_total_changes64(c.db) != changed)))
            loseTransaction(c, st);
        c.written.insert(f);
        f->bump();
        return st;
    }
    endScope(c);
    if ((st = connect(c, a)) != status::SUCCESS)
        return st;
    int rc = c.run(Client::BEGIN);
    if (rc != SQLITE_OK)
        return statusFromSqlite(rc);
    c.sqlTxn = true;
    c.readScope = false;
    c.serial++;
    st = checkMeta(c, a);
    if (st == status::SUCCESS)
        st = body();
    if (st == status::SUCCESS) {
        rc = c.run(Client::COMMIT);
        if (rc != SQLITE_OK) {
            st = statusFromSqlite(rc);
            c.run(Client::ROLLBACK);
        } else {
            noteCommit();
        }
    } else {
        c.run(Client::ROLLBACK);
    }
    c.sqlTxn = false;
    f->bump();
    return st;
}

}  // namespace engine
}  // namespace hvn

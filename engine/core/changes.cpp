// Changes of the current record: update, delete, and unlock.  Each write
// runs in the write frame of the client (transactions.cpp).  A record that
// another handle changed since this handle read it is not overwritten (80).
#include <algorithm>
#include <vector>

#include "engine/core/engineImpl.h"
#include "engine/core/entries.h"
#include "engine/core/keyCodec.h"
#include "engine/core/navigation.h"
#include "engine/core/status.h"

namespace hvn {
namespace engine {

// Reads the stored row again and compares its hash with the one the handle kept, so old and dup
// are the bytes that the caller's index changes start from. Both callers run inside a runWrite
// body, which puts the check and the change in the same write. A row that is no longer found is
// reported as no current record.
short Engine::Impl::readUnchanged(Handle& h, std::string& old, std::string& dup)
{
    short st = readRecord(h, h.rowid, old, dup);
    if (st != status::SUCCESS)
        return st == status::NOT_FOUND ? status::NO_CURRENT : st;
    // Changed by another handle since this one read it: never overwrite.
    if (imageHash(old.data(), old.size()) != h.recordHash)
        return status::CHANGE_CONFLICT;
    return status::SUCCESS;
}

// Moves the index entries first and rewrites the row last. An error can return after some entries
// have already been changed, so this must run as the body of runWrite and not by itself.
short Engine::Impl::changeBody(Handle& h, const std::string& record, bool& keyMoved)
{
    Client& c = *h.client;
    Attached& a = *h.att;
    std::string old, dup;
    short st = readUnchanged(h, old, dup);
    if (st != status::SUCCESS)
        return st;
    keyMoved = false;
    for (const Key& k : a.meta.spec.keys) {
        std::string before, after, none;
        const bool wasIndexed = recordEntry(k, old, dup, before);
        const bool isIndexed = recordEntry(k, record, none, after);
        // The key bytes of both records decide whether a key is touched. An equal pair leaves its
        // entry and duplicate sequence alone, so a change outside the key never meets the
        // modifiable check below.
        std::vector<unsigned char> i1(k.imageLength()), i2(k.imageLength());
        keyImage(k, reinterpret_cast<const unsigned char*>(old.data()), i1.data());
        keyImage(k, reinterpret_cast<const unsigned char*>(record.data()), i2.data());
        if (i1 == i2)
            continue;
        if (!k.modifiable())
            return status::KEY_NOT_MODIFIABLE;
        // Removal and insertion are decided separately, because a record may enter or leave an
        // index: with wasIndexed false and isIndexed true, nothing is deleted and one entry is
        // added.
        if (wasIndexed && (st = deleteEntry(c, a, k, before)) != status::SUCCESS)
            return st;
        // Cleared before newEntry receives dup, so a record that drops out of this key is not
        // stored with the sequence of its former value.
        setDupSequence(dup, k.number, 0);
        bool indexed = isIndexed;
        if (isIndexed && (st = newEntry(c, a, k, record, h.rowid, false, dup, after, indexed)) != status::SUCCESS)
            return st;
        if (indexed && (st = insertEntry(c, a, k, after, h.rowid)) != status::SUCCESS)
            return st;
        keyMoved = true;
    }
    if ((st = flushTopSequence(c, a)) != status::SUCCESS)
        return st;
    Stmt* s = fileStmt(c, a, S_UPDATE_RECORD);
    if (!s)
        return status::IO_ERROR;
    StmtReset done(*s);
    s->bindInt(1, h.rowid);
    s->bindBlob(2, record);
    // Taken after the loop, which changes dup for the keys that moved.
    const std::string kept = storedSequences(a.meta, h.rowid, dup);
    if (kept.empty())
        s->bindNull(3);
    else
        s->bindBlob(3, kept);
    int rc = s->step();
    return rc == SQLITE_DONE ? status::SUCCESS : statusFromSqlite(rc);
}

short Engine::Impl::opUpdate(Request& r, Handle& h)
{
    short st;
    Attached& a = *h.att;
    if (!h.hasRecord || h.recordGone)
        return status::NO_CURRENT;
    const Key* k;
    std::string record;
    // The image and the key number are checked before runWrite starts, so a malformed request
    // fails without opening a write.
    if ((st = writeImage(a.meta.spec, r.data, r.dataSize(), record)) != status::SUCCESS ||
        (st = requestKey(r, a, true, true, k)) != status::SUCCESS)
        return st;
    if (!a.file->mayChange(h.rowid, h.id))
        return status::RECORD_LOCKED;
    bool keyMoved = false;
    st = runWrite(*h.client, a, [&]() { return changeBody(h, record, keyMoved); });
    if (st != status::SUCCESS)
        return st;
    // The keys are read again when another connection changed them: the
    // one checked above may be gone.
    if (k)
        k = a.meta.spec.key(r.keynum);
    // The handle must remember the image it just wrote. With the former hash, its next update or
    // delete would fail with CHANGE_CONFLICT against its own change.
    h.recordHash = imageHash(record.data(), record.size());
    if (a.meta.spec.definition)  // the long values sent stay out of the reply
        r.setDataLength(std::min(r.dataSize(), replyLength(a.meta.spec, record.size())));
    // An update gives up the handle's single lock on the record, but a record also listed in
    // multiLocks stays locked.
    if (h.singleLock == h.rowid && !h.multiLocks.count(h.rowid)) {
        a.file->unlockRecord(h.rowid, h.id);
        h.singleLock = -1;
    }
    h.dropCursor();
    if (k)
        settleOn(r, h, *k, h.rowid);
    return status::SUCCESS;
}

short Engine::Impl::deleteBody(Handle& h)
{
    Client& c = *h.client;
    Attached& a = *h.att;
    std::string old, dup;
    short st = readUnchanged(h, old, dup);
    if (st != status::SUCCESS)
        return st;
    // Each entry is rebuilt from the row as stored, so this has to come before the row is deleted.
    // A key that does not index the record has nothing to remove.
    for (const Key& k : a.meta.spec.keys) {
        std::string entry;
        if (recordEntry(k, old, dup, entry) && (st = deleteEntry(c, a, k, entry)) != status::SUCCESS)
            return st;
    }
    Stmt* s = fileStmt(c, a, S_DELETE_RECORD);
    if (!s)
        return status::IO_ERROR;
    StmtReset done(*s);
    s->bindInt(1, h.rowid);
    int rc = s->step();
    return rc == SQLITE_DONE ? status::SUCCESS : statusFromSqlite(rc);
}

short Engine::Impl::opDelete(Request&, Handle& h)
{
    short st;
    Attached& a = *h.att;
    if (!h.hasRecord || h.recordGone)
        return status::NO_CURRENT;
    if (!a.file->mayChange(h.rowid, h.id))
        return status::RECORD_LOCKED;
    st = runWrite(*h.client, a, [&]() { return deleteBody(h); });
    if (st != status::SUCCESS)
        return st;
    // The position stays where the record was: next and previous go on from it.
    a.file->unlockRecord(h.rowid, h.id);
    if (h.singleLock == h.rowid)
        h.singleLock = -1;
    h.multiLocks.erase(h.rowid);
    // h.rowid is kept, and this flag is what makes a second update or delete return NO_CURRENT.
    h.recordGone = true;
    h.dropCursor();
    return status::SUCCESS;
}

// Key number -1 releases the one record whose bookmark is in the data, -2 all of multiLocks, and
// other values the single lock. A record may be held both ways, so the file's lock goes only when
// the other hold is absent. With multiLocks {5, 9} and singleLock 9, -2 unlocks 5, leaves 9 locked
// and empties the set. Releasing something not held still succeeds.
short Engine::Impl::opUnlock(Request& r, Handle& h)
{
    SharedFile* f = h.att->file;
    if (r.keynum == -1) {
        std::uint32_t bookmark;
        if (!r.dataU32(bookmark))
            return status::BUFFER_TOO_SMALL;
        if (h.multiLocks.erase(bookmark) && h.singleLock != bookmark)
            f->unlockRecord(bookmark, h.id);
    } else if (r.keynum == -2) {
        for (std::int64_t id : h.multiLocks)
            if (id != h.singleLock)
                f->unlockRecord(id, h.id);
        h.multiLocks.clear();
    } else if (h.singleLock >= 0) {
        if (!h.multiLocks.count(h.singleLock))
            f->unlockRecord(h.singleLock, h.id);
        h.singleLock = -1;
    }
    return status::SUCCESS;
}

}  // namespace engine
}  // namespace hvn

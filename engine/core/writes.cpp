// Writes: insert, insert extended, update, delete and unlock.  Each runs in
// the write frame of the client (transactions.cpp): all of one request or
// nothing of it reaches the file.
#include <vector>

#include "engine/core/engineImpl.h"
#include "engine/core/keyCodec.h"
#include "engine/core/navigation.h"
#include "engine/core/status.h"

namespace hvn {
namespace engine {

namespace {

// Checked only after the row is inserted, so a larger id exists for a moment and goes away when
// the write is rolled back.
constexpr std::int64_t MAX_POSITION = 0xFFFFFFFFll;  // bookmarks are 4 bytes

// Checks a record image offered for a write.
short checkLength(const FileSpec& spec, std::size_t n)
{
    // Only a record that is too short is refused for a fixed-length file. With a record length of
    // 100, an offer of 120 bytes passes here and recordImage cuts it to 100.
    if (n < spec.recordLength)
        return status::BUFFER_TOO_SMALL;
    if (spec.variableLength() && n > MAX_RECORD_LENGTH)
        return status::BUFFER_TOO_SMALL;
    return status::SUCCESS;
}

// Cuts but never pads, so a short record has to be refused by checkLength before the image is
// used.
std::string recordImage(const FileSpec& spec, const unsigned char* p, std::size_t n)
{
    // A fixed-length file keeps exactly its record length.
    if (!spec.variableLength() && n > spec.recordLength)
        n = spec.recordLength;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// Drops the sequence at the end, which only entries of keys with duplicates carry; what is left is
// the same for all records of one key value.
std::string keyPart(const Key& k, const std::string& entry)
{
    return k.duplicates() ? entry.substr(0, entry.size() - DUPLICATE_SEQUENCE_LENGTH) : entry;
}

// The next sequence of a duplicate chain: one past its last entry.
short nextSequence(Client& c, Attached& a, const Key& k, const std::string& prefix, std::uint64_t& seq)
{
    // Takes the largest entry below the end of the prefix's range and counts on from it. A chain
    // holding 1, 2 and 5 gives 6: gaps are not filled, but once 5 is deleted the next is 3 again.
    Stmt* s = keyStmt(c, a, k.number, K_LAST_BELOW);
    if (!s)
        return status::IO_ERROR;
    StmtReset done(*s);
    s->bindBlob(1, pastPrefix(prefix));
    int rc = s->step();
    seq = 1;
    if (rc == SQLITE_ROW) {
        const std::string last = s->stringAt(0);
        // The entry found may belong to a smaller key value when this one has no entries yet.
        // Length and leading bytes must both match, otherwise the chain is new and starts at 1.
        if (last.size() == prefix.size() + DUPLICATE_SEQUENCE_LENGTH && last.compare(0, prefix.size(), prefix) == 0)
            seq = entrySequence(last) + 1;
    } else if (rc != SQLITE_DONE) {
        return statusFromSqlite(rc);
    }
    return status::SUCCESS;
}


// Does not look for an equal entry first: a refusal by SQLite comes back as the status
// statusFromSqlite gives it, and the rows already written are left for the caller's rollback.
short insertEntry(Client& c, Attached& a, const Key& k, const std::string& entry, std::int64_t id)
{
    Stmt* s = keyStmt(c, a, k.number, K_INSERT);
    if (!s)
        return status::IO_ERROR;
    StmtReset done(*s);
    s->bindBlob(1, entry);
    s->bindInt(2, id);
    int rc = s->step();
    return rc == SQLITE_DONE ? status::SUCCESS : statusFromSqlite(rc);
}

// Needs the exact entry, sequence included, so callers rebuild it from the stored record and its
// dup column. A delete that matches no row also ends in SQLITE_DONE and counts as success.
short deleteEntry(Client& c, Attached& a, const Key& k, const std::string& entry)
{
    Stmt* s = keyStmt(c, a, k.number, K_DELETE);
    if (!s)
        return status::IO_ERROR;
    StmtReset done(*s);
    s->bindBlob(1, entry);
    int rc = s->step();
    return rc == SQLITE_DONE ? status::SUCCESS : statusFromSqlite(rc);
}

// The entry of a record in `k` with a new duplicate sequence where needed.
short newEntry(Client& c, Attached& a, const Key& k, const std::string& record, std::string& dup,
               std::string& entry, bool& indexed)
{
    // With no stored sequences to draw on, this first entry serves only for its key part when the
    // key allows duplicates; the sequence is replaced below.
    std::string none;
    indexed = recordEntry(k, record, none, entry);
    if (!indexed || !k.duplicates())
        return status::SUCCESS;
    const std::string prefix = keyPart(k, entry);
    std::uint64_t seq;
    short st = nextSequence(c, a, k, prefix, seq);
    if (st != status::SUCCESS)
        return st;
    // The same sequence must go into dup and into the entry. Update and delete later rebuild the
    // entry from dup, and with a different number they would miss the row in the index table.
    setDupSequence(dup, k.number, seq);
    entry = prefix;
    appendSequence(entry, seq);
    return status::SUCCESS;
}

}  // namespace

// Fills auto-increment values, works out all entries, inserts the record, then its entries. The
// order matters: entries are built from the final record bytes, and they need the id the insert
// yields. A failure can leave part of this written, so it must run where the caller rolls back.
short Engine::Impl::writeBody(Handle& h, std::string& record, std::int64_t& id)
{
    Client& c = *h.client;
    Attached& a = *h.att;
    short st;
    for (const Key& k : a.meta.spec.keys) {
        // Only a zero value is filled in; a value the client supplied is kept.
        const Segment* seg = k.autoIncrement();
        if (!seg || readAutoIncrement(*seg, reinterpret_cast<const unsigned char*>(record.data()) + seg->position))
            continue;
        // The highest value is the last entry, or the first of a descending key.
        const bool descending = (seg->flags & keyFlag::DESCENDING) != 0;
        Stmt* s = keyStmt(c, a, k.number, descending ? K_FIRST_FROM : K_LAST_BELOW);
        if (!s)
            return status::IO_ERROR;
        std::int64_t top = 0;
        {
            StmtReset done(*s);
            // An ascending key needs a bound above all its entries: for a 4-byte image this is 20
            // bytes of 0xFF, longer than the image with its 8-byte sequence.
            s->bindBlob(1, descending ? std::string() : std::string(k.imageLength() + 16, '\xFF'));
            int rc = s->step();
            if (rc == SQLITE_ROW) {
                std::string data, dup;
                if ((st = readRecord(h, s->intAt(1), data, dup)) != status::SUCCESS)
                    return st;
                // The number is read from the record itself, not decoded from the entry. With no
                // entry top stays 0 and the first value is 1; a highest value of 41 gives 42.
                if (data.size() >= std::size_t(seg->position) + seg->length)
                    top = readAutoIncrement(*seg, reinterpret_cast<const unsigned char*>(data.data()) + seg->position);
            } else if (rc != SQLITE_DONE) {
                return statusFromSqlite(rc);
            }
        }
        writeAutoIncrement(*seg, top + 1, reinterpret_cast<unsigned char*>(&record[0]) + seg->position);
    }
    std::string dup;
    // Entries are collected before anything is inserted because newEntry also fills dup, which is
    // stored in the record's own row and must be complete by then.
    std::vector<std::pair<const Key*, std::string>> entries;
    for (const Key& k : a.meta.spec.keys) {
        std::string entry;
        bool indexed;
        if ((st = newEntry(c, a, k, record, dup, entry, indexed)) != status::SUCCESS)
            return st;
        if (indexed)
            entries.emplace_back(&k, entry);
    }
    Stmt* ins = fileStmt(c, a, S_INSERT_RECORD);
    if (!ins)
        return status::IO_ERROR;
    {
        StmtReset done(*ins);
        // A null id lets SQLite assign the position.
        ins->bindNull(1);
        ins->bindBlob(2, record);
        if (dup.empty())
            ins->bindNull(3);
        else
            ins->bindBlob(3, dup);
        int rc = ins->step();
        // A clash in the record table is no duplicate key value of the client's, so it must not be
        // reported as one.
        if (rc != SQLITE_DONE)
            return statusFromSqlite(rc) == status::DUPLICATE_KEY ? status::IO_ERROR : statusFromSqlite(rc);
    }
    // Read before the entries are inserted, since inserts on the same connection could change it.
    id = sqlite3_last_insert_rowid(c.db);
    if (id > MAX_POSITION)
        return status::IO_ERROR;
    for (auto& e : entries)
        if ((st = insertEntry(c, a, *e.first, e.second, id)) != status::SUCCESS)
            return st;
    return status::SUCCESS;
}

short Engine::Impl::opInsert(Request& r)
{
    short st;
    Handle* hp = handleOf(r, st);
    if (!hp)
        return st;
    Handle& h = *hp;
    Attached& a = *h.att;
    if (h.readOnly)
        return status::ACCESS_DENIED;
    if ((st = checkLength(a.meta.spec, r.dataSize())) != status::SUCCESS)
        return st;
    const Key* k = nullptr;
    if (r.keynum >= 0) {
        if (!(k = a.meta.spec.key(r.keynum)))
            return status::INVALID_KEYNUM;
        // Tested before the write: after the commit a key buffer that is too small could no longer
        // be refused without leaving the record in the file.
        if (r.keySize() < k->imageLength())
            return status::KEY_BUFFER_TOO_SMALL;
    }
    std::string record = recordImage(a.meta.spec, r.data, r.dataSize());
    std::int64_t id = 0;
    st = runWrite(*h.client, a, [&]() {
        // The keys may have changed since the checks above (another client).
        if (r.keynum >= 0 && !(k = a.meta.spec.key(r.keynum)))
            return status::INVALID_KEYNUM;
        return writeBody(h, record, id);
    });
    if (st != status::SUCCESS)
        return st;
    // Fits the client's buffer, as the image is never longer than the data it was made from.
    std::memcpy(r.data, record.data(), record.size());  // auto-increment values
    // With a negative key number the handle keeps its former position.
    if (k) {
        h.dropCursor();
        std::string entry;
        std::string dup;
        // Read back for the sequence of a duplicate entry.
        readRecord(h, id, record, dup);
        const bool logical = recordEntry(*k, record, dup, entry);
        std::vector<unsigned char> image(k->imageLength());
        keyImage(*k, reinterpret_cast<const unsigned char*>(record.data()), image.data());
        r.replyKey(image.data(), image.size());
        h.hasRecord = true;
        h.recordGone = false;
        h.rowid = id;
        h.hasEntry = logical;
        h.entryKey = k->number;
        h.entry = entry;
    }
    return status::SUCCESS;
}

// The request holds a 2-byte count, then for each record a 2-byte length and its bytes. For
// lengths 5 and 3 the records lie at offsets 4 and 11, and the request must have at least 14
// bytes.
short Engine::Impl::opInsertExtended(Request& r)
{
    short st;
    Handle* hp = handleOf(r, st);
    if (!hp)
        return st;
    Handle& h = *hp;
    Attached& a = *h.att;
    if (h.readOnly)
        return status::ACCESS_DENIED;
    const std::size_t size = r.dataSize();
    if (size < 2)
        return status::BUFFER_TOO_SMALL;
    std::uint16_t count;
    std::memcpy(&count, r.data, 2);
    // Every record's place, checked against the request before anything is written.
    std::vector<std::pair<std::size_t, std::size_t>> places;
    std::size_t offset = 2;
    for (unsigned i = 0; i < count; ++i) {
        if (offset + 2 > size)
            return status::BUFFER_TOO_SMALL;
        std::uint16_t n;
        std::memcpy(&n, r.data + offset, 2);
        offset += 2;
        if (offset + n > size)
            return status::BUFFER_TOO_SMALL;
        places.emplace_back(offset, n);
        offset += n;
    }
    std::uint16_t inserted = 0;
    short failure = status::SUCCESS;
    std::int64_t last = 0;
    // The body returns success even when a record fails, so that the records before it are
    // committed; the reason travels in failure. If the third of five is refused, two stay, the
    // count is 2 and the status is that of the third.
    st = runWrite(*h.client, a, [&]() -> short {
        Client& c = *h.client;
        for (auto& p : places) {
            short s = checkLength(a.meta.spec, p.second);
            std::string record = recordImage(a.meta.spec, r.data + p.first, p.second);
            if (s == status::SUCCESS) {
                // A record can fail after its row is in but before all its entries are. Its own
                // savepoint undoes just that record. ROLLBACK TO leaves the savepoint open, so the
                // RELEASE is needed in both cases.
                execSql(c.db, "SAVEPOINT x");
                s = writeBody(h, record, last);
                if (s != status::SUCCESS)
                    execSql(c.db, "ROLLBACK TO x");
                execSql(c.db, "RELEASE x");
            }
            if (s != status::SUCCESS) {
                failure = s;
                break;
            }
            std::memcpy(r.data + p.first, record.data(), record.size());
            ++inserted;
        }
        return status::SUCCESS;
    });
    // When the frame itself fails, none of the records is kept, whatever the body had counted.
    if (st != status::SUCCESS)
        inserted = 0;
    else
        st = failure;
    r.reply(&inserted, sizeof inserted);
    if (inserted && r.keynum >= 0) {
        if (const Key* k = a.meta.spec.key(r.keynum)) {
            std::string data, dup, entry;
            if (readRecord(h, last, data, dup) == status::SUCCESS) {
                h.dropCursor();
                h.hasRecord = true;
                h.recordGone = false;
                h.rowid = last;
                h.hasEntry = recordEntry(*k, data, dup, entry);
                h.entryKey = k->number;
                h.entry = entry;
            }
        }
    }
    return st;
}

// Compares the old and new image of each key and touches only the index entries that differ, so a
// record keeps its place among duplicates of an unchanged key.
short Engine::Impl::changeBody(Handle& h, const std::string& record, bool& keyMoved)
{
    Client& c = *h.client;
    Attached& a = *h.att;
    std::string old, dup;
    short st = readRecord(h, h.rowid, old, dup);
    if (st != status::SUCCESS)
        return st == status::NOT_FOUND ? status::NO_CURRENT : st;
    keyMoved = false;
    for (const Key& k : a.meta.spec.keys) {
        std::string before, after, none;
        const bool wasIndexed = recordEntry(k, old, dup, before);
        const bool isIndexed = recordEntry(k, record, none, after);
        std::vector<unsigned char> i1(k.imageLength()), i2(k.imageLength());
        keyImage(k, reinterpret_cast<const unsigned char*>(old.data()), i1.data());
        keyImage(k, reinterpret_cast<const unsigned char*>(record.data()), i2.data());
        if (i1 == i2)
            continue;
        // Entries of earlier keys may have been moved by now; the rollback in runWrite puts them
        // back.
        if (!k.modifiable())
            return status::KEY_NOT_MODIFIABLE;
        if (wasIndexed && (st = deleteEntry(c, a, k, before)) != status::SUCCESS)
            return st;
        // The old sequence belonged to the entry just deleted. A record moved from value A to B,
        // where the last sequence is 7, gets 8; moved back to A it joins the end of that chain,
        // not its old place.
        setDupSequence(dup, k.number, 0);
        bool indexed = isIndexed;
        if (isIndexed && (st = newEntry(c, a, k, record, dup, after, indexed)) != status::SUCCESS)
            return st;
        if (indexed && (st = insertEntry(c, a, k, after, h.rowid)) != status::SUCCESS)
            return st;
        keyMoved = true;
    }
    Stmt* s = fileStmt(c, a, S_UPDATE_RECORD);
    if (!s)
        return status::IO_ERROR;
    StmtReset done(*s);
    // The row comes last because dup is final only after all keys are done. The id stays the same,
    // so bookmarks remain valid.
    s->bindInt(1, h.rowid);
    s->bindBlob(2, record);
    if (dup.empty())
        s->bindNull(3);
    else
        s->bindBlob(3, dup);
    int rc = s->step();
    return rc == SQLITE_DONE ? status::SUCCESS : statusFromSqlite(rc);
}

short Engine::Impl::opUpdate(Request& r)
{
    short st;
    Handle* hp = handleOf(r, st);
    if (!hp)
        return st;
    Handle& h = *hp;
    Attached& a = *h.att;
    if (h.readOnly)
        return status::ACCESS_DENIED;
    if (!h.hasRecord || h.recordGone)
        return status::NO_CURRENT;
    if ((st = checkLength(a.meta.spec, r.dataSize())) != status::SUCCESS)
        return st;
    const Key* k = nullptr;
    if (r.keynum >= 0) {
        if (!(k = a.meta.spec.key(r.keynum)))
            return status::INVALID_KEYNUM;
        if (r.keySize() < k->imageLength())
            return status::KEY_BUFFER_TOO_SMALL;
    }
    if (!a.file->mayChange(h.rowid, h.id))
        return status::RECORD_LOCKED;
    const std::string record = recordImage(a.meta.spec, r.data, r.dataSize());
    bool keyMoved = false;
    st = runWrite(*h.client, a, [&]() { return changeBody(h, record, keyMoved); });
    if (st != status::SUCCESS)
        return st;
    // A successful update ends the single lock, but the record stays locked if the handle also
    // holds it as a multiple lock.
    if (h.singleLock == h.rowid && !h.multiLocks.count(h.rowid)) {
        a.file->unlockRecord(h.rowid, h.id);
        h.singleLock = -1;
    }
    h.dropCursor();
    if (k) {
        std::string data, dup, entry;
        if (readRecord(h, h.rowid, data, dup) == status::SUCCESS) {
            std::vector<unsigned char> image(k->imageLength());
            keyImage(*k, reinterpret_cast<const unsigned char*>(data.data()), image.data());
            r.replyKey(image.data(), image.size());
            h.hasEntry = recordEntry(*k, data, dup, entry);
            h.entryKey = k->number;
            h.entry = entry;
        }
    }
    return status::SUCCESS;
}

// Reads the stored record first, since its bytes and dup are needed to find the index entries,
// then removes those entries and finally the row.
short Engine::Impl::deleteBody(Handle& h)
{
    Client& c = *h.client;
    Attached& a = *h.att;
    std::string old, dup;
    short st = readRecord(h, h.rowid, old, dup);
    if (st != status::SUCCESS)
        return st == status::NOT_FOUND ? status::NO_CURRENT : st;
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

short Engine::Impl::opDelete(Request& r)
{
    short st;
    Handle* hp = handleOf(r, st);
    if (!hp)
        return st;
    Handle& h = *hp;
    Attached& a = *h.att;
    if (h.readOnly)
        return status::ACCESS_DENIED;
    if (!h.hasRecord || h.recordGone)
        return status::NO_CURRENT;
    if (!a.file->mayChange(h.rowid, h.id))
        return status::RECORD_LOCKED;
    st = runWrite(*h.client, a, [&]() { return deleteBody(h); });
    if (st != status::SUCCESS)
        return st;
    // The position stays where the record was: next and previous go on from it.
    a.file->unlockRecord(h.rowid, h.id);
    // Unlike an update, a delete drops both kinds of lock on the record.
    if (h.singleLock == h.rowid)
        h.singleLock = -1;
    h.multiLocks.erase(h.rowid);
    // Makes a further update or delete through this handle give NO_CURRENT until it has a record
    // again.
    h.recordGone = true;
    h.dropCursor();
    return status::SUCCESS;
}

// Key number -1 frees the multiple lock on the bookmark in the data, -2 all multiple locks, and
// any other value the single lock. Having nothing to free is still a success.
short Engine::Impl::opUnlock(Request& r)
{
    short st;
    Handle* hp = handleOf(r, st);
    if (!hp)
        return st;
    Handle& h = *hp;
    SharedFile* f = h.att->file;
    if (r.keynum == -1) {
        std::uint32_t bookmark;
        if (!r.dataU32(bookmark))
            return status::BUFFER_TOO_SMALL;
        // One record can be held as single and multiple lock at once, while the file is told to
        // unlock it per handle. It is therefore freed only when the other kind does not hold it.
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

// Reads: the get operations in key order and the step operations in
// physical order.  A handle keeps the statement of its last
// read in progress (its cursor) so that a run of get-next or step-next calls
// steps on instead of searching again, for as long as nothing was written to
// the file and the SQL transaction is the same.
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/core/engineImpl.h"
#include "engine/core/entries.h"
#include "engine/core/keyCodec.h"
#include "engine/core/navigation.h"
#include "engine/core/status.h"

namespace hvn {
namespace engine {

namespace {

// The values also number the statement slots of a handle (key * 8 + nav), so they must stay below
// 8.
enum Nav : int {
    N_FROM = 0,    // e >= ?1 ascending
    N_AFTER,       // e > ?1 ascending
    N_UPTO,        // e <= ?1 descending
    N_BEFORE,      // e < ?1 descending
    N_FIRST,       // ascending from the start
    N_LAST,        // descending from the end
};
// Takes the place of a key number in navSql and in the statement slots for reads by record id.
constexpr int PHYSICAL = 255;

bool ascending(int nav) { return nav == N_FROM || nav == N_AFTER || nav == N_FIRST; }

std::string navSql(const std::string& schema, int key, int nav)
{
    if (key == PHYSICAL) {
        // The id is selected twice so that column 1 is the id and column 2 the data, just as in
        // the key queries.
        const std::string from = "SELECT id, id, data FROM " + schema + ".rec";
        switch (nav) {
        case N_AFTER: return from + " WHERE id>?1 ORDER BY id";
        case N_BEFORE: return from + " WHERE id<?1 ORDER BY id DESC";
        case N_FIRST: return from + " ORDER BY id";
        default: return from + " ORDER BY id DESC";
        }
    }
    const std::string from = "SELECT k.e, k.id, r.data FROM " + indexTable(schema, key) + " k JOIN " + schema +
                             ".rec r ON r.id=k.id";
    switch (nav) {
    case N_FROM: return from + " WHERE k.e>=?1 ORDER BY k.e";
    case N_AFTER: return from + " WHERE k.e>?1 ORDER BY k.e";
    case N_UPTO: return from + " WHERE k.e<=?1 ORDER BY k.e DESC";
    case N_BEFORE: return from + " WHERE k.e<?1 ORDER BY k.e DESC";
    case N_FIRST: return from + " ORDER BY k.e";
    default: return from + " ORDER BY k.e DESC";
    }
}

}  // namespace

// std::hash promises equal results only within one run of the program, so the value may be
// compared in memory but not stored in a file.
std::uint64_t imageHash(const void* p, std::size_t n)
{
    // A collision only misses a conflict report; the standard hash reads
    // eight bytes a step.
    return std::hash<std::string_view>()(std::string_view(static_cast<const char*>(p), n)) ^ n;
}

short Engine::Impl::readRecord(Handle& h, std::int64_t id, std::string& data, std::string& dup)
{
    Stmt* s = fileStmt(*h.client, *h.att, S_GET_RECORD);
    if (!s)
        return status::IO_ERROR;
    StmtReset done(*s);
    s->bindInt(1, id);
    int rc = s->step();
    if (rc == SQLITE_DONE)
        return status::NOT_FOUND;
    if (rc != SQLITE_ROW)
        return statusFromSqlite(rc);
    data = s->stringAt(0);
    dup = s->stringAt(1);
    // Callers get the full sequences whatever the file's layout, so recordEntry can work on them
    // directly.
    completeSequences(h.att->meta, id, dup);
    return status::SUCCESS;
}

// Takes the lock the bias asks for and records it in the handle. Callers do this before they
// deliver, so a locked record never becomes the current one.
short Engine::Impl::lockFor(Handle& h, std::int64_t id, unsigned bias)
{
    // Only the last three digits choose the kind: 1200 and 200 mean the same here.
    const unsigned kind = bias % 1000;
    const bool single = kind == lockBias::SINGLE_WAIT || kind == lockBias::SINGLE_NOWAIT;
    const bool multi = kind == lockBias::MULTI_WAIT || kind == lockBias::MULTI_NOWAIT;
    SharedFile* f = h.att->file;
    if (!single && !multi)
        return status::SUCCESS;
    if (!f->lockRecord(id, h.id))
        return status::RECORD_LOCKED;
    if (single) {
        // The old single lock goes only once the new one is held, so a refused lock costs the
        // handle nothing. It stays in the file if the handle also holds that record as a multiple
        // lock.
        if (h.singleLock >= 0 && h.singleLock != id && !h.multiLocks.count(h.singleLock))
            f->unlockRecord(h.singleLock, h.id);
        h.singleLock = id;
    } else {
        h.multiLocks.insert(id);
    }
    return status::SUCCESS;
}

// Sends the record and makes it the handle's position. `data` and `entry` may point into a running
// statement, so they are used or copied here before it steps on.
short Engine::Impl::deliver(Request& r, Handle& h, int keyNum, std::int64_t id, const unsigned char* data,
                            std::size_t size, const unsigned char* entry, std::size_t entrySize, bool logical)
{
    if (logical) {
        // The caller checked that the key buffer holds the image.
        const Key* k = h.att->meta.spec.key(keyNum);
        // Key segments may lie beyond the end of a short record, so they are read from a
        // zero-padded copy.
        if (size >= h.att->meta.spec.recordLength) {
            keyImage(*k, data, r.key);
        } else {
            std::string padded(reinterpret_cast<const char*>(data), size);
            padded.resize(h.att->meta.spec.recordLength, '\0');
            keyImage(*k, reinterpret_cast<const unsigned char*>(padded.data()), r.key);
        }
    }
    // A reply that does not fit changes only the status: the position below is set all the same,
    // and the next read goes on from this record.
    const bool fits = r.reply(data, replyLength(h.att->meta.spec, size));
    h.recordHash = imageHash(data, size);
    h.hasRecord = true;
    h.recordGone = false;
    h.rowid = id;
    h.hasEntry = logical && entry;
    h.entryKey = keyNum;
    if (h.hasEntry)
        h.entry.assign(reinterpret_cast<const char*>(entry), entrySize);
    return fits ? status::SUCCESS : status::BUFFER_TOO_SMALL;
}

// The current entry of the handle in `key`, taken from its current record when
// it was reached another way.
short Engine::Impl::currentEntry(Handle& h, const Key& key, std::string& entry)
{
    // The kept entry saves a read, but it holds for its own key alone. After a step or a read
    // through another key the entry is built from the stored record.
    if (h.hasEntry && h.entryKey == key.number) {
        entry = h.entry;
        return status::SUCCESS;
    }
    if (!h.hasRecord || h.recordGone)
        return status::NO_CURRENT;
    std::string data, dup;
    short st = readRecord(h, h.rowid, data, dup);
    if (st == status::NOT_FOUND)
        return status::NO_CURRENT;
    if (st != status::SUCCESS)
        return st;
    // A record that this key leaves out has no place in its order, so there is nothing to go on
    // from.
    return recordEntry(key, data, dup, entry) ? status::SUCCESS : status::NO_CURRENT;
}

// Turns the operation into a direction and a bound, starts or continues a cursor, and delivers the
// row it lands on. A kept cursor must stand on the handle's current record, which is why code that
// moves the handle another way drops it.
short Engine::Impl::opGet(Request& r, Handle& h, unsigned base, unsigned bias)
{
    short st;
    Client& c = *h.client;
    Attached& a = *h.att;
    const Key* k;
    if ((st = enter(c, a)) != status::SUCCESS || (st = requestKey(r, a, false, true, k)) != status::SUCCESS)
        return st;
    const bool keyed = base == op::GET_EQUAL || base == op::GET_GT || base == op::GET_GE ||
                       base == op::GET_LT || base == op::GET_LE;
    std::string target;
    if (keyed)
        target = encodeKey(*k, r.key);
    int nav;
    std::string bound;
    switch (base) {
    case op::GET_EQUAL: case op::GET_GE: nav = N_FROM; bound = target; break;
    // Entries of equal keys differ in the sequence behind the key bytes. Greater-than must start
    // past all of them and less-or-equal at the last of them, so both use the bound above every
    // sequence. Less-than needs no such bound, as the bare key already sorts below its duplicates.
    case op::GET_GT: nav = N_AFTER; bound = k->duplicates() ? pastPrefix(target) : target; break;
    case op::GET_LT: nav = N_BEFORE; bound = target; break;
    case op::GET_LE: nav = N_UPTO; bound = k->duplicates() ? pastPrefix(target) : target; break;
    case op::GET_FIRST: nav = N_FIRST; break;
    case op::GET_LAST: nav = N_LAST; break;
    default: {  // next, previous
        const bool next = base == op::GET_NEXT;
        Cursor& cur = h.cursor;
        // The kind joins key and direction: key 3 gives 6 for next and 7 for previous, so turning
        // round starts a new search. A new transaction or a write to the file also ends the reuse,
        // since the running statement may then show old rows.
        if (cur.live && cur.kind == k->number * 2 + (next ? 0 : 1) && cur.serial == c.serial &&
            cur.generation == a.file->generation() && h.hasEntry && h.entryKey == k->number) {
            nav = -1;  // step the kept cursor
        } else {
            if ((st = currentEntry(h, *k, bound)) != status::SUCCESS)
                return st;
            nav = next ? N_AFTER : N_BEFORE;
        }
        break;
    }
    }
    Cursor& cur = h.cursor;
    if (nav >= 0) {
        // Comes before the bind because the kept cursor may be this very statement, and SQLite
        // refuses to bind one that is still running.
        h.dropCursor();
        std::unique_ptr<Stmt>& s = h.navStmts[k->number * 8 + nav];
        if (!s) {
            s.reset(new Stmt);
            if (s->prepare(c.db, navSql(a.schema, k->number, nav)) != SQLITE_OK) {
                // An empty slot lets the next call try to prepare again instead of stepping a
                // statement that never compiled.
                s.reset();
                return status::IO_ERROR;
            }
        }
        if (nav != N_FIRST && nav != N_LAST)
            s->bindBlob(1, bound);
        cur.stmt = s.get();
        cur.kind = k->number * 2 + (ascending(nav) ? 0 : 1);
        cur.serial = c.serial;
        cur.generation = a.file->generation();
    }
    const int rc = cur.stmt->step();
    if (rc != SQLITE_ROW) {
        // The handle's record and entry are not replaced at the end, so a get-previous after a
        // failed get-next searches from the last record read.
        h.dropCursor();
        if (rc != SQLITE_DONE)
            return statusFromSqlite(rc);
        return base == op::GET_EQUAL ? status::NOT_FOUND : status::END_OF_FILE;
    }
    cur.live = true;
    const unsigned char* entry = cur.stmt->blobAt(0);
    const std::size_t entrySize = cur.stmt->sizeAt(0);
    const std::int64_t id = cur.stmt->intAt(1);
    // The search for an equal key is the one for greater-or-equal, so the entry found may belong
    // to a larger key. It is compared without its sequence, and the first duplicate counts as the
    // match.
    if (base == op::GET_EQUAL) {
        const std::size_t n = entrySize - (k->duplicates() ? DUPLICATE_SEQUENCE_LENGTH : 0);
        if (entrySize < target.size() || n != target.size() || std::memcmp(entry, target.data(), n) != 0) {
            h.dropCursor();
            return status::NOT_FOUND;
        }
    }
    if ((st = lockFor(h, id, bias)) != status::SUCCESS) {
        // The cursor has already moved to the locked record. Dropping it makes a repeated get-next
        // search from the old position and meet the same record, not the one after it.
        h.dropCursor();
        return st;
    }
    return deliver(r, h, k->number, id, cur.stmt->blobAt(2), cur.stmt->sizeAt(2), entry, entrySize, true);
}

// Walks the records by id with the same cursor rules as opGet, but touches neither the key buffer
// nor an entry.
short Engine::Impl::opStep(Request& r, Handle& h, unsigned base, unsigned bias)
{
    short st;
    Client& c = *h.client;
    Attached& a = *h.att;
    if ((st = enter(c, a)) != status::SUCCESS)
        return st;
    const bool forward = base == op::STEP_NEXT || base == op::STEP_FIRST;
    int nav;
    if (base == op::STEP_FIRST)
        nav = N_FIRST;
    else if (base == op::STEP_LAST)
        nav = N_LAST;
    else if (!h.hasRecord)
        nav = forward ? N_FIRST : N_LAST;  // no position yet: from the start or end
    else {
        Cursor& cur = h.cursor;
        // Step cursors use -2 and -1, which cannot meet a key's kinds as those start at 0. A
        // get-next cursor is therefore never continued as a step.
        const bool kept = cur.live && cur.kind == (forward ? -2 : -1) && cur.serial == c.serial &&
                          cur.generation == a.file->generation();
        nav = kept ? -1 : (forward ? N_AFTER : N_BEFORE);
    }
    Cursor& cur = h.cursor;
    if (nav >= 0) {
        h.dropCursor();
        std::unique_ptr<Stmt>& s = h.navStmts[PHYSICAL * 8 + nav];
        if (!s) {
            s.reset(new Stmt);
            if (s->prepare(c.db, navSql(a.schema, PHYSICAL, nav)) != SQLITE_OK) {
                s.reset();
                return status::IO_ERROR;
            }
        }
        // Only the id is compared, so stepping goes on from the old place even when that record
        // has been deleted.
        if (nav == N_AFTER || nav == N_BEFORE)
            s->bindInt(1, h.rowid);
        cur.stmt = s.get();
        cur.kind = forward ? -2 : -1;
        cur.serial = c.serial;
        cur.generation = a.file->generation();
    }
    const int rc = cur.stmt->step();
    if (rc != SQLITE_ROW) {
        h.dropCursor();
        return rc == SQLITE_DONE ? status::END_OF_FILE : statusFromSqlite(rc);
    }
    cur.live = true;
    const std::int64_t id = cur.stmt->intAt(1);
    if ((st = lockFor(h, id, bias)) != status::SUCCESS) {
        h.dropCursor();
        return st;
    }
    // Without an entry and with key -1, a following get-next in a key has to find its place from
    // the record itself.
    return deliver(r, h, -1, id, cur.stmt->blobAt(2), cur.stmt->sizeAt(2), nullptr, 0, false);
}

}  // namespace engine
}  // namespace hvn

// Inserts: one record (operation 2) or many (operation 40).  Each runs in
// the write frame of the client (transactions.cpp): all of one request or
// nothing of it reaches the file.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/engineImpl.h"
#include "engine/core/entries.h"
#include "engine/core/keyCodec.h"
#include "engine/core/navigation.h"
#include "engine/core/status.h"

namespace hvn {
namespace engine {

namespace {
constexpr std::int64_t MAX_POSITION = 0xFFFFFFFFll;  // bookmarks are 4 bytes
}  // namespace

short Engine::Impl::writeBody(Handle& h, std::string& record, std::int64_t& id, std::string& dup)
{
    Client& c = *h.client;
    Attached& a = *h.att;
    short st;
    for (const Key& k : a.meta.spec.keys) {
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
            s->bindBlob(1, descending ? std::string() : std::string(k.imageLength() + 16, '\xFF'));
            int rc = s->step();
            if (rc == SQLITE_ROW) {
                std::string data, dup;
                if ((st = readRecord(h, s->intAt(1), data, dup)) != status::SUCCESS)
                    return st;
                if (data.size() >= std::size_t(seg->position) + seg->length)
                    top = readAutoIncrement(*seg, reinterpret_cast<const unsigned char*>(data.data()) + seg->position);
            } else if (rc != SQLITE_DONE) {
                return statusFromSqlite(rc);
            }
        }
        writeAutoIncrement(*seg, top + 1, reinterpret_cast<unsigned char*>(&record[0]) + seg->position);
    }
    if ((st = nextPosition(c, a, id)) != status::SUCCESS)
        return st;
    if (id > MAX_POSITION)
        return status::IO_ERROR;
    dup.clear();
    std::vector<std::pair<const Key*, std::string>> entries;
    for (const Key& k : a.meta.spec.keys) {
        std::string entry;
        bool indexed;
        if ((st = newEntry(c, a, k, record, id, true, dup, entry, indexed)) != status::SUCCESS)
            return st;
        if (indexed)
            entries.emplace_back(&k, entry);
    }
    // Nothing is written before the record is known to fit, so that a
    // duplicate leaves nothing to take back (the caller needs no savepoint):
    // the first unique key's entry goes in first, the others are checked.
    const std::pair<const Key*, std::string>* first = nullptr;
    for (const auto& e : entries) {
        if (e.first->duplicates())
            continue;
        if (!first) {
            first = &e;
            continue;
        }
        Stmt* has = keyStmt(c, a, e.first->number, K_HAS);
        if (!has)
            return status::IO_ERROR;
        StmtReset done(*has);
        has->bindBlob(1, e.second.data(), e.second.size());
        const int rc = has->step();
        if (rc == SQLITE_ROW)
            return status::DUPLICATE_KEY;
        if (rc != SQLITE_DONE)
            return statusFromSqlite(rc);
    }
    if (first && (st = insertEntry(c, a, *first->first, first->second, id)) != status::SUCCESS)
        return st;
    Stmt* ins = fileStmt(c, a, S_INSERT_RECORD);
    if (!ins)
        return status::IO_ERROR;
    {
        StmtReset done(*ins);
        ins->bindInt(1, id);
        ins->bindBlob(2, record);
        const std::string kept = storedSequences(a.meta, id, dup);
        if (kept.empty())
            ins->bindNull(3);
        else
            ins->bindBlob(3, kept);
        int rc = ins->step();
        if (rc != SQLITE_DONE)
            return statusFromSqlite(rc) == status::DUPLICATE_KEY ? status::IO_ERROR : statusFromSqlite(rc);
    }
    for (const auto& e : entries)
        if (&e != first && (st = insertEntry(c, a, *e.first, e.second, id)) != status::SUCCESS)
            return st;
    return flushTopSequence(c, a);
}

short Engine::Impl::opInsert(Request& r, Handle& h)
{
    short st;
    Attached& a = *h.att;
    const Key* k;
    std::string record;
    if ((st = writeImage(a.meta.spec, r.data, r.dataSize(), record)) != status::SUCCESS ||
        (st = requestKey(r, a, true, true, k)) != status::SUCCESS)
        return st;
    std::int64_t id = 0;
    std::string dup;
    st = runWrite(*h.client, a, [&]() {
        // The keys may have changed since the checks above (another client).
        if (r.keynum >= 0 && !(k = a.meta.spec.key(r.keynum)))
            return status::INVALID_KEYNUM;
        return writeBody(h, record, id, dup);
    }, true);
    if (st != status::SUCCESS)
        return st;
    // Auto-increment values go back when the image went in its stored form
    // (never the long values, never over a shorter packed image).
    const std::size_t back = replyLength(a.meta.spec, record.size());
    if (back <= r.dataSize()) {
        std::memcpy(r.data, record.data(), back);
        if (a.meta.spec.definition)
            r.setDataLength(back);
    }
    if (k)
        settleOn(r, h, *k, id, record, dup);
    return status::SUCCESS;
}

void Engine::Impl::settleOn(Request& r, Handle& h, const Key& k, std::int64_t id)
{
    // Read back for the sequence of a duplicate entry.
    std::string data, dup;
    if (readRecord(h, id, data, dup) == status::SUCCESS)
        settleOn(r, h, k, id, data, dup);
}

void Engine::Impl::settleOn(Request& r, Handle& h, const Key& k, std::int64_t id, std::string data,
                            const std::string& dup)
{
    std::string entry;
    h.dropCursor();
    h.recordHash = imageHash(data.data(), data.size());
    data.resize(std::max<std::size_t>(data.size(), h.att->meta.spec.recordLength), '\0');
    if (r.keySize() >= k.imageLength())
        keyImage(k, reinterpret_cast<const unsigned char*>(data.data()), r.key);
    h.hasRecord = true;
    h.recordGone = false;
    h.rowid = id;
    h.hasEntry = recordEntry(k, data, dup, entry);
    h.entryKey = k.number;
    h.entry = entry;
}

short Engine::Impl::opInsertExtended(Request& r, Handle& h)
{
    short st;
    Attached& a = *h.att;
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
    std::string lastDup;
    std::vector<std::string> stored(places.size());
    st = runWrite(*h.client, a, [&]() -> short {
        Client& c = *h.client;
        for (std::size_t i = 0; i < places.size(); ++i) {
            std::string& record = stored[i];
            std::string dup;
            std::int64_t id = 0;
            const sqlite3_int64 before = sqlite3_total_changes64(c.db);
            short s = writeImage(a.meta.spec, r.data + places[i].first, places[i].second, record);
            if (s == status::SUCCESS)
                s = writeBody(h, record, id, dup);
            if (s != status::SUCCESS) {
                failure = s;
                // A record fails before its first write (its unique keys are
                // checked first), so the ones before it stay; one that failed
                // half written takes the whole request with it.
                return sqlite3_total_changes64(c.db) != before ? s : status::SUCCESS;
            }
            last = id;
            lastDup.swap(dup);
            ++inserted;
        }
        return status::SUCCESS;
    }, true);
    // The stored forms (auto-increment values filled in) go back only into
    // each record's own place: a packed image is shorter than what it unpacks to.
    for (std::size_t i = 0; st == status::SUCCESS && i < inserted; ++i) {
        const std::size_t back = replyLength(a.meta.spec, stored[i].size());
        if (back <= places[i].second)
            std::memcpy(r.data + places[i].first, stored[i].data(), back);
    }
    if (st != status::SUCCESS)
        inserted = 0;
    else
        st = failure;
    r.reply(&inserted, sizeof inserted);
    const Key* k = a.meta.spec.key(r.keynum);
    if (inserted && r.keynum >= 0 && k)
        settleOn(r, h, *k, last, stored[inserted - 1], lastDup);
    return st;
}

}  // namespace engine
}  // namespace hvn

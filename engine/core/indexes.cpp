// Keys added to and dropped from an existing file (operations 31 and 32).
#include <algorithm>

#include "engine/core/definition.h"
#include "engine/core/engineImpl.h"
#include "engine/core/keyCodec.h"
#include "engine/core/navigation.h"
#include "engine/core/status.h"

namespace hvn {
namespace engine {

namespace {

// The key number given with 128 subtracted asks for the caller's own number
// (create) or for the other keys to keep theirs (drop).
bool flagged(signed char keynum) { return (static_cast<unsigned char>(keynum) & 0x80) != 0; }
// The cast to unsigned comes first: -125 becomes 131 (0x83), so the flag is set and the plain
// number is 3.
int plainNumber(signed char keynum) { return static_cast<unsigned char>(keynum) & 0x7F; }

// Entries already in an index table were built from these fields, so a key counts as kept only
// when its segments agree in them, one by one and in the same order.
bool sameSegments(const Key& x, const Key& y)
{
    if (x.segments.size() != y.segments.size())
        return false;
    for (std::size_t i = 0; i < x.segments.size(); ++i) {
        const Segment& a = x.segments[i];
        const Segment& b = y.segments[i];
        if (a.position != b.position || a.length != b.length || a.type != b.type || a.flags != b.flags ||
            a.nullBit != b.nullBit || a.charset != b.charset)
            return false;
    }
    return true;
}

// A table from a definition gets a key from a new image of its definition:
// the same record, its keys kept, the key `number` added.
bool keyFromDefinition(const unsigned char* data, std::size_t n, const FileSpec& current, int number, Key& key,
                       std::shared_ptr<const TableDefinition>& definition)
{
    FileSpec next;
    // The stored records are not rewritten, so the new image must give the same record length and
    // as many long fields. The definition is looked at only once decoding has succeeded.
    if (!decodeDefinition(data, n, next) || next.recordLength != current.recordLength ||
        next.definition->longFields.size() != current.definition->longFields.size())
        return false;
    // Index tables are named by key number and stay as they are, so each present key must turn up
    // again under its own number.
    for (const Key& k : current.keys) {
        const Key* same = next.key(k.number);
        if (!same || !sameSegments(k, *same))
            return false;
    }
    const Key* added = next.key(number);
    // Together with the loop above, the size test proves that exactly one key is new: with keys 0
    // and 1 and number 2, an image with keys 0 to 3 is refused because 4 is not 3.
    if (!added || current.key(number) || next.keys.size() != current.keys.size() + 1)
        return false;
    key = *added;
    definition = next.definition;
    return true;
}

// A failed prepare skips the step and its code is translated; a finished insert reports
// SQLITE_DONE, not SQLITE_OK.
short writeDefinitionImage(sqlite3* db, const std::string& schema, const std::string& image)
{
    Stmt s;
    int rc = s.prepare(db, "INSERT OR REPLACE INTO " + schema + ".meta VALUES('tabledef',?1)");
    if (rc == SQLITE_OK) {
        s.bindBlob(1, image);
        rc = s.step();
    }
    return rc == SQLITE_DONE ? status::SUCCESS : statusFromSqlite(rc);
}

}  // namespace

// Run before index tables are made, dropped or renamed: prepared statements name those tables, and
// SQLite refuses to drop a table while a statement on the connection is still reading.
void Engine::Impl::forgetKeys(Client& c, Attached& a)
{
    resetCursors(c);
    for (auto& h : handles)
        if (h.second->att && h.second->att->file == a.file) {
            // Other handles on the same file lose their place too, since a remembered entry
            // belongs to a key number that may soon mean another key.
            h.second->dropCursor();
            h.second->navStmts.clear();
            h.second->hasEntry = false;
        }
    a.dropStatements();
}

short Engine::Impl::opCreateIndex(Request& r, Handle& h)
{
    short st;
    Client& c = *h.client;
    Attached& a = *h.att;
    int next = 0;
    // One past the highest number, 0 for a file without keys; gaps are not filled, so keys 0, 1
    // and 4 give 5.
    for (const Key& k : a.meta.spec.keys)
        next = std::max(next, k.number + 1);
    Key key;
    std::shared_ptr<const TableDefinition> definition;
    if (a.meta.spec.definition) {
        if (!keyFromDefinition(r.data, r.dataSize(), a.meta.spec, plainNumber(r.keynum), key, definition))
            return status::CANNOT_CREATE;
    } else if (!decodeKeySpec(r.data, r.dataSize(), a.meta.spec, flagged(r.keynum), next, key)) {
        return status::CANNOT_CREATE;
    }
    forgetKeys(c, a);
    FileSpec spec = a.meta.spec;
    st = runWrite(c, a, [&]() -> short {
        // Asked again inside the write, because another client may have changed the keys since the
        // request was decoded; the spec is copied afresh for the same reason.
        if (a.meta.spec.key(key.number))
            return status::CANNOT_CREATE;
        spec = a.meta.spec;
        if (execSql(c.db, createIndexSql(a.schema, key.number)) != SQLITE_OK)
            return status::IO_ERROR;
        Stmt all, ins, upd;
        if (all.prepare(c.db, "SELECT id, data, dup FROM " + a.schema + ".rec ORDER BY id") != SQLITE_OK ||
            ins.prepare(c.db, "INSERT INTO " + indexTable(a.schema, key.number) + "(e,id) VALUES(?1,?2)") !=
                SQLITE_OK ||
            upd.prepare(c.db, "UPDATE " + a.schema + ".rec SET dup=?2 WHERE id=?1") != SQLITE_OK)
            return status::IO_ERROR;
        std::uint64_t seq = 0;
        int rc;
        while ((rc = all.step()) == SQLITE_ROW) {
            const std::int64_t id = all.intAt(0);
            std::string data = all.stringAt(1), dup = all.stringAt(2), entry;
            if (!recordEntry(key, data, std::string(), entry))
                continue;
            // The last bytes of a duplicate key's entry are its sequence, replaced here. Being
            // big-endian it sorts by value among equal keys: 5 ends in 00 05, 300 in 01 2C.
            if (key.duplicates() && a.meta.format >= 2) {
                // Existing records join their chains in physical order: by
                // their ids, which layout 2 leaves out of the dup column.
                entry.resize(entry.size() - DUPLICATE_SEQUENCE_LENGTH);
                appendSequence(entry, static_cast<std::uint64_t>(id));
            } else if (key.duplicates()) {
                // Existing records join their chains in physical order.
                entry.resize(entry.size() - DUPLICATE_SEQUENCE_LENGTH);
                appendSequence(entry, ++seq);
                // The older layout also keeps the sequence in the record's dup column, under the
                // key's number, so the entry can be built again from the record.
                setDupSequence(dup, key.number, seq);
                upd.bindInt(1, id);
                upd.bindBlob(2, dup);
                int u = upd.step();
                upd.reset();
                if (u != SQLITE_DONE)
                    return statusFromSqlite(u);
            }
            ins.bindBlob(1, entry);
            ins.bindInt(2, id);
            int i = ins.step();
            ins.reset();
            if (i != SQLITE_DONE)
                return statusFromSqlite(i);
        }
        // A scan that stopped on an error must not pass for a complete one, or the spec would name
        // an index that lacks records.
        if (rc != SQLITE_DONE)
            return statusFromSqlite(rc);
        // The list stays ordered by number, which a number chosen by the caller need not follow: 1
        // may join 0 and 2.
        spec.keys.push_back(key);
        std::sort(spec.keys.begin(), spec.keys.end(),
                  [](const Key& x, const Key& y) { return x.number < y.number; });
        if (definition) {
            // The keys of such a table are read from its definition.
            spec.definition = definition;
            const short written = writeDefinitionImage(c.db, a.schema, definition->image);
            if (written != status::SUCCESS)
                return written;
        }
        return writeSpec(c.db, a.schema, spec);
    });
    a.checkedSerial = 0;  // read the keys again
    // The spec in memory changes only after the write succeeded; on failure the old keys stay in
    // force.
    if (st == status::SUCCESS)
        a.meta.spec = spec;
    return st;
}

short Engine::Impl::opDropIndex(Request& r, Handle& h)
{
    short st;
    Client& c = *h.client;
    Attached& a = *h.att;
    const int number = plainNumber(r.keynum);
    const bool renumber = !flagged(r.keynum);
    // Tested before anything is reset, so an unknown number costs no handle its position.
    if (!a.meta.spec.key(number))
        return status::INVALID_KEYNUM;
    forgetKeys(c, a);
    FileSpec spec;
    st = runWrite(c, a, [&]() -> short {
        spec = a.meta.spec;
        auto it = std::find_if(spec.keys.begin(), spec.keys.end(), [&](const Key& k) { return k.number == number; });
        if (it == spec.keys.end())
            return status::INVALID_KEYNUM;
        spec.keys.erase(it);
        if (execSql(c.db, "DROP TABLE " + indexTable(a.schema, number)) != SQLITE_OK)
            return status::IO_ERROR;
        if (renumber) {
            // Ascending order matters, as each rename needs the name below to be free: dropping 1
            // of 0 to 3 frees k1, then k2 becomes k1 and k3 becomes k2.
            for (Key& k : spec.keys)
                if (k.number > number) {
                    const std::string sql = "ALTER TABLE " + indexTable(a.schema, k.number) + " RENAME TO k" +
                                            std::to_string(k.number - 1);
                    if (execSql(c.db, sql) != SQLITE_OK)
                        return status::IO_ERROR;
                    k.number = static_cast<std::uint8_t>(k.number - 1);
                }
        }
        // Duplicate sequences follow their keys' numbers.
        Stmt all, upd;
        if (all.prepare(c.db, "SELECT id, dup FROM " + a.schema + ".rec WHERE dup IS NOT NULL") != SQLITE_OK ||
            upd.prepare(c.db, "UPDATE " + a.schema + ".rec SET dup=?2 WHERE id=?1") != SQLITE_OK)
            return status::IO_ERROR;
        int rc;
        while ((rc = all.step()) == SQLITE_ROW) {
            const std::string dup = all.stringAt(1);
            std::string out;
            // The column is a row of 9-byte blocks, a key number and its 8-byte sequence. Dropping
            // key 1 from blocks for 0, 1 and 3 leaves 18 bytes, for 0 and 2 when renumbering, else
            // for 0 and 3.
            for (std::size_t i = 0; i + 9 <= dup.size(); i += 9) {
                int k = static_cast<unsigned char>(dup[i]);
                if (k == number)
                    continue;
                out.push_back(static_cast<char>(renumber && k > number ? k - 1 : k));
                out.append(dup, i + 1, 8);
            }
            upd.bindInt(1, all.intAt(0));
            // A record with no sequences left goes back to NULL, which the select above passes
            // over.
            if (out.empty())
                upd.bindNull(2);
            else
                upd.bindBlob(2, out);
            int u = upd.step();
            // Reset before the result is judged, so the statement can be bound again for the next
            // record; the code is already held in u.
            upd.reset();
            if (u != SQLITE_DONE)
                return statusFromSqlite(u);
        }
        if (rc != SQLITE_DONE)
            return statusFromSqlite(rc);
        return writeSpec(c.db, a.schema, spec);
    });
    a.checkedSerial = 0;
    if (st == status::SUCCESS)
        a.meta.spec = spec;
    return st;
}

}  // namespace engine
}  // namespace hvn

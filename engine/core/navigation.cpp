/*
 * Keeps the prepared SQL of a file and converts between records, their duplicate sequences and
 * their index entries. Statements are looked up by number in the Attached and prepared on first
 * use, so callers share them and must reset them after use. The dup column is a row of 9-byte
 * items, one key number byte and an 8-byte big-endian sequence. After a record is read,
 * completeSequences fills in what the stored form leaves out; recordEntry needs that full form to
 * rebuild the exact entry, and storedSequences shortens it again for writing.
 */
#include "engine/core/navigation.h"

#include <algorithm>
#include <vector>

#include "engine/core/keyCodec.h"

namespace hvn {
namespace engine {

Stmt* fileStmt(Client& c, Attached& a, int id)
{
    // The SQL text is built only to prepare a statement.
    if (Stmt* kept = a.cached(id))
        return kept;
    const std::string& s = a.schema;
    switch (id) {
    case S_GET_RECORD: return a.stmt(c.db, id, "SELECT data, dup FROM " + s + ".rec WHERE id=?1");
    case S_INSERT_RECORD: return a.stmt(c.db, id, "INSERT INTO " + s + ".rec(id,data,dup) VALUES(?1,?2,?3)");
    case S_UPDATE_RECORD: return a.stmt(c.db, id, "UPDATE " + s + ".rec SET data=?2, dup=?3 WHERE id=?1");
    case S_DELETE_RECORD: return a.stmt(c.db, id, "DELETE FROM " + s + ".rec WHERE id=?1");
    case S_COUNT_RECORDS: return a.stmt(c.db, id, "SELECT count(*) FROM " + s + ".rec");
    case S_TOP_SEQUENCE: return a.stmt(c.db, id, "SELECT v FROM " + s + ".meta WHERE k='sequence'");
    case S_KEEP_TOP_SEQUENCE:
        return a.stmt(c.db, id, "INSERT OR REPLACE INTO " + s + ".meta VALUES('sequence',?1)");
    case S_LAST_POSITION: return a.stmt(c.db, id, "SELECT max(id) FROM " + s + ".rec");
    default: return nullptr;
    }
}

Stmt* keyStmt(Client& c, Attached& a, int key, int which)
{
    // Each key has 16 ids to itself: key 3 with K_AT (6) gives 1000 + 48 + 6 = 1054. A `which` of
    // 16 or more would run into the next key's statements.
    const int id = S_KEY_BASE + 16 * key + which;
    if (Stmt* kept = a.cached(id))
        return kept;
    const std::string t = indexTable(a.schema, key);
    switch (which) {
    case K_INSERT: return a.stmt(c.db, id, "INSERT INTO " + t + "(e,id) VALUES(?1,?2)");
    case K_DELETE: return a.stmt(c.db, id, "DELETE FROM " + t + " WHERE e=?1");
    case K_LAST_BELOW: return a.stmt(c.db, id, "SELECT e, id FROM " + t + " WHERE e<?1 ORDER BY e DESC LIMIT 1");
    case K_FIRST_FROM: return a.stmt(c.db, id, "SELECT e, id FROM " + t + " WHERE e>=?1 ORDER BY e LIMIT 1");
    case K_COUNT: return a.stmt(c.db, id, "SELECT count(*) FROM " + t);
    case K_COUNT_BELOW: return a.stmt(c.db, id, "SELECT count(*) FROM " + t + " WHERE e<?1");
    case K_AT: return a.stmt(c.db, id, "SELECT e, id FROM " + t + " ORDER BY e LIMIT 1 OFFSET ?1");
    case K_HAS: return a.stmt(c.db, id, "SELECT 1 FROM " + t + " WHERE e=?1");
    default: return nullptr;
    }
}

std::uint64_t dupSequence(const std::string& dup, int key)
{
    // Steps over whole items only; a tail shorter than 9 bytes is ignored. Since 0 means absent, 0
    // cannot serve as a real sequence.
    for (std::size_t i = 0; i + 9 <= dup.size(); i += 9)
        if (static_cast<unsigned char>(dup[i]) == key) {
            std::uint64_t v = 0;
            for (std::size_t j = 1; j < 9; ++j)
                v = (v << 8) | static_cast<unsigned char>(dup[i + j]);
            return v;
        }
    return 0;
}

void setDupSequence(std::string& dup, int key, std::uint64_t seq)
{
    // Rebuilds the column without the key's old item and appends the new one, so a key never has
    // two items and a changed one moves to the end.
    std::string out;
    for (std::size_t i = 0; i + 9 <= dup.size(); i += 9)
        if (static_cast<unsigned char>(dup[i]) != key)
            out.append(dup, i, 9);
    if (seq) {
        out.push_back(static_cast<char>(key));
        appendSequence(out, seq);
    }
    dup.swap(out);
}

void completeSequences(const FileMeta& meta, std::int64_t id, std::string& dup)
{
    if (meta.format < 2)
        return;
    // For record 42, a duplicate key without an item gets sequence 42. Sequences already there are
    // kept.
    for (const Key& k : meta.spec.keys)
        if (k.duplicates() && !dupSequence(dup, k.number))
            setDupSequence(dup, k.number, static_cast<std::uint64_t>(id));
}

std::string storedSequences(const FileMeta& meta, std::int64_t id, const std::string& dup)
{
    if (meta.format < 2)
        return dup;
    std::string out;
    // The item is cut out first so that dupSequence reads this very item. In record 42 an item
    // with 42 is dropped and one with 57 stays.
    for (std::size_t i = 0; i + 9 <= dup.size(); i += 9)
        if (dupSequence(dup.substr(i, 9), static_cast<unsigned char>(dup[i])) != static_cast<std::uint64_t>(id))
            out.append(dup, i, 9);
    return out;
}

bool recordEntry(const Key& key, const std::string& record, const std::string& dup, std::string& entry)
{
    std::vector<unsigned char> image(key.imageLength());
    // The furthest byte a segment reads: segments at 0 with length 4 and at 10 with length 8 need
    // 18 bytes.
    std::size_t need = 0;
    for (const Segment& s : key.segments)
        need = std::max<std::size_t>(need, std::size_t(s.position) + s.length);
    if (record.size() < need) {
        // Only a damaged file holds such a record; read it as zero-filled.
        std::string padded = record;
        padded.resize(need, '\0');
        keyImage(key, reinterpret_cast<const unsigned char*>(padded.data()), image.data());
    } else {
        keyImage(key, reinterpret_cast<const unsigned char*>(record.data()), image.data());
    }
    // `entry` is left untouched here, so callers must look at the result before using it.
    if (isNullKey(key, image.data()))
        return false;
    entry = encodeKey(key, image.data());
    // Must be the sequence the entry was written with; another one would give an entry the index
    // does not hold.
    if (key.duplicates())
        appendSequence(entry, dupSequence(dup, key.number));
    return true;
}

std::string pastPrefix(const std::string& prefix)
{
    // Nine FF bytes are one more than a sequence has, so even a sequence of eight FF bytes is
    // shorter and sorts below this bound.
    return prefix + std::string(DUPLICATE_SEQUENCE_LENGTH + 1, '\xFF');
}

}  // namespace engine
}  // namespace hvn

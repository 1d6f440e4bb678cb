// Writing index entries and checking record images, shared by the writes.
#include "engine/core/entries.h"

#include <algorithm>

#include "engine/core/definition.h"
#include "engine/core/keyCodec.h"
#include "engine/core/navigation.h"
#include "engine/core/status.h"

namespace hvn {
namespace engine {


short writeImage(const FileSpec& spec, const unsigned char* p, std::size_t n, std::string& out)
{
    if (spec.definition)
        return definitionRecord(*spec.definition, p, n, out);
    if (n < spec.recordLength)
        return status::BUFFER_TOO_SMALL;
    if (spec.variableLength() && n > MAX_RECORD_LENGTH)
        return status::BUFFER_TOO_SMALL;
    // A fixed-length file keeps exactly its record length.
    if (!spec.variableLength() && n > spec.recordLength)
        n = spec.recordLength;
    out.assign(reinterpret_cast<const char*>(p), n);
    return status::SUCCESS;
}

std::size_t replyLength(const FileSpec& spec, std::size_t stored)
{
    // Long values stay behind the image; operation 93 gives them.
    if (spec.definition && !spec.definition->longFields.empty() && stored > spec.recordLength)
        return spec.recordLength;
    return stored;
}

std::string keyPart(const Key& k, const std::string& entry)
{
    return k.duplicates() ? entry.substr(0, entry.size() - DUPLICATE_SEQUENCE_LENGTH) : entry;
}

namespace {

/// Chains a transaction remembers at most; past it they are read again.
constexpr std::size_t KEPT_SEQUENCES = 1u << 18;

/// One past the last entry of the chain in the file.
short lastSequence(Client& c, Attached& a, const Key& k, const std::string& prefix, std::uint64_t& seq)
{
    Stmt* s = keyStmt(c, a, k.number, K_LAST_BELOW);
    if (!s)
        return status::IO_ERROR;
    StmtReset done(*s);
    s->bindBlob(1, pastPrefix(prefix));
    int rc = s->step();
    seq = 1;
    if (rc == SQLITE_ROW) {
        const std::string last = s->stringAt(0);
        if (last.size() == prefix.size() + DUPLICATE_SEQUENCE_LENGTH && last.compare(0, prefix.size(), prefix) == 0)
            seq = entrySequence(last) + 1;
    } else if (rc != SQLITE_DONE) {
        return statusFromSqlite(rc);
    }
    return status::SUCCESS;
}

// A number the file holds (0 when absent), read once in an SQL transaction:
// another connection may have changed it before, none can while it lasts.
// `serial` names the transaction `value` was read in.
template <class T>
short readOnce(Client& c, Attached& a, int stmt, std::uint64_t& serial, T& value)
{
    if (serial == c.serial)
        return status::SUCCESS;
    Stmt* s = fileStmt(c, a, stmt);
    if (!s)
        return status::IO_ERROR;
    StmtReset done(*s);
    const int rc = s->step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return statusFromSqlite(rc);
    value = rc == SQLITE_ROW ? static_cast<T>(s->intAt(0)) : 0;
    serial = c.serial;
    return status::SUCCESS;
}

// The highest sequence a dup column keeps (layout 2).
short topSequence(Client& c, Attached& a, std::uint64_t& top)
{
    const short st = readOnce(c, a, S_TOP_SEQUENCE, a.topSerial, a.topSequence);
    top = a.topSequence;
    return st;
}

}  // namespace

// A savepoint rolled back may leave the one in memory above the file's: that
// only costs a search more.
short flushTopSequence(Client& c, Attached& a)
{
    const std::uint64_t seq = a.raiseTop;
    a.raiseTop = 0;
    if (seq <= a.topSequence)
        return status::SUCCESS;
    Stmt* s = fileStmt(c, a, S_KEEP_TOP_SEQUENCE);
    if (!s)
        return status::IO_ERROR;
    StmtReset done(*s);
    s->bindInt(1, static_cast<std::int64_t>(seq));
    const int rc = s->step();
    if (rc != SQLITE_DONE)
        return statusFromSqlite(rc);
    a.topSequence = seq;
    return status::SUCCESS;
}

short nextPosition(Client& c, Attached& a, std::int64_t& id)
{
    const short st = readOnce(c, a, S_LAST_POSITION, a.positionSerial, a.lastPosition);
    id = ++a.lastPosition;
    return st;
}

// The next sequence of a duplicate chain: one past its last entry, read once
// in an SQL transaction and counted on from there.  A sequence a rolled-back
// savepoint used is not used again: a chain only needs rising sequences.
short nextSequence(Client& c, Attached& a, const Key& k, const std::string& prefix, std::uint64_t& seq)
{
    if (a.sequenceSerial != c.serial) {
        a.nextSequence.clear();
        a.sequenceSerial = c.serial;
    }
    std::string chain(1, static_cast<char>(k.number));
    chain += prefix;
    auto kept = a.nextSequence.find(chain);
    if (kept != a.nextSequence.end()) {
        seq = kept->second++;
        return status::SUCCESS;
    }
    short st = lastSequence(c, a, k, prefix, seq);
    if (st != status::SUCCESS)
        return st;
    if (a.nextSequence.size() >= KEPT_SEQUENCES)
        a.nextSequence.clear();
    a.nextSequence.emplace(std::move(chain), seq + 1);
    return status::SUCCESS;
}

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
short newEntry(Client& c, Attached& a, const Key& k, const std::string& record, std::int64_t id, bool fresh,
               std::string& dup, std::string& entry, bool& indexed)
{
    std::string none;
    indexed = recordEntry(k, record, none, entry);
    if (!indexed || !k.duplicates())
        return status::SUCCESS;
    const std::string prefix = keyPart(k, entry);
    std::uint64_t seq;
    short st;
    if (a.meta.format < 2) {
        st = nextSequence(c, a, k, prefix, seq);
    } else {
        // The record's id is its sequence wherever that keeps the chain in
        // write order: a new record's id is above every other record's, so
        // only a sequence kept in a dup column can be above it.
        const std::uint64_t own = static_cast<std::uint64_t>(id);
        std::uint64_t top = 0;
        seq = own;
        st = topSequence(c, a, top);
        if (st == status::SUCCESS && !(fresh && own > top)) {
            std::uint64_t next;
            st = lastSequence(c, a, k, prefix, next);
            if (st == status::SUCCESS && next > own) {
                seq = next;
                a.raiseTop = std::max(a.raiseTop, seq);
            }
        }
    }
    if (st != status::SUCCESS)
        return st;
    setDupSequence(dup, k.number, seq);
    entry = prefix;
    appendSequence(entry, seq);
    return status::SUCCESS;
}

}  // namespace engine
}  // namespace hvn

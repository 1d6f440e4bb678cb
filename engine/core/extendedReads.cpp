// Extended reads: many records per call, each decided by the request's
// terms, in key order (get next / previous extended, find forward /
// backward) or physical order (step next / previous extended), and filters
// a server connection prepares once and names by a handle afterwards.
#include <cstring>

#include "engine/core/definition.h"
#include "engine/core/engineImpl.h"
#include "engine/core/entries.h"
#include "engine/core/extendedRequest.h"
#include "engine/core/keyCodec.h"
#include "engine/core/navigation.h"
#include "engine/core/status.h"

namespace hvn {
namespace engine {

using namespace extended;

namespace {

// The numbering carries meaning: readExtended refuses everything from OP_FIND_FORWARD up for the
// default session, and once OP_PREPARE has been handled the same comparison picks out the two find
// operations.
enum : unsigned {
    OP_GET_NEXT_EXT = 36, OP_GET_PREV_EXT = 37, OP_STEP_NEXT_EXT = 38, OP_STEP_PREV_EXT = 39,
    OP_FIND_FORWARD = 72, OP_FIND_BACKWARD = 73, OP_PREPARE = 74,
};
/// Prepared filters one connection may keep.
constexpr std::size_t MAX_PREPARED = 1024;
/// The statements of extended reads, apart from those of the plain reads.
constexpr int STMT_BASE = 100000;
// Stands in for a key number when the scan runs over the record table. It also enters the cache
// number in scanStatement, so it must differ from the number of every real key.
constexpr int PHYSICAL = 255;

// Both forms select the same three columns, so the read loop can take the id from column 1 and the
// data from column 2 whatever the order. Column 0 is the index entry in a keyed scan and just the
// id again in a physical one.
std::string scanSql(const std::string& schema, int key, int bound)
{
    // Indexed by `bound`, as is the physical list below, so both must keep the order of the bound
    // constants. The last two texts have no ?1, which is why readExtended binds nothing for FIRST
    // and LAST.
    static const char* const keyed[] = {
        " WHERE k.e>=?1 ORDER BY k.e", " WHERE k.e>?1 ORDER BY k.e", " WHERE k.e<=?1 ORDER BY k.e DESC",
        " WHERE k.e<?1 ORDER BY k.e DESC", " ORDER BY k.e", " ORDER BY k.e DESC",
    };
    static const char* const physical[] = {
        " WHERE id>=?1 ORDER BY id", " WHERE id>?1 ORDER BY id", " WHERE id<=?1 ORDER BY id DESC",
        " WHERE id<?1 ORDER BY id DESC", " ORDER BY id", " ORDER BY id DESC",
    };
    if (key == PHYSICAL)
        return "SELECT id, id, data FROM " + schema + ".rec" + physical[bound];
    return "SELECT k.e, k.id, r.data FROM " + indexTable(schema, key) + " k JOIN " + schema +
           ".rec r ON r.id=k.id" + keyed[bound];
}

/// Whether a failing first term joined by "and" proves that no record
/// further along the key can match: the term compares the key's leading
/// field in the key's own order.
bool boundsScan(const ReadRequest& req, const Key* k, std::size_t nullBytes, bool forward)
{
    if (!k || req.terms.empty() || k->segments.empty())
        return false;
    // Only a first term that is joined by "and" or stands alone can end the scan, since after an
    // "or" a later term may still match. A null test has no compare function, and a comparison
    // with another field has no fixed limit because its right side changes from record to record.
    const Term& t = req.terms[0];
    if (t.link == LINK_OR || (t.link == LINK_END && req.terms.size() > 1) || !t.compare ||
        (t.logType & WITH_FIELD))
        return false;
    // Descending or alternately collated segments do not follow the order the term's compare uses,
    // and nullable ones are left out too. Segment positions include the null bytes while term
    // positions start after them, hence the sum.
    const Segment& s = k->segments[0];
    if (s.nullable() || (s.flags & (keyFlag::DESCENDING | keyFlag::ALT_COLLATION)) ||
        s.position != nullBytes + t.pos || s.type != t.type)
        return false;
    if (((t.logType & CASE_INSENSITIVE) != 0) != ((s.flags & keyFlag::CASE_INSENSITIVE) != 0))
        return false;
    // A two-byte text term on a four-byte segment still rises with the key, while the other listed
    // types must be compared at their full length. A type not listed never stops a scan early.
    switch (t.type) {
    case 0: if (t.len > s.length) return false; break;      // text: a prefix orders as the whole
    case 1: case 3: case 4: case 14: case 15: if (t.len != s.length) return false; break;
    default: return false;
    }
    // The failing side has to lie ahead of the scan. Reading forward with GREATER, the failing
    // records come before the matching ones, so stopping at the first failure would lose every
    // match.
    const unsigned op = t.logType & OP_MASK;
    return forward ? (op == EQUAL || op == LESS || op == LESS_EQ) : (op == EQUAL || op == GREATER || op == GREATER_EQ);
}

/// With boundsScan: the record failed the first term and lies past its range.
bool pastRange(const Term& t, const char* left, const char* right, bool forward)
{
    // For EQUAL 5 read forward, a record with 3 gives a negative result and the scan goes on,
    // while one with 7 gives a positive result and ends it. LESS and GREATER need no look at
    // `forward` because boundsScan accepts each in one direction only.
    const int c = t.compare(left, right, t.len);
    switch (t.logType & OP_MASK) {
    case EQUAL: return forward ? c > 0 : c < 0;
    case LESS: return c >= 0;
    case LESS_EQ: return c > 0;
    case GREATER: return c <= 0;
    case GREATER_EQ: return c < 0;
    default: return false;
    }
}

}  // namespace

/// A record image laid out for the terms: padded to the record length and,
/// where a term reads a long value, with the address of the value stored
/// behind the image in the field's pointer slot.
class TermImage {
public:
    // Decides once per request whether a term touches the length or the start of the pointer slot
    // of a long field. With a long field at offset 20 and two length bytes, a term covering bytes
    // 20 to 29 does, and each record is then copied. The spec is held by reference and must
    // outlive this object.
    TermImage(const FileSpec& spec, const ReadRequest& req) : m_spec(spec)
    {
        const TableDefinition* def = spec.definition.get();
        if (!def)
            return;
        for (const LongField& lf : def->longFields)
            for (const Term& t : req.terms)
                if (def->nullBytes + t.pos <= lf.offset + lf.lengthBytes && def->nullBytes + t.pos + t.len > lf.offset)
                    m_longs = true;
    }

    // The result is either `data` itself or the internal buffer, which the next call overwrites.
    // Use it before the statement steps again, as the bytes SQLite hands out, and the pointers
    // into them, end there.
    const unsigned char* of(const unsigned char* data, std::size_t size)
    {
        const std::size_t len = m_spec.recordLength;
        if (size >= len && !m_longs)
            return data;
        // A record stored shorter than the record length is filled with zeros, so that terms near
        // its end read zeros and not memory behind the row.
        m_buf.assign(len, 0);
        std::memcpy(m_buf.data(), data, std::min(size, len));
        if (m_longs) {
            // The long values follow the image back to back in the order of longFields, so each
            // start depends on the lengths before it. With a record length of 100 and lengths of
            // 30 and 50 they start at 100 and 130.
            std::size_t at = len;
            for (const LongField& lf : m_spec.definition->longFields) {
                std::uint32_t n = 0;
                for (unsigned i = lf.lengthBytes; i > 0; --i)
                    n = (n << 8) | m_buf[lf.offset + i - 1];
                const unsigned char* p = at <= size ? data + at : data + size;
                if (at + n > size) {
                    // A damaged record: its value is read as empty.
                    std::memset(&m_buf[lf.offset], 0, lf.lengthBytes);
                    n = 0;
                }
                std::memcpy(&m_buf[lf.offset + lf.lengthBytes], &p, sizeof p);
                at += n;
            }
        }
        return m_buf.data();
    }

private:
    const FileSpec& m_spec;
    bool m_longs = false;
    std::vector<unsigned char> m_buf;
};

Stmt* Engine::Impl::scanStatement(Handle& h, int key, int bound)
{
    // Six bounds fit in the eight numbers set aside per key: key 3 with bound 1 is cached under
    // 100025. The handle owns the statement, and one that fails to prepare is dropped again so
    // that the next call retries it.
    std::unique_ptr<Stmt>& s = h.navStmts[STMT_BASE + key * 8 + bound];
    if (!s) {
        s.reset(new Stmt);
        if (s->prepare(h.client->db, scanSql(h.att->schema, key, bound)) != SQLITE_OK) {
            s.reset();
            return nullptr;
        }
    }
    return s.get();
}

short Engine::Impl::opExtended(Request& r, Handle& h, unsigned base)
{
    // A refused request returns no data: the caller's buffer (on a server
    // the room of a grown reply) is not sent back.
    extendedReplied = false;
    const short st = readExtended(r, h, base);
    // The flag decides here and not the status, because a scan that ends with END_OF_FILE,
    // REJECT_LIMIT or REACHED_LIMIT still returns the rows it gathered.
    if (!extendedReplied)
        r.setDataLength(0);
    return st;
}

short Engine::Impl::readExtended(Request& r, Handle& h, unsigned base)
{
    short st;
    Client& c = *h.client;
    Attached& a = *h.att;
    const bool localForm = r.session == DEFAULT_SESSION;
    if (localForm && base >= OP_FIND_FORWARD)
        return status::NOT_SUPPORTED;
    extended::ReadRequest req;
    // The request is decoded before the file is entered, so a malformed one is refused without
    // touching the file. The last argument makes decode ignore the prepared bit while a filter is
    // being prepared.
    if ((st = decode(r.data, r.dataSize(), localForm, req, base == OP_PREPARE)) != status::SUCCESS)
        return st;
    if ((st = enter(c, a)) != status::SUCCESS)
        return st;
    const FileSpec& spec = a.meta.spec;
    if (req.multiKey != (base == op::MULTI_KEY_SEEK))
        return status::BUFFER_TOO_SMALL;
    if (req.multiKey)
        return seekKeys(r, h, req);
    if (base == OP_PREPARE)
        return prepareFilter(r, req, spec);
    // For a prepared read the reject field carries the handle. The request brings its own terms
    // and values, which are bound below; only their number is checked against the kept filter,
    // which supplies the limits and the field list.
    if (req.prepared) {
        auto it = prepared.find(std::make_pair(r.session, req.rejects));
        if (it == prepared.end())
            return UNKNOWN_PREPARED;
        const extended::ReadRequest& kept = *it->second;
        if (kept.terms.size() != req.terms.size())
            return status::BUFFER_TOO_SMALL;
        req.rejects = kept.rejects;
        req.maxRows = kept.maxRows;
        req.fields = kept.fields;
        req.hasTail = true;
    }
    if ((st = bindTerms(req, spec)) != status::SUCCESS)
        return st;

    const bool physical = base == OP_STEP_NEXT_EXT || base == OP_STEP_PREV_EXT;
    const bool forward = base == OP_GET_NEXT_EXT || base == OP_STEP_NEXT_EXT || base == OP_FIND_FORWARD;
    const Key* k = nullptr;
    int bound;
    std::string start;
    if (physical) {
        // Without a current record a step read starts at the end of the file it moves away from:
        // the first record going forward, the last going backward.
        if (!h.hasRecord)
            bound = forward ? FIRST : LAST;
        else if (forward)
            bound = req.withCurrent ? FROM : AFTER;
        else
            bound = req.withCurrent ? UPTO : BEFORE;
    } else if ((st = requestKey(r, a, false, false, k)) != status::SUCCESS) {
        return st;
    } else if (base >= OP_FIND_FORWARD) {
        // The key buffer's value positions the read, its record included.
        std::string image;
        const std::size_t segments = clientKeyImage(spec, *k, r.key, r.keySize(), image);
        if (segments == 0)
            return status::KEY_BUFFER_TOO_SMALL;
        const std::string target = encodePrefix(*k, image, segments);
        bound = forward ? FROM : UPTO;
        // Entries with a duplicate sequence or further segments are longer than the target and
        // sort after it. A backward read from the bare target would miss them, so it starts past
        // the whole prefix; a forward read meets them anyway.
        start = (!forward && (k->duplicates() || segments < k->segments.size())) ? pastPrefix(target) : target;
    } else {
        if ((st = currentEntry(h, *k, start)) != status::SUCCESS)
            return st;
        if (forward)
            bound = req.withCurrent ? FROM : AFTER;
        else
            bound = req.withCurrent ? UPTO : BEFORE;
    }
    Stmt* sp = scanStatement(h, physical ? PHYSICAL : k->number, bound);
    if (!sp)
        return status::IO_ERROR;
    Stmt& s = *sp;
    StmtReset done(s);
    if (bound == FROM || bound == AFTER || bound == UPTO || bound == BEFORE) {
        if (physical)
            s.bindInt(1, h.rowid);
        else
            s.bindBlob(1, start);
    }
    h.dropCursor();

    const std::size_t nullBytes = spec.definition ? spec.definition->nullBytes : 0;
    const std::size_t room = r.dataSize();
    const std::size_t slot = req.noBookmarks ? 0 : BOOKMARK_SLOT;
    const std::uint32_t budget = req.rejects ? req.rejects : OWN_REJECT_BUDGET;
    // The reply counts its rows in two bytes, so a request without a limit gets the largest number
    // that fits, 65535.
    const std::size_t maxRows = req.maxRows ? req.maxRows : 0xFFFF;
    const bool stops = boundsScan(req, k, nullBytes, forward);
    TermImage images(spec, req);
    ReplyRows out(room, slot);
    std::string row;
    std::uint32_t rejected = 0;
    bool examined = false;
    std::int64_t lastId = 0;
    std::string lastEntry;
    std::uint64_t lastHash = 0;
    if (room < out.size())
        return status::BUFFER_TOO_SMALL;
    for (;;) {
        const int rc = s.step();
        if (rc != SQLITE_ROW) {
            st = rc == SQLITE_DONE ? status::END_OF_FILE : statusFromSqlite(rc);
            break;
        }
        const std::int64_t id = s.intAt(1);
        const unsigned char* data = s.blobAt(2);
        const std::size_t size = s.sizeAt(2);
        const unsigned char* image = images.of(data, size);
        const bool match = matches(req, image, nullBytes);
        if (match) {
            rowData(req, spec, image, size, row);
            // A row that does not fit is left for the next request: the
            // position stays on the record before it.
            if (!out.fits(1, row.size())) {
                st = out.rows() ? status::SUCCESS : status::BUFFER_TOO_SMALL;
                break;
            }
            out.add(static_cast<std::uint32_t>(id), row);
        }
        // Reached only once the record has been fully dealt with, so a row that did not fit leaves
        // the position on its predecessor. Rejected records move the position too, which lets the
        // next call continue behind them.
        examined = true;
        lastId = id;
        lastHash = imageHash(data, size);
        if (!physical)
            lastEntry.assign(reinterpret_cast<const char*>(s.blobAt(0)), s.sizeAt(0));
        // A matching row skips the reject count but does not reset it: the budget covers the whole
        // call, not a run of failures in a row.
        if (match) {
            if (out.rows() == maxRows) {
                st = status::SUCCESS;
                break;
            }
            continue;
        }
        if (stops) {
            const Term& t = req.terms[0];
            const unsigned char* fields = image + nullBytes;
            // A null fails the term, but the bytes under it say nothing about the place in key
            // order, so such a record never ends the scan.
            if (!(t.nullBit >= 0 && (image[t.nullBit / 8] >> (t.nullBit % 8)) & 1) &&
                pastRange(t, reinterpret_cast<const char*>(fields + t.pos), req.valueOf(t), forward)) {
                st = REACHED_LIMIT;
                break;
            }
        }
        if (++rejected >= budget) {
            st = REJECT_LIMIT;
            break;
        }
    }
    // When no record was examined, the handle's position fields stay as they were. After a
    // physical read the entry is marked absent and left empty.
    if (examined) {
        h.hasRecord = true;
        h.recordGone = false;
        h.rowid = lastId;
        h.recordHash = lastHash;
        h.entryKey = physical ? -1 : k->number;
        h.hasEntry = !physical;
        h.entry.swap(lastEntry);
    }
    const std::string& reply = out.finish();
    r.reply(reply.data(), reply.size());
    extendedReplied = true;
    return st;
}

short Engine::Impl::prepareFilter(Request& r, extended::ReadRequest& req, const FileSpec& spec)
{
    short st;
    if (req.multiKey)
        return WORKSPACE_TOO_SMALL;
    // Binding here refuses a bad filter at once. The functions it finds are not reused: a later
    // read binds its own terms again.
    if ((st = bindTerms(req, spec)) != status::SUCCESS)
        return st;
    std::uint16_t& next = nextPrepared[r.session];
    std::size_t kept = 0;
    for (auto it = prepared.lower_bound(std::make_pair(r.session, std::uint16_t(0)));
         it != prepared.end() && it->first.first == r.session; ++it)
        ++kept;
    if (kept >= MAX_PREPARED)
        return WORKSPACE_TOO_SMALL;
    // Checked before a handle is taken, so that no filter is kept whose handle the caller could
    // not receive.
    if (r.dataSize() < sizeof next)
        return status::BUFFER_TOO_SMALL;
    // Handles run from 1 and wrap from 65535 back to 1, passing over 0 and those still in use. The
    // loop ends because a session keeps at most MAX_PREPARED of them.
    do {
        if (++next == 0)
            next = 1;
    } while (prepared.count(std::make_pair(r.session, next)));
    prepared[std::make_pair(r.session, next)] = std::make_shared<extended::ReadRequest>(std::move(req));
    r.reply(&next, sizeof next);
    extendedReplied = true;
    return status::SUCCESS;
}

void Engine::Impl::dropPrepared(SessionId session)
{
    nextPrepared.erase(session);
    // The map is ordered by session first, so the filters of one session are neighbours starting
    // at or after handle 0. With the counter gone as well, a session that prepares again starts at
    // handle 1.
    auto it = prepared.lower_bound(std::make_pair(session, std::uint16_t(0)));
    while (it != prepared.end() && it->first.first == session)
        it = prepared.erase(it);
}

}  // namespace engine
}  // namespace hvn

// Multi-key seeks of a server connection: one request names many keys (or
// bookmarks) and gets the records of each back.  Keys that may find several
// records (fewer segments than the key has, or a key with duplicates) tag
// every row with the index of its key; a reply then ends on a key boundary.
#include <cstring>

#include "db/protocol/qorp/tabledef.h"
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

// Matches a key segment to the table's field descriptor by exact position and length. Segment
// positions count the record's leading null bytes while descriptor positions do not, so with 2
// null bytes a segment at 6 looks for a field at 4. A null result makes clientKeyImage stop at
// that segment.
const db::protocol::qorp::fielddef* segmentField(const FileSpec& spec, const Segment& s)
{
    const auto& t = spec.definition->def();
    const db::protocol::qorp::fielddef* fds = t.fieldDefs();
    const std::size_t pos = s.position - spec.definition->nullBytes;
    for (int i = 0; fds && i < t.fieldCount; ++i)
        if (fds[i].pos == pos && fds[i].len == s.length)
            return &fds[i];
    return nullptr;
}

}  // namespace

// Rebuilds the key image from the bytes a client sent and returns how many leading segments were
// complete. Running out of bytes is no error here: the loop stops, and `image` holds just the
// segments counted. seekKeys reads 0 as a short buffer and fewer than the key has as a partial
// key.
std::size_t clientKeyImage(const FileSpec& spec, const Key& k, const unsigned char* p, std::size_t n,
                           std::string& image)
{
    image.clear();
    std::size_t used = 0, at = 0;
    for (const Segment& s : k.segments) {
        if (!spec.definition) {
            // The key image itself.
            if (n - at < s.imageLength())
                break;
            image.append(reinterpret_cast<const char*>(p + at), s.imageLength());
            at += s.imageLength();
            ++used;
            continue;
        }
        // A typed table sends each segment as [null indicator] [2-byte
        // length when variable] data, in the room of the key length.
        const db::protocol::qorp::fielddef* fd = segmentField(spec, s);
        if (!fd)
            break;
        const std::size_t klen = fd->maxKeylen();
        const std::size_t vb = fd->varLenByteForKey();
        // Room for the data alone: a key length of 22 with 2 length bytes leaves 20. A
        // fixed-length field has no length bytes, so its room is the whole key length.
        const std::size_t room = klen > vb ? klen - vb : 0;
        // Zero-filled so that a null or a short value leaves the same bytes behind it each time;
        // equal values must give equal images or the search misses them.
        std::string seg(s.imageLength(), '\0');
        std::size_t v = 0;  // where the value bytes start in `seg`
        if (s.nullable()) {
            if (n - at < 1)
                break;
            const bool isNull = p[at] != 0;
            ++at;
            if (isNull) {
                if (n - at < room)
                    break;
                // A null keeps only its indicator, 1, in front of zeros.
                seg[0] = 1;
                at += room;
                image += seg;
                ++used;
                continue;
            }
            v = 1;
        }
        if (vb) {
            if (n - at < 2 + room)
                break;
            // The client's length is two bytes, low byte first: 2C 01 is 300. It is capped at the
            // room so that the copy below stays inside the bytes just checked.
            const std::size_t len = std::min<std::size_t>(p[at] | (p[at + 1] << 8), room);
            const std::size_t prefix = fd->varLenBytes();
            if (prefix + len > s.length)
                break;
            // The record's own length prefix may be one byte or two, unlike the client's fixed
            // two, so it is written anew in the field's width before the data.
            seg[v] = static_cast<char>(len & 0xFF);
            if (prefix > 1)
                seg[v + 1] = static_cast<char>(len >> 8);
            std::memcpy(&seg[v + prefix], p + at + 2, len);
            at += 2 + room;
        } else {
            if (n - at < klen)
                break;
            // The copy is limited to the segment, but the input moves on by the full key length so
            // that the next segment starts at the right byte.
            std::memcpy(&seg[v], p + at, std::min<std::size_t>(klen, s.length));
            at += klen;
        }
        image += seg;
        ++used;
    }
    return used;
}

/// The entry prefix of the first `segments` segments of a key image.
std::string encodePrefix(const Key& k, const std::string& image, std::size_t segments)
{
    // Segments encode to fixed widths one after the other, so the result is byte for byte the
    // start of every full entry with these values. `image` must hold at least `segments` whole
    // segments, which the count from clientKeyImage ensures.
    std::string out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(image.data());
    for (std::size_t i = 0; i < segments; ++i) {
        encodeSegment(k.segments[i], p, out);
        p += k.segments[i].imageLength();
    }
    return out;
}

// Serves the keys in request order: all prefixes are encoded first, then each key is looked up and
// its rows are added to one reply. REACHED_LIMIT means that every key was served, SUCCESS that the
// reply filled up and the client has to ask again for the rest.
short Engine::Impl::seekKeys(Request& r, Handle& h, const ReadRequest& req)
{
    short st;
    Attached& a = *h.att;
    const FileSpec& spec = a.meta.spec;
    const bool bookmarks = req.withCurrent;
    const Key* k = nullptr;
    // Bookmarks need no key. `k` stays null for them, and the code below relies on that to skip
    // the scan statement and the entry.
    if (!bookmarks && (st = requestKey(r, a, false, false, k)) != status::SUCCESS)
        return st;
    ReadRequest bound = req;
    if ((st = bindTerms(bound, spec)) != status::SUCCESS)
        return st;
    // The keys and whether one may find several records.
    std::vector<std::string> prefixes(req.keys.size());
    bool several = false;
    for (std::size_t i = 0; i < req.keys.size() && !bookmarks; ++i) {
        const SeekKey& sk = req.keys[i];
        std::string image;
        const std::size_t segments = clientKeyImage(
            spec, *k, reinterpret_cast<const unsigned char*>(req.bytes.data()) + sk.at, sk.len, image);
        if (segments == 0)
            return status::BUFFER_TOO_SMALL;
        // One partial key switches the whole request to tagged rows: if the keys of a
        // three-segment key arrive with 3, 2 and 3 segments, the rows of all three carry a key
        // index instead of a bookmark.
        several = several || segments < k->segments.size();
        prefixes[i] = encodePrefix(*k, image, segments);
    }
    several = several || (k && k->duplicates());
    // The slot in front of a row holds either the bookmark or the key index, so it can be left out
    // only when the client wants no bookmarks and no tags are needed.
    const std::size_t slot = (req.noBookmarks && !several) ? 0 : BOOKMARK_SLOT;
    const std::size_t maxRows = req.maxRows ? req.maxRows : 0xFFFF;
    ReplyRows out(r.dataSize(), slot);
    if (r.dataSize() < out.size())
        return status::BUFFER_TOO_SMALL;
    Stmt* scan = k ? scanStatement(h, k->number, FROM) : nullptr;
    if (k && !scan)
        return status::IO_ERROR;
    std::string row, data, dup;
    std::int64_t lastId = 0;
    std::string lastEntry;
    std::uint64_t lastHash = 0;
    bool found = false;
    st = REACHED_LIMIT;  // every key of the request served
    for (std::size_t i = 0; i < req.keys.size(); ++i) {
        // State before this key, put back below if its rows do not all fit.
        const std::size_t rowsBefore = out.rows(), sizeBefore = out.size();
        const bool foundBefore = found;
        const std::int64_t idBefore = lastId;
        const std::uint64_t hashBefore = lastHash;
        const std::string entryBefore = lastEntry;
        bool full = false;
        const std::uint32_t tag = static_cast<std::uint32_t>(i);
        std::size_t hits = 0;
        if (bookmarks) {
            std::uint32_t id = 0;
            const SeekKey& sk = req.keys[i];
            // A bookmark of any other length leaves `id` at 0, which counts as not found and gives
            // an empty row rather than an error.
            if (sk.len == sizeof id)
                std::memcpy(&id, req.bytes.data() + sk.at, sizeof id);
            short rs = id ? readRecord(h, id, data, dup) : status::NOT_FOUND;
            if (rs != status::SUCCESS && rs != status::NOT_FOUND)
                return rs;
            if (rs == status::SUCCESS) {
                // The row is built from a zero-padded copy but told the stored length, and the
                // hash covers the stored bytes alone, as in deliver.
                const std::size_t stored = data.size();
                std::string image = data;
                if (image.size() < spec.recordLength)
                    image.resize(spec.recordLength, '\0');
                rowData(bound, spec, reinterpret_cast<const unsigned char*>(image.data()), stored, row);
                full = !out.fits(1, row.size());
                if (!full) {
                    out.add(id, row);
                    found = true;
                    lastId = id;
                    lastHash = imageHash(data.data(), data.size());
                    lastEntry.clear();
                    ++hits;
                }
            }
        } else {
            // One statement serves all keys; the reset at the end of each pass lets the next key
            // bind its own prefix.
            StmtReset done(*scan);
            scan->bindBlob(1, prefixes[i]);
            const std::string& prefix = prefixes[i];
            for (;;) {
                const int rc = scan->step();
                if (rc != SQLITE_ROW) {
                    if (rc != SQLITE_DONE)
                        return statusFromSqlite(rc);
                    break;
                }
                const unsigned char* e = scan->blobAt(0);
                const std::size_t es = scan->sizeAt(0);
                // The scan reads upward from the prefix, so the first entry that does not begin
                // with it ends this key's matches.
                if (es < prefix.size() || std::memcmp(e, prefix.data(), prefix.size()) != 0)
                    break;
                if (!several && es - (k->duplicates() ? DUPLICATE_SEQUENCE_LENGTH : 0) != prefix.size())
                    break;
                const std::int64_t id = scan->intAt(1);
                const unsigned char* d = scan->blobAt(2);
                const std::size_t ds = scan->sizeAt(2);
                if (ds < spec.recordLength) {
                    std::string padded(reinterpret_cast<const char*>(d), ds);
                    padded.resize(spec.recordLength, '\0');
                    rowData(bound, spec, reinterpret_cast<const unsigned char*>(padded.data()), ds, row);
                } else {
                    rowData(bound, spec, d, ds, row);
                }
                if (!out.fits(1, row.size()) || out.rows() >= maxRows) {
                    full = true;
                    break;
                }
                out.add(several ? tag : static_cast<std::uint32_t>(id), row);
                found = true;
                lastId = id;
                // The hash and the entry are taken now because SQLite's column pointers die with
                // the next step.
                lastHash = imageHash(d, ds);
                lastEntry.assign(reinterpret_cast<const char*>(e), es);
                ++hits;
                // A complete key without duplicates can match one record at most.
                if (!several)
                    break;
            }
        }
        // A miss still takes a row, so the client can tell which keys found nothing. That row has
        // to pass the same size and count limits.
        if (!full && hits == 0) {
            // A key without record: a row without data.
            if (!out.fits(1, 0) || out.rows() >= maxRows)
                full = true;
            else
                out.add(several ? tag : 0, std::string());
        }
        // If keys 0 and 1 fit and key 2 fails at its third row, the two rows of key 2 are taken
        // out and the reply ends after key 1. If key 0 itself does not fit, no row is left and the
        // status is BUFFER_TOO_SMALL.
        if (full) {
            // Rows end on a key boundary: this key goes again in the next request.
            out.truncate(rowsBefore, sizeBefore);
            found = foundBefore;
            lastId = idBefore;
            lastHash = hashBefore;
            lastEntry = entryBefore;
            st = out.rows() ? status::SUCCESS : status::BUFFER_TOO_SMALL;
            break;
        }
    }
    // The handle moves to the last record found, as after a single read. If no key found one, its
    // position stays as it was. A bookmark read leaves no entry, so a later get-next works it out
    // from the record.
    if (found) {
        h.dropCursor();
        h.hasRecord = true;
        h.recordGone = false;
        h.rowid = lastId;
        h.recordHash = lastHash;
        h.hasEntry = k != nullptr && !lastEntry.empty();
        h.entryKey = k ? k->number : -1;
        h.entry.swap(lastEntry);
    }
    const std::string& reply = out.finish();
    r.reply(reply.data(), reply.size());
    extendedReplied = true;
    return st;
}

}  // namespace engine
}  // namespace hvn

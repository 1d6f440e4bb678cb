/*
 * Translates between the packed description of a table (a header, then one block per key segment)
 * and FileSpec, and decides which keys a table may have. Both decoders read blocks through readKey
 * and pass the result to validKey, which measures segments against the record length and so needs
 * that set first. A decoder that returns false may leave its output partly filled, so callers must
 * not use it. encodeFileSpec writes key numbers and types out explicitly, which lets the stored
 * form be read back without relying on the order of keys.
 */
#include "engine/core/fileSpec.h"

#include <cstring>
#include <set>

namespace hvn {
namespace engine {

namespace {

bool keyableType(std::uint8_t type)
{
    // Notes, variable tails, bit fields, long values and fixed binaries are
    // never key segments.
    switch (type) {
    case 12: case 13: case 16: case 21: case 50: case 51: case 53: case 60: case 61:
        return false;
    default:
        return true;
    }
}

bool autoIncType(std::uint8_t type) { return type == 15 || type == 52; }

// Positions count from 1 in the block and from 0 in memory, so 1 becomes 0. readKey refuses
// position 0 beforehand, as it would wrap to 65535.
Segment segmentFromWire(const layout::keySpec& w)
{
    Segment s;
    s.position = static_cast<std::uint16_t>(w.keyPos - 1);
    s.length = w.keyLen;
    s.flags = w.keyFlags;
    // Without the extended flag the block names no type of its own: the binary flag then selects
    // type 14, and its absence type 0.
    if (w.keyFlags & keyFlag::EXTENDED_TYPE)
        s.type = w.extendedType;
    else
        s.type = (w.keyFlags & keyFlag::BINARY) ? 14 : 0;
    s.nullValue = w.nullValue;
    s.acsNumber = w.acsNo;
    return s;
}

// Reads the segments of one key starting at block `index`; advances it.
bool readKey(const unsigned char* data, std::size_t length, std::size_t& offset, Key& key,
             std::uint8_t& manualNumber)
{
    // A key ends at the first block without the SEGMENTED flag, so a key of three segments carries
    // it on the first two. Data that runs out, or a key that goes on beyond MAX_SEGMENTS, is
    // refused before the next block is copied.
    for (;;) {
        if (offset + sizeof(layout::keySpec) > length || key.segments.size() >= MAX_SEGMENTS)
            return false;
        layout::keySpec w;
        std::memcpy(&w, data + offset, sizeof w);
        offset += sizeof w;
        if (w.keyPos == 0)
            return false;
        // The key number is taken from the first block; the copies in later blocks are ignored.
        if (key.segments.empty())
            manualNumber = w.keyNo;
        key.segments.push_back(segmentFromWire(w));
        if (!(w.keyFlags & keyFlag::SEGMENTED))
            return true;
    }
}

}  // namespace

std::size_t Key::imageLength() const
{
    std::size_t n = 0;
    for (const Segment& s : segments)
        n += s.imageLength();
    return n;
}

// Returns a segment only for a key of exactly one segment, else null. validKey rejects these types
// inside longer keys.
const Segment* Key::autoIncrement() const
{
    if (segments.size() == 1 && autoIncType(segments[0].type))
        return &segments[0];
    return nullptr;
}

// Searches by number, not by place, because manual numbers may leave gaps. The pointer leads into
// `keys` and is invalid once that vector grows.
const Key* FileSpec::key(int number) const
{
    for (const Key& k : keys)
        if (k.number == number)
            return &k;
    return nullptr;
}

std::size_t FileSpec::segmentCount() const
{
    std::size_t n = 0;
    for (const Key& k : keys)
        n += k.segments.size();
    return n;
}

bool validKey(const FileSpec& spec, const Key& key)
{
    if (key.segments.empty() || key.number >= MAX_KEYS || key.imageLength() > MAX_KEY_LENGTH)
        return false;
    // Duplicates, modifiability and the null flags are the whole key's and
    // are read from its first segment (Key::flags); later segments' copies
    // of them are not checked.
    for (const Segment& s : key.segments) {
        // The segment must end within the record: with a record length of 100, position 96 and
        // length 4 just fit, while length 5 is refused.
        if (s.length == 0 || std::size_t(s.position) + s.length > spec.recordLength)
            return false;
        if (!keyableType(s.type))
            return false;
    }
    if (key.segments.size() > 1)
        for (const Segment& s : key.segments)
            if (autoIncType(s.type))
                return false;
    // An autoincrement key holds at most 8 bytes and must be unique.
    if (const Segment* a = key.autoIncrement())
        if (a->length > 8 || key.duplicates())
            return false;
    return true;
}

bool decodeFileSpec(const unsigned char* data, std::size_t length, FileSpec& spec,
                    bool storedForm)
{
    if (!data || length < sizeof(layout::fileSpecHeader))
        return false;
    layout::fileSpecHeader h;
    std::memcpy(&h, data, sizeof h);
    if (h.recLen == 0 || h.indexCount > MAX_KEYS)
        return false;
    // A page size the format knows (stored files keep theirs): records live
    // in SQLite, but a spec with no valid page size is a broken request.
    if (!storedForm && (h.pageSize < MIN_PAGE_SIZE || h.pageSize > MAX_PAGE_SIZE || h.pageSize % MIN_PAGE_SIZE))
        return false;
    // The record length has to be in place before the loop, since validKey checks each key against
    // it.
    spec = FileSpec();
    spec.recordLength = h.recLen;
    spec.pageSize = h.pageSize;
    spec.fileFlags = h.fileFlags;
    spec.preAllocation = h.preAlloc;
    // The stored form always takes the numbers in the blocks, whatever the file flag says, because
    // encodeFileSpec writes them for all keys. Otherwise keys are numbered 0, 1, 2 in order of
    // arrival.
    const bool manual = storedForm || (h.fileFlags & fileFlag::MANUAL_KEY_NUMBERS) != 0;
    std::size_t offset = sizeof h;
    std::set<int> numbers;
    for (unsigned i = 0; i < h.indexCount; ++i) {
        Key key;
        std::uint8_t manualNumber = 0;
        if (!readKey(data, length, offset, key, manualNumber))
            return false;
        key.number = static_cast<std::uint8_t>(manual ? manualNumber : i);
        // The insert fails on a number already seen, so two keys with the same manual number make
        // the whole description invalid.
        if (!validKey(spec, key) || !numbers.insert(key.number).second)
            return false;
        spec.keys.push_back(key);
    }
    return true;
}

// Decodes a single key to be added to `spec`. Its number comes from the block or from the caller,
// and one the table already uses is refused. Bytes after the key's last block are not looked at.
bool decodeKeySpec(const unsigned char* data, std::size_t length, const FileSpec& spec,
                   bool manualNumber, int number, Key& key)
{
    std::size_t offset = 0;
    std::uint8_t manual = 0;
    key = Key();
    if (!data || !readKey(data, length, offset, key, manual))
        return false;
    key.number = static_cast<std::uint8_t>(manualNumber ? manual : number);
    return validKey(spec, key) && !spec.key(key.number);
}

std::string encodeFileSpec(const FileSpec& spec)
{
    // Sized for one block per segment and filled with zeros; the record and key counts stay zero
    // here and are filled in by opStat.
    std::string out(sizeof(layout::fileSpecHeader) + sizeof(layout::keySpec) * spec.segmentCount(), '\0');
    layout::fileSpecHeader h{};
    h.recLen = spec.recordLength;
    h.pageSize = spec.pageSize;
    h.indexCount = static_cast<std::uint16_t>(spec.keys.size());
    h.fileFlags = spec.fileFlags;
    h.preAlloc = spec.preAllocation;
    std::memcpy(&out[0], &h, sizeof h);
    std::size_t offset = sizeof h;
    for (const Key& k : spec.keys) {
        for (std::size_t i = 0; i < k.segments.size(); ++i) {
            const Segment& s = k.segments[i];
            layout::keySpec w{};
            w.keyPos = static_cast<std::uint16_t>(s.position + 1);
            w.keyLen = s.length;
            // SEGMENTED is worked out afresh from the segment's place, so a stale copy in the
            // flags cannot join two keys. EXTENDED_TYPE is always set, so a key that arrived with
            // only the binary flag goes out as type 14 by name.
            w.keyFlags = static_cast<std::uint16_t>((s.flags & ~keyFlag::SEGMENTED) |
                                                 (i + 1 < k.segments.size() ? keyFlag::SEGMENTED : 0) |
                                                 keyFlag::EXTENDED_TYPE);
            w.extendedType = s.type;
            w.nullValue = s.nullValue;
            w.keyNo = k.number;
            w.acsNo = s.acsNumber;
            std::memcpy(&out[offset], &w, sizeof w);
            offset += sizeof w;
        }
    }
    return out;
}

}  // namespace engine
}  // namespace hvn

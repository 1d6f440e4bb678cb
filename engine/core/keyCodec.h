#pragma once
// Key images and their index entries.  A key image is the key's segments as
// they stand in the record, one after the other.  Its entry is a byte string
// whose unsigned byte order (memcmp, SQLite's BLOB order) is exactly the
// key's order: every segment is encoded by its type into a fixed-width form,
// descending segments are inverted.  Entries of a key with duplicates carry an
// 8-byte big-endian sequence number behind the key bytes so that equal keys
// keep the order in which they were written.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/fileSpec.h"

namespace hvn {
namespace engine {

constexpr std::size_t DUPLICATE_SEQUENCE_LENGTH = 8;

/// Appends the order-preserving form of one segment value (`seg.length`
/// bytes at `raw`).
void encodeSegment(const Segment& seg, const unsigned char* raw, std::string& out);

/// The entry bytes of a key image (without a duplicate sequence).
std::string encodeKey(const Key& key, const unsigned char* image);

/// Copies the key image of `record` (at least the record length) to `image`.
void keyImage(const Key& key, const unsigned char* record, unsigned char* image);

/// True when the key leaves this image out of its index (null key flags).
bool isNullKey(const Key& key, const unsigned char* image);

/// Appends a duplicate sequence number.
void appendSequence(std::string& entry, std::uint64_t seq);

/// The sequence number at the end of a duplicate entry.
std::uint64_t entrySequence(const std::string& entry);

/// Reads an auto-increment value (little-endian, signed or unsigned by type).
std::int64_t readAutoIncrement(const Segment& seg, const unsigned char* raw);
/// Writes an auto-increment value in the segment's width.
void writeAutoIncrement(const Segment& seg, std::int64_t value, unsigned char* raw);

}  // namespace engine
}  // namespace hvn

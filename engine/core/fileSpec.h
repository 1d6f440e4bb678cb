#pragma once
// The file spec of operation 14 and its decoded form.  The wire form
// is a 16-byte header followed by one 16-byte block per key segment (keys in
// order, the segments of a key in order, a segment with the "segmented" flag
// followed by the next segment of the same key).  The statistics reply of
// operation 15 uses the same layout.  Little-endian throughout.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/protocol/qorp/sharedLayout.h"

namespace hvn {
namespace engine {

// The wire form is the shared layout of the create spec.
namespace layout = hvn::db::layout;

/// Key segment flags.
namespace keyFlag {
enum : std::uint16_t {
    DUPLICATES = 0x0001,
    MODIFIABLE = 0x0002,
    BINARY = 0x0004,          // without EXTENDED_TYPE: unsigned binary, else string
    NULL_ALL = 0x0008,        // not indexed when every segment holds the null value
    SEGMENTED = 0x0010,       // another segment of the same key follows
    ALT_COLLATION = 0x0020,
    DESCENDING = 0x0040,
    SUPPLEMENTAL = 0x0080,
    EXTENDED_TYPE = 0x0100,
    NULL_ANY = 0x0200,        // not indexed when any segment holds the null value
    CASE_INSENSITIVE = 0x0400,
};
}

/// File flags the engine interprets.
namespace fileFlag {
enum : std::uint16_t { VARIABLE_LENGTH = 0x0001, MANUAL_KEY_NUMBERS = 0x0400 };
}

constexpr std::size_t MAX_KEYS = 119;
constexpr std::size_t MAX_SEGMENTS = 119;
/// Longest key image: the key buffer of a typed table holds 1023 bytes.
constexpr std::size_t MAX_KEY_LENGTH = 1023;
/// Page sizes a created file may name: multiples of the smallest.
constexpr std::uint16_t MIN_PAGE_SIZE = 512;
constexpr std::uint16_t MAX_PAGE_SIZE = 16384;
/// Largest record image of a variable-length file.
constexpr std::size_t MAX_RECORD_LENGTH = 16u * 1024u * 1024u;

struct Segment {
    std::uint16_t position = 0;  // 0-based offset in the record
    std::uint16_t length = 0;
    std::uint16_t flags = 0;
    std::uint8_t type = 0;       // key type (field type code)
    std::uint8_t nullValue = 0;
    std::uint8_t acsNumber = 0;
    /// Tables from a definition: the field's bit in the record's null
    /// bitmap (-1: not nullable), and the character set of a text field
    /// (0: single-byte text) for a case-insensitive order.
    std::int16_t nullBit = -1;
    std::uint8_t charset = 0;

    bool nullable() const { return nullBit >= 0; }
    /// Bytes of the segment in a key image: a nullable segment begins with
    /// a null indicator byte (1 = null, the value bytes then zero).
    std::size_t imageLength() const { return length + (nullable() ? 1u : 0u); }
};

struct Key {
    std::uint8_t number = 0;     // key number the operations use
    std::vector<Segment> segments;

    std::uint16_t flags() const { return segments.empty() ? 0 : segments[0].flags; }
    bool duplicates() const { return (flags() & keyFlag::DUPLICATES) != 0; }
    bool modifiable() const { return (flags() & keyFlag::MODIFIABLE) != 0; }
    /// Bytes of the key image (the segments' record bytes in a row).
    std::size_t imageLength() const;
    /// The auto-increment segment of a one-segment key, or NULL.
    const Segment* autoIncrement() const;
};

struct TableDefinition;

struct FileSpec {
    std::uint16_t recordLength = 0;
    std::uint16_t pageSize = 0;
    std::uint16_t fileFlags = 0;
    std::uint16_t preAllocation = 0;
    std::vector<Key> keys;  // ordered by key number
    /// Set for a table made from a table definition (definition.h).
    std::shared_ptr<const TableDefinition> definition;

    bool variableLength() const { return (fileFlags & fileFlag::VARIABLE_LENGTH) != 0; }
    /// The key with that number, or NULL.
    const Key* key(int number) const;
    std::size_t segmentCount() const;
};

/// Decodes a create request of `length` bytes.  Returns false (the request
/// is refused with status 25) when it is short, inconsistent or names keys
/// the engine cannot keep.  `storedForm` takes every key number from its
/// first segment block (the form encodeFileSpec writes).
bool decodeFileSpec(const unsigned char* data, std::size_t length, FileSpec& spec,
                    bool storedForm = false);

/// Decodes the segment blocks of a create-index request into one key.  The
/// key number is taken from the first block when `manualNumber`, else it is
/// `number`.
bool decodeKeySpec(const unsigned char* data, std::size_t length, const FileSpec& spec,
                   bool manualNumber, int number, Key& key);

/// Checks a key against the record layout.
bool validKey(const FileSpec& spec, const Key& key);

/// The wire form (header and segments); counts are left 0.
std::string encodeFileSpec(const FileSpec& spec);

}  // namespace engine
}  // namespace hvn

#pragma once
// Tables made from a table definition image (operation 14 with key number 1
// or 2) rather than from a file spec.  The image (388-byte header,
// 124-byte field definitions, 26-byte key definitions) is checked before
// any of it is used, kept as it came (operation 98 returns it) and read to
// derive the record layout and the keys:
//   - a record is the null bitmap and the fields in the definition's form;
//     a write may send it packed (shorter than the record length), and it is
//     expanded before it is stored;
//   - long-value fields (types 50, 51, 60, 61) hold their length and an
//     address; a write carries the values behind the record image in field
//     order, and the stored record keeps them behind its image;
//   - each key segment is ordered by its field's type and character set.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/fileSpec.h"

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
struct tabledef;
}
}  // namespace protocol
}  // namespace db

namespace engine {

/// A long-value field of a record: where its length bytes start, how many
/// there are (then BLOB_FIELD_PTR_SIZE address bytes), its field number.
struct LongField {
    std::uint16_t offset = 0;
    std::uint8_t lengthBytes = 0;
    std::uint16_t fieldNum = 0;
};

struct TableDefinition {
    std::string image;   // as the client sent it (valid)
    std::string layout;  // a copy with the derived layout (tabledef block)
    std::uint16_t recordLength = 0;
    std::uint8_t nullBytes = 0;
    std::vector<LongField> longFields;

    const db::protocol::qorp::tabledef& def() const;
};

/// Checks a definition image of `n` bytes and derives the table's
/// spec (record length, keys) with `spec.definition` set.  False
/// when the image is short, its counts, lengths or field numbers are out of
/// range, or a key cannot be kept.
bool decodeDefinition(const unsigned char* image, std::size_t n, FileSpec& spec);

/// The stored form of a record offered for a write: 0, or 22 when the image
/// is too short, does not unpack, or its long values do not match its
/// lengths.  Tables without a definition keep their rules (entries.h).
short definitionRecord(const TableDefinition& def, const unsigned char* p, std::size_t n, std::string& out);

/// The long values of a stored record as a long-value reply body: the
/// header without its address (total length, rows 1, values per row, current
/// row 0), then each value (length, row 0, two reserved bytes, the bytes).
std::string longValueReply(const TableDefinition& def, const std::string& stored);

}  // namespace engine
}  // namespace hvn

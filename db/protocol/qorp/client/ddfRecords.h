#pragma once
// Records of the data-dictionary files: "FILE.DDF" (one per table),
// "FIELD.DDF" (one per field) and "INDEX.DDF" (one per key segment).  Stored
// files: packed, little-endian; texts are padded with blanks and have no
// terminator.

#include <cstddef>
#include <cstdint>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

constexpr std::size_t DDF_NAME_SIZE = 20;
constexpr std::size_t DDF_LOCATION_SIZE = 64;

#pragma pack(push, 1)
struct fileDdfRecord
{
    std::uint16_t id;                  //  0 dictionary table id (the definition's ddfid)
    char name[DDF_NAME_SIZE];          //  2 table name
    char location[DDF_LOCATION_SIZE];  // 22 file name or path of the table
    std::uint16_t flags;               // 86 file flags
    std::uint8_t reserved[9];          // 88 zeros
};

struct fieldDdfRecord
{
    std::uint16_t id;          //  0 dictionary field id (the field's ddfid)
    std::uint16_t fileId;      //  2 id of the table's FILE.DDF record
    char name[DDF_NAME_SIZE];  //  4 field name
    std::uint8_t dataType;     // 24 type code
    std::uint16_t offset;      // 25 offset of the field in the record
    std::uint16_t size;        // 27 length in bytes
    std::uint8_t decimals;     // 29
    std::uint16_t flags;       // 30 written as 0
};

struct indexDdfRecord
{
    std::uint16_t fileId;   // 0 id of the table's FILE.DDF record
    std::uint16_t fieldId;  // 2 id of the segment's FIELD.DDF record
    std::uint16_t number;   // 4 key number (index of the key definition)
    std::uint16_t part;     // 6 segment number within the key
    std::uint16_t flags;    // 8 segment flags
};
#pragma pack(pop)

static_assert(sizeof(fileDdfRecord) == 97, "FILE.DDF record is 97 bytes");
static_assert(offsetof(fileDdfRecord, flags) == 86, "FILE.DDF flags at 86");
static_assert(sizeof(fieldDdfRecord) == 32, "FIELD.DDF record is 32 bytes");
static_assert(offsetof(fieldDdfRecord, offset) == 25 && offsetof(fieldDdfRecord, flags) == 30,
              "FIELD.DDF offsets");
static_assert(sizeof(indexDdfRecord) == 10, "INDEX.DDF record is 10 bytes");

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

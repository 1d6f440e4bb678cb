#pragma once
// Typed view of the long-value header that operation 93 returns by address
// (layout in sharedLayout.h).  The library keeps the header until its next
// call on the same connection; readers advance nextField as they take values.

#include "db/protocol/qorp/sharedLayout.h"

#include <cstddef>
#include <cstdint>

namespace hvn {
namespace db {

#pragma pack(push, 1)
/// One long value: its length, its row number, two reserved bytes and then
/// the bytes.
struct blobField
{
    std::uint32_t size;
    std::uint16_t fieldNum;
    std::uint16_t reserved;

    const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(this + 1); }
    const blobField* next() const
    {
        return reinterpret_cast<const blobField*>(data() + size);
    }
};

struct blobHeader
{
    std::uint32_t dataSize;     ///< total length of the values
    std::uint16_t rows;
    std::uint16_t fieldCount;   ///< values per row
    std::uint16_t curRow;       ///< below rows
    std::uint64_t nextField;    ///< address of the next blobField

    const blobField* nextFieldPtr() const
    {
        return reinterpret_cast<const blobField*>(static_cast<std::uintptr_t>(nextField));
    }
};
#pragma pack(pop)

static_assert(sizeof(blobField) == layout::BLOB_VALUE_HEADER, "long-value header of a value");
static_assert(sizeof(blobHeader) == layout::BLOB_HEADER_SIZE, "long-value header");
static_assert(offsetof(blobHeader, rows) == layout::BLOB_HEADER_ROWS &&
                  offsetof(blobHeader, fieldCount) == layout::BLOB_HEADER_FIELD_COUNT &&
                  offsetof(blobHeader, curRow) == layout::BLOB_HEADER_CUR_ROW &&
                  offsetof(blobHeader, nextField) == layout::BLOB_HEADER_NEXT_FIELD,
              "offsets of the long-value header");

}  // namespace db
}  // namespace hvn

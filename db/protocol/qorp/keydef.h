#pragma once
// Key definitions of a table definition: up to 8 segments, each naming a
// field and carrying its Btrieve key flags.  Packed records of the stored and
// wire format.

#include "db/protocol/qorp/flags.h"

#include <cstdint>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {

constexpr int MAX_KEY_SEGMENT = 8;

#pragma pack(push, 1)
/// 3 bytes: offset 0 field number, offset 1 flags.
struct keySegment
{
    std::uint8_t fieldNum;
    FLAGS flags;
};

/// 26 bytes: offset 0 segment count, 1 eight segments, 25 key number.
struct keydef
{
    std::uint8_t segmentCount;
    keySegment segments[MAX_KEY_SEGMENT];
    std::uint8_t keyNumber;

    keySegment& segment(int i) { return segments[i]; }
    const keySegment& segment(int i) const { return segments[i]; }
};
#pragma pack(pop)
static_assert(sizeof(keySegment) == 3, "keySegment is 3 bytes");
static_assert(sizeof(keydef) == 26, "keydef is 26 bytes");

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

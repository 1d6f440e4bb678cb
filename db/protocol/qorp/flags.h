#pragma once
// FLAGS: a 16-bit flag word, whole (`all`) or bit by bit (`bit0` .. `bitF`,
// bit N having the value 2 to the power N).  In a key segment the bits are the
// Btrieve key flags, in a table definition the engine file flags.  Packed
// with alignment 1, so that a FLAGS may sit at any offset of a stored record.

#include <cstdint>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {

#pragma pack(push, 1)
union FLAGS
{
    std::uint16_t all;
    struct
    {
        std::uint16_t bit0 : 1;
        std::uint16_t bit1 : 1;
        std::uint16_t bit2 : 1;
        std::uint16_t bit3 : 1;
        std::uint16_t bit4 : 1;
        std::uint16_t bit5 : 1;
        std::uint16_t bit6 : 1;
        std::uint16_t bit7 : 1;
        std::uint16_t bit8 : 1;
        std::uint16_t bit9 : 1;
        std::uint16_t bitA : 1;
        std::uint16_t bitB : 1;
        std::uint16_t bitC : 1;
        std::uint16_t bitD : 1;
        std::uint16_t bitE : 1;
        std::uint16_t bitF : 1;
    };
};
#pragma pack(pop)
static_assert(sizeof(FLAGS) == 2 && alignof(FLAGS) == 1, "FLAGS is a packed 16-bit word");

// Key segment flags the library itself interprets (read from a key's first
// segment).
constexpr std::uint16_t KEYFLAG_NULLALL = 0x0008;   // null key: all segments
constexpr std::uint16_t KEYFLAG_NULLANY = 0x0200;   // null key: any segment

// Table flags.
constexpr std::uint16_t TABLEFLAG_VAR_LEN = 0x0001;        // variable-length records
constexpr std::uint16_t TABLEFLAG_SPECIFY_KEYNUM = 0x0400; // keys numbered by keydef::keyNumber

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

#pragma once
// The one case fold of case-insensitive text, shared by the compare functions
// and the engine's key order: ASCII letters to upper case, nothing else, and
// never through the process locale.  In the double-byte character sets whose
// second byte may look like an ASCII letter, the byte after a lead byte is
// left as it is.

#include <cstdint>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {

/// Families of lead bytes whose next byte is never folded.
enum class leadBytes : std::uint8_t
{
    none = 0,
    sjis = 1,     ///< Shift-JIS and cp932: 0x81-0x9F, 0xE0-0xFC
    gbkBig5 = 2,  ///< GBK and Big5: 0x81-0xFE
};

/// The lead-byte family of a character-set index (mysql/characterset.h).
inline leadBytes leadBytesOf(std::uint8_t charsetIndex)
{
    switch (charsetIndex)
    {
    case 11: case 38:  // sjis, cp932
        return leadBytes::sjis;
    case 2: case 19:   // big5, gbk
        return leadBytes::gbkBig5;
    default:
        return leadBytes::none;
    }
}

inline bool isLeadByte(leadBytes family, unsigned char c)
{
    switch (family)
    {
    case leadBytes::sjis:
        return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    case leadBytes::gbkBig5:
        return c >= 0x81 && c <= 0xFE;
    default:
        return false;
    }
}

inline unsigned char foldByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
}

inline std::uint16_t foldUnit(std::uint16_t u)
{
    return (u >= 'a' && u <= 'z') ? static_cast<std::uint16_t>(u - 32) : u;
}

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

#pragma once
// The Btrieve decimal forms with an implied point: digit text with the sign
// folded into the last character (ft_numeric, ft_numericsa) or appended
// (ft_numericsts), and packed decimal nibbles with a sign nibble (ft_decimal,
// ft_money).  Pure functions on a field's bytes, shared by the field
// conversions and the engine's key encoding.  Thread-safe.

#include <cstdint>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {

/// The last character of a value: digits 0 to 9 of a positive value at
/// positions 0 to 9, of a negative one at 10 to 19.
constexpr char NUMERIC_SIGN_ALPHABET[] = "{ABCDEFGHI}JKLMNOPQR";
constexpr char NUMERICSA_SIGN_ALPHABET[] = "PQRSTUVWXYpqrstuvwxy";
constexpr int SIGN_ALPHABET_SIZE = 20;

constexpr unsigned int PACKED_SIGN_POSITIVE = 0x0C;
constexpr unsigned int PACKED_SIGN_NEGATIVE = 0x0D;

/// The one rule for the sign nibble: only 0xD is negative.
inline bool isNegativePackedSign(unsigned int nibble) { return nibble == PACKED_SIGN_NEGATIVE; }

/// The sign alphabet of ft_numeric or ft_numericsa; NULL for other types.
const char* numericSignAlphabet(std::uint8_t type);

/// Digit text of types 8, 17, 18 in len bytes with dec implied decimals,
/// rounded to dec decimals.  A value with more integer digits than fit
/// stores the largest value of its sign; NaN stores 0; zero is positive.
void storeNumeric(std::uint8_t type, unsigned char* p, unsigned int len, unsigned int dec, double v);
/// Reads at most len bytes (up to a zero byte).
double readNumeric(std::uint8_t type, const unsigned char* p, unsigned int len, unsigned int dec);

/// Packed decimal in len bytes: 2 * len - 1 digit nibbles and the sign.
/// Overflow stores the largest value of its sign; NaN stores 0.
void storePacked(unsigned char* p, unsigned int len, unsigned int dec, double v);
/// A digit nibble above 9 ends the number there.
double readPacked(const unsigned char* p, unsigned int len, unsigned int dec);

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

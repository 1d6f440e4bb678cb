#pragma once
// myDecimal: the MySQL DECIMAL(M, D) storage form of ft_mydecimal fields,
// nine digits to four big-endian bytes, decoded to and encoded from text
// without arithmetic.  A small value object built on the stack for one
// conversion; no state is shared.

#include <cstddef>
#include <cstdint>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {

class myDecimal
{
public:
    /// digits (M) 1 to 65, dec (D) 0 to 30 and not above M; other values make
    /// a codec that is not valid(): it reads zero and writes zero bytes.
    myDecimal(unsigned char digits, unsigned char dec);

    bool valid() const { return m_valid; }
    /// The bytes of the stored form (the field length setDecimalDigits gives).
    unsigned int length() const { return m_lead + m_intBytes + m_decBytes + m_trail; }

    /// Decodes length() bytes.  A group whose bytes exceed its digits (a
    /// damaged image) reads as its largest value.
    void read(const unsigned char* ptr);
    /// Encodes into exactly length() bytes.
    void store(unsigned char* ptr) const;
    /// "-", the integer digits, "." and D digits; at most size - 1 characters
    /// (size 0 writes nothing).  Returns buf.
    char* toString(char* buf, std::size_t size) const;
    /// Leading blanks, an optional sign, digits, an optional "." and digits;
    /// reading stops at any other character.  Digits past D are not read.  An
    /// integer part longer than M - D digits stores the largest value of the
    /// sign.  Zero is never negative.
    myDecimal& operator=(const char* text);

private:
    void setLargest();
    bool isZero() const;

    std::int32_t m_data[8];
    std::int32_t m_sign;
    std::uint8_t m_digit;
    std::uint8_t m_dec;
    std::uint8_t m_intBytes;
    std::uint8_t m_decBytes;
    std::uint8_t m_lead;
    std::uint8_t m_trail;
    bool m_valid;
};

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

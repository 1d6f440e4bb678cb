#pragma once
// bitset: a set of 64 bits held as one 64-bit value (bit i of the set is bit
// i of the value; in memory the low 32 bits come first).  It carries bit-field
// values and defaults.  Plain value type.

#include <cstdint>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {

class bitset
{
public:
    bitset() : m_value(0) {}
    explicit bitset(std::int64_t v) : m_value(static_cast<std::uint64_t>(v)) {}

    /// Sets or clears bit `index`; an index outside 0 to 63 changes nothing.
    void setBit(int index, bool value)
    {
        if (!valid(index))
            return;
        std::uint64_t bit = std::uint64_t(1) << index;
        m_value = value ? (m_value | bit) : (m_value & ~bit);
    }

    /// False for an index outside 0 to 63.
    bool getBit(int index) const
    {
        return valid(index) && (m_value >> index) & 1;
    }

    bool equals(const bitset& r) const { return m_value == r.m_value; }

    /// all: every bit of `other` is set here (true for an empty other);
    /// otherwise: the sets share at least one bit.
    bool contains(const bitset& other, bool all = true) const
    {
        return all ? (m_value & other.m_value) == other.m_value : (m_value & other.m_value) != 0;
    }

    /// The 64 bits as the integer the field conversions read and write.
    std::int64_t internalValue() const { return static_cast<std::int64_t>(m_value); }
    void setInternalValue(std::int64_t v) { m_value = static_cast<std::uint64_t>(v); }

private:
    static bool valid(int index) { return index >= 0 && index < 64; }

    std::uint64_t m_value;
};
static_assert(sizeof(bitset) == 8, "bitset is 64 bits");

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

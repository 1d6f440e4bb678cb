#pragma once
// The compare rules behind selectCompareFunc, as templates over width, data
// kind and flags so that each bound rule is one small function without
// run-time switches.  Internal to fieldComp.cpp.
//
// The order of every rule is the engine's key order (engine/core/keyCodec.cpp):
// integers of any width by value, IEEE floats by value (-0 = +0), wide text
// by its units as unsigned numbers, variable-length data as bytes or units
// followed by the length, case-insensitive text through textFold.h.

#include "db/protocol/qorp/textFold.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace compareRules {

// -1, 0 or 1 without a branch: a filtered scan's values are unpredictable.
inline int order(unsigned a, unsigned b) { return (a > b) - (a < b); }

template <typename T>
inline int orderOf(T a, T b)
{
    return (a > b) - (a < b);
}

/// `w` (at most 8) little-endian bytes as an unsigned number.
inline std::uint64_t loadLE(const char* p, int w)
{
    std::uint64_t v = 0;
    for (int i = w; i-- > 0;)
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

template <int W>
inline std::uint64_t loadLE(const char* p)
{
    if (W == 1 || W == 2 || W == 4 || W == 8)
    {
        // Little-endian host (x86-64): one unaligned load.
        std::uint64_t v = 0;
        std::memcpy(&v, p, W);
        return v;
    }
    return loadLE(p, W);
}

inline std::int64_t signExtend(std::uint64_t v, int w)
{
    if (w >= 8)
        return static_cast<std::int64_t>(v);
    const int shift = 64 - 8 * w;
    return static_cast<std::int64_t>(v << shift) >> shift;
}

/// Little-endian integers of any length by value, most significant byte first.
template <bool Signed>
int compareIntBytes(const char* left, const char* right, int len)
{
    for (int i = len; i-- > 0;)
    {
        unsigned a = static_cast<unsigned char>(left[i]);
        unsigned b = static_cast<unsigned char>(right[i]);
        if (Signed && i == len - 1)
        {
            a ^= 0x80;
            b ^= 0x80;
        }
        if (a != b)
            return a < b ? -1 : 1;
    }
    return 0;
}

// Rules 1 and 2: integers of W bytes; never more than `len` bytes are read.
template <int W, bool Signed>
int compareInt(const char* left, const char* right, int len)
{
    if (len < W)
        return compareIntBytes<Signed>(left, right, len < 0 ? 0 : len);
    const std::uint64_t a = loadLE<W>(left);
    const std::uint64_t b = loadLE<W>(right);
    if (Signed)
        return orderOf(signExtend(a, W), signExtend(b, W));
    return orderOf(a, b);
}

inline int bitTestResult(std::uint64_t l, std::uint64_t r, int w)
{
    // R - (L AND R) is exactly the bits of R missing in L.
    const std::int64_t d = signExtend(r & ~l, w);
    return d == 0 ? 0 : (d > 0 ? 1 : -1);
}

// Rule 3: bit test of W bytes.
template <int W>
int compareBits(const char* left, const char* right, int len)
{
    const int w = len < W ? (len < 0 ? 0 : len) : W;
    return bitTestResult(loadLE(left, w), loadLE(right, w), W);
}

// Rule 4: the first bytes of each side in a zeroed 64-bit value; bytes
// beyond the eighth are ignored.
inline int compareBitsWide(const char* left, const char* right, int len)
{
    const int w = len < 0 ? 0 : (len > 8 ? 8 : len);
    return bitTestResult(loadLE(left, w), loadLE(right, w), 8);
}

// Rule 5: NaN compares equal to everything.
template <typename F>
int compareFloat(const char* left, const char* right, int len)
{
    if (len < static_cast<int>(sizeof(F)))
        return len > 0 ? std::memcmp(left, right, static_cast<std::size_t>(len)) : 0;
    F a, b;
    std::memcpy(&a, left, sizeof(F));
    std::memcpy(&b, right, sizeof(F));
    return orderOf(a, b);
}

// Data comparisons of n units, shared by the fixed, variable-length and
// long-value rules.  Each has the unit size and whether a zero unit ends
// the text.

struct bytesData
{
    static constexpr int UNIT = 1;
    static int compare(const char* a, const char* b, std::size_t n)
    {
        // Values mostly differ early: the first bytes inline, then memcmp.
        const unsigned char* l = reinterpret_cast<const unsigned char*>(a);
        const unsigned char* r = reinterpret_cast<const unsigned char*>(b);
        const std::size_t head = n < 8 ? n : 8;
        for (std::size_t i = 0; i < head; ++i)
            if (l[i] != r[i])
                return order(l[i], r[i]);
        const int c = n > head ? std::memcmp(a + head, b + head, n - head) : 0;
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
};

template <leadBytes Lead, bool Terminated>
struct foldedData
{
    static constexpr int UNIT = 1;
    static int compare(const char* left, const char* right, std::size_t n)
    {
        const unsigned char* l = reinterpret_cast<const unsigned char*>(left);
        const unsigned char* r = reinterpret_cast<const unsigned char*>(right);
        for (std::size_t i = 0; i < n; ++i)
        {
            if (Lead != leadBytes::none && l[i] == r[i] && isLeadByte(Lead, l[i]) && i + 1 < n)
            {
                ++i;
                if (l[i] != r[i])
                    return order(l[i], r[i]);
                if (Terminated && l[i] == 0)
                    return 0;
                continue;
            }
            const unsigned a = foldByte(l[i]);
            const unsigned b = foldByte(r[i]);
            if (a != b)
                return order(a, b);
            if (Terminated && a == 0)
                return 0;
        }
        return 0;
    }
};

struct textData
{
    static constexpr int UNIT = 1;
    static int compare(const char* left, const char* right, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
        {
            const unsigned a = static_cast<unsigned char>(left[i]);
            const unsigned b = static_cast<unsigned char>(right[i]);
            if (a != b)
                return order(a, b);
            if (a == 0)
                return 0;
        }
        return 0;
    }
};

inline std::uint16_t unitAt(const char* p, std::size_t i)
{
    std::uint16_t u;
    std::memcpy(&u, p + 2 * i, 2);
    return u;
}

template <bool Fold, bool Terminated>
struct unitsData
{
    static constexpr int UNIT = 2;
    static int compare(const char* left, const char* right, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
        {
            std::uint16_t a = unitAt(left, i);
            std::uint16_t b = unitAt(right, i);
            if (Fold)
            {
                a = foldUnit(a);
                b = foldUnit(b);
            }
            if (a != b)
                return order(a, b);
            if (Terminated && a == 0)
                return 0;
        }
        return 0;
    }
};

// Fixed-width text of `len` bytes (rules 6 to 8).
template <class Data>
int compareFixed(const char* left, const char* right, int len)
{
    return Data::compare(left, right, len > 0 ? static_cast<std::size_t>(len) : 0);
}

// Fixed-width wide text: len / 2 units; the odd byte of an odd length
// compares as a byte, unless a zero unit ended the text.
template <bool Fold, bool Terminated>
int compareWide(const char* left, const char* right, int len)
{
    const std::size_t n = len > 0 ? static_cast<std::size_t>(len) / 2 : 0;
    const int c = unitsData<Fold, Terminated>::compare(left, right, n);
    if (c != 0 || len <= 0 || !(len & 1))
        return c;
    if (Terminated)
        for (std::size_t i = 0; i < n; ++i)
            if (unitAt(left, i) == 0)
                return 0;
    return order(static_cast<unsigned char>(left[len - 1]), static_cast<unsigned char>(right[len - 1]));
}

inline int byLengths(int c, std::size_t ll, std::size_t rl, bool whole)
{
    if (c != 0)
        return c;
    if (ll < rl)
        return -1;
    return (whole && ll > rl) ? 1 : 0;
}

// Rule 9: a P-byte length (bytes) and the data.
template <int P, class Data, bool Whole>
int compareVar(const char* left, const char* right, int)
{
    const std::size_t ll = static_cast<std::size_t>(loadLE<P>(left)) / Data::UNIT;
    const std::size_t rl = static_cast<std::size_t>(loadLE<P>(right)) / Data::UNIT;
    const std::size_t n = ll < rl ? ll : rl;
    return byLengths(Data::compare(left + P, right + P, n), ll, rl, Whole);
}

inline const char* loadPtr(const char* p)
{
    const char* ptr;
    std::memcpy(&ptr, p, sizeof(ptr));
    return ptr;
}

// Rule 10: an S-byte length and a pointer (record form) or the data itself
// (inline form of a right value without CMPLOGICAL_FIELD).  A null pointer
// stands for an empty value.
template <int S, class Data, bool Whole, bool WithField>
int compareLong(const char* left, const char* right, int)
{
    std::size_t ll = static_cast<std::size_t>(loadLE(left, S));
    std::size_t rl = static_cast<std::size_t>(loadLE(right, S));
    const char* ld = loadPtr(left + S);
    const char* rd = WithField ? loadPtr(right + S) : right + S;
    if (!ld)
        ll = 0;
    if (!rd)
        rl = 0;
    const std::size_t n = ll < rl ? ll : rl;
    return byLengths(n ? Data::compare(ld, rd, n) : 0, ll, rl, Whole);
}

}  // namespace compareRules
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

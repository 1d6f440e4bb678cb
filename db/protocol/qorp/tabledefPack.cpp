// tabledef: the packed record form of the wire.  A packed record keeps the
// null bitmap, drops null fields, and keeps only the used bytes of
// variable-length fields; a fixed binary carries its length in front.
#include "db/protocol/qorp/tabledef.h"

#include <cstring>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {

namespace {

// Reads the null bit of each nullable field in turn.
class nullReader
{
public:
    nullReader(const std::uint8_t* bitmap, unsigned int bytes) : m_bitmap(bitmap), m_bits(bytes * 8) {}

    // Bits count nullable fields only, lowest bit first: the tenth has k = 9, bit 1 of byte 1.
    // Call this once for each field in order, even where the answer is ignored, or later fields
    // read the wrong bits.
    bool next(const fielddef& fd)
    {
        if (!fd.isNullable() || !m_bits)
            return false;
        unsigned int k = m_next++;
        return k < m_bits && ((m_bitmap[k / 8] >> (k % 8)) & 1);
    }

private:
    const std::uint8_t* m_bitmap;
    unsigned int m_bits;
    unsigned int m_next = 0;
};

bool hasPrefix(const fielddef& fd)
{
    return fieldType::hasLenPrefix(fd.type) || fd.type == ft_lvar;
}

unsigned int prefixValue(const std::uint8_t* p, unsigned int bytes)
{
    // Low byte first: 0x2C, 0x01 reads as 300.
    return bytes == 1 ? p[0] : static_cast<unsigned int>(p[0] | (p[1] << 8));
}

}  // namespace

// cur walks the fields while end marks the end of the data and moves up as shortened fields are
// widened. Working in place, a return of 0 can leave the buffer partly expanded.
unsigned int tabledef::unPack(char* ptr, unsigned int size) const
{
    const fielddef* fds = fieldDefs();
    const int nf = fds ? fieldCount : 0;
    std::uint8_t* base = reinterpret_cast<std::uint8_t*>(ptr);
    std::uint8_t* cur = base + m_nullbytes;
    std::uint8_t* limit = base + m_recordlen;
    // Testing m_nullbytes first keeps the unsigned subtraction from wrapping.
    if (size > m_recordlen || m_nullbytes > m_recordlen || size > static_cast<unsigned int>(m_recordlen - m_nullbytes))
        return 0;
    std::uint8_t* end = cur + size;
    nullReader nulls(base, m_nullbytes);

    for (int i = 0; i < nf; ++i)
    {
        const fielddef& fd = fds[i];
        const unsigned int L = fd.len;
        bool isNull = nulls.next(fd);
        if (fd.type == ft_myfixedbinary)
        {
            // A fixed binary takes L bytes in both forms, null or not. Removing the two-byte
            // length moves the content down and leaves two zero bytes at the end.
            if (L < 2 || L > static_cast<unsigned int>(end - cur) || prefixValue(cur, 2) > L - 2)
                return 0;
            std::memmove(cur, cur + 2, L - 2);
            cur[L - 2] = cur[L - 1] = 0;
            cur += L;
            continue;
        }
        unsigned int used = L;
        if (isNull)
            used = 0;
        else if (hasPrefix(fd))
        {
            unsigned int pb = fd.varLenBytes();
            if (pb > L || pb > static_cast<unsigned int>(end - cur))
                return 0;
            unsigned int v = prefixValue(cur, pb);
            if (v > L - pb)
                return 0;
            used = pb + v;
        }
        // Catches data that ends inside the field, which would also give the move below a negative
        // length.
        if (used > static_cast<unsigned int>(end - cur))
            return 0;
        if (used != L)
        {
            // With L = 21, a one-byte prefix and a stored length of 5, used is 6 and grow is 15:
            // the tail moves up 15 bytes and the gap is zeroed.
            unsigned int grow = L - used;
            if (grow > static_cast<unsigned int>(limit - end))
                return 0;
            std::memmove(cur + L, cur + used, static_cast<std::size_t>(end - (cur + used)));
            std::memset(cur + used, 0, grow);
            end += grow;
        }
        cur += L;
    }
    return static_cast<unsigned int>(cur - base);
}

unsigned int tabledef::pack(char* ptr, unsigned int size) const
{
    const fielddef* fds = fieldDefs();
    const int nf = fds ? fieldCount : 0;
    std::uint8_t* base = reinterpret_cast<std::uint8_t*>(ptr);
    std::uint8_t* cur = base + m_nullbytes;
    std::uint8_t* end = cur + size;
    nullReader nulls(base, m_nullbytes);

    for (int i = 0; i < nf; ++i)
    {
        const fielddef& fd = fds[i];
        const unsigned int L = fd.len;
        bool isNull = nulls.next(fd);
        // The input must hold every field at full length, as nothing has been dropped from the
        // part at cur yet.
        if (L > static_cast<unsigned int>(end - cur))
            return 0;
        if (fd.type == ft_myfixedbinary)
        {
            if (L < 2)
                return 0;
            // The content moves first, because writing the length would overwrite its first two
            // bytes.
            std::memmove(cur + 2, cur, L - 2);
            cur[0] = static_cast<std::uint8_t>(L - 2);
            cur[1] = static_cast<std::uint8_t>((L - 2) >> 8);
            cur += L;
            continue;
        }
        unsigned int used = L;
        if (isNull)
            used = 0;
        else if (hasPrefix(fd))
        {
            // A stored length above the room is taken as the room.
            unsigned int pb = fd.varLenBytes();
            // A prefix wider than the field leaves no room and is not read; used is then cut back
            // to L.
            unsigned int room = L > pb ? L - pb : 0;
            unsigned int v = pb <= L ? prefixValue(cur, pb) : 0;
            if (v > room && pb <= L)
            {
                v = room;
                // The prefix in the record is corrected too, since unPack refuses a length above L
                // - pb.
                cur[0] = static_cast<std::uint8_t>(v);
                if (pb == 2)
                    cur[1] = static_cast<std::uint8_t>(v >> 8);
            }
            used = pb + v;
            if (used > L)
                used = L;
        }
        if (used != L)
        {
            // Closes the gap behind the used bytes, so the next field starts at cur + used rather
            // than cur + L.
            std::memmove(cur + used, cur + L, static_cast<std::size_t>(end - (cur + L)));
            end -= L - used;
        }
        cur += used;
    }
    return static_cast<unsigned int>(cur - base);
}

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

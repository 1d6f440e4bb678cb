/*
 * Hands out memory by advancing a position inside one malloc block. A request that does not fit
 * parks the block in a list and continues in a fresh one, so earlier pointers stay good. reset
 * frees the parked blocks and uses the round's byte total to enlarge the one that is left.
 */
#include "rtl/stringBuffer.h"

#include <cstdlib>

namespace hvn {
namespace rtl {

namespace {

const std::size_t BLOCK_ROUNDING = 8192;

std::size_t roundUp(std::size_t n)
{
    return (n + BLOCK_ROUNDING - 1) / BLOCK_ROUNDING * BLOCK_ROUNDING;
}

}  // namespace

// A failed malloc leaves size 0, so the first reservation goes through grow, where realloc on a
// null pointer acts as malloc.
stringBuffer::stringBuffer(std::size_t size)
    : m_buf(static_cast<char*>(std::malloc(size))), m_size(m_buf ? size : 0), m_pos(0), m_lastLen(0),
      m_used(0)
{
}

stringBuffer::~stringBuffer()
{
    reset();
    std::free(m_buf);
}

std::size_t stringBuffer::grow(std::size_t total)
{
    if (m_pos != 0 || total <= m_size)
        return m_size;
    const std::size_t size = roundUp(total);
    // The rounding wrapped around past the largest size_t; the block stays as it is.
    if (size < total)
        return m_size;
    char* p = static_cast<char*>(std::realloc(m_buf, size));
    if (p)
    {
        m_buf = p;
        m_size = size;
    }
    return m_size;
}

char* stringBuffer::reserve(std::size_t bytes, std::size_t align)
{
    // Rounds up to the alignment: position 5 with align 2 gives 6.
    std::size_t at = (m_pos + align - 1) / align * align;
    if (bytes > static_cast<std::size_t>(-1) - BLOCK_ROUNDING - at)
        return nullptr;
    if (at + bytes > m_size)
    {
        if (m_pos == 0)
        {
            if (grow(bytes + align) < bytes)
                return nullptr;
            at = 0;
        }
        else
        {
            // Texts of this round live in the current block: keep it and
            // continue in a new one, at least twice as large.
            std::size_t size = roundUp(bytes + align);
            if (size < 2 * m_size)
                size = 2 * m_size;
            char* p = static_cast<char*>(std::malloc(size));
            if (!p)
                return nullptr;
            m_retired.push_back(m_buf);
            m_buf = p;
            m_size = size;
            at = 0;
        }
    }
    m_pos = at + bytes;
    m_used += bytes;
    return m_buf + at;
}

char* stringBuffer::getPtrA(std::size_t n)
{
    char* p = reserve(n, 1);
    if (p)
        m_lastLen = n;
    return p;
}

char16_t* stringBuffer::getPtrW(std::size_t n)
{
    if (n > static_cast<std::size_t>(-1) / 4)
        return nullptr;
    char16_t* p = reinterpret_cast<char16_t*>(reserve(n * sizeof(char16_t), alignof(char16_t)));
    if (p)
        m_lastLen = n;
    return p;
}

void stringBuffer::reset()
{
    for (char* p : m_retired)
        std::free(p);
    // Noted before the list is cleared. grow acts only at position 0 and needs the round's total,
    // so m_used is zeroed last.
    const bool spilled = !m_retired.empty();
    m_retired.clear();
    m_pos = 0;
    // The next round fits in one block.
    if (spilled)
        grow(m_used);
    m_used = 0;
}

}  // namespace rtl
}  // namespace hvn

/*
 * Packs records behind a two-byte count; put checks nothing, so the caller first asks fits, and
 * canGrow and grow if needed, then calls seal before sending and restart before refilling.
 */
#include "db/protocol/qorp/client/bulkInsert.h"

#include <cstdlib>
#include <cstring>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

bulkInsert::bulkInsert(int limit)
    : m_buf(static_cast<unsigned char*>(std::malloc(STEP))), m_pos(COUNT_BYTES), m_count(0),
      m_capacity(m_buf ? STEP : 0), m_limit(limit)
{
}

bulkInsert::~bulkInsert()
{
    std::free(m_buf);
}

bool bulkInsert::fits(std::size_t len) const
{
    // In a fresh buffer of 64535 bytes a record of 64531 bytes just fits: 2 + 2 + 64531.
    return m_pos + LENGTH_BYTES + len <= static_cast<std::size_t>(m_capacity);
}

bool bulkInsert::canGrow() const
{
    return static_cast<long long>(m_capacity) + STEP <= m_limit;
}

bool bulkInsert::grow()
{
    // The result is held apart from m_buf: when realloc fails, the old block and its records stay
    // valid and owned.
    void* p = std::realloc(m_buf, static_cast<std::size_t>(m_capacity) + STEP);
    if (!p)
        return false;
    m_buf = static_cast<unsigned char*>(p);
    m_capacity += STEP;
    return true;
}

void bulkInsert::put(const void* rec, std::uint16_t len)
{
    m_buf[m_pos] = static_cast<unsigned char>(len & 0xFF);
    m_buf[m_pos + 1] = static_cast<unsigned char>(len >> 8);
    std::memcpy(m_buf + m_pos + LENGTH_BYTES, rec, len);
    m_pos += LENGTH_BYTES + len;
    ++m_count;
}

void bulkInsert::seal()
{
    m_buf[0] = static_cast<unsigned char>(m_count & 0xFF);
    m_buf[1] = static_cast<unsigned char>((m_count >> 8) & 0xFF);
}

void bulkInsert::restart()
{
    m_pos = COUNT_BYTES;
    m_count = 0;
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

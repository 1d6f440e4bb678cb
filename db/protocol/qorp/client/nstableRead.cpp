// Reads of the table handle: steps, seeks, bookmarks and percentages.
#include "db/protocol/qorp/client/nstable.h"

#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/client/nstableImpl.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

// Positions the handle on a record and fetches it into m_pdata by physical order, key, bookmark or
// percentage. For steps and key seeks, readRecord sends the operation with its lock bias and calls
// onReadAfter on success. Bookmark and percentage seeks do this themselves, because their input
// travels in the data buffer that also receives the record. Code that swaps m_pdata for a single
// request puts the old pointer back before returning.
constexpr int MAX_BOOKMARK_READ_TRIES = 10;
constexpr percentage_qv PERCENTAGE_MAX = 10000;
constexpr std::size_t PERCENTAGE_BYTES = 4;

// Holds the value within 0 to 10000: -5 gives 0 and 12000 gives 10000.
percentage_qv clampPercentage(percentage_qv pc)
{
    return std::min(std::max(pc, 0), PERCENTAGE_MAX);
}

std::uint32_t readLe32(const void* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

}  // namespace

void nstable::readRecord(ushort_qv op)
{
    // The previous call left its received length here. After a 40-byte record in a 100-byte
    // buffer, the next read would otherwise offer only 40 bytes.
    m_datalen = m_buflen;
    qorp(op);
    if (m_stat == 0)
        onReadAfter();
}

void nstable::stepFirst(ushort_qv lockBias) { readRecord(OP_STEP_FIRST + lockBias); }
void nstable::stepLast(ushort_qv lockBias) { readRecord(OP_STEP_LAST + lockBias); }
void nstable::stepNext(ushort_qv lockBias) { readRecord(OP_STEP_NEXT + lockBias); }
void nstable::stepPrev(ushort_qv lockBias) { readRecord(OP_STEP_PREV + lockBias); }

void nstable::seekFirst(ushort_qv lockBias)
{
    m_keylen = m_keybuflen;
    readRecord(OP_GET_FIRST + lockBias);
}

void nstable::seekLast(ushort_qv lockBias)
{
    m_keylen = m_keybuflen;
    readRecord(OP_GET_LAST + lockBias);
}

void nstable::seekNext(ushort_qv lockBias)
{
    m_keylen = m_keybuflen;
    readRecord(OP_GET_NEXT + lockBias);
}

void nstable::seekPrev(ushort_qv lockBias)
{
    m_keylen = m_keybuflen;
    readRecord(OP_GET_PREV + lockBias);
}

void nstable::seek(ushort_qv lockBias)
{
    // Must come before the read: it fills the key buffer and returns the length to send, whereas
    // seekFirst and seekNext offer the whole buffer.
    m_keylen = writeKeyData();
    readRecord(OP_GET_EQUAL + lockBias);
}

void nstable::seekGreater(bool orEqual, ushort_qv lockBias)
{
    m_keylen = writeKeyData();
    readRecord((orEqual ? OP_GET_GREATER_OR_EQUAL : OP_GET_GREATER) + lockBias);
}

void nstable::seekLessThan(bool orEqual, ushort_qv lockBias)
{
    m_keylen = writeKeyData();
    readRecord((orEqual ? OP_GET_LESS_OR_EQUAL : OP_GET_LESS) + lockBias);
}

bool nstable::reallocData(uint_qv size)
{
    // A failed realloc leaves the old block valid, so m_pdata and m_buflen stay as they were. On
    // success the block may have moved, which makes other pointers to it stale. m_pdata must be
    // null or a C heap block here, not a borrowed local buffer.
    void* p = std::realloc(m_pdata, size);
    if (!p)
    {
        m_stat = STATUS_CANT_ALLOC_MEMORY;
        return false;
    }
    m_pdata = p;
    m_buflen = size;
    return true;
}

BOOKMARK nstable::bookmark()
{
    BOOKMARK& bm = m_impl->bookmark;
    // Set first, so a failed request leaves the bookmark marked empty. The caller gets a copy, and
    // the handle's own stays for the seekByBookmark without arguments.
    bm.empty = true;
    void* saved = m_pdata;
    m_pdata = bm.val;
    m_datalen = m_impl->bookmarkLen;
    qorp(OP_GET_POSITION);
    if (m_stat == 0)
        bm.empty = false;
    m_pdata = saved;
    return bm;
}

void nstable::seekByBookmark()
{
    seekByBookmark(m_impl->bookmark, LOCK_BIAS_DEFAULT);
}

void nstable::seekByBookmark(BOOKMARK& bm, ushort_qv lockBias)
{
    seekByBookmark(&bm, lockBias);
}

void nstable::seekByBookmark(BOOKMARK* bm, ushort_qv lockBias)
{
    if (!bm)
    {
        m_stat = STATUS_INVALID_BOOKMARK;
        return;
    }
    const ushort_qv len = m_impl->bookmarkLen;
    if (m_buflen < len && !reallocData(len))
        return;
    std::memcpy(m_pdata, bm->val, len);
    m_datalen = m_buflen;
    m_keylen = m_keybuflen;
    qorp(OP_GET_DIRECT + lockBias);
    // The record is larger than the buffer: grow and read again, with the
    // same lock.
    for (int i = 0; i < MAX_BOOKMARK_READ_TRIES && m_stat == STATUS_BUFFERTOOSMALL; ++i)
    {
        // Doubling takes a 100-byte buffer to 200, 400 and so on, up to 102400 after ten tries.
        // The bookmark is copied in again because the failed read may have overwritten it.
        if (!reallocData(std::max<uint_qv>(m_buflen * 2, std::max<uint_qv>(len, 1))))
            return;
        std::memcpy(m_pdata, bm->val, len);
        m_datalen = m_buflen;
        qorp(OP_GET_DIRECT + lockBias);
    }
    if (m_stat == 0)
        onReadAfter();
}

void nstable::unlock()
{
    qorp(OP_UNLOCK);
}

void nstable::unlock(BOOKMARK& bm)
{
    void* saved = m_pdata;
    m_datalen = m_impl->bookmarkLen;
    // bm is sent only under key number -1; otherwise the request uses m_pdata as it stands.
    if (m_keynum == -1)
        m_pdata = bm.val;
    qorp(OP_UNLOCK);
    m_pdata = saved;
}

percentage_qv nstable::getPercentage()
{
    void* saved = m_pdata;
    m_pdata = &m_impl->percentage;
    m_datalen = PERCENTAGE_BYTES;
    m_keylen = m_keybuflen;
    qorp(OP_FIND_PERCENTAGE);
    m_impl->percentage &= 0xFFFF;
    m_pdata = saved;
    return m_impl->percentage;
}

percentage_qv nstable::getPercentage(BOOKMARK& bm)
{
    const ushort_qv len = m_impl->bookmarkLen;
    // A bookmark length of 2 sends 4 bytes and a length of 6 sends 6. At least 4 are needed
    // because the reply is read back as a 32-bit value.
    const uint_qv sendLen = len > 3 ? len : PERCENTAGE_BYTES;
    if (!m_pdata || m_buflen < sendLen)
    {
        m_stat = STATUS_BUFFERTOOSMALL;
        return m_impl->percentage;
    }
    // A bookmark shorter than the 4 bytes sent goes out zero-padded, not with
    // what the buffer held before.
    std::memset(m_pdata, 0, sendLen);
    std::memcpy(m_pdata, bm.val, len);
    m_datalen = sendLen;
    m_keylen = m_keybuflen;
    const char_qv savedKeynum = m_keynum;
    m_keynum = -1;
    qorp(OP_FIND_PERCENTAGE);
    m_impl->percentage = static_cast<int>(readLe32(m_pdata) & 0xFFFF);
    m_keynum = savedKeynum;
    return m_impl->percentage;
}

void nstable::seekByPercentage()
{
    m_impl->percentage = clampPercentage(m_impl->percentage);
    seekByPercentage(m_impl->percentage);
}

void nstable::seekByPercentage(percentage_qv pc)
{
    if (!m_pdata || m_buflen < PERCENTAGE_BYTES)
    {
        m_stat = STATUS_BUFFERTOOSMALL;
        return;
    }
    const std::int32_t value = clampPercentage(pc);
    std::memcpy(m_pdata, &value, sizeof(value));
    // Offers the whole buffer, not just the 4 bytes written above, because the record comes back
    // in the same place.
    m_datalen = m_buflen;
    m_keylen = m_keybuflen;
    qorp(OP_GET_BY_PERCENTAGE);
    if (m_stat == 0)
        onReadAfter();
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

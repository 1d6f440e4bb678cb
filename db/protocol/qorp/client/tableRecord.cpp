// The typed table's hooks into the reads and writes of its handle: variable
// formats unpacked after a read and packed for a write, long values taken
// behind a read, updates that would change nothing not sent, update checks,
// key images, and the record helpers built on them.
#include "db/protocol/qorp/client/table.h"

#include "db/protocol/qorp/blobHeader.h"
#include "db/protocol/qorp/client/dbdef.h"
#include "db/protocol/qorp/client/fielddefs.h"
#include "db/protocol/qorp/client/tableImpl.h"
#include "db/protocol/qorp/qorpBase.h"
#include "db/protocol/qorp/statusCodes.h"
#include "db/protocol/qorp/tabledef.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

// Stands for "no such field": getUpdateStampEnable and getUpdateStampValue compare
// m_onUpdateStampField with it.
constexpr std::uint16_t NO_FIELD = 0xFFFF;
constexpr std::uint16_t VARIABLE_LENGTH = 0x0001;  // table flags: a variable-length file
constexpr std::uint16_t KEY_SEGMENT_MAX = 255;     // value bytes of one segment in a key image
constexpr std::uint16_t SEGMENT_NULL_KEY = 0x0008 | 0x0200;  // null-key segment flags (bits 3, 9)
constexpr std::size_t STAMP_BYTES = 8;

// Reads n bytes, lowest first, at any alignment. The loop starts at the last byte, so 34 12 gives
// 0x1234. n must be at most 4, or the high bytes are shifted out of the result.
std::uint32_t little(const unsigned char* p, unsigned int n)
{
    std::uint32_t v = 0;
    for (unsigned int i = n; i-- > 0;)
        v = (v << 8) | p[i];
    return v;
}

}  // namespace

// ---------------------------------------------------------------- long values

bool table::hasLongValueToSend() const
{
    // True when the length prefix of at least one long value is not zero; the pointer behind the
    // prefix is not looked at.
    const tabledef* td = tableDef();
    if (!td || !blobFieldUsed() || !m_pdata)
        return false;
    // Field positions count from behind the null indicator bytes, so nullBytes() is added before
    // any fds[i].pos.
    const unsigned char* rec = static_cast<const unsigned char*>(m_pdata) + nullBytes();
    const fielddef* fds = td->fieldDefs();
    for (int i = 0; i < td->fieldCount; ++i)
        if (fds[i].isBlob() && fds[i].len > 8 && little(rec + fds[i].pos, fds[i].blobLenBytes()) != 0)
            return true;
    return false;
}

void table::clearLongValues()
{
    // No address of an engine or of a freed block stays in the record.
    const tabledef* td = tableDef();
    if (!td || !m_pdata)
        return;
    unsigned char* rec = static_cast<unsigned char*>(m_pdata) + nullBytes();
    const fielddef* fds = td->fieldDefs();
    for (int i = 0; i < td->fieldCount; ++i)
        if (fds[i].isBlob() && fds[i].len > 8)
            std::memset(rec + fds[i].pos, 0, fds[i].len);
}

// Gets the long values of the record just read with a second operation, copies them into one block
// and points the record's fields into that block. The fields are zeroed first, so every early
// return leaves empty values and not the addresses of an earlier record.
void table::takeLongValues()
{
    clearLongValues();
    m_fddefs->blobClear();
    if (!isUseQuorvella())
        return;  // the local engine keeps no long values
    const tabledef* td = tableDef();
    std::uint64_t address = 0;
    // OP_GET_BLOB delivers the address of a header where a record would go. The data pointer and
    // length are therefore turned to a local variable for this one call, and put back before the
    // status is tested, so no exit leaves m_pdata on the stack.
    void* savedData = m_pdata;
    const uint_qv savedLen = m_datalen;
    m_pdata = &address;
    m_datalen = sizeof(address);
    qorp(OP_GET_BLOB);
    const short_qv st = m_stat;
    m_pdata = savedData;
    m_datalen = savedLen;
    if (st)
        return;  // the read has the 93's status: its record is not complete
    const blobHeader* hd = reinterpret_cast<const blobHeader*>(static_cast<std::uintptr_t>(address));
    // The reply numbers long values by their order among themselves. This count, the clearing and
    // the loop over j must use the same test (a blob longer than 8 bytes), or values would land in
    // the wrong fields.
    int count = 0;
    const fielddef* fds = td->fieldDefs();
    for (int i = 0; i < td->fieldCount; ++i)
        count += (fds[i].isBlob() && fds[i].len > 8) ? 1 : 0;
    if (!hd || hd->curRow >= hd->rows || hd->fieldCount != count)
    {
        m_stat = STATUS_BUFFERTOOSMALL;  // not the values of this record
        return;
    }
    // The values are copied: the library's block ends with its next call.
    char* copy = new char[hd->dataSize ? hd->dataSize : 1];
    // From here the block is kept by m_fddefs, so the pointers set below stay good after this
    // method returns, until blobClear.
    m_fddefs->blobPushBack(copy);
    std::uint8_t* to = reinterpret_cast<std::uint8_t*>(copy);
    unsigned char* rec = static_cast<unsigned char*>(m_pdata) + nullBytes();
    int j = 0;
    for (int i = 0; i < td->fieldCount; ++i)
        if (fds[i].isBlob() && fds[i].len > 8)
            to = fds[i].setBlobFieldPointer(rec + fds[i].pos, hd, to, j++);
}

// ---------------------------------------------------------------- reads

void table::onReadAfter()
{
    adoptHandleBuffer();
    m_fddefs->resetStrBufs();
    tabledef* td = tableDef();
    if (!td || !m_pdata)
        return;
    char* data = static_cast<char*>(m_pdata);
    if (valiableFormatType())
    {
        // The buffer now holds what was read, so a packed mark left by an earlier write no longer
        // applies.
        m_impl->setFlag(TF_PACKED, false);
        // A whole record came as it is stored; a shorter one is packed.
        if (m_datalen < td->m_recordlen)
        {
            // The null bytes are not packed, so they come off the length passed to unPack. A reply
            // shorter than the null bytes would make that subtraction wrap; it counts as 0 and is
            // reported as a failure.
            const unsigned int n =
                m_datalen >= td->m_nullbytes ? td->unPack(data, m_datalen - td->m_nullbytes) : 0;
            if (n == 0)
            {
                m_stat = STATUS_BUFFERTOOSMALL;
                return;
            }
            // m_datalen becomes the unpacked length, from which the zero fill at the end starts.
            m_datalen = n;
        }
    }
    // Must follow the unpacking: takeLongValues writes at the field positions of the whole record.
    if (blobFieldUsed())
        takeLongValues();
    // Clears what the reply did not reach, so nothing of the previous record shows. With a record
    // length of 100 and 60 bytes read, bytes 60 to 99 become zero.
    if (m_datalen < td->m_recordlen)
        std::memset(data + m_datalen, 0, td->m_recordlen - m_datalen);
}

// ---------------------------------------------------------------- writes

uint_qv table::doGetWriteImageLen()
{
    // Returns how many bytes of the record to send. For a variable format it also changes the
    // buffer, so onInsertAfter has to run afterwards to bring the record back to its full form.
    tabledef* td = tableDef();
    if (!td || !m_pdata)
        return m_buflen;
    const unsigned int reclen = td->m_recordlen;
    if (!blobFieldUsed() && !valiableFormatType() && !(td->flags.all & VARIABLE_LENGTH))
        return reclen;
    // Long values travel with the write, gathered by the call library from
    // the addresses of the whole record: nothing goes ahead of it.
    if (blobFieldUsed())
        return reclen;
    if (valiableFormatType())
    {
        // pack works on the record in place; the flag tells onInsertAfter that the buffer must be
        // unpacked again.
        m_impl->setFlag(TF_PACKED, true);
        return td->pack(static_cast<char*>(m_pdata), reclen - td->m_nullbytes);
    }
    if (td->fieldCount == 0)
        return reclen;
    // From here the end of the last field's data is the end of the image, so only that field's
    // type matters.
    const fielddef& last = td->fieldDefs()[td->fieldCount - 1];
    const unsigned char* p = static_cast<const unsigned char*>(m_pdata) + last.pos;
    const unsigned int room = last.pos < reclen ? reclen - last.pos : 0;
    if (last.type == ft_note)
    {
        // Ends at its zero, never past the record.
        const unsigned int n = static_cast<unsigned int>(strnlen(reinterpret_cast<const char*>(p), room));
        // Counts the zero as well: with last.pos 20 and the text "abc" the length is 24. Without a
        // zero n equals room, and the minimum keeps the result at reclen.
        return std::min(reclen, last.pos + n + 1);
    }
    if (last.type == ft_lvar)
    {
        // The value is a row of chunks, each a 2-byte length and its data, closed by a length of
        // 0. With last.pos 10, one chunk of 5 bytes moves at to 7, the 0 is found there, and the
        // result is 10 + 7 + 2 = 19.
        unsigned int at = 0;
        while (at + 2 <= room)
        {
            const unsigned int chunk = little(p + at, 2);
            if (chunk == 0)
                return last.pos + at + 2;
            // The loop condition ensures at + 2 <= room, so this subtraction cannot wrap. A chunk
            // reaching past the record ends the walk, and the whole record is sent.
            if (chunk > room - at - 2)
                break;
            at += 2 + chunk;
        }
        return reclen;  // no end mark within the record: all of it
    }
    return last.pos + last.len;
}

int table::onInsertBefore()
{
    // The refusal is told through m_stat only; the return value is 0 in both cases.
    if (!isUseQuorvella() && hasLongValueToSend())
        m_stat = STATUS_NOSUPPORT_OP;  // the local engine stores no long values
    return 0;
}

int table::onUpdateBefore() { return onInsertBefore(); }

// Undoes the packing of doGetWriteImageLen, so the caller finds the same field layout after the
// write as before it. The argument is not used, so this happens whatever the earlier result was.
void table::onInsertAfter(int)
{
    const tabledef* td = tableDef();
    if (td && m_impl->flag(TF_PACKED) && m_pdata)
    {
        // m_datalen is taken as the packed length here. Below the null bytes the subtraction would
        // wrap, and at the record length or above the image is not shorter than a whole record, so
        // unPack is left out in both cases.
        const unsigned int packed = m_datalen;
        if (packed >= td->m_nullbytes && packed < td->m_recordlen)
            td->unPack(static_cast<char*>(m_pdata), packed - td->m_nullbytes);
        m_impl->setFlag(TF_PACKED, false);
        m_datalen = td->m_recordlen;
    }
}

void table::onUpdateAfter(int beforeResult) { onInsertAfter(beforeResult); }

std::int64_t table::getUpdateStampValue() const
{
    const tabledef* td = tableDef();
    if (!td || td->m_onUpdateStampField == NO_FIELD || td->m_onUpdateStampField >= td->fieldCount || !m_pdata)
    {
        // The method is const but reports through m_stat, hence the cast. Callers must look at the
        // status, since 0 can also be a stamp.
        const_cast<table*>(this)->m_stat = STATUS_INVARID_FIELD_IDX;
        return 0;
    }
    const fielddef& fd = td->fieldDefs()[td->m_onUpdateStampField];
    // Starts at zero and takes at most STAMP_BYTES, so a shorter field fills only the first bytes
    // of v and the rest stay zero.
    std::int64_t v = 0;
    std::memcpy(&v, static_cast<const unsigned char*>(m_pdata) + nullBytes() + fd.pos,
                std::min<std::size_t>(fd.len, STAMP_BYTES));
    return v;
}

bool table::getUpdateStampEnable() const
{
    const tabledef* td = tableDef();
    return td && td->m_onUpdateStampField != NO_FIELD;
}

// Keeps the record as it is now, for onUpdateCheck to compare with later. The flag is dropped
// first and set only after the copy succeeded, so when memory runs out the next update is simply
// sent without the comparison.
void table::smartUpdate()
{
    const tabledef* td = tableDef();
    m_impl->setFlag(TF_SMART_COPY, false);
    if (!td || !m_pdata)
        return;
    try
    {
        m_impl->smartCopy.assign(static_cast<const unsigned char*>(m_pdata),
                                 static_cast<const unsigned char*>(m_pdata) + td->m_recordlen);
        m_impl->setFlag(TF_SMART_COPY, true);
    }
    catch (const std::bad_alloc&)
    {
    }
}

// False means that the update must not go out. m_stat then tells why: an error code, or 0 when the
// record is unchanged.
bool table::onUpdateCheck(eUpdateType type)
{
    const tabledef* td = tableDef();
    if (!td || !m_pdata)
        return true;
    if (type != changeCurrentNcc && !keyImageFits())
        return false;
    if (type == changeInKey)
    {
        // The key alone has to name the record to change, so a key that allows duplicates is
        // refused.
        if (!isUniqeKey(m_keynum))
        {
            m_stat = STATUS_INVALID_KEYNUM;
            return false;
        }
        if (isUseQuorvella())
            return true;  // the server finds the record by the key
        // An engine changes the current record: read the key's one first,
        // then put the image back on it.
        const bool check = updateConflictCheck() && getUpdateStampEnable();
        // Taken before the seek, which replaces the caller's record in the buffer with the stored
        // one.
        const std::int64_t stamp = check ? getUpdateStampValue() : 0;
        // Used here to put the caller's new image aside, not to remember a record as read; an
        // earlier copy is overwritten.
        smartUpdate();
        if (!m_impl->flag(TF_SMART_COPY))
        {
            m_stat = STATUS_CANT_ALLOC_MEMORY;
            return false;
        }
        std::vector<unsigned char> saved = m_impl->smartCopy;
        seek();
        // The copy holds the wanted image. Left valid, it would make a later update compare with
        // the wrong record.
        m_impl->setFlag(TF_SMART_COPY, false);
        if (m_stat)
            return false;
        // A different stamp means the stored record has changed since the caller's image was read,
        // so writing it would undo that change.
        if (check && getUpdateStampValue() != stamp)
        {
            m_stat = STATUS_CHANGE_CONFLICT;
            return false;
        }
        std::memcpy(m_pdata, saved.data(), saved.size());
        m_datalen = td->m_recordlen;
        return true;
    }
    if (!m_impl->flag(TF_SMART_COPY))
        return true;
    if (std::memcmp(m_pdata, m_impl->smartCopy.data(), td->m_recordlen) == 0)
    {
        // Nothing changed: nothing is sent.
        m_impl->setFlag(TF_SMART_COPY, false);
        m_stat = 0;
        return false;
    }
    return true;
}

bool table::onDeleteCheck(bool inkey)
{
    // Only a delete by key needs a key image; a delete of the current record passes unchecked.
    return !inkey || keyImageFits();
}

// ---------------------------------------------------------------- buffers

void table::clearBuffer(eNullReset mode)
{
    m_impl->fds.setInvalidRecord(false);
    m_impl->fds.setMissingBlock(0, false);
    adoptHandleBuffer();
    if (!m_impl->data)
        return;
    setData(m_impl->data);
    const tabledef* td = tableDef();
    // Stays 0 when there is no default image.
    ushort_qv size = 0;
    const uchar_qv* image = (m_impl->store && td) ? m_impl->store->defaultImage(tableid(), size) : nullptr;
    if (td && td->isMysqlNullMode() && image)
    {
        // The image is a record long; the rest of the buffer is zeroed.
        const unsigned int n = std::min<unsigned int>(size, m_impl->dataLen);
        std::memcpy(m_impl->data, image, n);
        std::memset(m_impl->data + n, 0, m_impl->dataLen - n);
        // Keeps the default values of the image but drops its null bits.
        if (mode == clearNull)
            std::memset(m_impl->data, 0, std::min<unsigned int>(td->m_nullbytes, m_impl->dataLen));
    }
    else
        std::memset(m_impl->data, 0, m_impl->dataLen);
    if (!bulkIns() && blobFieldUsed())
        m_fddefs->blobClear();
}

unsigned int table::getRecordHash() const
{
    const tabledef* td = tableDef();
    if (!td || td->fieldCount == 0 || !m_pdata)
    {
        const_cast<table*>(this)->m_stat = STATUS_INVARID_FIELD_IDX;
        return 0;
    }
    // From the data of field 0, never past the buffer.
    const std::size_t start = nullBytes() + td->fieldDefs()[0].pos;
    const std::size_t len = dataBufferLen();
    // m_datalen may reach past the buffer once start is added, so it is cut to what is left behind
    // start.
    const std::size_t n = start < len ? std::min<std::size_t>(m_datalen, len - start) : 0;
    // Bytes count as signed numbers: 01 02 gives 137 + 2 = 139, while a single FF adds -1, wraps
    // to 4294967295 and gives 1224. The result lies between 0 and 1986.
    const signed char* p = static_cast<const signed char*>(m_pdata) + start;
    std::uint32_t h = 0;
    for (std::size_t i = 0; i < n; ++i)
        h = h * 137 + static_cast<std::uint32_t>(static_cast<std::int32_t>(p[i]));
    return h % 1987;
}

// ---------------------------------------------------------------- keys

keylen_qv table::writeKeyData()
{
    return writeKeyDataTo(m_impl->keybuf, 0);
}

// Builds the key image into a scratch buffer just to see whether it can be built. On failure the
// new status stays for the caller; otherwise the earlier one is put back.
bool table::keyImageFits()
{
    const short_qv before = m_stat;
    unsigned char image[TABLE_KEYBUF_SIZE];
    writeKeyDataTo(image, 0);
    if (m_stat == STATUS_KEYBUFFERTOOSMALL || m_stat == STATUS_INVARID_FIELD_IDX)
        return false;
    m_stat = before;
    return true;
}

// Writes the image of the first `segments` segments, or of all when the number is 0, negative or
// too large, and returns its length. dest needs TABLE_KEYBUF_SIZE bytes. A return of 0 without an
// error status means there is no usable key or record.
unsigned short table::writeKeyDataTo(unsigned char* dest, int segments)
{
    const tabledef* td = tableDef();
    if (!td || td->keyCount == 0 || static_cast<signed char>(m_keynum) < 0 || !m_pdata)
        return 0;
    const keydef* kd = currentKeydef();
    if (!kd)
        return 0;
    const int n = (segments <= 0 || segments > kd->segmentCount) ? kd->segmentCount : segments;
    const fielddef* fds = td->fieldDefs();
    std::size_t room = 0;
    for (int s = 0; s < n; ++s)
    {
        // All segments are checked before any is copied, so the second loop can index fds freely.
        if (kd->segments[s].fieldNum >= td->fieldCount)
        {
            m_stat = STATUS_INVARID_FIELD_IDX;
            return 0;
        }
        room += std::size_t(fds[kd->segments[s].fieldNum].maxKeylen()) + 4;
    }
    // Built aside: a key image longer than the key buffer is never written.
    std::vector<std::uint8_t> image(room + 1);
    std::uint8_t* p = image.data();
    const bool onServer = isUseQuorvella();
    for (int s = 0; s < n; ++s)
    {
        const keySegment& seg = kd->segments[s];
        const fielddef& fd = fds[seg.fieldNum];
        bool isNull = fieldAt(seg.fieldNum).isNull();
        // For the server, a segment with a null-key flag is written as not null, even when its
        // field is null.
        if (onServer && (seg.flags.all & SEGMENT_NULL_KEY))
            isNull = false;
        p = fd.keyCopy(p, m_impl->fds.ptr(seg.fieldNum) + fd.pos, KEY_SEGMENT_MAX, isNull, onServer);
    }
    const std::size_t len = static_cast<std::size_t>(p - image.data());
    if (len > TABLE_KEYBUF_SIZE)
    {
        m_stat = STATUS_KEYBUFFERTOOSMALL;
        return 0;
    }
    std::memcpy(dest, image.data(), len);
    return static_cast<unsigned short>(len);
}

void table::keyValueDescription(char* buf, int size)
{
    if (!buf || size <= 0)
        return;
    const tabledef* td = tableDef();
    // A local copy, because the printed status may be changed below while m_stat stays as it is.
    int s = m_stat;
    std::string lines;
    auto segmentLines = [&](const keydef& kd) {
        for (int i = 0; i < kd.segmentCount; ++i)
        {
            const short f = kd.segments[i].fieldNum;
            if (f >= td->fieldCount)
                continue;
            const char* text = fieldAt(f).getFVAstr();
            lines += td->fieldDefs()[f].name();
            lines += " = ";
            lines += text ? text : "";
            lines += "\n";
        }
    };
    if (td && (s == 0 || s == STATUS_NOT_FOUND_TI))
    {
        // The invalid mark is lifted while the key fields are read and set again afterwards. The
        // text then shows STATUS_NOT_FOUND_TI, even if m_stat is 0.
        const bool wasInvalid = m_impl->fds.isInvalidRecord();
        m_impl->fds.setInvalidRecord(false);
        if (const keydef* kd = currentKeydef())
            segmentLines(*kd);
        if (wasInvalid)
        {
            m_impl->fds.setInvalidRecord(true);
            s = STATUS_NOT_FOUND_TI;
        }
    }
    else if (td && s == STATUS_DUPPLICATE_KEYVALUE)
    {
        // The status does not tell which key was hit, so the values of all keys are listed, each
        // under its number.
        for (int k = 0; k < td->keyCount; ++k)
        {
            char head[24];
            std::snprintf(head, sizeof(head), "[key%d]\n", k);
            lines += head;
            segmentLines(td->keyDefs()[k]);
        }
    }
    // A text longer than the buffer is cut to size - 1 characters and still ends with a zero.
    std::snprintf(buf, static_cast<std::size_t>(size), "table:%s\nstat:%d\n%s", td ? td->tableName() : "", s,
                  lines.c_str());
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

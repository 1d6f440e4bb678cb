// Changes through the table handle: insert, update, delete and bulk insert.
// A hook that sets a status stops the change before the call, and a
// transaction the hook began meanwhile is aborted.
#include "db/protocol/qorp/client/nstable.h"

#include "db/protocol/qorp/client/bulkInsert.h"
#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/client/nstableImpl.h"

#include <cstring>
#include <limits>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

// Sends the changes of a table handle as single operations, or gathers inserted records in a bulk
// buffer that goes out as one request. The change methods set the handle's key number, lengths and
// data pointer, call qorp and leave the outcome in m_stat. Inserts and updates also run a hook
// before and after the call. Once beginBulkInsert has made a buffer, doInsert hands its records to
// putBulkRecord, which sends the buffer by itself when room runs out, until a final commit or an
// abort ends that mode.
constexpr uint_qv STAMP_BYTES = 8;

int transactionNesting(nsdatabase* db)
{
    return db ? db->enableTrn() : 0;
}

// Compares the present nesting with the one taken before the hook: 1 before and 2 now means the
// hook began a transaction, which is aborted, while an equal count leaves the caller's own
// transaction alone.
void abortTransactionBegunSince(nsdatabase* db, int nesting)
{
    if (db && db->enableTrn() > nesting)
        db->abortTrn();
}

}  // namespace

// The result counts records sent and inserted, not records accepted: in bulk mode it is 0 while
// the record only waits in the buffer.
ushort_qv nstable::doInsert(bool ncc)
{
    const int nesting = transactionNesting(m_impl->nsdb);
    if (!canInsert())
    {
        m_stat = STATUS_NO_ACR_INSERT;
        return 0;
    }
    // Cleared first, so that a non-zero status after the hook comes from the hook.
    m_stat = 0;
    const int before = onInsertBefore();
    if (m_stat)
    {
        abortTransactionBegunSince(m_impl->nsdb, nesting);
        return 0;
    }
    const char_qv savedKeynum = m_keynum;
    m_keylen = m_keybuflen;
    m_datalen = doGetWriteImageLen();
    ushort_qv inserted = 0;
    if (m_datalen > m_buflen)
        m_stat = STATUS_INVALID_VALLEN;  // the image would be read past the buffer
    else if (m_impl->bulkIns)
        inserted = putBulkRecord();
    else
    {
        if (ncc)
            m_keynum = -1;
        qorp(OP_INSERT);
        inserted = (m_stat == 0) ? 1 : 0;
    }
    // Restored before the after hook, which then sees the caller's key number and not the -1 of an
    // ncc insert. The hook runs after a failed insert too.
    m_keynum = savedKeynum;
    onInsertAfter(before);
    return inserted;
}

void nstable::doUpdate(eUpdateType type)
{
    const int nesting = transactionNesting(m_impl->nsdb);
    if (!canWrite())
    {
        m_stat = STATUS_NO_ACR_UPDATE_DELETE;
        return;
    }
    if (!onUpdateCheck(type))
        return;
    m_stat = 0;
    const int before = onUpdateBefore();
    if (m_stat)
    {
        abortTransactionBegunSince(m_impl->nsdb, nesting);
        return;
    }
    const char_qv savedKeynum = m_keynum;
    m_keylen = m_keybuflen;
    // changeCurrentNcc sends key number -1 with the full key buffer length; the other types write
    // the key value and send its length.
    if (type == changeCurrentNcc)
        m_keynum = -1;
    else
        m_keylen = writeKeyData();
    m_datalen = doGetWriteImageLen();
    if (m_datalen > m_buflen)
        m_stat = STATUS_INVALID_VALLEN;
    else
    {
        // The keyed operation is chosen only for changeInKey on Quorvella; the bias for the
        // conflict check is then added to whichever operation was picked.
        ushort_qv op = (isUseQuorvella() && type == changeInKey) ? OP_UPDATE_BY_KEY : OP_UPDATE;
        if (m_impl->updateConflictCheck)
            op += CONFLICT_CHECK_BIAS;
        qorp(op);
    }
    m_keynum = savedKeynum;
    onUpdateAfter(before);
}

void nstable::doDel(bool inkey)
{
    if (!canDelete())
    {
        m_stat = STATUS_NO_ACR_UPDATE_DELETE;
        return;
    }
    if (!onDeleteCheck(inkey))
        return;
    m_datalen = m_buflen;
    // An in-key delete must name one record, so a key that is not unique is refused before
    // anything is sent.
    if (inkey && !isUniqeKey(m_keynum))
    {
        m_stat = STATUS_INVALID_KEYNUM;
        return;
    }
    // Kept in a local because the seek below reads a record anew. A stamp of 0 means no conflict
    // check.
    std::int64_t stamp = m_impl->updateConflictCheck ? getUpdateStampValue() : 0;
    const ushort_qv bias = stamp ? CONFLICT_CHECK_BIAS : 0;
    if (inkey)
    {
        m_keylen = writeKeyData();
        if (isUseQuorvella())
        {
            // With a stamp, the stamp alone travels as the data. It is a local variable, so
            // m_pdata must be put back before the return.
            void* saved = m_pdata;
            if (stamp)
            {
                m_pdata = &stamp;
                m_datalen = STAMP_BYTES;
            }
            qorp(OP_DELETE_BY_KEY + bias);
            m_pdata = saved;
            m_datalen = m_buflen;
            return;
        }
        // An engine deletes the current record: read the key's record first.
        seek(LOCK_BIAS_DEFAULT);
        if (m_stat)
            return;
        // If the caller held stamp 10 and the record just read has 11, someone changed it in
        // between and nothing is deleted.
        if (stamp && getUpdateStampValue() != stamp)
        {
            m_stat = STATUS_CHANGE_CONFLICT;
            return;
        }
    }
    qorp(OP_DELETE + bias);
}

// The flag is stored whatever the result says; the result tells whether update stamps are enabled.
bool nstable::setUpdateConflictCheck(bool v)
{
    m_impl->updateConflictCheck = v;
    return getUpdateStampEnable();
}

bool nstable::updateConflictCheck() const
{
    return m_impl->updateConflictCheck;
}

// The handle keeps ownership. The pointer is null outside a bulk insert and dangles after the
// commit or abort that ends it.
bulkInsert* nstable::bulkIns() const
{
    return m_impl->bulkIns;
}

// An earlier buffer is deleted together with its unsent records, so commit it first if they
// matter.
void nstable::beginBulkInsert(int limit)
{
    delete m_impl->bulkIns;
    m_impl->bulkIns = new bulkInsert(limit);
    if (!m_impl->bulkIns->ok())
    {
        delete m_impl->bulkIns;
        m_impl->bulkIns = nullptr;
        m_stat = STATUS_CANT_ALLOC_MEMORY;
        return;
    }
    m_stat = 0;
}

// Makes room in a fixed order: a full buffer is sent, then a record that still does not fit makes
// the buffer grow, or be sent if it cannot grow.
ushort_qv nstable::putBulkRecord()
{
    bulkInsert* bulk = m_impl->bulkIns;
    if (m_datalen > std::numeric_limits<std::uint16_t>::max())
    {
        m_stat = STATUS_INVALID_VALLEN;  // its length does not fit the request
        return 0;
    }
    ushort_qv committed = 0;
    if (bulk->isFull())
        committed = doCommitBulkInsert(true);
    if (!bulk->fits(m_datalen))
    {
        if (!bulk->canGrow())
            committed = doCommitBulkInsert(true);
        else if (!bulk->grow())
        {
            m_stat = STATUS_CANT_ALLOC_MEMORY;
            return committed;
        }
    }
    if (!bulk->fits(m_datalen))
    {
        // Larger than an empty buffer of the limit: refused, not cut.
        m_stat = STATUS_INVALID_VALLEN;
        return committed;
    }
    bulk->put(m_pdata, static_cast<std::uint16_t>(m_datalen));
    return committed;
}

ushort_qv nstable::doCommitBulkInsert(bool autoCommit)
{
    bulkInsert* bulk = m_impl->bulkIns;
    ushort_qv inserted = 0;
    if (bulk && bulk->count())
    {
        bulk->seal();
        // The record in hand is set aside, since putBulkRecord goes on to store it through m_pdata
        // and m_datalen after an automatic commit.
        void* savedData = m_pdata;
        const uint_qv savedLen = m_datalen;
        m_pdata = bulk->data();
        m_datalen = static_cast<uint_qv>(bulk->used());
        m_keylen = m_keybuflen;
        qorp(OP_INSERT_EXTENDED);
        // The reply arrives in the bulk buffer itself, so the count is read before restart. It
        // stands low byte first: bytes 44 and 1 give 44 + 256 = 300.
        if (m_stat == 0)
            inserted = static_cast<ushort_qv>(bulk->data()[0] | (bulk->data()[1] << 8));
        m_pdata = savedData;
        m_datalen = savedLen;
        bulk->restart();
    }
    if (!autoCommit)
    {
        // Ends the bulk insert, also when nothing was buffered.
        delete m_impl->bulkIns;
        m_impl->bulkIns = nullptr;
    }
    return inserted;
}

// Drops the buffered records without sending them; batches that already went out are not taken
// back here.
void nstable::doAbortBulkInsert()
{
    delete m_impl->bulkIns;
    m_impl->bulkIns = nullptr;
    m_stat = 0;
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

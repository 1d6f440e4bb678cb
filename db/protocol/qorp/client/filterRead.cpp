// Filtered reads of the typed table: setting filters, extended calls, the
// rows of their replies, multi-key seeks and counting reads.

#include "db/protocol/qorp/client/filter.h"

#include "db/protocol/qorp/client/fielddefs.h"
#include "db/protocol/qorp/client/multiRecordAlocator.h"
#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/client/query.h"
#include "db/protocol/qorp/client/tableImpl.h"
#include "db/protocol/qorp/keydef.h"
#include "db/protocol/qorp/tabledef.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <new>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

// Reads two bytes low byte first, whatever the host's byte order: 0x34 0x12 gives 0x1234. The
// caller has to make sure that both bytes are there.
unsigned short get16(const unsigned char* p) { return static_cast<unsigned short>(p[0] | (p[1] << 8)); }

// A steady clock does not jump when the system time is set, so the difference of two readings is a
// usable duration.
long long steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Null stands for steadyMs(). It is atomic because the clock is shared by the whole process, while
// each table may be used by its own thread.
std::atomic<filterClockFn> g_clock{nullptr};

// Every other operation, OP_SEEK_MULTI included, counts as forward.
bool backward(unsigned short op)
{
    return op == OP_GET_PREV_EXTENDED || op == OP_STEP_PREV_EXTENDED || op == OP_FIND_BACKWARD;
}

// To a caller both statuses simply mean that no more rows come. The unmapped one stays in the
// filter's lastStatus, where statReasonOfFind() finds it.
short endOfRead(short s)
{
    if (s == STATUS_LIMMIT_OF_REJECT || s == STATUS_REACHED_FILTER_COND)
        return static_cast<short>(STATUS_EOF);
    return s;
}

/// Counting asks at most this many rows per request.
constexpr unsigned int COUNT_ROWS_MAX = 9500;
// The size of a count's first request, before any timing is known. nextCountRows() adjusts it from
// there.
constexpr unsigned int COUNT_ROWS_START = 100;
constexpr long long COUNT_AIM_MS = 100;

}  // namespace

void setFilterClock(filterClockFn f) { g_clock.store(f); }

long long filterClockMs()
{
    // Loaded once, so that the test and the call use the same pointer even if setFilterClock()
    // runs in between.
    const filterClockFn f = g_clock.load();
    return f ? f() : steadyMs();
}

// Scales the request size by how far the last one was from the aim: 100 rows in 50 ms give 200,
// 100 rows in 400 ms give 25. A request too quick to measure doubles the size.
unsigned int nextCountRows(unsigned int last, long long ms)
{
    // Aiming at 100 ms per request; computed in floating point, since
    // 100 / ms in integers is 0 beyond 100 ms.
    double next = ms <= 0 ? 2.0 * last : double(COUNT_AIM_MS) / double(ms) * last;
    // The lower bound keeps a very slow request from leading to one that asks for 0 rows. The
    // upper bound also keeps the result within the 16-bit maxRows that countRecords() stores it
    // in.
    next = std::max(1.0, std::min(double(COUNT_ROWS_MAX), next));
    return static_cast<unsigned int>(next);
}

// ---------------------------------------------------------------- reply rows

unsigned short filterRows::lenOf(int i) const { return get16(reply.data() + rowAt[i]); }

// Layout of a reply: a 16-bit row count, then for each row a 16-bit data length, the slot and the
// data. With a 4-byte slot and 10 data bytes per row, row 0 is at offset 2 and row 1 at 2 + 2 + 4
// + 10 = 18.
bool filterRows::load(const unsigned char* p, unsigned int n, unsigned int slotSize, unsigned int maxData)
{
    // Done before any check, so that each failing return leaves no rows, neither old ones nor part
    // of the new ones.
    forget();
    slot = slotSize;
    if (!p || n < 2)
        return false;
    const unsigned int rows = get16(p);
    std::vector<unsigned int> at;
    at.reserve(rows);
    std::size_t off = 2;
    for (unsigned int r = 0; r < rows; ++r)
    {
        // The length field and the slot must have arrived before the length is read. The second
        // test then covers the data that the length announces.
        if (off + 2 + slot > n)
            return false;
        const unsigned int d = get16(p + off);
        if (d > maxData || off + 2 + slot + d > n)
            return false;
        at.push_back(static_cast<unsigned int>(off));
        off += 2 + slot + d;
    }
    // Offsets and bytes are stored only after every row has passed. The copy makes the rows
    // independent of the data buffer, which moveToRow() overwrites with each row it serves.
    reply.assign(p, p + off);
    rowAt.swap(at);
    return true;
}

// ---------------------------------------------------------------- setting filters

void table::clearBookmarkList()
{
    // Only the count goes back to 0; the lock keeps that from mixing with other users of the list.
    std::lock_guard<std::mutex> lock(m_impl->bookmarkLock);
    m_impl->bookmarkCount = 0;
}

void table::forgetRows()
{
    // The rows object does not exist until the first filter is set.
    if (m_impl->rows)
        m_impl->rows->forget();
    // The record buffer is the table's own again.
    if (m_impl->data && !m_impl->attached)
        setData(m_impl->data);
}

pq_handle table::setQuery(const queryBase* q, bool serverPrepare)
{
    // The old filter is dropped before the new one is compiled, so a failure leaves the table
    // without a filter and not with the previous one. A caller who still holds the old handle
    // keeps that filter alive. A null q just removes the filter.
    m_stat = 0;
    forgetRows();
    m_impl->setFlag(TF_COUNTING, false);
    clearBookmarkList();
    m_impl->currentFilter.reset();
    if (!q)
        return m_impl->currentFilter;
    try
    {
        // Each query gets a new filter, but the rows object is made once and used by all later
        // filters of the table.
        m_impl->currentFilter = std::make_shared<filter>(this);
        if (!m_impl->rows)
            m_impl->rows = std::make_shared<filterRows>();
    }
    catch (const std::bad_alloc&)
    {
        m_stat = STATUS_CANT_ALLOC_MEMORY;
        m_impl->currentFilter.reset();
        return pq_handle();
    }
    bool ok = false;
    try
    {
        ok = m_impl->currentFilter->setQuery(q);
    }
    catch (...)
    {
        // No exception of the compile step leaves this method; each one ends as
        // STATUS_FILTERSTRING_ERROR, just like a query that does not fit.
        ok = false;
    }
    if (!ok)
    {
        m_stat = STATUS_FILTERSTRING_ERROR;
        m_impl->currentFilter.reset();
        return pq_handle();
    }
    m_impl->currentFilter->lastStatus = 0;
    // When preparing fails, the handle returned is empty and m_stat keeps the reason that
    // doPrepare() set.
    if (serverPrepare && isUseQuorvella() && !doPrepare())
        m_impl->currentFilter.reset();
    return m_impl->currentFilter;
}

pq_handle table::prepare(const queryBase* q, bool serverPrepare) { return setQuery(q, serverPrepare); }

void table::setFilter(const char* text, unsigned short rejectCount, unsigned short maxRecords, bool autoEscape)
{
    // Null or empty text means no filter, and is not an error.
    if (!text || !*text)
    {
        setQuery(nullptr);
        return;
    }
    query q;
    q.bookmarkAlso(true);
    try
    {
        q.queryString(text, autoEscape);
    }
    catch (const std::exception&)
    {
        // The order matters: setQuery() sets m_stat to 0, so the error has to be stored after it.
        setQuery(nullptr);
        m_stat = STATUS_FILTERSTRING_ERROR;
        return;
    }
    q.reject(rejectCount).limit(maxRecords);
    setQuery(&q, false);
}

bool table::doPrepare()
{
    // Sends the compiled request once with OP_PREPARE and keeps the 16-bit handle from the reply
    // in the filter. On failure it returns false with the reason in m_stat, and the filter gets no
    // handle.
    m_stat = 0;
    filter* f = m_impl->currentFilter.get();
    if (!f)
    {
        m_stat = STATUS_FILTERSTRING_ERROR;
        return false;
    }
    forgetRows();
    // The flag is up only while the request is built and sent. Both ways out, the failed build and
    // the finished call, take it down again, since a later read with it still set would build a
    // preparing request.
    f->flags |= filter::F_PREPARING;
    f->withCurrent = false;
    std::vector<unsigned char> req;
    const bool built = f->buildRequest(req, false);
    // Preparing answers no key, so the index returns to the first one for the first real read.
    f->setSeekIndex(0);
    if (!built || !reallocDataBuffer(static_cast<unsigned int>(req.size())))
    {
        f->flags &= static_cast<unsigned char>(~filter::F_PREPARING);
        m_stat = STATUS_WARKSPACE_TOO_SMALL;
        return false;
    }
    // m_impl->data is read only here, after reallocDataBuffer(), which may have put the buffer
    // elsewhere.
    std::memcpy(m_impl->data, req.data(), req.size());
    m_datalen = dataBufferLen();
    qorp(OP_PREPARE);
    f->flags &= static_cast<unsigned char>(~filter::F_PREPARING);
    if (m_stat)
        return false;
    // The handle takes two bytes; a shorter reply cannot contain one.
    if (m_datalen < 2)
    {
        m_stat = STATUS_BUFFERTOOSMALL;
        return false;
    }
    f->preparedHandle = get16(static_cast<const unsigned char*>(m_pdata));
    return true;
}

void table::setPrepare(pq_handle f)
{
    // Makes an already compiled filter current again without compiling it. An empty handle is an
    // error and leaves the present filter in place.
    m_stat = 0;
    if (!f)
    {
        m_stat = STATUS_FILTERSTRING_ERROR;
        return;
    }
    forgetRows();
    m_impl->setFlag(TF_COUNTING, false);
    clearBookmarkList();
    m_impl->currentFilter = f;
    if (!m_impl->rows)
        m_impl->rows = std::make_shared<filterRows>();
    // The filter may have been read before, on this or another occasion. Its old row total would
    // use up the limit too early, and its old status would be taken for the result of the new
    // read.
    f->rowsRead = 0;
    f->lastStatus = 0;
    if (nsdb() && nsdb()->isReconnected())
        f->preparedHandle = 0;  // the server no longer knows the handle
}

// ---------------------------------------------------------------- extended calls

void table::btrvGetExtend(unsigned short op)
{
    // Makes one extended call: build the request, send it, check and copy the reply, then serve or
    // hand on its rows. The current filter and the rows object must exist. m_stat receives what
    // the caller sees, while f.lastStatus keeps the status that decides whether the read goes on.
    filter& f = *m_impl->currentFilter;
    filterRows& rows = *m_impl->rows;
    const bool back = backward(op);
    // A handle made before a reconnection is unknown to the new session.
    if (f.preparedHandle && nsdb() && nsdb()->isReconnected())
        f.preparedHandle = 0;
    // Without a prepared handle the direction simply follows op. A prepared filter keeps the
    // direction it has, and a read the other way is refused with STATUS_PROGRAM_ERROR before
    // anything is sent.
    if (!f.preparedHandle)
        f.direction = back ? 1 : 0;
    else if (f.direction != (back ? 1 : 0))
    {
        m_stat = f.lastStatus = STATUS_PROGRAM_ERROR;
        return;
    }
    setData(m_impl->data);
    // The comparison relies on the numeric order of the operation codes. OP_SEEK_MULTI is left out
    // because its keys travel inside the request, from the filter's seek storage.
    if (op >= OP_FIND_FORWARD && op != OP_SEEK_MULTI)
        m_keylen = writeKeyData();
    std::vector<unsigned char> req;
    if (!f.buildRequest(req, f.withCurrent))
    {
        m_stat = f.lastStatus = STATUS_WARKSPACE_TOO_SMALL;
        return;
    }
    // On the local engine the reply comes back into the buffer that held the request, so the
    // larger of the two sizes is needed: a 400-byte request with a 57000-byte reply takes 57000.
    // With the server only the request has to fit.
    const bool server = isUseQuorvella();
    const unsigned int room = server ? static_cast<unsigned int>(req.size()) : std::max<unsigned int>(
                                                                                  f.replySize(), req.size());
    if (!reallocDataBuffer(room))
    {
        f.lastStatus = m_stat;
        return;
    }
    std::memcpy(m_impl->data, req.data(), req.size());
    // Only the room the buffer really has is offered.
    m_datalen = server ? dataBufferLen() : f.replySize();
    // m_buflen is lent the whole buffer's length for this call only. Plain record reads, as in
    // find() and btrvSeekMulti(), take it as their data length, so it has to be put back.
    const uint_qv savedBuflen = m_buflen;
    m_buflen = dataBufferLen();
    qorp(op);
    m_buflen = savedBuflen;
    adoptHandleBuffer();
    // Besides 0, three statuses are normal ends of a request and may come with rows. Any other
    // status is an error, and no row of its reply is used.
    short s = m_stat;
    if (s != 0 && s != STATUS_EOF && s != STATUS_LIMMIT_OF_REJECT && s != STATUS_REACHED_FILTER_COND)
    {
        rows.forget();
        setData(m_impl->data);
        f.lastStatus = s;
        return;
    }
    // Reaching the end of the condition while seek keys are left ends only this request, not the
    // read. As a reject-limit status it lets isReadContinue() and doFind() go on when reject is 0.
    if ((f.flags & filter::F_MULTI_KEY) && f.hasSeekLeft() && s == STATUS_REACHED_FILTER_COND)
        s = STATUS_LIMMIT_OF_REJECT;
    const tabledef* td = tableDef();
    // The longest row that load() accepts. A counted row must have no data at all, and a whole
    // record must fit the record buffer, since moveToRow() copies it there without another check.
    const unsigned int maxData = (f.flags & filter::F_COUNT_ONLY) ? 0
                                 : f.isWholeRecord()             ? td->m_recordlen
                                                                  : f.rowDataSize();
    // The reported length is capped by the buffer's own length, so load() never looks past the
    // buffer.
    const unsigned int arrived = std::min<unsigned int>(m_datalen, dataBufferLen());
    const bool loaded = rows.load(static_cast<const unsigned char*>(m_pdata), arrived, f.slotSize(), maxData);
    setData(m_impl->data);
    if (!loaded)
    {
        // Rows past what arrived: none of this reply is served.
        m_stat = f.lastStatus = STATUS_BUFFERTOOSMALL;
        return;
    }
    if ((f.flags & filter::F_MULTI_KEY) && s == 0 && rows.count())
    {
        // The reply ended on a key boundary: the next request goes on with
        // the first key not answered, not with the keys after this request.
        unsigned int answered = static_cast<unsigned int>(rows.count());
        // When one key can give several rows, the number of rows says nothing about the number of
        // keys. The last row's slot holds its key's index within the request: a request from key
        // 40 whose last tag is 6 has answered 7 keys, and the next one starts at 47.
        if (f.flags & filter::F_KEY_INDEX_SLOT)
        {
            std::uint32_t tag;
            std::memcpy(&tag, rows.slotOf(rows.count() - 1), sizeof(tag));
            answered = tag + 1;
        }
        // Capped at the key count, so a large tag cannot move the index past the last key.
        f.setSeekIndex(std::min<unsigned int>(f.requestSeekStart() + answered, f.keyCount()));
    }
    m_stat = f.lastStatus = s;
    // With an allocator the whole reply is handed over at once. Otherwise the first row goes into
    // the record buffer here and doFind() serves the others one by one.
    if (m_impl->mra)
    {
        rowsToAllocator();
        return;
    }
    if (rows.count() && !m_impl->flag(TF_COUNTING))
    {
        moveToRow(0);
        m_stat = rows.rowStat;
        if (rows.rowStat == STATUS_NOT_FOUND_TI)
            setSeekValueField((f.flags & filter::F_KEY_INDEX_SLOT) ? 0 : static_cast<int>(f.requestSeekStart()));
    }
    else if (s != 0 && !(s == STATUS_LIMMIT_OF_REJECT && f.reject == 0))
        m_stat = STATUS_EOF;
}

bool table::isReadContinue(unsigned short& op)
{
    // Decides whether getRecords() makes another call, and sets op for it. The find operations are
    // used for the first call only; what follows goes on from the position reached.
    filter& f = *m_impl->currentFilter;
    filterRows& rows = *m_impl->rows;
    // Only the first request may include the current record. Repeated, it would deliver that
    // record again.
    f.withCurrent = false;
    const short last = f.lastStatus;
    // With reject 0 the reject limit only ends a request, and the scan goes on behind it.
    const bool rejectsLeft = last == STATUS_LIMMIT_OF_REJECT && f.reject == 0;
    bool more;
    if (m_impl->mra)
    {
        // An allocator collects the complete result, so status 0 goes on as well. Row-by-row
        // reading asks again only when the reply had no row to serve.
        more = last == 0 || rejectsLeft;
        if (!more)
            m_stat = endOfRead(last);
    }
    else
        more = rejectsLeft && rows.count() == 0;  // never over rows not served yet
    // Counts rows over all requests of a read: with limitTotal 100, replies of 60 and 40 rows
    // leave 0 after the second, and the read stops there.
    if (f.flags2 & filter::F2_STOP_AT_LIMIT)
    {
        f.rowsRead += rows.count();
        if (f.limitTotal - f.rowsRead <= 0)
        {
            f.lastStatus = STATUS_LIMMIT_OF_REJECT;
            // While rows of this reply still wait to be served, m_stat keeps the status of the row
            // just served, and only lastStatus records the limit.
            if (m_impl->mra || rows.count() == 0)
                m_stat = STATUS_LIMMIT_OF_REJECT;
            more = false;
        }
    }
    if (f.flags & filter::F_MULTI_KEY)
        op = OP_SEEK_MULTI;
    else
    {
        op = f.direction ? OP_GET_PREV_EXTENDED : OP_GET_NEXT_EXTENDED;
        // A key number that is negative as a signed char means reading in physical order, which
        // uses the step operations in place of the key-ordered ones.
        if (static_cast<signed char>(m_keynum) < 0)
            op = f.direction ? OP_STEP_PREV_EXTENDED : OP_STEP_NEXT_EXTENDED;
    }
    return more;
}

void table::getRecords(unsigned short op)
{
    // At least one call is made. isReadContinue() takes op by reference, so later rounds run with
    // the operation it chose.
    do
        btrvGetExtend(op);
    while (isReadContinue(op));
    m_stat = endOfRead(m_stat);
}

// ---------------------------------------------------------------- rows

void table::moveToRow(int row)
{
    // Decodes one loaded row into the table's record buffer and sets rowStat. The row must be a
    // valid index; its length was checked against the limit when the reply was loaded.
    filter& f = *m_impl->currentFilter;
    filterRows& rows = *m_impl->rows;
    const tabledef* td = tableDef();
    rows.row = row;
    m_fddefs->resetStrBufs();
    setData(m_impl->data);
    unsigned char* rec = m_impl->data;
    const unsigned int reclen = td->m_recordlen;
    const unsigned int d = rows.lenOf(row);
    const unsigned char* src = rows.dataOf(row);
    // In a multi-key read a row without data stands for a key that found nothing. The record is
    // cleared and marked invalid, so that the previous row's values do not show through.
    if ((f.flags & filter::F_MULTI_KEY) && d == 0)
    {
        rows.rowStat = STATUS_NOT_FOUND_TI;
        std::memset(rec, 0, reclen);
        m_impl->fds.setInvalidRecord(true);
        m_datalen = reclen;
        return;
    }
    rows.rowStat = 0;
    m_impl->fds.setInvalidRecord(false);
    m_impl->setFlag(TF_PACKED, false);
    if (f.isWholeRecord())
    {
        std::memcpy(rec, src, d);
        if (d < reclen)
            std::memset(rec + d, 0, reclen - d);
        m_datalen = reclen;
        // A short row of a variable format is still packed. It is expanded in place, and the null
        // bytes in front are not part of the packed length.
        if (valiableFormatType() && d < reclen && d >= td->m_nullbytes)
            td->unPack(reinterpret_cast<char*>(rec), d - td->m_nullbytes);
        return;
    }
    // Selected fields: unpacked from a copy padded to their full lengths,
    // so that no prefix reads past the row.
    std::vector<unsigned char> row_(f.rowDataSize() + 2, 0);
    std::memcpy(row_.data(), src, d);
    std::memset(rec, 0, reclen);
    const unsigned char* nulls = row_.data();
    const unsigned char* p = row_.data() + f.nullBytes();
    const unsigned char* end = row_.data() + f.rowDataSize();
    unsigned char* fieldsAt = rec + nullBytes();
    int nullable = 0;
    for (unsigned short index : f.selectedFields())
    {
        const fielddef& fd = td->fieldDefs()[index];
        // end + 2 is the true end of the padded copy. A field whose full length would pass it ends
        // the loop, and that field and those after it stay zero from the memset above.
        if (p + fd.len > end + 2)
            break;
        // p moves by what the field really took in the row, so a short variable-length value makes
        // the next field start earlier.
        p += fd.unPackCopy(fieldsAt + fd.pos, p);
        if (fd.isNullable() && fd.nullbytes())
        {
            // The reply numbers its null bits over the returned nullable fields only, while the
            // record uses each field's own bit. If the first nullable field returned has null bit
            // 9, reply bit 0 goes to record byte 1 with mask 2.
            const bool isNull = (nulls[nullable / 8] >> (nullable % 8)) & 1;
            ++nullable;
            unsigned char& b = rec[fd.nullbit() / 8];
            const unsigned char mask = static_cast<unsigned char>(1u << (fd.nullbit() % 8));
            b = static_cast<unsigned char>(isNull ? (b | mask) : (b & ~mask));
        }
    }
    m_datalen = reclen;
}

void table::rowsToAllocator()
{
    // Hands every row of the reply to the allocator in the allocator's own layout. The record
    // buffer serves as work space, because moveToRow() decodes each row there first.
    filter& f = *m_impl->currentFilter;
    filterRows& rows = *m_impl->rows;
    multiRecordAlocator* mra = m_impl->mra;
    const tabledef* td = tableDef();
    const int n = rows.count();
    const bool whole = f.isWholeRecord();
    const int rowLen = whole ? td->m_recordlen : static_cast<int>(f.nullBytes() + f.returnedLen());
    if ((f.flags & filter::F_KEY_INDEX_SLOT) && (mra->joinType() & 6))
    {
        // Keys that found several records: their rows are repeated.
        unsigned int k = 0;
        // run is the number of rows found so far for key k, and inserted the number of repeats
        // already made, which shift all later positions. Tags 0, 0, 1, 1, 1 repeat position 0
        // once, then position 1 + 1 = 2 twice.
        int run = 0, inserted = 0;
        auto endRun = [&]() {
            if (run > 1)
            {
                mra->duplicateRow(static_cast<int>(k) + inserted, run - 1);
                inserted += run - 1;
            }
        };
        for (int r = 0; r < n; ++r)
        {
            std::uint32_t tag;
            std::memcpy(&tag, rows.slotOf(r), sizeof(tag));
            const bool hasData = rows.lenOf(r) != 0;
            if (hasData && tag == k)
                ++run;
            else
            {
                endRun();
                ++k;
                // A row without data is a key of its own with nothing to repeat, so its run is 0.
                run = hasData ? 1 : 0;
            }
        }
        // The last run has no following row to close it.
        endRun();
    }
    mra->allocRecords(n, rowLen, rows.appendMark, this);
    unsigned char* dest = n ? mra->rowPtr(0, -1) : nullptr;
    for (int r = 0; r < n && dest; ++r, dest += rowLen)
    {
        const unsigned int d = rows.lenOf(r);
        if ((f.flags & filter::F_MULTI_KEY) && d == 0)
        {
            // The row is only marked. Its place stays, since the loop header moves dest on in any
            // case, so later rows keep their positions.
            mra->setInvalidRecord(r, true);
            continue;
        }
        moveToRow(r);
        if (whole)
            std::memcpy(dest, m_impl->data, rowLen);
        else
        {
            // The row layout: the reply's null bytes, then the fields at
            // their full lengths one after another.
            std::memcpy(dest, rows.dataOf(r), std::min<unsigned int>(d, f.nullBytes()));
            unsigned char* to = dest + f.nullBytes();
            for (unsigned short index : f.selectedFields())
            {
                const fielddef& fd = td->fieldDefs()[index];
                // Each field is copied at its full length, which keeps a field at the same offset
                // in every row whatever the length of its value.
                std::memcpy(to, m_impl->data + nullBytes() + fd.pos, fd.len);
                to += fd.len;
            }
        }
    }
    // Further replies of the same read are added to the rows already handed over; find() and
    // findEnd() set the mark back to 0 for a new read.
    rows.appendMark = 1;
    rows.row = n - 1;  // every row was handed on
}

void table::setSeekValueField(int key)
{
    // Writes the values of a seek key that found nothing into the record's key fields, so the
    // caller can tell which key it was.
    filter& f = *m_impl->currentFilter;
    const keydef* kd = currentKeydef();
    const tabledef* td = tableDef();
    if (!kd || !td || kd->segmentCount == 0)
        return;
    if (key < 0 || key >= f.keyCount() || (kd->segments[0].flags.all & 1))
        return;
    // The null mark in bit 15 is not part of the length: 0x8005 means 5 bytes.
    const unsigned int len = f.seekKeys()[key].len & 0x7FFF;
    if (len == 0)
        return;
    const std::uint8_t* kb = f.seekKeyBytes(key);
    const std::uint8_t* kbEnd = kb + len;
    // A seek key may cover fewer segments than the index has, so the loop also ends with the key's
    // bytes.
    for (int s = 0; s < kd->segmentCount && kb < kbEnd; ++s)
    {
        const short index = kd->segments[s].fieldNum;
        const fielddef& fd = td->fieldDefs()[index];
        const std::uint8_t* value = nullptr;
        std::uint16_t n = 0;
        kb = fd.getKeyValueFromKeybuf(kb, &value, n);
        if (!value)
            setFVA(index, "");
        else if (fd.varLenBytes() || fd.blobLenBytes())
            setFV(index, value, n);
        else
            std::memcpy(m_impl->data + nullBytes() + fd.pos, value, std::min<unsigned int>(n, fd.len));
    }
    // The fields now hold the key searched for, not a record that was read.
    m_impl->fds.setInvalidRecord(true);
}

// ---------------------------------------------------------------- navigation

void table::doFind(unsigned short op, bool notIncCurrent)
{
    // There are three cases: a loaded row is waiting and is served without a call; all loaded rows
    // were served and the read goes on or reports its end; or nothing is loaded and a new read
    // starts.
    m_stat = 0;
    filter& f = *m_impl->currentFilter;
    filterRows& rows = *m_impl->rows;
    const unsigned char wanted = backward(op) ? 1 : 0;
    if (rows.hasNext() && !m_impl->flag(TF_COUNTING))
    {
        // Waiting rows are in the order in which they were read, so they cannot serve the other
        // direction.
        if (f.direction != wanted)
        {
            m_stat = STATUS_PROGRAM_ERROR;
            return;
        }
        moveToRow(rows.row + 1);
        m_stat = rows.rowStat;
        if (rows.rowStat == STATUS_NOT_FOUND_TI)
        {
            // Without index slots there is one row per key, so the row number is the key's offset
            // in the request: start 40 and row 3 give key 43. With them the tag is the offset.
            int key = static_cast<int>(f.requestSeekStart()) + rows.row;
            if (f.flags & filter::F_KEY_INDEX_SLOT)
            {
                std::uint32_t tag;
                std::memcpy(&tag, rows.slotOf(rows.row), sizeof(tag));
                key = static_cast<int>(f.requestSeekStart() + tag);
            }
            setSeekValueField(key);
        }
        return;
    }
    if (rows.count())
    {
        if (f.direction != wanted)
        {
            m_stat = STATUS_PROGRAM_ERROR;
            return;
        }
        // Either the request was filled or its reject limit is no end, so more rows may follow.
        if (f.lastStatus == 0 || (f.lastStatus == STATUS_LIMMIT_OF_REJECT && f.reject == 0))
        {
            rows.appendMark = 1;
            getRecords(op);
        }
        else
        {
            m_stat = endOfRead(f.lastStatus);
            // The end is reported once. With the status cleared, another call in the same
            // direction sends a new request.
            f.lastStatus = 0;
        }
        return;
    }
    f.withCurrent = !notIncCurrent;
    getRecords(op);
}

void table::find(eFindType type)
{
    // The server positions and filters in one call. On the local engine the position is found
    // first with a plain key read, and the extended read then starts from that record.
    filter* f = m_impl->currentFilter.get();
    if (!f)
    {
        m_stat = STATUS_FILTERSTRING_ERROR;
        return;
    }
    m_stat = 0;
    const bool multi = (f->flags & filter::F_MULTI_KEY) != 0;
    unsigned short op;
    if (type == findContinue)
    {
        // Continuing takes the direction from the filter, since findContinue itself says nothing
        // about it.
        op = f->direction ? OP_GET_PREV_EXTENDED : OP_GET_NEXT_EXTENDED;
        f->rowsRead = 0;
    }
    else if (multi)
    {
        op = OP_SEEK_MULTI;
        f->setSeekIndex(0);
    }
    else
        op = type == findBackForword ? OP_FIND_BACKWARD : OP_FIND_FORWARD;
    // Without this doFind() would serve rows left over from the earlier read.
    m_impl->rows->forget();
    m_impl->rows->appendMark = 0;
    f->lastStatus = 0;
    if (type != findContinue)
        f->rowsRead = 0;
    if (isUseQuorvella())
    {
        if (type == findContinue && static_cast<signed char>(m_keynum) < 0)
            op = f->direction ? OP_STEP_PREV_EXTENDED : OP_STEP_NEXT_EXTENDED;
        doFind(op, true);
        return;
    }
    if (op == OP_SEEK_MULTI)
    {
        // The local multi-key seek writes its results straight into allocator rows, so it cannot
        // run without an allocator.
        if (!m_impl->mra)
        {
            m_stat = STATUS_FILTERSTRING_ERROR;
            return;
        }
        btrvSeekMulti();
        return;
    }
    bool back = f->direction != 0;
    if (type != findContinue)
    {
        back = type == findBackForword;
        setData(m_impl->data);
        m_datalen = m_buflen;
        m_keylen = writeKeyData();
        qorp(back ? OP_GET_LESS_OR_EQUAL : OP_GET_GREATER_OR_EQUAL);
        if (m_stat)
            return;
        // The hook may change m_stat, so it is tested once more before the position is used.
        onReadAfter();
        if (m_stat)
            return;
    }
    const bool physical = static_cast<signed char>(m_keynum) < 0;
    op = back ? (physical ? OP_STEP_PREV_EXTENDED : OP_GET_PREV_EXTENDED)
              : (physical ? OP_STEP_NEXT_EXTENDED : OP_GET_NEXT_EXTENDED);
    // The extended read starts with the record just positioned.
    doFind(op, type == findContinue);
}

void table::findFirst() { findEnd(false); }

void table::findLast() { findEnd(true); }

void table::findEnd(bool last)
{
    // Positions on the first or last record and filters from there. Without a filter the
    // positioning is already the result.
    filter* f = m_impl->currentFilter.get();
    forgetRows();
    m_datalen = m_buflen;
    const bool physical = static_cast<signed char>(m_keynum) < 0;
    if (physical)
        last ? stepLast() : stepFirst();
    else
        last ? seekLast() : seekFirst();
    if (m_stat || !f)
        return;
    // The record just positioned on may itself match, so the scan has to include it.
    f->withCurrent = true;
    f->lastStatus = 0;
    f->rowsRead = 0;
    m_impl->rows->appendMark = 0;
    if (last)
        getRecords(physical ? OP_STEP_PREV_EXTENDED : OP_GET_PREV_EXTENDED);
    else
        getRecords(physical ? OP_STEP_NEXT_EXTENDED : OP_GET_NEXT_EXTENDED);
}

void table::findNext(bool notIncCurrent)
{
    filter* f = m_impl->currentFilter.get();
    const bool physical = static_cast<signed char>(m_keynum) < 0;
    if (f)
    {
        // A multi-key filter goes on with its next keys and has no next position in an index.
        const unsigned short op = (f->flags & filter::F_MULTI_KEY) ? OP_SEEK_MULTI
                                  : physical                       ? OP_STEP_NEXT_EXTENDED
                                                                   : OP_GET_NEXT_EXTENDED;
        doFind(op, notIncCurrent);
    }
    else if (notIncCurrent)
        physical ? stepNext() : seekNext();
}

void table::findPrev(bool notIncCurrent)
{
    filter* f = m_impl->currentFilter.get();
    const bool physical = static_cast<signed char>(m_keynum) < 0;
    if (f)
        doFind(physical ? OP_STEP_PREV_EXTENDED : OP_GET_PREV_EXTENDED, notIncCurrent);
    else if (notIncCurrent)
        physical ? stepPrev() : seekPrev();
}

short table::statReasonOfFind() const
{
    return m_impl->currentFilter ? m_impl->currentFilter->lastStatus : m_stat;
}

nstable::eFindType table::lastFindDirection() const
{
    return (m_impl->currentFilter && m_impl->currentFilter->direction) ? findBackForword : findForword;
}

BOOKMARK table::bookmarkFindCurrent() const
{
    // The result stays empty unless a row is being served and the reply carried slots.
    BOOKMARK bm;
    const filterRows* rows = m_impl->rows.get();
    if (!rows || !m_impl->currentFilter || rows->row < 0 || rows->row >= rows->count() || rows->slot == 0)
        return bm;
    std::memcpy(bm.val, rows->slotOf(rows->row), std::min<std::size_t>(rows->slot, BOOKMARK_SIZE));
    bm.empty = false;
    return bm;
}

// ---------------------------------------------------------------- multi-key seeks on the local engine

bool table::doSeekMultiAfter(int row)
{
    // Stores the outcome of one seek in the given allocator row. A key not found is a normal
    // outcome: the row is marked invalid and the result is true. False means an error that must
    // end the whole seek.
    filter& f = *m_impl->currentFilter;
    multiRecordAlocator* mra = m_impl->mra;
    if (m_stat == 0)
        onReadAfter();
    if (m_stat != 0 && m_stat != STATUS_NOT_FOUND_TI && m_stat != STATUS_EOF)
        return false;
    if (m_stat)
    {
        mra->setInvalidRecord(row, true);
        return true;
    }
    unsigned char* to = mra->rowPtr(row, -1);
    const tabledef* td = tableDef();
    if (f.isWholeRecord())
        std::memcpy(to, m_impl->data, td->m_recordlen);
    else
    {
        // The layout of the reply rows: null bytes first, then the fields.
        std::memset(to, 0, f.nullBytes());
        unsigned char* p = to + f.nullBytes();
        int nullable = 0;
        for (unsigned short index : f.selectedFields())
        {
            const fielddef& fd = td->fieldDefs()[index];
            std::memcpy(p, m_impl->data + nullBytes() + fd.pos, fd.len);
            p += fd.len;
            // The null bits are numbered over the returned nullable fields, the numbering
            // moveToRow() expects in a reply, so both engines fill the same row layout.
            if (fd.isNullable() && fd.nullbytes())
            {
                if (getFVNull(static_cast<short>(index)))
                    to[nullable / 8] = static_cast<unsigned char>(to[nullable / 8] | (1u << (nullable % 8)));
                ++nullable;
            }
        }
    }
    return true;
}

void table::btrvSeekMulti()
{
    // Does with single key reads what the server does in one OP_SEEK_MULTI. An error returns at
    // once with its status in m_stat, and rows filled so far stay in the allocator.
    filter& f = *m_impl->currentFilter;
    multiRecordAlocator* mra = m_impl->mra;
    const tabledef* td = tableDef();
    const bool several = (f.flags & filter::F_KEY_INDEX_SLOT) != 0;
    const bool byBookmark = (f.flags2 & filter::F2_SEEK_BOOKMARKS) != 0;
    const int rowLen = f.isWholeRecord() ? td->m_recordlen : static_cast<int>(f.nullBytes() + f.returnedLen());
    const int keys = f.keyCount();
    // With one record per key all rows are allocated up front, and row j belongs to key j.
    if (!several)
        mra->allocRecords(keys, rowLen, 0, this);
    int added = 0;
    for (int j = 0; j < keys; ++j)
    {
        const unsigned int klen = f.seekKeys()[j].len & 0x7FFF;
        setData(m_impl->data);
        // Cleared in full, so a short key is not followed by bytes of the key before it.
        std::memset(m_impl->keybuf, 0, TABLE_KEYBUF_SIZE);
        std::memcpy(m_impl->keybuf, f.seekKeyBytes(j), std::min<unsigned int>(klen, TABLE_KEYBUF_SIZE));
        m_keylen = TABLE_KEYBUF_SIZE;
        m_datalen = m_buflen;
        if (!several)
        {
            if (byBookmark)
            {
                // For a direct read the bookmark goes into the data buffer, not the key buffer.
                std::memcpy(m_impl->data, f.seekKeyBytes(j), std::min<unsigned int>(klen, m_buflen));
                qorp(OP_GET_DIRECT);
            }
            else
                qorp(OP_GET_EQUAL);
            if (!doSeekMultiAfter(j))
                return;
            continue;
        }
        mra->allocRecords(1, rowLen, j == 0 ? 0 : 1, this);
        // The first row of this key, counting the extra rows of earlier keys: if key 0 found 3
        // records, added is 2 and key 1 starts at row 3.
        const int h0 = j + added;
        qorp(OP_GET_GREATER_OR_EQUAL);
        if (m_stat != 0 && m_stat != STATUS_NOT_FOUND_TI && m_stat != STATUS_EOF)
            return;
        // The read may land on a greater key. Only when the first klen bytes are equal was the key
        // found, so a seek key over leading segments matches every record that starts with it.
        if (m_stat || std::memcmp(m_impl->keybuf, f.seekKeyBytes(j), klen) != 0)
        {
            mra->setInvalidRecord(0, true);
            continue;
        }
        int h = h0;
        for (;;)
        {
            if (!doSeekMultiAfter(0) || m_stat)
                break;
            m_datalen = m_buflen;
            qorp(OP_GET_NEXT);
            if (m_stat != 0 && m_stat != STATUS_NOT_FOUND_TI && m_stat != STATUS_EOF)
                return;
            // The first record with other key bytes ends the matches of this key.
            if (m_stat || std::memcmp(m_impl->keybuf, f.seekKeyBytes(j), klen) != 0)
                break;
            mra->duplicateRow(h, 1);
            mra->removeLastMemBlock(h + 1);
            mra->allocRecords(1, rowLen, 1, this);
            ++h;
            // Every match after the first moves the rows of all later keys down by one.
            ++added;
        }
    }
    // All keys have been answered in this one call, so the read is at its end even when every key
    // was found.
    m_stat = STATUS_EOF;
}

// ---------------------------------------------------------------- counting

unsigned int table::countRecords(bool fromCurrent)
{
    // Runs the filter with count-only requests and adds up the rows. Filter, allocator and
    // position are borrowed for this: what is changed here is put back after the loop, so an early
    // return in between would leave the table in counting state.
    filter& f = *m_impl->currentFilter;
    filterRows& rows = *m_impl->rows;
    const tabledef* td = tableDef();
    const unsigned short handle = f.preparedHandle;
    const unsigned char savedFlags = f.flags;
    const unsigned short savedMax = f.maxRows;
    multiRecordAlocator* savedMra = m_impl->mra;
    // With an allocator set, btrvGetExtend() would hand the counted rows on as records.
    m_impl->mra = nullptr;
    // The count needs its own flags and row numbers in each request, which the prepared one does
    // not have.
    f.preparedHandle = 0;
    const bool physical = !td || td->keyCount == 0 || static_cast<signed char>(m_keynum) < 0;
    unsigned short op = f.direction ? (physical ? OP_STEP_PREV_EXTENDED : OP_GET_PREV_EXTENDED)
                                    : (physical ? OP_STEP_NEXT_EXTENDED : OP_GET_NEXT_EXTENDED);
    m_impl->setFlag(TF_COUNTING, true);
    setData(m_impl->data);
    // Taken before any positioning, so that the caller's current record can be found again at the
    // end.
    BOOKMARK start = bookmark();
    m_stat = 0;
    f.flags |= filter::F_COUNT_ONLY;
    clearBookmarkList();
    const bool collect = (f.flags & filter::F_BOOKMARKS) != 0;
    rows.forget();
    if (!fromCurrent)
    {
        m_datalen = m_buflen;
        if (op == OP_GET_NEXT_EXTENDED)
            seekFirst();
        else if (op == OP_GET_PREV_EXTENDED)
            seekLast();
        else if (op == OP_STEP_NEXT_EXTENDED)
            stepFirst();
        else
            stepLast();
    }
    unsigned int count = 0;
    unsigned int ask = COUNT_ROWS_START;
    f.withCurrent = true;
    // If positioning failed, the loop is skipped and this status is the result. For an empty table
    // that is the end of the file, which becomes a count of 0 with m_stat 0.
    short end = m_stat;
    while (m_stat == 0)
    {
        f.maxRows = static_cast<unsigned short>(ask);
        const long long t0 = filterClockMs();
        btrvGetExtend(op);
        const long long ms = filterClockMs() - t0;
        f.withCurrent = false;
        const short s = f.lastStatus;
        end = s;
        if (s != 0 && s != STATUS_EOF && s != STATUS_LIMMIT_OF_REJECT && s != STATUS_REACHED_FILTER_COND)
            break;
        ask = nextCountRows(ask, ms);
        count += static_cast<unsigned int>(rows.count());
        if (collect && rows.count() && rows.slot)
        {
            // Count-only rows are bookmark list entries already.
            const int was = bookmarksCount();
            // The 2 skips the reply's row count. Behind it each row is its 16-bit length and its
            // slot, with no data in between.
            insertBookmarks(static_cast<unsigned int>(was), rows.reply.data() + 2,
                            static_cast<unsigned short>(rows.count()));
        }
        bool cancel = false;
        onRecordCounting(count, cancel);
        // While counting, btrvGetExtend() may leave STATUS_EOF in m_stat even if the scan can go
        // on. The loop condition tests m_stat, so it is cleared and the end is judged from
        // lastStatus alone.
        m_stat = 0;
        if (s == STATUS_EOF || s == STATUS_REACHED_FILTER_COND || (s == STATUS_LIMMIT_OF_REJECT && f.reject == 1))
        {
            end = STATUS_EOF;
            break;
        }
        // With any other reject value the limit stops the count early, and the caller sees that
        // status together with the rows counted so far.
        if (s == STATUS_LIMMIT_OF_REJECT && f.reject != 0)
            break;
        if (cancel)
            break;
    }
    rows.forget();
    // Only the count-only bit goes back to its saved value; the other flags stay as they are now.
    f.flags = static_cast<unsigned char>((f.flags & ~filter::F_COUNT_ONLY) | (savedFlags & filter::F_COUNT_ONLY));
    f.maxRows = savedMax;
    f.preparedHandle = handle;
    m_impl->mra = savedMra;
    if (!start.isEmpty())
        seekByBookmark(start, LOCK_BIAS_DEFAULT);
    m_impl->setFlag(TF_COUNTING, false);
    // Set last, because the seek back to the start record changes m_stat. Reaching the end is the
    // normal outcome of a count and is reported as 0.
    m_stat = end == STATUS_EOF ? 0 : end;
    return count;
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

// Transactions and snapshots of the database handle.  Both nest on the
// client: only the outermost begin and end reach the server.
#include "db/protocol/qorp/client/nsdatabase.h"

#include "db/protocol/qorp/blobHeader.h"
#include "db/protocol/qorp/client/binlogPos.h"
#include "db/protocol/qorp/client/nsdatabaseImpl.h"
#include "db/protocol/qorp/statusCodes.h"
#include "rtl/platform/platform.h"

#include <atomic>
#include <cstring>
#include <string>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

// Length in milliseconds of the period after an end or abort during which
// trnsactionFlushWaitStatus() answers true.
constexpr std::uint32_t FLUSH_WAIT_MS = 8000;

// Tick (32-bit milliseconds) of the last end or abort of a transaction.
std::atomic<bool> g_trnEnded{false};
std::atomic<std::uint32_t> g_trnEndTick{0};

void recordTransactionEnd()
{
    g_trnEndTick.store(static_cast<std::uint32_t>(rtl::platform::tickCount()));
    // Set after the tick, so a reader that sees the flag also finds a recorded tick.
    g_trnEnded.store(true);
}

// Assembles the value low byte first whatever the host's byte order: bytes 0x2C 0x01 give 300.
std::uint16_t readLe16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

void nsdatabase::beginTrn(short_qv type)
{
    if (!checkAssociate())
        return;
    // A nested begin only raises the count: its type is ignored and m_stat keeps its earlier
    // value.
    if (m_nsimpl->trnCount > 0)
    {
        ++m_nsimpl->trnCount;
        return;
    }
    short_qv stat = qorp(static_cast<ushort_qv>(OP_BEGIN_TRANSACTION + type), nullptr, nullptr,
                         nullptr, nullptr, 0, 0);
    reconnectTest(stat);
    // reconnect() writes m_stat itself, so the begin's own status is stored after the test. A
    // failed begin leaves the count at 0, and the next begin is sent again.
    m_stat = stat;
    if (stat == 0)
        m_nsimpl->trnCount = 1;
}

void nsdatabase::endTrn()
{
    // Two begins and two ends take the count through 1, 2, 1, 0, and only the last end sends a
    // request. An end without a begin reaches -1, is put back to 0 and sends nothing.
    if (--m_nsimpl->trnCount == 0)
    {
        m_stat = qorp(OP_END_TRANSACTION, nullptr, nullptr, nullptr, nullptr, 0, 0);
        recordTransactionEnd();
    }
    else if (m_nsimpl->trnCount < 0)
        m_nsimpl->trnCount = 0;
}

// Ends every nesting level at once and sends the request whatever the count is. Ends still pending
// from outer levels then find 0 and send nothing.
void nsdatabase::abortTrn()
{
    m_stat = qorp(OP_ABORT_TRANSACTION, nullptr, nullptr, nullptr, nullptr, 0, 0);
    m_nsimpl->trnCount = 0;
    recordTransactionEnd();
}

int nsdatabase::enableTrn() const
{
    return m_nsimpl ? m_nsimpl->trnCount : 0;
}

bool nsdatabase::trnsactionFlushWaitStatus()
{
    if (!g_trnEnded.load())
        return false;
    std::uint32_t now = static_cast<std::uint32_t>(rtl::platform::tickCount());
    // Unsigned subtraction stays right when the 32-bit tick wraps: an end at 0xFFFFFF00 and a now
    // of 0x100 give 512 ms, still inside the period.
    return static_cast<std::uint32_t>(now - g_trnEndTick.load()) < FLUSH_WAIT_MS;
}

void nsdatabase::beginSnapshot(short_qv type, binlogPos* bpos)
{
    if (!isUseQuorvella())
        return;  // engines have no snapshots
    if (!checkAssociate())
        return;
    if (m_nsimpl->snapShotCount > 0)
    {
        ++m_nsimpl->snapShotCount;
        return;
    }
    const bool withPos = (type == CONSISTENT_READ_WITH_BINLOG_POS);
    binlogPos local;
    binlogPos* pos = bpos ? bpos : &local;  // the reply always has somewhere to go
    uint_qv datalen = withPos ? static_cast<uint_qv>(sizeof(binlogPosWire)) : 0;
    short_qv stat = qorp(static_cast<ushort_qv>(OP_BEGIN_SNAPSHOT + type), nullptr,
                         static_cast<binlogPosWire*>(pos), &datalen, nullptr, 0, 0);
    reconnectTest(stat);
    m_stat = stat;
    if (stat)
        return;
    if (withPos)
    {
        // Terminates both texts in case the reply filled their buffers completely.
        pos->filename[BINLOGNAME_SIZE - 1] = 0;
        pos->gtidBuffer[GTID_SIZE - 1] = 0;
        if (pos->type == REPL_POSTYPE_MARIA_GTID)
            pos->gtid = pos->gtidBuffer;
        else if (pos->type == REPL_POSTYPE_GTID)
        {
            // The GTID is too long for the buffer: it comes as a long value.
            std::uint64_t address = 0;
            uint_qv len = sizeof(address);
            short_qv st = qorp(OP_GET_BLOB, nullptr, &address, &len, nullptr, 0, 0);
            const hvn::db::blobHeader* hd =
                reinterpret_cast<const hvn::db::blobHeader*>(static_cast<std::uintptr_t>(address));
            if (st || !hd || hd->rows == 0 || hd->fieldCount == 0 || !hd->nextField)
            {
                // Without a usable long value the result falls back to a plain position. st stays
                // local, so m_stat remains 0 and the snapshot still counts as open.
                pos->type = REPL_POSTYPE_POS;
                pos->setGtid(nullptr);
            }
            else
            {
                const hvn::db::blobField* f = hd->nextFieldPtr();
                const char* text = reinterpret_cast<const char*>(f->data());
                // The text ends at its first zero or at the field size, so the field needs no
                // terminator.
                pos->setGtid(std::string(text, strnlen(text, f->size)).c_str());
            }
        }
    }
    ++m_nsimpl->snapShotCount;
}

void nsdatabase::endSnapshot()
{
    if (!isUseQuorvella())
        return;
    if (--m_nsimpl->snapShotCount == 0)
        m_stat = qorp(OP_END_SNAPSHOT, nullptr, nullptr, nullptr, nullptr, 0, 0);
    else if (m_nsimpl->snapShotCount < 0)
        m_nsimpl->snapShotCount = 0;
}

void nsdatabase::resetSnapshot()
{
    if (m_nsimpl->snapShotCount > 0)
    {
        // Collapses the nesting so that one endSnapshot() reaches 0 and sends the request; from a
        // depth of 3, a plain call would only go to 2.
        m_nsimpl->snapShotCount = 1;
        endSnapshot();
    }
}

ushort_qv nsdatabase::trxIsolationServer() const
{
    // 0xFFFF stands for no value when the handle is not on the call library.
    return isUseQuorvella() ? readLe16(m_nsimpl->cid + CID_ISOLATION) : 0xFFFF;
}

ushort_qv nsdatabase::trxLockWaitTimeoutServer() const
{
    return isUseQuorvella() ? readLe16(m_nsimpl->cid + CID_LOCK_WAIT_TIMEOUT) : 0xFFFF;
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

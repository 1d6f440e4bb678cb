// Life of the table handle, its call loop, open and close.
#include "db/protocol/qorp/client/nstable.h"

#include "db/protocol/qorp/client/bulkInsert.h"
#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/client/nstableImpl.h"
#include "rtl/platform/debugTrace.h"
#include "rtl/platform/platform.h"

#include <cstring>
#include <mutex>
#include <unordered_set>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

// Carries a table handle from construction to deletion and sends its requests through one call
// loop. The constructor enters the handle in a process-wide set of live handles and, when a slot
// is free, in its database's registry; release and doClose look it up in the live set before they
// go on. doOpen lends the URI, owner name and mode to the open request and marks the handle open
// on success, without which qorp refuses other operations. Lasting state sits in the nstimpl
// record, while the protected members carry the arguments and results of the current call.
const bool nstable::inkey = true;

namespace {

// Liveness of handles is known without touching their memory.
std::mutex g_liveMutex;
std::unordered_set<const nstable*>& liveHandles()
{
    // Built on first use, so a handle constructed during static initialization of another unit
    // still finds the set. Callers take g_liveMutex first, because the set has no locking of its
    // own.
    static std::unordered_set<const nstable*> handles;
    return handles;
}

// A successful reconnection repeats the call; a peer that keeps failing
// must not keep it looping.
constexpr int MAX_RECONNECTS_PER_CALL = 3;

constexpr std::size_t OPEN_AREA_SIZE = 12;
constexpr std::size_t OWNERNAME_MAX = 10;  // characters, without the zero

// Operations after which the server may have changed data although the
// connection failed: they are not repeated after a reconnection.
bool isWriteOperation(ushort_qv op)
{
    switch (op)
    {
    case OP_INSERT:
    case OP_UPDATE:
    case OP_DELETE:
    case OP_CREATE:
    case OP_SET_OWNER:
    case OP_CLEAR_OWNER:
    case OP_BUILD_INDEX:
    case OP_DROP_INDEX:
    case OP_INSERT_EXTENDED:
    case OP_UPDATE_BY_KEY:
    case OP_DELETE_BY_KEY:
    case OP_TEST_STORE:
    case OP_UPDATE + CONFLICT_CHECK_BIAS:
    case OP_DELETE + CONFLICT_CHECK_BIAS:
    case OP_UPDATE_BY_KEY + CONFLICT_CHECK_BIAS:
    case OP_DELETE_BY_KEY + CONFLICT_CHECK_BIAS:
        return true;
    }
    return false;
}

}  // namespace

nstable::nstable(nsdatabase* pbe)
    : m_impl(new nstimpl()), m_pdata(nullptr), m_keybuf(nullptr), m_buflen(0), m_datalen(0),
      m_op(0), m_keybuflen(0), m_keylen(0), m_stat(0), m_keynum(0), m_accessRights(ACCESS_ALL)
{
    // Without a database or a free slot the object is still built, with a null nsdb. doOpen then
    // returns this same status instead of sending anything.
    if (!pbe || pbe->openTableCount() >= nsdatabase::maxtables)
        m_stat = STATUS_LMITS_MAX_TABLES;
    else
    {
        pbe->registerTable(this);
        pbe->addref();
        m_impl->nsdb = pbe;
    }
    std::lock_guard<std::mutex> lock(g_liveMutex);
    liveHandles().insert(this);
}

nstable::~nstable()
{
    delete m_impl->bulkIns;
    m_impl->bulkIns = nullptr;
    // A derived handle has freed its buffers by now: the close sends none.
    m_pdata = nullptr;
    m_keybuf = nullptr;
    m_datalen = 0;
    m_keylen = 0;
    // The handle must still be in the live set here, because doClose returns at once when
    // test(this) is false. The mutex must be free as well: test locks it, and one thread cannot
    // lock a std::mutex twice.
    nstable::doClose();
    if (!m_impl->shared && m_impl->nsdb)
    {
        m_impl->nsdb->unregisterTable(this);
        m_impl->nsdb->release();
    }
    {
        std::lock_guard<std::mutex> lock(g_liveMutex);
        liveHandles().erase(this);
    }
    delete m_impl;
}

void nstable::addref()
{
    ++m_impl->refCount;
}

void nstable::release()
{
    if (!test(this))
        return;
    try
    {
        if (--m_impl->refCount == 0)
            delete this;
    }
    catch (...)
    {
    }
}

int nstable::refCount() const
{
    return m_impl->refCount;
}

void nstable::destroy()
{
    if (!m_impl->shared)
        delete this;
}

void nstable::setShared()
{
    if (m_impl->shared)
        return;
    m_impl->shared = true;
    if (m_impl->nsdb)
        m_impl->nsdb->unregisterTable(this);
}

bool nstable::isShared() const
{
    return m_impl->shared;
}

bool nstable::test(nstable* ptr)
{
    // The lock is held through the trace too, so the handle cannot leave the set between the
    // lookup and the read of ptr->m_impl.
    std::lock_guard<std::mutex> lock(g_liveMutex);
    bool live = liveHandles().count(ptr) != 0;
    rtl::platform::debugTrace("test(%p) = %p\n", static_cast<void*>(ptr),
                              live ? static_cast<void*>(ptr->m_impl) : nullptr);
    return live;
}

nsdatabase* nstable::nsdb() const { return m_impl->nsdb; }
bool nstable::isUseQuorvella() const { return m_impl->nsdb && m_impl->nsdb->isUseQuorvella(); }
const char* nstable::uri() const { return m_impl->uri; }
char_qv nstable::mode() const { return m_impl->mode; }
void nstable::setMode(char_qv mode) { m_impl->mode = mode; }
short_qv nstable::tableid() const { return m_impl->tableid; }
void nstable::setTableid(short_qv id) { m_impl->tableid = id; }
bool nstable::isOpen() const { return m_impl->isOpen; }
void nstable::setIsOpen(bool v) { m_impl->isOpen = v; }
ushort_qv nstable::bookmarkLen() const { return m_impl->bookmarkLen; }
void nstable::setBookmarkLen(ushort_qv len) { m_impl->bookmarkLen = len; }
uchar_qv* nstable::posblk() const { return m_impl->posblk; }

void nstable::qorp(ushort_qv op)
{
    m_op = op;
    if (op > OP_DELETE && !canRead())
    {
        m_stat = STATUS_NO_ACR_READ;
        return;
    }
    nsdatabase* db = m_impl->nsdb;
    if (!db)
    {
        m_stat = STATUS_LMITS_MAX_TABLES;
        return;
    }
    // A negative count would never meet the counter.
    const int lockWaitCount = db->lockWaitCount() > 0 ? db->lockWaitCount() : 0;
    int reconnects = 0;
    // The counter measures lock waits: with a lockWaitCount of 2, a record that stays locked is
    // tried at 0, 1 and 2, three calls in all. A count of 0 gives a single call.
    for (int counter = 0;; ++counter)
    {
        if (op != OP_OPEN && !m_impl->isOpen)
        {
            m_stat = STATUS_TABLE_YET_OPEN;
            return;
        }
        if (op == OP_CLOSE && db->enableTrn() > 0)
        {
            m_stat = STATUS_DURING_TRANSACTION;
            return;
        }
        m_stat = db->qorp(op, m_impl->posblk, m_pdata, &m_datalen, m_keybuf, m_keylen, m_keynum);
        if (isLockedStatus(m_stat))
            rtl::platform::sleepMs(db->lockWaitTime() > 0 ? db->lockWaitTime() : 0);
        else if (g_enableAutoReconnect && isReconnectableStatus(m_stat) &&
                 reconnects < MAX_RECONNECTS_PER_CALL)
        {
            // Saved before the reconnect, so a write reports the failure that interrupted it
            // whatever m_stat holds afterwards. The caller gets an error although the link is up
            // again, and cannot tell from it whether the change was made.
            const short_qv failed = m_stat;
            if (!db->reconnect())
                return;
            if (isWriteOperation(op))
            {
                // The server may have applied it before the link broke.
                m_stat = failed;
                return;
            }
            ++reconnects;
            m_stat = ERROR_QV_NET_TIMEOUT;
            // The loop's increment turns -1 into 0, which gives the repeated call its full set of
            // lock waits. As lockWaitCount is not negative, the test below cannot stop at -1.
            // After three reconnects the next connection failure takes the else branch and its
            // status is returned.
            counter = -1;
        }
        else
            return;
        if (m_stat == 0 || counter == lockWaitCount)
            return;
    }
}

// Borrows the key buffer for the URI, the data buffer for the owner name and the key number for
// the mode, and gives them back after OP_OPEN. A return added after the borrowing must call
// restore first, or m_pdata could be left pointing at the local area.
void nstable::doOpen(const char* uri, char_qv mode, const char* ownername)
{
    nsdatabase* db = m_impl->nsdb;
    if (!db)
    {
        m_stat = STATUS_LMITS_MAX_TABLES;
        return;
    }
    if (!uri)
        uri = "";
    // No short path form here: the URI is stored as given.
    const std::size_t urilen = std::strlen(uri);
    if (urilen >= TABLE_URI_SIZE)
    {
        m_stat = STATUS_TABLE_NOTOPEN;  // a cut URI could name another table
        return;
    }
    // A reopen may pass the handle's own stored URI, which needs no copy. memmove also allows a
    // pointer into the middle of that array, where source and target overlap.
    if (uri != m_impl->uri)
        std::memmove(m_impl->uri, uri, urilen + 1);
    if (std::strstr(m_impl->uri, "qorp://") && !db->setUseQuorvella())
    {
        m_stat = STATUS_REQUESTER_DEACTIVE;
        return;
    }

    void* savedKeybuf = m_keybuf;
    keylen_qv savedKeylen = m_keylen;
    char_qv savedKeynum = m_keynum;
    void* savedData = m_pdata;
    auto restore = [&]() {
        m_keybuf = savedKeybuf;
        m_keylen = savedKeylen;
        m_keynum = savedKeynum;
        m_pdata = savedData;
    };

    m_keybuf = m_impl->uri;
    m_keylen = static_cast<keylen_qv>(urilen + 1);
    m_keynum = db->localSharing() ? static_cast<char_qv>(mode - OPEN_MODE_LOCAL_SHARING_BIAS) : mode;

    uint_qv extSize = 0;
    unsigned char area[OPEN_AREA_SIZE] = {};
    void* ext = db->getExtendBufferForOpen(extSize);
    m_pdata = ext ? ext : area;

    if (ownername && *ownername)
    {
        const std::size_t n = std::strlen(ownername);
        if (n > OWNERNAME_MAX)
        {
            m_stat = STATUS_TOO_LONG_OWNERNAME;
            restore();
            return;
        }
        std::memcpy(m_pdata, ownername, n + 1);
        m_datalen = static_cast<uint_qv>(n + 1);
    }
    else
    {
        m_impl->bookmarkLen = 0;
        // These two bytes are read back as the bookmark length. Zeroed, they make a reply that
        // leaves them alone count as 0, which becomes the default of 4.
        std::memset(m_pdata, 0, 2);
        m_datalen = 2;
    }
    if (extSize)
        m_datalen = extSize;

    qorp(OP_OPEN);
    if (m_stat == 0)
    {
        m_impl->isOpen = true;
        m_impl->mode = mode;
        if (db->isUseQuorvella())
        {
            const unsigned char* reply = static_cast<const unsigned char*>(m_pdata);
            // Low byte first: reply bytes 6 and 0 give 6, while 0 and 1 give 256, before the
            // limits below apply.
            unsigned int len = reply[0] | (reply[1] << 8);
            if (len == 0)
                len = 4;
            else if (len == 0xFFFF || len > BOOKMARK_SIZE)
                len = 0;  // no bookmarks; a longer one would not fit BOOKMARK
            m_impl->bookmarkLen = static_cast<unsigned short>(len);
        }
        else
            m_impl->bookmarkLen = 4;
    }
    restore();
}

void nstable::doClose()
{
    if (!test(this) || !m_impl->isOpen)
        return;
    if (m_impl->nsdb && m_impl->nsdb->btrvFunc())
    {
        qorp(OP_CLOSE);
        // A refused close, for instance during a transaction, leaves isOpen set, so the handle
        // stays usable and can be closed later.
        if (m_stat == 0)
            m_impl->isOpen = false;
    }
}

int nstable::onInsertBefore()
{
    writeRecordData();
    return 0;
}

void nstable::onInsertAfter(int /*beforeResult*/)
{
    if (m_stat == 0)
        onReadAfter();
}

int nstable::onUpdateBefore()
{
    writeRecordData();
    return 0;
}

short_qv nstable::doBtrvErr(void* hwnd, char* retbuf)
{
    return qorpErr(hwnd, m_stat, m_impl->uri, retbuf);
}

char* nstable::statMsg(char* retbuf)
{
    // Goes through the virtual doBtrvErr, so a derived handle that overrides it changes this text
    // as well.
    doBtrvErr(nullptr, retbuf);
    return retbuf;
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

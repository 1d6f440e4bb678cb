// Life, settings and table registry of the database handle.
#include "db/protocol/qorp/client/nsdatabase.h"

#include "db/protocol/qorp/client/engineBinding.h"
#include "db/protocol/qorp/client/nsdatabaseImpl.h"
#include "db/protocol/qorp/client/nstable.h"
#include "db/protocol/qorp/statusCodes.h"
#include "rtl/exception.h"
#include "rtl/platform/debugTrace.h"
#include "rtl/platform/paths.h"
#include "rtl/platform/platform.h"

#include <cstring>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

unsigned int nsdatabase::m_execCodepage = 65001;
// The value is given in the class; this definition provides the storage for uses that need an
// address, such as binding to a const reference.
const int nsdatabase::maxtables;

// Picks the engine entry point, finds out whether long file names are usable and takes a slot. The
// implementation object is allocated after the check that throws, because the destructor does not
// run for an object whose constructor failed.
nsdatabase::nsdatabase() : m_nsimpl(nullptr), m_btrcallid(nullptr), m_stat(0)
{
    int loaded = -1;
    if (!binding::engineLoaded())
    {
        // Keeps the result of the first attempt for the file name test below. If the engines were
        // loaded earlier, loaded stays -1 and that test rests on the call library entry alone.
        loaded = binding::loadEngines();
        if (!binding::engineLoaded())
            binding::loadEngines();
    }
    m_btrcallid = binding::engineEntry();
    if (!m_btrcallid)
        m_btrcallid = getQvrllaEntryPoint();
    if (!m_btrcallid)
    {
        try
        {
            // Thrown and caught at once so that details can be added; the plain throw below passes
            // on the same exception object with them.
            nstable::throwError("Can't load C Interface library", ERROR_LOAD_CLIBRARY);
        }
        catch (rtl::exception& e)
        {
            // What was tried and why it failed, for the one who installs.
            e << rtl::errLibraries(binding::libraryFileNames())
              << rtl::errLoadError(rtl::platform::lastLoadError());
            throw;
        }
    }

    m_nsimpl = new nsdbimpl();
    if (loaded == 2 || binding::callLibraryEntry())
        m_nsimpl->useLongFilename = true;
    else
    {
        // Engines from major version 9 take long file names.
        btrVersions vers;
        // Zeroed first, so a version entry the call leaves unfilled counts as major version 0 and
        // fails the test for 9.
        std::memset(&vers, 0, sizeof(vers));
        unsigned char scratch[layout::POSBLK_SIZE] = {};
        getBtrVersion(&vers, scratch);
        if (vers.versions[0].majorVersion >= 9 || vers.versions[1].majorVersion >= 9)
            m_nsimpl->useLongFilename = true;
    }
    takeEngineSlot();
}

// Enters the handle in the process-wide slot table, which testTablePtr searches, and builds the
// client id from the slot. With no free slot the handle still exists, but with status -1.
void nsdatabase::takeEngineSlot()
{
    std::lock_guard<std::mutex> lock(binding::slotMutex());
    nsdatabase** slots = binding::engineSlots();
    for (int i = 0; i < ENGINE_SLOT_COUNT; ++i)
    {
        if (slots[i])
            continue;
        slots[i] = this;
        // Bounds the search in testTablePtr. The destructor empties a slot without lowering this
        // mark.
        if (binding::slotHighWater() < i)
            binding::slotHighWater() = i;
        // Slot numbers start at 1, so that 0 can mean no slot in the destructor. The client id
        // holds the number low byte first: 300 would be stored as 44, then 1.
        const unsigned short slot = static_cast<unsigned short>(i + 1);
        m_nsimpl->cidSlot = m_nsimpl->slotNumber = slot;
        std::memset(m_nsimpl->cid, 0, sizeof(m_nsimpl->cid));
        m_nsimpl->cid[CID_MARK] = 'G';
        m_nsimpl->cid[CID_MARK + 1] = 'X';
        m_nsimpl->cid[CID_SLOT] = static_cast<unsigned char>(slot & 0xFF);
        m_nsimpl->cid[CID_SLOT + 1] = static_cast<unsigned char>(slot >> 8);
        m_nsimpl->uri[0] = 0;
        return;
    }
    m_stat = -1;
}

nsdatabase::~nsdatabase()
{
    // Must be set before reset, which may bring the reference count to 0 and would otherwise
    // delete the object a second time.
    m_nsimpl->destroying = true;
    reset();
    {
        // testTablePtr holds the same mutex while it searches, so it is either done with this
        // handle or finds the slot empty before m_nsimpl is deleted.
        std::lock_guard<std::mutex> lock(binding::slotMutex());
        if (m_nsimpl->slotNumber)
            binding::engineSlots()[m_nsimpl->slotNumber - 1] = nullptr;
    }
    delete m_nsimpl;
    rtl::platform::debugTrace("delete database\n");
}

void nsdatabase::addref()
{
    ++m_nsimpl->refCount;
}

void nsdatabase::release()
{
    if (--m_nsimpl->refCount == 0 && !m_nsimpl->destroying)
        delete this;
}

int nsdatabase::refCount() const
{
    return m_nsimpl->refCount;
}

void nsdatabase::setRefCount(int count)
{
    m_nsimpl->refCount = count;
}

// Leaves out the URI, the tables, the client id and the transaction state, which belong to one
// handle.
void nsdatabase::copyDatabaseSettings(const nsdatabase& src)
{
    m_nsimpl->lockWaitCount = src.m_nsimpl->lockWaitCount;
    m_nsimpl->lockWaitTime = src.m_nsimpl->lockWaitTime;
    m_nsimpl->useLongFilename = src.m_nsimpl->useLongFilename;
    m_nsimpl->uriMode = src.m_nsimpl->uriMode;
    m_nsimpl->associate = src.m_nsimpl->associate;
}

nsdatabase* nsdatabase::clone() const
{
    nsdatabase* p = new nsdatabase();
    // Settings come before the URI, because setUri reads useLongFilename to decide whether a path
    // is made absolute. The entry point is then copied over the one the constructor picked.
    p->copyDatabaseSettings(*this);
    p->setUri(uri());
    p->m_btrcallid = m_btrcallid;
    return p;
}

nsdatabase& nsdatabase::operator=(const nsdatabase& rhs)
{
    if (this != &rhs)
    {
        copyDatabaseSettings(rhs);
        setUri(rhs.uri());
        m_btrcallid = rhs.m_btrcallid;
    }
    return *this;
}

// Returns false in two cases that leave different states: a text too long for the buffer empties
// the URI, while a local path that does not exist is still stored. A text with a known scheme
// returns true without a check that its target exists.
bool nsdatabase::setUri(const char* uri)
{
    if (!uri)
        uri = "";
    // Linux paths are case-sensitive and have no short form: a path is only
    // made absolute, and a URI is kept as given.
    std::string text = (m_nsimpl->useLongFilename || std::strstr(uri, "://"))
                           ? std::string(uri)
                           : rtl::platform::absolutePath(uri);
    m_nsimpl->uriMode = false;
    // A text of exactly MAX_URI_SIZE characters is refused too, since the terminator needs a byte.
    if (text.size() >= MAX_URI_SIZE)
    {
        // A cut text could name another database.
        m_nsimpl->uri[0] = 0;
        return false;
    }
    std::memcpy(m_nsimpl->uri, text.c_str(), text.size() + 1);
    m_nsimpl->uriMode = std::strstr(m_nsimpl->uri, "btrv://") || std::strstr(m_nsimpl->uri, "qorp://");
    if (!m_nsimpl->uriMode)
        return rtl::platform::pathExists(m_nsimpl->uri);
    return true;
}

void* nsdatabase::getExtendBufferForOpen(uint_qv& /*size*/)
{
    return nullptr;
}

uchar_qv* nsdatabase::clientID() const { return m_nsimpl->cid; }
const char* nsdatabase::uri() const { return m_nsimpl->uri; }
bool nsdatabase::uriMode() const { return m_nsimpl->uriMode; }
short_qv nsdatabase::openTableCount() const { return m_nsimpl->tableCount; }
nstable** nsdatabase::tables() { return m_nsimpl->tables; }
short_qv nsdatabase::lockWaitCount() const { return m_nsimpl->lockWaitCount; }
void nsdatabase::setLockWaitCount(short_qv count) { m_nsimpl->lockWaitCount = count; }
short_qv nsdatabase::lockWaitTime() const { return m_nsimpl->lockWaitTime; }
void nsdatabase::setLockWaitTime(short_qv ms) { m_nsimpl->lockWaitTime = ms; }
bool nsdatabase::localSharing() const { return m_nsimpl->localSharing; }
void nsdatabase::setLocalSharing(bool v) { m_nsimpl->localSharing = v; }
bool nsdatabase::useLongFilename() const { return m_nsimpl->useLongFilename; }
void nsdatabase::setUseLongFilename(bool v) { m_nsimpl->useLongFilename = v; }
void nsdatabase::setTestPtrIgnore(bool v) { m_nsimpl->ignoreTestPtr = v; }
bool nsdatabase::isTestPtrIgnore() const { return m_nsimpl->ignoreTestPtr; }
bool nsdatabase::isReconnected() const { return m_nsimpl->isReconnected; }
// copyDatabaseSettings carries this flag along, so checkAssociate refuses on a clone as well.
void nsdatabase::setAssociate() { m_nsimpl->associate = true; }
bool nsdatabase::isAssociate() const { return m_nsimpl->associate; }

// A guard for operations an associated handle must not run: false means the status is already set
// and the caller should just return.
bool nsdatabase::checkAssociate()
{
    if (m_nsimpl->associate)
    {
        m_stat = STATUS_NOSUPPORT_OP;
        return false;
    }
    return true;
}

// Takes the first empty entry, so entries freed by unregisterTable are used again. When the array
// is full, neither it nor the count changes.
void nsdatabase::registerTable(nstable* tb)
{
    for (nstable*& entry : m_nsimpl->tables)
    {
        if (!entry)
        {
            entry = tb;
            ++m_nsimpl->tableCount;
            return;
        }
    }
}

void nsdatabase::unregisterTable(nstable* tb)
{
    for (nstable*& entry : m_nsimpl->tables)
    {
        if (entry == tb)
        {
            entry = nullptr;
            --m_nsimpl->tableCount;
            return;
        }
    }
}

bool nsdatabase::findTable(nstable* tb) const
{
    for (nstable* entry : m_nsimpl->tables)
        if (entry == tb)
            return true;
    return false;
}

// Ends open work, drops the tables, restores the default lock waits and stops the engine session.
// The handle may delete itself in the last step, so a caller that holds no reference must not
// touch it afterwards.
void nsdatabase::reset()
{
    if (m_nsimpl->snapShotCount > 0)
    {
        m_nsimpl->snapShotCount = 1;
        endSnapshot();
    }
    if (m_nsimpl->trnCount > 0)
    {
        // Nested transactions are cut to one level, so that a single call is enough whether the
        // count was 1 or 3. The snapshot count above is treated the same way.
        m_nsimpl->trnCount = 1;
        endTrn();
    }
    // Each deleted table drops its reference on this handle; hold one of our
    // own so that the handle outlives the loop.
    ++m_nsimpl->refCount;
    for (nstable*& entry : m_nsimpl->tables)
    {
        nstable* tb = entry;
        if (tb && !tb->isShared())
            delete tb;  // its destructor leaves the registry and drops its reference
        // Needed for shared tables, which are not deleted here and so remain in the registry until
        // this line.
        entry = nullptr;
    }
    m_nsimpl->lockWaitCount = 10;
    m_nsimpl->lockWaitTime = 100;
    m_nsimpl->tableCount = 0;
    m_nsimpl->uri[0] = 0;
    if (m_btrcallid)
    {
        m_stat = qorp(OP_RESET, nullptr, nullptr, nullptr, nullptr, 0, 0);
        // Overwrites the status of the reset call, so the caller sees the result of the stop. Not
        // being connected counts as success, as there was nothing to stop.
        m_stat = qorp(OP_STOP, nullptr, nullptr, nullptr, nullptr, 0, 0);
        if (m_stat == ERROR_QV_NOT_CONNECTED)
            m_stat = 0;
    }
    // A handle switched by setUseQuorvella goes back to this entry point if there is one.
    if (BTRCALLID_PTR engine = getBtrvEntryPoint())
        m_btrcallid = engine;
    if (--m_nsimpl->refCount == 0 && !m_nsimpl->destroying)
        delete this;  // the deleted tables held the last references
}

// On failure just the status changes; the entry point and lock settings stay as they were.
bool nsdatabase::setUseQuorvella()
{
    BTRCALLID_PTR func = getQvrllaEntryPoint();
    if (!func)
    {
        m_stat = STATUS_REQUESTER_DEACTIVE;
        return false;
    }
    m_btrcallid = func;
    m_nsimpl->uriMode = true;
    // The server waits for locks itself.
    m_nsimpl->lockWaitCount = 0;
    m_nsimpl->lockWaitTime = 0;
    return true;
}

// The scheme is matched in lower case and anywhere in the text, not just at its start. NULL gives
// false.
bool nsdatabase::isQuorvellaUri(const char* uri)
{
    return uri && std::strstr(uri, "qorp://");
}

bool nsdatabase::isUseQuorvella() const
{
    // The first test matters when neither entry is loaded: two null pointers would compare equal.
    return m_btrcallid && m_btrcallid == binding::callLibraryEntry();
}

short_qv nsdatabase::qorp(ushort_qv op, void* posb, void* data, uint_qv* datalen,
                          void* keybuf, keylen_qv keylen, char_qv keyNum)
{
    if (!m_btrcallid)
        return STATUS_REQUESTER_DEACTIVE;
    return m_btrcallid(op, posb, data, datalen, keybuf, keylen, keyNum, clientID());
}

// The returned status is that of the original call, even after a reconnect. The operation is not
// repeated here, so that decision stays with the caller.
short_qv nsdatabase::qorpEx(ushort_qv op, void* posb, void* data, uint_qv* datalen,
                            void* keybuf, keylen_qv keylen, char_qv keyNum)
{
    short_qv stat = qorp(op, posb, data, datalen, keybuf, keylen, keyNum);
    reconnectTest(stat);
    return stat;
}

void nsdatabase::reconnectTest(short_qv stat)
{
    if (stat && g_enableAutoReconnect && isReconnectableStatus(stat))
        reconnect();
}

// Tells whether ptr is a table registered with a live handle. The pointer is compared but not
// dereferenced, so a table that has been deleted may be asked about. With checking switched off
// the answer is true for any pointer.
bool nsdatabase::testTablePtr(nstable* ptr)
{
    if (!binding::checkTablePtr())
        return true;
    std::lock_guard<std::mutex> lock(binding::slotMutex());
    nsdatabase** slots = binding::engineSlots();
    for (int i = 0; i <= binding::slotHighWater(); ++i)
    {
        nsdatabase* db = slots[i];
        if (!db || !db->findTable(ptr))
            continue;
        // The ignore flag works once: it turns one positive answer into false and clears itself,
        // so the next test of the same table gives true.
        if (db->m_nsimpl->ignoreTestPtr)
        {
            db->m_nsimpl->ignoreTestPtr = false;
            return false;
        }
        return true;
    }
    return false;
}

bool nsdatabase::enableAutoReconnect() { return g_enableAutoReconnect; }
// The setting is global, so it affects reconnectTest on every handle.
void nsdatabase::setEnableAutoReconnect(bool v) { g_enableAutoReconnect = v; }
void nsdatabase::setCheckTablePtr(bool v) { binding::setCheckTablePtr(v); }
unsigned int nsdatabase::execCodePage() { return m_execCodepage; }
void nsdatabase::setExecCodePage(unsigned int codepage) { m_execCodepage = codepage; }

// Returns src itself and leaves buf unfilled, so the result lives just as long as src.
const char* nsdatabase::toServerUri(char* /*buf*/, int /*buflen*/, const char* src, bool /*trd*/)
{
    return src;
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

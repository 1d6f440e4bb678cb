#pragma once
// The database handle: every request reaches the bound call entry through
// it.  A handle keeps the entry it calls, the status of its last request and
// one shared record (reference count, transaction and snapshot nesting, a
// registry of table handles, the 16-byte client identifier, the URI, the
// lock-wait settings and flags).  Every live handle holds one of the
// process's engine slots; its index is part of the client identifier.
//
// A handle and its table handles are used by one thread at a time and take
// no lock; the process-wide slot array is guarded by the slot mutex, which is
// never held while an entry is called.

#include "db/protocol/qorp/btrVersion.h"
#include "db/protocol/qorp/qorpBase.h"
#include "db/protocol/qorp/sharedLayout.h"

extern "C" {
/// The resolver callback of the call library: host, port, a 260-byte output
/// buffer and a flag word; returns the host text to connect to.
typedef const char* (*HANAME_RESOLVER_PTR)(const char* host, const char* port,
                                           char* buf, unsigned int& opt);
typedef void (*WIN_TPOOL_SHUTDOWN_PTR)();
}

/// Auto-reconnect switch of the process (false at start): a table call or a
/// database request failing with a reconnectable status reconnects.
extern bool g_enableAutoReconnect;

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {

struct fileSpec;  // the engine's create spec, written by the schema layer

namespace client {

class nstable;
class nsdatabase;
struct binlogPos;
struct nsdbimpl;

constexpr int ENGINE_SLOT_COUNT = 2000;

/// Replaces or reads the call library's entry.  The getter loads
/// "qvcall_32_3_8" when no entry is stored yet; NULL when that fails.
void setQvrllaEntryPoint(BTRCALLID_PTR func);
BTRCALLID_PTR getQvrllaEntryPoint();

/// Replaces or reads the engine's entry.  The getter loads the engine
/// ("W3Btrv7", else "WBtrv32") when no engine library is loaded yet.
void setBtrvEntryPoint(BTRCALLID_PTR func);
BTRCALLID_PTR getBtrvEntryPoint();

/// Replaces the getter of the engine slots; the array it returns must hold
/// at least ENGINE_SLOT_COUNT zero-initialised slots.
void registEnginsPtr(nsdatabase** (*func)());

/// The URI (at most 259 characters) cut at its first "?" into buf (260
/// bytes); empty when the URI names no path after its host.  Returns buf.
char* uriWithoutQuery(const char* uri, char* buf);

class nsdatabase
{
    nsdbimpl* m_nsimpl;
    BTRCALLID_PTR m_btrcallid;
    short_qv m_stat;

    void takeEngineSlot();
    bool prepareTableUri(const char* uri, const char*& out);
    void createRequest(void* data, uint_qv datalen, const char* key, bool keyWithZero,
                       char_qv keyNum);
    void reconnectTest(short_qv stat);
    bool reopenWalk();
    bool doReopenTablesOf(nsdatabase* db);

protected:
    /// Copies lock-wait count and time and the long-file-name, URI-mode and
    /// associate flags of src into this handle.
    void copyDatabaseSettings(const nsdatabase& src);
    void setStat(short_qv stat) { m_stat = stat; }
    void setBtrvFunc(BTRCALLID_PTR func) { m_btrcallid = func; }
    void setRefCount(int count);

public:
    static unsigned int m_execCodepage;  ///< code page of narrow texts
    static const int maxtables = 150;

    /// Binds the engine (else the call library) and takes an engine slot.
    /// Throws hvn::rtl::exception with status 200 when no entry can be bound.
    /// With every slot taken the status is -1 and the identifier all zero.
    nsdatabase();
    nsdatabase(const nsdatabase&) = delete;
    virtual bool setUri(const char* uri);
    virtual ~nsdatabase();
    virtual bool doReopenDatabaseSchema() { return true; }
    /// Extra data a table open sends; NULL and size untouched here.
    virtual void* getExtendBufferForOpen(uint_qv& size);
    /// Drops one reference; deletes the handle at zero.
    virtual void release();
    virtual void dropTable(const char* uri);
    virtual bool isOpened() const { return false; }

    void addref();
    int refCount() const;
    /// A new handle (own record, slot and identifier) with this handle's
    /// settings, URI and entry.  The caller owns it.
    nsdatabase* clone() const;
    nsdatabase& operator=(const nsdatabase& rhs);

    short_qv stat() const { return m_stat; }
    BTRCALLID_PTR btrvFunc() const { return m_btrcallid; }
    uchar_qv* clientID() const;
    const char* uri() const;
    bool uriMode() const;
    short_qv openTableCount() const;
    nstable** tables();
    short_qv lockWaitCount() const;
    void setLockWaitCount(short_qv count);
    short_qv lockWaitTime() const;
    void setLockWaitTime(short_qv ms);
    bool localSharing() const;
    void setLocalSharing(bool v);
    bool useLongFilename() const;
    void setUseLongFilename(bool v);
    void setTestPtrIgnore(bool v);
    bool isTestPtrIgnore() const;
    bool isReconnected() const;
    void setAssociate();
    bool isAssociate() const;
    /// False with status 41 on an associate handle.
    bool checkAssociate();

    void registerTable(nstable* tb);
    void unregisterTable(nstable* tb);
    bool findTable(nstable* tb) const;

    /// Ends an open snapshot, commits an open transaction, deletes the
    /// non-shared table handles, restores the defaults and resets the
    /// engine's resources of this client.
    void reset();

    /// Switches to the call library's entry (no client-side lock retry).
    /// False with status 20 when the call library cannot be bound.
    bool setUseQuorvella();
    static bool isQuorvellaUri(const char* uri);
    bool isUseQuorvella() const;

    // Database-level requests; each leaves its outcome in stat().
    void createTable(fileSpec* spec, uint_qv len, const char* uri, short_qv mode);
    void swapTablename(const char* name1, const char* name2);
    void rename(const char* oldUri, const char* newUri);
    /// Fills vers (20 bytes) by the version operation; posblk may be NULL.
    void getBtrVersion(btrVersions* vers, uchar_qv* posblk);
    /// The CREATE VIEW text of a view into retbuf (capacity *size in, text
    /// length out); call library only.  Returns retbuf.
    char* getCreateViewSql(const char* name, char* retbuf, uint_qv* size);
    /// At most size - 1 bytes of the database directory into retbuf.
    void readDatabaseDirectory(char* retbuf, uchar_qv size);

    /// One plain call through the handle's entry with its client identifier.
    short_qv qorp(ushort_qv op, void* posb, void* data, uint_qv* datalen,
                  void* keybuf, keylen_qv keylen, char_qv keyNum);
    /// qorp, then a reconnection after a reconnectable failure (the request
    /// is not repeated).  Returns the request's status; stores nothing.
    short_qv qorpEx(ushort_qv op, void* posb, void* data, uint_qv* datalen,
                    void* keybuf, keylen_qv keylen, char_qv keyNum);

    short_qv qorpErr(void* hwnd, char* retbuf);
    char* statMsg(char* retbuf);

    // Transactions and snapshots nest on the client: only the outermost
    // begin and end reach the server.
    void beginTrn(short_qv type);
    void endTrn();
    void abortTrn();
    int enableTrn() const;
    static bool trnsactionFlushWaitStatus();
    void beginSnapshot(short_qv type, binlogPos* bpos);
    void endSnapshot();
    void resetSnapshot();
    ushort_qv trxIsolationServer() const;
    ushort_qv trxLockWaitTimeoutServer() const;

    bool connect(const char* uri, bool newConnection = false);
    bool disconnect(const char* uri = nullptr);
    bool disconnectForReconnectTest();
    /// Reconnects on the call library and reopens the tables of every handle
    /// of the same connection.  Refused during a transaction or snapshot.
    bool reconnect();
    /// Reopens one table after a reconnection; the status goes to stat().
    void doReconnect(nstable* tb);
    bool doReopenTables();

    static bool enableAutoReconnect();
    static void setEnableAutoReconnect(bool v);
    static void setCheckTablePtr(bool v);
    /// True when the pointer is a table handle registered in a live handle
    /// (always true with the check off).  A handle whose ignore flag is set
    /// answers false once for its tables and clears the flag.
    static bool testTablePtr(nstable* ptr);
    static WIN_TPOOL_SHUTDOWN_PTR getWinTPoolShutdownFunc();
    static bool registerHaNameResolver(HANAME_RESOLVER_PTR func);
    static const char* toServerUri(char* buf, int buflen, const char* src, bool trd);
    static unsigned int execCodePage();
    static void setExecCodePage(unsigned int codepage);
};

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

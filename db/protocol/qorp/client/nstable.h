#pragma once
// The table handle: one table file (or server table) held open through the
// entry of its database handle.  Every operation goes through one call loop
// (qorp) that checks the access rights and the open state, retries locked
// records after the lock-wait time and reconnects after network failures.
// The virtual operations are the hooks through which derived handles supply
// record and key images and react to reads and writes.
//
// A handle is used by one thread at a time together with its database
// handle.  Every handle made on a database handle holds a reference to it
// and a slot of its table registry.

#include "db/protocol/qorp/bookmark.h"
#include "db/protocol/qorp/qorpBase.h"
#include "db/protocol/qorp/statusCodes.h"

#include <cstdint>

namespace hvn {
namespace db {
struct blobHeader;
namespace protocol {
namespace qorp {
namespace client {

class nsdatabase;
class bulkInsert;
struct nstimpl;

class nstable
{
public:
    enum eUpdateType
    {
        changeCurrentCc = 0,
        changeCurrentNcc = 1,
        changeInKey = 2,
    };
    enum eFindType
    {
        findForword = 0,
        findBackForword = 1,
        findContinue = 2,
    };

private:
    friend class nsdatabase;
    nstimpl* m_impl;

    void readRecord(ushort_qv op);
    void indexRequest(ushort_qv op, bool lowerKeyNum);
    ushort_qv putBulkRecord();

protected:
    void* m_pdata;        ///< data buffer, not owned (from the C heap)
    void* m_keybuf;       ///< key buffer, not owned
    uint_qv m_buflen;     ///< size of the data buffer
    uint_qv m_datalen;    ///< length sent and received by the last call
    ushort_qv m_op;       ///< code of the last call
    keylen_qv m_keybuflen;///< size of the key buffer
    keylen_qv m_keylen;   ///< key length of the next call
    short_qv m_stat;
    char_qv m_keynum;
    uchar_qv m_accessRights;  ///< bit 0 read, 1 update, 2 insert, 3 delete

    enum eAccessRight : uchar_qv
    {
        ACCESS_READ = 1,
        ACCESS_UPDATE = 2,
        ACCESS_INSERT = 4,
        ACCESS_DELETE = 8,
        ACCESS_ALL = 15,
    };

    /// Registers in the database handle's registry and takes a reference on
    /// it; with the registry full (or no handle) the status is -16 and the
    /// handle stays without a database handle.
    explicit nstable(nsdatabase* pbe);
    virtual ~nstable();

    // Virtual operations, in slot order after the destructor.
    virtual bool isUniqeKey(char_qv /*keynum*/) { return false; }
    virtual void writeRecordData() = 0;
    virtual int onInsertBefore();
    virtual void onInsertAfter(int beforeResult);
    virtual bool onUpdateCheck(eUpdateType /*type*/) { return true; }
    virtual int onUpdateBefore();
    virtual void onUpdateAfter(int /*beforeResult*/) {}
    virtual bool onDeleteCheck(bool /*inkey*/) { return true; }
    virtual void doDel(bool inkey);
    /// Returns the key length written into the key buffer.
    virtual keylen_qv writeKeyData() { return 0; }
    virtual void onReadAfter() = 0;
    virtual uint_qv doGetWriteImageLen() { return m_buflen; }
    virtual void doOpen(const char* uri, char_qv mode, const char* ownername);
    virtual void doClose();
    virtual void doCreateIndex(bool specifyKeyNum);
    virtual uint_qv doRecordCount(bool estimate, bool fromCurrent);
    virtual short_qv doBtrvErr(void* hwnd, char* retbuf);
    virtual ushort_qv doCommitBulkInsert(bool autoCommit);
    virtual void doAbortBulkInsert();
    virtual std::int64_t getUpdateStampValue() const { return 0; }
    virtual bool getUpdateStampEnable() const { return false; }

    void setData(void* data) { m_pdata = data; }
    void setKeybuf(void* keybuf) { m_keybuf = keybuf; }
    void setKeybuflen(keylen_qv len) { m_keybuflen = len; }
    void setKeylen(keylen_qv len) { m_keylen = len; }
    void setDatalen(uint_qv len) { m_datalen = len; }
    void setBookmarkLen(ushort_qv len);
    uchar_qv* posblk() const;
    /// Grows the data buffer with the C heap's reallocation; false with
    /// status -8 when it cannot.
    bool reallocData(uint_qv size);

    /// The call loop for one operation code; the outcome is in stat().
    void qorp(ushort_qv op);

public:
    static const bool inkey;

    nstable(const nstable&) = delete;
    nstable& operator=(const nstable&) = delete;

    void addref();
    /// Drops one reference of a live handle, deleting it at zero; never throws.
    void release();
    int refCount() const;
    /// Deletes the handle unless it is shared.
    void destroy();
    /// Leaves the database handle's registry; the handle then lives by its
    /// own reference count alone and is not deleted by nsdatabase::reset.
    void setShared();
    bool isShared() const;
    /// True when ptr is a live handle (made and not yet destroyed).
    static bool test(nstable* ptr);

    nsdatabase* nsdb() const;
    bool isUseQuorvella() const;
    const char* uri() const;
    char_qv mode() const;
    void setMode(char_qv mode);
    short_qv tableid() const;
    void setTableid(short_qv id);
    bool isOpen() const;
    void setIsOpen(bool v);
    ushort_qv bookmarkLen() const;

    short_qv stat() const { return m_stat; }
    void setStat(short_qv stat) { m_stat = stat; }
    char_qv keyNum() const { return m_keynum; }
    void setKeyNum(char_qv keynum) { m_keynum = keynum; }
    void* data() const { return m_pdata; }
    uint_qv datalen() const { return m_datalen; }
    uint_qv buflen() const { return m_buflen; }
    void setBuflen(uint_qv len) { m_buflen = len; }
    void setAccessRights(uchar_qv rights) { m_accessRights = rights; }
    bool canRead() const { return (m_accessRights & ACCESS_READ) != 0; }
    bool canWrite() const { return (m_accessRights & ACCESS_UPDATE) != 0; }
    bool canInsert() const { return (m_accessRights & ACCESS_INSERT) != 0; }
    bool canDelete() const { return (m_accessRights & ACCESS_DELETE) != 0; }

    void open(const char* uri, char_qv mode = QV_OPEN_NORMAL, const char* ownername = nullptr)
    {
        doOpen(uri, mode, ownername);
    }
    void close() { doClose(); }
    uint_qv getWriteImageLen() { return doGetWriteImageLen(); }

    // Steps in physical order and seeks by key; each takes a lock bias
    // (eLockBias) and runs onReadAfter() on success.
    void stepFirst(ushort_qv lockBias = LOCK_BIAS_DEFAULT);
    void stepLast(ushort_qv lockBias = LOCK_BIAS_DEFAULT);
    void stepNext(ushort_qv lockBias = LOCK_BIAS_DEFAULT);
    void stepPrev(ushort_qv lockBias = LOCK_BIAS_DEFAULT);
    void seekFirst(ushort_qv lockBias = LOCK_BIAS_DEFAULT);
    void seekLast(ushort_qv lockBias = LOCK_BIAS_DEFAULT);
    void seekNext(ushort_qv lockBias = LOCK_BIAS_DEFAULT);
    void seekPrev(ushort_qv lockBias = LOCK_BIAS_DEFAULT);
    void seek(ushort_qv lockBias = LOCK_BIAS_DEFAULT);
    void seekGreater(bool orEqual, ushort_qv lockBias = LOCK_BIAS_DEFAULT);
    void seekLessThan(bool orEqual, ushort_qv lockBias = LOCK_BIAS_DEFAULT);

    /// Inserts the record image; ncc keeps the current position.  Returns
    /// how many records reached the table (a bulk insert sends later).
    ushort_qv insert(bool ncc = false) { return doInsert(ncc); }
    ushort_qv doInsert(bool ncc);
    void update(eUpdateType type = changeCurrentCc) { doUpdate(type); }
    void doUpdate(eUpdateType type);
    /// Deletes the current record, or with inkey the record of the key.
    void del(bool inkey = false) { doDel(inkey); }
    /// Returns whether the handle has update stamps to check.
    bool setUpdateConflictCheck(bool v);
    bool updateConflictCheck() const;

    /// Buffers inserts up to limit bytes and sends them in one request.
    void beginBulkInsert(int limit);
    ushort_qv commitBulkInsert(bool autoCommit = false) { return doCommitBulkInsert(autoCommit); }
    void abortBulkInsert() { doAbortBulkInsert(); }
    bulkInsert* bulkIns() const;

    BOOKMARK bookmark();
    void seekByBookmark();
    void seekByBookmark(BOOKMARK& bm, ushort_qv lockBias = LOCK_BIAS_DEFAULT);
    /// A NULL bookmark gives status 43.
    void seekByBookmark(BOOKMARK* bm, ushort_qv lockBias = LOCK_BIAS_DEFAULT);
    void unlock();
    void unlock(BOOKMARK& bm);

    /// Positions per ten thousand of the file.
    percentage_qv getPercentage();
    percentage_qv getPercentage(BOOKMARK& bm);
    void seekByPercentage();
    void seekByPercentage(percentage_qv pc);

    void setOwnerName(const char* name, char_qv mode = 0);
    void clearOwnerName();

    void stats(void* dataBuf, uint_qv len, bool estimate = true);
    uint_qv recordCount(bool estimate = true, bool fromCurrent = false)
    {
        return doRecordCount(estimate, fromCurrent);
    }
    ushort_qv recordLength();
    /// The server's CREATE text of the table into retbuf (capacity *size in,
    /// text length out); call library only.  Returns retbuf.
    char* getCreateSql(char* retbuf, uint_qv* size);
    /// The long values of the current record, or NULL; kept by the library
    /// until its next call.  Leaves stat() as it was.
    const hvn::db::blobHeader* getBlobHeader();

    void createIndex(bool specifyKeyNum = false) { doCreateIndex(specifyKeyNum); }
    void dropIndex(bool norenumber = false);

    void test_store(const char* text);
    void setTimestampMode(int mode);

    /// The folder of a table URI or path (a server URI loses its user and
    /// password and ends with "dbfile=") into retbuf (260 bytes).
    static char* getDirURI(const char* uri, char* retbuf);
    /// The table's file name part of a URI or path into retbuf (260 bytes).
    static char* getFileName(const char* uri, char* retbuf);
    static bool existsFile(const char* path);

    short_qv qorpErr(void* hwnd, char* retbuf) { return doBtrvErr(hwnd, retbuf); }
    /// The status text with the URI as table name into retbuf (1024 bytes
    /// suffice); untouched for the statuses without a text.  Returns retbuf.
    char* statMsg(char* retbuf);

    /// The text of a status into buf of size bytes; returns buf.
    static char* getErrorMessage(int errorCode, char* buf, unsigned int size);
    /// Writes "table_name:<name> \n<text>" (or the text alone) into retbuf
    /// (1024 bytes suffice); returns the status.  The window is ignored.
    static short_qv qorpErr(void* hwnd, short_qv stat, const char* tableName, char* retbuf);
    /// Throw hvn::rtl::exception with the status and "<text>\n<status text>\n".
    [[noreturn]] static void throwError(const char* caption, short_qv stat);
    /// The same with the table's status and "[<text>]\n<status text>\n".
    [[noreturn]] static void throwError(const char* caption, nstable* tb);
};

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

#pragma once
// table: the table handle applications use.  It knows its table definition
// (the schema store's slot, followed when the definition is replaced there),
// owns a record buffer laid out by it and shows the current record as the
// `fields` record view with typed field access by index or name.  It hooks
// into every read and write of the handle to unpack and pack variable-format
// records, to take and send long values, and to skip updates that change
// nothing.  Errors are table statuses (stat()), never exceptions.
//
// A table is used by one thread at a time; only its bookmark list is
// guarded, by the table's own lock, against a counting read on another
// thread.

#include "db/protocol/qorp/bitset.h"
#include "db/protocol/qorp/bookmark.h"
#include "db/protocol/qorp/client/fieldsBase.h"
#include "db/protocol/qorp/client/nstable.h"

#include <cstdint>
#include <memory>

namespace hvn {
namespace db {
struct blobHeader;
namespace protocol {
namespace qorp {
struct tabledef;
struct keydef;
namespace client {

class table;
class dbdef;
class filter;
class multiRecordAlocator;
class queryBase;
struct tbimpl;

/// A compiled filter; the table holds its current one, callers may keep
/// others (prepared ones) and make them current again with setPrepare.
typedef std::shared_ptr<filter> pq_handle;

/// The current record of a table: its definitions are the table's, its
/// record image is the table's current data buffer.
class fields : public fieldsBase
{
public:
    explicit fields(table& tb);

    void releaseMemory() override {}
    unsigned char* ptr(int index) const override;
    unsigned char* nullPtr(int index) const override;
    table* ownerTable() const override;
    /// The default record image (null bits as the defaults say).
    void clear() override;

private:
    friend class table;
    table& m_tb;
};

/// Called with the count while a counting read runs; set cancel to stop it.
typedef void (*recordCountFn)(table* tb, int count, bool& cancel);

class table : public nstable
{
    friend class dbdef;
    friend class fields;
    friend class database;
    friend class filter;
    friend struct tableTestAccess;

public:
    enum eNullReset
    {
        clearNull = 0,    ///< every null bit cleared
        defaultNull = 1,  ///< null bits as the default image has them
    };

    // --- definition
    tabledef* tableDef() const;
    tabledef** tableDefPtr() const;
    class fields& fields();
    const fielddefs* fieldDefs() const { return m_fddefs; }
    unsigned char charset() const;
    /// True when the definition has the variable-format mark or null bytes.
    bool valiableFormatType() const;
    bool blobFieldUsed() const;
    bool myDateTimeValueByBtrv() const;
    bool logicalToString() const;
    void setLogicalToString(bool v);
    void* optionalData() const;
    void setOptionalData(void* v);
    void setOnRecordCount(recordCountFn f);
    recordCountFn onRecordCount() const;
    multiRecordAlocator* mra() const;
    void setMra(multiRecordAlocator* p);

    // --- records
    void clearBuffer(eNullReset mode = defaultNull);
    /// Remembers the current image: an update that changes nothing then
    /// sends nothing.
    void smartUpdate();
    unsigned int getRecordHash() const;
    /// "table:<name>\nstat:<s>\n<lines>" of the current key's values into
    /// buf (size bytes at most).
    void keyValueDescription(char* buf, int size);
    void setAlias(const char* name, const char* alias);

    // --- filtered reads
    /// Compiles q into the current filter (NULL: no filter); with
    /// serverPrepare the call library keeps it under a handle.  Empty on
    /// failure (status -24, or the preparation's status).
    pq_handle setQuery(const queryBase* q, bool serverPrepare = false);
    pq_handle prepare(const queryBase* q, bool serverPrepare = false);
    void setFilter(const char* text, unsigned short rejectCount, unsigned short maxRecords,
                   bool autoEscape = false);
    void setPrepare(pq_handle filter);
    void find(eFindType type = findForword);
    void findFirst();
    void findLast();
    /// Without a filter a plain next / previous read when notIncCurrent.
    void findNext(bool notIncCurrent = true);
    void findPrev(bool notIncCurrent = true);
    short statReasonOfFind() const;
    eFindType lastFindDirection() const;
    BOOKMARK bookmarkFindCurrent() const;

    // --- typed field access (a bad index or name: status -14, 0 / NULL)
    short fieldNumByName(const char* name) const;
    void* fieldPtr(short index) const;
    short getCurProcFieldCount() const;
    short getCurProcFieldIndex(short index) const;

    int getFVint(short index) const;
    int getFVint(const char* name) const;
    int getFVlng(short index) const;
    int getFVlng(const char* name) const;
    short getFVsht(short index) const;
    short getFVsht(const char* name) const;
    unsigned char getFVbyt(short index) const;
    unsigned char getFVbyt(const char* name) const;
    std::int64_t getFV64(short index) const;
    std::int64_t getFV64(const char* name) const;
    double getFVdbl(short index) const;
    double getFVdbl(const char* name) const;
    float getFVflt(short index) const;
    float getFVflt(const char* name) const;
    const char* getFVstr(short index) const;
    const char* getFVstr(const char* name) const;
    const char* getFVAstr(short index) const;
    const char* getFVAstr(const char* name) const;
    const char16_t* getFVWstr(short index) const;
    const char16_t* getFVWstr(const char* name) const;
    void* getFVbin(short index, unsigned int& size) const;
    void* getFVbin(const char* name, unsigned int& size) const;
    bitset getFVbits(short index) const;
    bitset getFVbits(const char* name) const;
    bool getFVNull(short index) const;
    bool getFVNull(const char* name) const;

    void setFV(short index, int v);
    void setFV(const char* name, int v);
    void setFV(short index, short v);
    void setFV(const char* name, short v);
    void setFV(short index, unsigned char v);
    void setFV(const char* name, unsigned char v);
    void setFV(short index, std::int64_t v);
    void setFV(const char* name, std::int64_t v);
    void setFV(short index, double v);
    void setFV(const char* name, double v);
    void setFV(short index, float v);
    void setFV(const char* name, float v);
    void setFV(short index, const char* v);
    void setFV(const char* name, const char* v);
    void setFVA(short index, const char* v);
    void setFVA(const char* name, const char* v);
    void setFV(short index, const char16_t* v);
    void setFV(const char* name, const char16_t* v);
    void setFVW(short index, const char16_t* v);
    void setFVW(const char* name, const char16_t* v);
    void setFV(short index, const void* data, unsigned int size);
    void setFV(const char* name, const void* data, unsigned int size);
    void setFV(short index, const bitset& v);
    void setFV(const char* name, const bitset& v);
    void setFVNull(short index, bool v);
    void setFVNull(const char* name, bool v);

    // --- bookmark list
    /// Copies count entries (16-bit length and a bookmark each) to the list
    /// from entry start; status 0 or -8.
    void insertBookmarks(unsigned int start, void* data, unsigned short count);
    int bookmarksCount() const;
    /// Entry n's bookmark; for n out of range an empty one and status 1.
    BOOKMARK bookmarks(unsigned int n);
    /// Reads the record of entry n's bookmark (43 for n out of range).
    void moveBookmarks(unsigned int n);

    /// The call library's buffer callback: a buffer of at least size bytes
    /// that is the handle's data buffer from now on, or NULL with the old
    /// buffer kept.
    static void* DDBA(table* tb, unsigned int size);

protected:
    explicit table(nsdatabase* pbe);
    ~table() override;

    /// Loads the definition of the store's slot (once opened).
    void init(tabledef** def, short tableIndex, bool regularDir, bool mysqlnull)
    {
        doInit(def, tableIndex, regularDir, mysqlnull);
    }
    /// The schema store whose default images and use counts apply.
    void setSchemaStore(dbdef* store);

    unsigned short nullBytes() const;
    void* dataBak() const;
    unsigned int dataBufferLen() const;
    /// Grows the buffer to 1.5 times size when it is shorter; returns it as
    /// the handle's data buffer.  NULL with the old buffer kept: -8 (no
    /// memory) or 22 (size beyond any record or reply).
    void* reallocDataBuffer(unsigned int size);
    void* doDdba(unsigned int size);
    void* attachBuffer(void* buf, bool unpack, unsigned int len);
    void dettachBuffer();
    unsigned int pack(char* ptr, unsigned int size);
    unsigned int unPack(char* ptr, unsigned int size);
    /// The key image of the current key's first segments (0: all) into
    /// dest; 0 with status 21 when it would pass the 1,023-byte key buffer.
    unsigned short writeKeyDataTo(unsigned char* dest, int segments);

    // Virtual operations after nstable's.
    bool isUniqeKey(char_qv keynum) override;
    void writeRecordData() override {}
    int onInsertBefore() override;
    void onInsertAfter(int beforeResult) override;
    bool onUpdateCheck(eUpdateType type) override;
    int onUpdateBefore() override;
    void onUpdateAfter(int beforeResult) override;
    bool onDeleteCheck(bool inkey) override;
    keylen_qv writeKeyData() override;
    void onReadAfter() override;
    uint_qv doGetWriteImageLen() override;
    void doOpen(const char* uri, char_qv mode, const char* ownername) override;
    void doCreateIndex(bool specifyKeyNum) override;
    uint_qv doRecordCount(bool estimate, bool fromCurrent) override;
    short_qv doBtrvErr(void* hwnd, char* retbuf) override;
    std::int64_t getUpdateStampValue() const override;
    bool getUpdateStampEnable() const override;
    virtual void doInit(tabledef** def, short tableIndex, bool regularDir, bool mysqlnull);
    virtual void onRecordCounting(unsigned int count, bool& cancel);
    virtual void setNoUpdateTimeStamp(bool) {}

private:
    // filtered reads
    bool doPrepare();
    void btrvGetExtend(unsigned short op);
    bool isReadContinue(unsigned short& op);
    void getRecords(unsigned short op);
    void doFind(unsigned short op, bool notIncCurrent);
    void findEnd(bool last);
    void setSeekValueField(int key);
    void btrvSeekMulti();
    bool doSeekMultiAfter(int row);
    void forgetRows();
    void moveToRow(int row);
    void rowsToAllocator();
    void clearBookmarkList();
    unsigned int countRecords(bool fromCurrent);

    bool checkIndex(short index) const;
    short indexOf(const char* name) const;
    field fieldAt(short index) const;
    const keydef* currentKeydef() const;
    const keydef* keydefOf(int keynum) const;
    /// The data buffer back as the handle's, after a growth of it.
    void adoptHandleBuffer() const;
    void writeCallbackPointers();
    void takeLongValues();
    void clearLongValues();
    bool keyImageFits();
    bool hasLongValueToSend() const;

    tbimpl* m_impl;
    fielddefs* m_fddefs;
    tabledef** m_tdap;
};

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

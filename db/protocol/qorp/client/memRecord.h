#pragma once
// Records in memory.  autoMemory is a counted memory block holding record
// images (an owner block, which allocated its bytes and its end-field
// counter) or pointing into another block's image (a view block, size 0).
// memoryRecord is a record view over up to 14 such blocks, one for each
// table joined into the record: block k holds the fields from the end-field
// counter of block k - 1 up to its own.  Records and blocks are counted as
// refarymem says; arrays made together share one count and are freed as a
// whole.  One thread at a time.

#include "db/protocol/qorp/bookmark.h"
#include "db/protocol/qorp/client/fieldsBase.h"

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

/// The limit on the tables joined into one record.
constexpr int JOINLIMIT_PER_RECORD = 14;

class autoMemory : public refarymem
{
public:
    autoMemory();
    void releaseMemory() override;
    ~autoMemory() override;

    /// Frees an owned buffer first.  An owner block allocates size + 1
    /// bytes, copies `size` bytes of `data` (or zero-fills when data is NULL)
    /// and a counter of its own, set from *endFieldIndex (0 when NULL).
    void setBuffer(unsigned char* data, unsigned int size, short* endFieldIndex, bool owner);

    /// One counted block (kind single), count 0.
    static autoMemory* create();
    /// An array of n >= 1 blocks sharing the count of the first.
    static autoMemory* create(int n);

    unsigned char* ptr;
    short* endFieldIndex;
    unsigned int size;
    bool owner;

private:
    autoMemory(const autoMemory&) = delete;
    autoMemory& operator=(const autoMemory&) = delete;
    void freeOwned();
};

class memoryRecord : public fieldsBase
{
public:
    /// A new record over defs without blocks (kind single, count 0); the
    /// holder adds the first reference.  defs must outlive the record.
    static memoryRecord* create(fielddefs& defs);

    void releaseMemory() override;
    ~memoryRecord() override;
    unsigned char* ptr(int index) const override;
    unsigned char* nullPtr(int index) const override;
    /// The first block whose end-field counter is above index.  An index no
    /// block covers is an internal error and throws.
    int memoryBlockIndex(int index) const override;
    int memoryBlockIndexCache() const override { return m_blockIndexCache; }
    void removeLastMemBlock() override;
    /// Attaches a block.  A 15th block throws (no status) and leaves the
    /// record unchanged.  Size 0 with the owner flag takes the record image
    /// length of the definitions and writes their count to *endFieldIndex.
    void setRecordData(autoMemory* am, unsigned char* data, unsigned int size, short* endFieldIndex,
                       bool owner) override;
    /// Zero-fills the bytes the blocks own (none for view blocks) and clears
    /// the change indicators of the definitions.
    void clear() override;

    memoryRecord& operator=(const memoryRecord& r);

protected:
    memoryRecord();
    explicit memoryRecord(fielddefs& defs);
    /// Takes the blocks (one more reference each) and the cache; flags 0.
    memoryRecord(const memoryRecord& r);

    /// The record image length of the definitions from the table's record
    /// buffer into block 0.
    void copyFromBuffer(const table* tb);
    /// This record's image into the table's record buffer; changedOnly: the
    /// fields whose change indicator is set, with their null states.  A field
    /// index the table lacks sets its status to -14 and is skipped.
    void copyToBuffer(table* tb, bool changedOnly) const;

private:
    friend class recordsetImple;
    friend class recordsetQuery;
    friend struct recordsetQueryImple;
    friend struct memoryRecordTestAccess;

    /// n >= 1 records sharing the count of the first.
    static memoryRecord* create(fielddefs& defs, int n);
    static memoryRecord* create(const memoryRecord& src, int n);

    autoMemory* memBlockByField(int index) const { return m_memblock[memoryBlockIndex(index)]; }
    autoMemory* memBlock(int k) const { return m_memblock[k]; }
    int memBlockSize() const { return m_memBlockSize; }
    void setInvalidMemblockLast();
    void releaseBlocks();
    void takeBlocks(const memoryRecord& r);

    autoMemory* m_memblock[JOINLIMIT_PER_RECORD];
    int m_memBlockSize;
    mutable int m_blockIndexCache;
};

/// A record bound to one table: it reads, inserts, updates, deletes and saves
/// itself through the table, whose record buffer it borrows for each call.
/// It owns its definitions (all fields of the table, in table order) and one
/// owner block; it does not own the table, which must outlive it.
class writableRecord : public memoryRecord
{
public:
    ~writableRecord() override;
    /// The default record image of the table.
    void clear() override;

    /// Reads the record of this record's key values (keysetAlrady: they are
    /// in the table's buffer already).  False with the status in the table.
    bool read(bool keysetAlrady = false);
    bool read(BOOKMARK& bm);
    /// Values the server assigns (auto-increment) come back into the record.
    void insert();
    /// noSeek: the table is on the record already.
    void del(bool keysetAlrady = false, bool noSeek = false);
    void update(bool keysetAlrady = false, bool noSeek = false);
    /// Inserts when the key is absent, updates when present.
    void save();

private:
    friend class activeTable;
    friend struct writableRecordTestAccess;

    /// The alias map is read only while the definitions are made.
    writableRecord(table* tb, const fdNmaeAlias* alias);
    static writableRecord* create(table* tb, const fdNmaeAlias* alias);
    writableRecord(const writableRecord&) = delete;
    writableRecord& operator=(const writableRecord&) = delete;
    /// Reads the record of the key in the table's buffer; throws
    /// "<caption>\n<status text>\n" on a status other than 0.
    void seekOrThrow(const char* caption);
    /// The table's buffer inserted (read back) or updated; throw on failure.
    void insertBuffer();
    void updateBuffer();

    fielddefs* m_fddefs;
    table* m_tb;
    short m_endIndex;
};

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

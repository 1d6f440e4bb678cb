#pragma once
// Records in memory.  autoMemory is a counted memory block holding record
// images (an owner block, which allocated its bytes and its end-field
// counter) or pointing into another block's image (a view block, size 0).
// memoryRecord is a record view over up to 14 such blocks, one for each
// table joined into the record: block k holds the fields from the end-field
// counter of block k - 1 up to its own.  Records and blocks are counted as
// refarymem says; arrays made together share one count and are freed as a
// whole.  One thread at a time.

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

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

#pragma once
// The inside of a record set: its field list, rows, memory blocks and row
// allocator.  Shared by the record-set operations and the grouping.

#include "db/protocol/qorp/client/memRecord.h"
#include "db/protocol/qorp/client/recordset.h"
#include "db/protocol/qorp/fieldComp.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

class recordsetImple;
class groupFuncBase;

/// Types whose field holds a length and the address of the value.
inline bool isLongValueType(int type)
{
    return type == ft_mytext || type == ft_myblob || type == ft_mygeometry || type == ft_myjson;
}

class multiRecordAlocatorImple : public multiRecordAlocator
{
public:
    explicit multiRecordAlocatorImple(recordsetImple* rs) : m_rs(rs) {}
    void allocRecords(int rowCount, int recordLen, int addType, table* tb) override;
    unsigned char* allocBlobBlock(int size) override;
    unsigned char* rowPtr(int row, int stat) override;
    void setJoinType(int v) override { m_joinType = v; }
    void setInvalidRecord(int row, bool v) override;
    void setJoinRowMap(const std::vector<std::vector<int>>* v) override { m_joinRowMap = v; }
    const std::vector<std::vector<int>>* joinRowMap() const override { return m_joinRowMap; }
    void duplicateRow(int row, int count) override;
    void removeLastMemBlock(int row) override;
    int joinType() const override { return m_joinType; }

private:
    friend class recordsetImple;
    /// The row of the set that receives row `row` of the current batch.
    int batchRow(int row, int entry) const;

    recordsetImple* m_rs;
    const std::vector<std::vector<int>>* m_joinRowMap = nullptr;
    int m_rowOffset = 0;
    int m_joinType = 0;
    int m_curFirstField = 0;
};

/// Key fields of rows compared as field::comp compares them, with each
/// key's compare function chosen once for the whole list.
class fieldKeys
{
public:
    struct value
    {
        const char* p;
        fieldsBase* row;
        bool null;
    };
    fieldKeys(const fielddefs& fds, const std::vector<short>& indexes, unsigned char flags);
    std::size_t size() const { return m_keys.size(); }
    /// The keys of a row, one value each, into out.
    void values(fieldsBase& row, value* out) const;
    int compare(std::size_t k, const value& a, const value& b) const;

private:
    struct key
    {
        short index;
        compareFunc func;
        unsigned short len;
        bool isFloat;
    };
    std::vector<key> m_keys;
    unsigned char m_flags;
};

class recordsetImple
{
public:
    recordsetImple();
    /// A deep copy: own blocks and rows, long-value pointers moved.
    explicit recordsetImple(const recordsetImple& r);
    ~recordsetImple();

    memoryRecord* row(std::size_t i) const { return static_cast<memoryRecord*>(m_recordset[i]); }
    std::size_t rowCount() const { return m_recordset.size(); }
    void checkRowIndex(unsigned int index) const;

    void clearRecords();
    void clear();
    void releaseBlocks() { m_memblock.clear(); }
    void top(recordsetImple& target, int n) const;
    void takeContents(recordsetImple& r);

    /// A zero-filled owner block of `size` bytes and counter 0, held by the set.
    autoMemory* makeMemoryBlock(std::uint64_t size);
    void blockStep(std::uint64_t size, int recordLen, int addType, table* tb);
    void duplicateRow(int row, int count);

    /// Before a change of the field layout: rows, blocks or the field list
    /// shared with another set are replaced by a copy of this set's own.
    void detachShared();

    void orderBy(const std::vector<std::pair<short, bool>>& keys);
    void matchBy(recordsetQuery& q);
    void join(const recordsetImple& r, recordsetQuery& q, bool outer);
    void append(const recordsetImple& r);
    void appendField(const fielddef& def);
    void removeField(int index);

    /// Grouping helpers.
    int fieldCount() const { return m_fds->size(); }
    void storeResult(memoryRecord* row, const groupFuncBase& f, int group);
    void appendRow(memoryRecord* row);
    void dropAliases();

    std::shared_ptr<fielddefs> m_fds;
    std::shared_ptr<multiRecordAlocatorImple> m_mra;
    std::vector<fieldsBase*> m_recordset;
    std::vector<std::shared_ptr<autoMemory>> m_memblock;
    int m_joinRows;

private:
    recordsetImple& operator=(const recordsetImple&) = delete;
    void attachViews(std::uint64_t n, unsigned char* p, int recordLen, short* counter, int addType);
};

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

#pragma once
// The row allocator a record set lends a table for the length of one
// extended read: the table asks it for room for each reply batch and
// decodes the rows straight into that room.  Row numbers of rowPtr and
// setInvalidRecord count from the current batch; those of duplicateRow and
// removeLastMemBlock index the record set's rows.

#include <vector>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

class table;

class multiRecordAlocator
{
public:
    virtual ~multiRecordAlocator() {}
    /// Room for one batch of rows; addType 0 for the first batch of a read,
    /// 1 for later ones (join bits 2 and 4 come from the join type).
    virtual void allocRecords(int rowCount, int recordLen, int addType, table* tb) = 0;
    /// A zero-filled block for the long values of a batch.
    virtual unsigned char* allocBlobBlock(int size) = 0;
    /// The record image of a row of the current batch (stat -1: the block
    /// this read fills).
    virtual unsigned char* rowPtr(int row, int stat) = 0;
    virtual void setJoinType(int v) = 0;
    virtual void setInvalidRecord(int row, bool v) = 0;
    virtual void setJoinRowMap(const std::vector<std::vector<int>>* v) = 0;
    virtual const std::vector<std::vector<int>>* joinRowMap() const = 0;
    virtual void duplicateRow(int row, int count) = 0;
    virtual void removeLastMemBlock(int row) = 0;
    virtual int joinType() const = 0;
};

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

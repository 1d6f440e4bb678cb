#pragma once
// multiRecordAlocator: where a filtered read puts its rows when the rows go
// to a record set instead of being served one by one from the table's data
// buffer.  The table calls it once per reply; the virtual slots keep their
// order because record sets and joined reads rely on it.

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
    /// Room for rowCount rows of recordLen bytes; addType 0 for the first
    /// reply of a read, 1 for later ones.
    virtual void allocRecords(int rowCount, int recordLen, int addType, table* tb) = 0;
    /// A block of size bytes for the long values of the last reply.
    virtual unsigned char* allocBlobBlock(int size) = 0;
    /// Where the record image of row starts; later rows follow at steps of
    /// the row length.  stat -1 asks for the row as allocated.
    virtual unsigned char* rowPtr(int row, int stat) = 0;
    virtual void setJoinType(int v) = 0;
    /// Marks row as holding no record (a seek key that found none).
    virtual void setInvalidRecord(int row, bool v) = 0;
    virtual void setJoinRowMap(const std::vector<std::vector<int> >* v) = 0;
    virtual const std::vector<std::vector<int> >* joinRowMap() const = 0;
    /// Inserts count copies of row right behind it.
    virtual void duplicateRow(int row, int count) = 0;
    /// Drops the memory block of the rows allocated last, from row on.
    virtual void removeLastMemBlock(int row) = 0;
    /// Bit values: 2 inner join, 4 outer join.
    virtual int joinType() const = 0;
};

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

#pragma once
// Record sets: ordered rows in memory, all laid out by one field list, filled
// by a table's extended reads through the set's row allocator and then
// sorted, filtered, joined, unioned and grouped without further requests.
// Rows point into counted memory blocks that sets may share (after top,
// union, join and grouping); a set about to change the layout of rows or
// blocks it shares works on its own copy first.  Errors throw
// hvn::rtl::exception with a message only.  One thread at a time.

#include "db/protocol/qorp/client/fieldsBase.h"
#include "db/protocol/qorp/client/multiRecordAlocator.h"

#include <string>
#include <vector>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

class recordsetImple;
class recordsetQuery;
class groupQuery;

struct sortField
{
    std::string name;
    bool asc;
};

class sortFields
{
public:
    sortFields& add(const char* name, bool asc)
    {
        m_fields.push_back(sortField{name ? name : "", asc});
        return *this;
    }
    int size() const { return static_cast<int>(m_fields.size()); }
    const sortField& getSortField(int index) const { return m_fields.at(static_cast<std::size_t>(index)); }
    void clear() { m_fields.clear(); }

private:
    std::vector<sortField> m_fields;
};

class recordset
{
public:
    typedef std::vector<fieldsBase*>::iterator iterator;

    recordset();
    recordset(const recordset& r);
    recordset& operator=(const recordset& r);
    ~recordset();
    static recordset* create();
    void release();
    recordset* clone() const;

    unsigned int size() const;
    unsigned int count() const { return size(); }
    fieldsBase& operator[](unsigned int index) const;
    fieldsBase& first() const;
    fieldsBase& last() const;
    iterator begin();
    iterator end();
    iterator erase(unsigned int index);
    iterator erase(const iterator& it);
    void clearRecords();
    void clear();
    const fielddefs* fieldDefs() const;
    void reserve(unsigned int n);
    recordset& top(recordset& target, int n) const;

    recordset& reverse();
    recordset& orderBy(const char* name1, const char* name2 = NULL, const char* name3 = NULL,
                       const char* name4 = NULL, const char* name5 = NULL, const char* name6 = NULL,
                       const char* name7 = NULL, const char* name8 = NULL);
    recordset& orderBy(const sortFields& orders);
    recordset& matchBy(recordsetQuery& q);
    recordset& join(const recordset& r, recordsetQuery& q);
    recordset& outerJoin(const recordset& r, recordsetQuery& q);
    recordset& operator+=(const recordset& r);
    void appendField(const char* name, int type, short len);
    void appendField(const fielddef& def);
    void removeField(int index);
    recordset& groupBy(groupQuery& q);

private:
    friend class activeTable;
    friend struct recordsetTestAccess;

    /// The allocator a table fills this set through.
    multiRecordAlocator* allocator() const;

    recordsetImple* m_imple;
};

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

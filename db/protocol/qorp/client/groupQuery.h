#pragma once
// The record-set query: a query evaluated on rows a record set already
// holds.  init binds the where tokens to the record set's definitions once
// (field indexes, compare and judge functions, the constant values
// converted into a temporary record of the fields' own types), so matching
// a row is a loop of raw comparisons.  Combine words fold case as the
// filter compiler's do.  Bad tokens make init throw hvn::rtl::exception.
// One thread at a time.

#include "db/protocol/qorp/client/fieldNames.h"
#include "db/protocol/qorp/client/query.h"
#include "db/protocol/qorp/fieldComp.h"

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

class fielddefs;
class fieldsBase;

/// One bound term.
struct compareTerm
{
    judgeFunc judge;        ///< NULL for the null tests
    compareFunc compare;
    short index;            ///< the field in the (left) rows
    short tempIndex;        ///< the field in the temporary record; -1 none (joins)
    short otherIndex;       ///< the field of the same row ([name]) or of the right row
    unsigned short len;     ///< compare length
    unsigned char logType;  ///< operator code and CMPLOGICAL_* bits
    unsigned char combine;  ///< combineType of the word after the term
    unsigned char flags;    ///< 1: test the null indicator; 2: null test in null mode
    bool rangeChecked;      ///< integer join key converted into another width or sign
    signed char outside;    ///< the converted left key lies below (-1) or above (1) the right type
    bool leftNull;          ///< the current left key is null (joins)
};

struct recordsetQueryImple;

class recordsetQuery : protected query
{
public:
    recordsetQuery();
    recordsetQuery(const recordsetQuery& r);
    recordsetQuery& operator=(const recordsetQuery& r);
    virtual ~recordsetQuery();
    static recordsetQuery* create();
    void release();

    recordsetQuery& when(const char* name, const char* logic, const char* value)
    {
        query::where(name, logic, value);
        return *this;
    }
    recordsetQuery& and_(const char* name, const char* logic, const char* value)
    {
        query::and_(name, logic, value);
        return *this;
    }
    recordsetQuery& or_(const char* name, const char* logic, const char* value)
    {
        query::or_(name, logic, value);
        return *this;
    }
    recordsetQuery& whenIsNull(const char* name);
    recordsetQuery& whenIsNotNull(const char* name);
    recordsetQuery& andIsNull(const char* name);
    recordsetQuery& andIsNotNull(const char* name);
    recordsetQuery& orIsNull(const char* name);
    recordsetQuery& orIsNotNull(const char* name);
    recordsetQuery& reset();
    const char* toString() const { return query::toString(); }
    query* internalQuery() { return this; }

private:
    friend class recordsetImple;
    friend class groupFuncBase;
    friend struct recordsetQueryTestAccess;

    /// Binds the terms to the rows of one record set.
    void init(const fielddefs* defs);
    /// Binds the terms of a join: field names of left, values name fields
    /// of right.
    void init(const fielddefs* left, const fielddefs* right);
    void createTempRecord();
    bool match(fieldsBase* row) const;
    void setJoinRow(fieldsBase* leftRow);
    bool matchJoin(fieldsBase* rightRow) const;
    /// 1 when the last matchJoin met a null left key and there is one term.
    int matchStatus() const;

    void unbind();
    void bindValue(const fielddefs* defs, const std::vector<std::string>& w, std::size_t i);
    void bindJoinKeys(compareTerm& t, const fielddefs* left, const fielddefs* right);
    bool chained(const compareTerm& t, bool result, bool& decided) const;

    recordsetQueryImple* m_imple;
};

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

/*
 * Declares aggregate functions as polymorphic objects together with the query that groups rows for
 * them. A function receives the field definitions through init(), which forwards to doInit(), and
 * then rows through operator(), which takes the group number and whether that group is new.
 * Results are read back by the same group number. The subclasses differ only in which of the
 * virtual steps they replace. Both entry points are protected, so rows reach a function through
 * the friends groupQuery and recordsetImple, and grouping() itself is open only to recordset.
 */
#pragma once
// Grouping of record sets: a groupQuery names the key fields and holds the
// aggregate functions (sum, count, avg, min, max, first, last), each of
// which is also a record-set query whose conditions select the rows that
// feed it.  Results are kept per group, group i being the i-th in key order.
// The group query does not own its functions.  One thread at a time.

#include "db/protocol/qorp/client/fieldNames.h"
#include "db/protocol/qorp/client/groupQuery.h"

#include <cstdint>
#include <vector>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

class fielddefs;
class fieldsBase;
class field;
class recordsetImple;
struct groupFuncBaseImple;
class groupQueryImple;

// Inherits the where conditions and match() of recordsetQuery, so one object is both filter and
// accumulator. The class is abstract because clone() is pure.
class groupFuncBase : public recordsetQuery
{
public:
    groupFuncBase();
    groupFuncBase(const fieldNames& targetNames, const char* resultName = NULL);
    groupFuncBase(const groupFuncBase& r);
    groupFuncBase& operator=(const groupFuncBase& r);
    // Virtual, so deleting through a base pointer, as recordsetQuery::release() does with delete
    // this, also runs the derived destructor.
    ~groupFuncBase() override;

    // Returns a modifiable reference even from a const function object, so a caller can change the
    // names through it.
    fieldNames& targetNames() const;
    const char* resultName() const;
    void setResultName(const char* v);
    int resultKey() const;
    unsigned char decimals() const;
    bool isNull(int group) const;
    // Hides recordsetQuery::reset(), which returns the query for chaining; this one returns
    // nothing, so a chain ends here.
    void reset();

    virtual void initResultVariable(int group);
    virtual void doCalcEachkey(const field& fd, int group);
    virtual void doCalc(fieldsBase* const& row, int group);
    virtual void doReset();
    virtual void doInit(const fielddefs* fds);
    virtual double numericResult(int group) const;
    // The caller owns the returned object. Each concrete class overrides this with its own type; a
    // subclass that forgot to would be cloned as its parent.
    virtual groupFuncBase* clone() = 0;

    /// The bytes of a string result; NULL for a numeric one.
    const unsigned char* stringResult(int group) const;

protected:
    // Hides both init() overloads of recordsetQuery for callers of this class. Subclasses change
    // the binding by overriding doInit(), not this.
    void init(const fielddefs* fds) { doInit(fds); }
    void operator()(fieldsBase* const& row, int group, bool newGroup);
    unsigned short resultLen() const;
    unsigned char resultType() const;
    // Needed because match() returns false for a query without terms: a function with no condition
    // has to be recognised before match() is asked, or it would take no rows.
    bool hasCondition() const { return whereTokens() != 0; }

    friend class groupQuery;
    friend class recordsetImple;
    // Separate from the m_imple of recordsetQuery, which this name hides; each class level keeps
    // its own state.
    groupFuncBaseImple* m_imple;
};

class sum : public groupFuncBase
{
public:
    using groupFuncBase::groupFuncBase;
    static sum* create(const fieldNames& targetNames, const char* resultName = NULL);
    void doCalcEachkey(const field& fd, int group) override;
    groupFuncBase* clone() override { return new sum(*this); }
};

class count : public groupFuncBase
{
public:
    using groupFuncBase::groupFuncBase;
    static count* create(const char* resultName);
    static count* create(const fieldNames& targetNames, const char* resultName = NULL);
    void initResultVariable(int group) override;
    void doCalcEachkey(const field& fd, int group) override;
    void doCalc(fieldsBase* const& row, int group) override;
    groupFuncBase* clone() override { return new count(*this); }
};

// Replaces numericResult() as well as the accumulation, so a result has to be read through the
// virtual call.
class avg : public groupFuncBase
{
public:
    avg();
    avg(const fieldNames& targetNames, const char* resultName = NULL);
    static avg* create(const fieldNames& targetNames, const char* resultName = NULL);
    void initResultVariable(int group) override;
    void doCalcEachkey(const field& fd, int group) override;
    double numericResult(int group) const override;
    groupFuncBase* clone() override { return new avg(*this); }
};

// Inside this namespace plain min means this class, so the standard algorithm must be written
// std::min. A function-like macro of that name, which the Windows headers define unless NOMINMAX
// is set, would break the clone() below; the same holds for max.
class min : public groupFuncBase
{
public:
    using groupFuncBase::groupFuncBase;
    static min* create(const fieldNames& targetNames, const char* resultName = NULL);
    void doCalcEachkey(const field& fd, int group) override;
    groupFuncBase* clone() override { return new min(*this); }
};

class max : public groupFuncBase
{
public:
    using groupFuncBase::groupFuncBase;
    static max* create(const fieldNames& targetNames, const char* resultName = NULL);
    void doCalcEachkey(const field& fd, int group) override;
    groupFuncBase* clone() override { return new max(*this); }
};

class last : public groupFuncBase
{
public:
    using groupFuncBase::groupFuncBase;
    static last* create(const fieldNames& targetNames, const char* resultName = NULL);
    void doInit(const fielddefs* fds) override;
    void doCalcEachkey(const field& fd, int group) override;
    void doCalc(fieldsBase* const& row, int group) override;
    groupFuncBase* clone() override { return new last(*this); }

protected:
    void storeValue(fieldsBase* const& row, int group);
};

// Shares the binding and storeValue() of last and replaces only doCalc(), so a change to those
// inherited steps affects both classes.
class first : public last
{
public:
    using last::last;
    static first* create(const fieldNames& targetNames, const char* resultName = NULL);
    void doCalc(fieldsBase* const& row, int group) override;
    groupFuncBase* clone() override { return new first(*this); }
};

class groupQuery
{
public:
    groupQuery();
    groupQuery(const groupQuery& r);
    groupQuery& operator=(const groupQuery& r);
    ~groupQuery();
    static groupQuery* create();
    void release();

    // One call takes up to eleven names.
    groupQuery& keyField(const char* name, const char* name1 = NULL, const char* name2 = NULL,
                         const char* name3 = NULL, const char* name4 = NULL, const char* name5 = NULL,
                         const char* name6 = NULL, const char* name7 = NULL, const char* name8 = NULL,
                         const char* name9 = NULL, const char* name10 = NULL);
    const fieldNames& getKeyFields() const;
    // Because the function is not owned, the caller must keep it alive for as long as this query
    // may use it.
    groupQuery& addFunction(groupFuncBase* func);
    /// An index outside the list throws.
    const groupFuncBase* getFunction(int index) const;
    int functionCount() const;
    groupQuery& reset();

private:
    friend class recordset;
    void grouping(recordsetImple& rs);

    groupQueryImple* m_imple;
};

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

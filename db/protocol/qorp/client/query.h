#pragma once
// Query objects: what a filtered read returns, independent of any table.
// A query holds the select list (field names, empty for all), the where
// tokens (field name, operator, value, then combine word, field name,
// operator, value for every further term) or the seek key values (text or
// raw bytes), and the read options.  Its text form is the query string
// (queryString, toString).  The tokens are stored unchanged and checked by
// whoever compiles the query.
//
// A query is used by one thread at a time.

#include "db/protocol/qorp/bookmark.h"
#include "db/protocol/qorp/client/nstable.h"
#include "db/protocol/qorp/qorpBase.h"
#include "db/protocol/qorp/statusCodes.h"
#include "rtl/exception.h"

#include <cstddef>
#include <string>
#include <vector>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

/// Bit of keyValuePtr::type: the value holds its own copy of the bytes.
constexpr short_qv KEYVALUE_NEED_COPY = 2;

/// One seek key value as raw bytes.  A null `ptr` is a null key value.
struct keyValuePtr
{
    const void* ptr;
    ushort_qv len;
    short_qv type;  ///< flags; the other bits travel unchanged

    /// With KEYVALUE_NEED_COPY in `type` the value copies the `len` bytes at
    /// `ptr` (and a zero byte behind them) and owns the copy.
    keyValuePtr(const void* ptr, ushort_qv len, short_qv type);
    keyValuePtr(const keyValuePtr& r);
    keyValuePtr& operator=(const keyValuePtr& r);
    ~keyValuePtr();
};

struct queryBaseImple;
class filter;

class queryBase
{
    friend class filter;
    queryBaseImple* m_impl;

protected:
    // For the filter compiler and the record-set query.
    const std::vector<std::string>& getSelects() const;
    const std::vector<std::string>& getWheres() const;
    const std::vector<std::string>& getSeekKeyValues() const;
    const std::vector<keyValuePtr>& getSeekValuesPtr() const;

public:
    enum eOptimize
    {
        none = 0,
        joinHasOneOrHasMany = 1,
        combineCondition = 2,
    };

    queryBase();
    queryBase(const queryBase& r);
    queryBase& operator=(const queryBase& r);
    virtual ~queryBase();
    static queryBase* create();
    void release();

    /// Back to a new query's description.
    queryBase& reset();

    queryBase& addField(const char* name);
    queryBase& clearSelectFields();
    /// Starts a new condition: removes every where token and seek value.
    queryBase& addLogic(const char* name, const char* logic, const char* value);
    /// Appends a term with its combine word ("and", "or").
    queryBase& addLogic(const char* combine, const char* name, const char* logic, const char* value);
    /// With `reset`, first removes where tokens and every seek value.
    queryBase& addSeekKeyValue(const char* value, bool reset = false);
    queryBase& addSeekKeyValuePtr(const void* value, ushort_qv len, short_qv type, bool reset = false);
    /// The query keeps its own copy of the bookmark's `len` bytes.
    queryBase& addSeekBookmark(BOOKMARK& bookmark, ushort_qv len, bool reset = false);
    /// Throw std::length_error for a count above the list's maximum size.
    queryBase& reserveSeekKeyValueSize(std::size_t n);
    queryBase& reserveSeekKeyValuePtrSize(std::size_t n);
    queryBase& clearSeekKeyValues();

    /// Replaces the select list, the where tokens and the text seek values by
    /// those of `text`.  A text that breaks the escape rule throws
    /// std::runtime_error ("unknown escape sequence", "cannot end with
    /// escape") and leaves the query as it was.
    queryBase& queryString(const char* text, bool autoEscape = false);

    queryBase& reject(int v);
    queryBase& limit(int v);
    queryBase& direction(nstable::eFindType v);
    queryBase& optimize(eOptimize v);
    queryBase& bookmarkAlso(bool v);
    queryBase& stopAtLimit(bool v);
    queryBase& joinKeySize(int v);
    /// Every record with every field: empties the select list, the where
    /// tokens and the text seek values (raw seek values stay).
    queryBase& all();

    int getReject() const;
    int getLimit() const;
    nstable::eFindType getDirection() const;
    eOptimize getOptimize() const;
    int getJoinKeySize() const;
    bool isAll() const;
    bool isBookmarkAlso() const;
    bool isStopAtLimit() const;
    bool isSeekByBookmarks() const;

    /// Texts belong to the query and stay valid until it changes.  An index
    /// outside the list gives NULL (setWhereToken does nothing).
    short selectCount() const;
    const char* getSelect(short index) const;
    short whereTokens() const;
    const char* getWhereToken(short index) const;
    void setWhereToken(short index, const char* token);

    /// The query string of the select list, where tokens and text seek
    /// values; valid until the query changes or toString is called again.
    const char* toString() const;
    /// Renames `alias` to `name` in the select list and the field-name tokens.
    void reverseAliasName(const char* alias, const char* name);
};

class query : public queryBase
{
    [[noreturn]] static void throwMisuse(const char* msg)
    {
        throw rtl::exception() << rtl::errCode(STATUS_FILTERSTRING_ERROR) << rtl::errMessage(msg);
    }
    static const char* valueText(const char* value)
    {
        if (!value)
            throwMisuse("Invalid the value, The value is NULL.");
        return value;
    }
    void needTerm() const
    {
        if (whereTokens() == 0)
            throwMisuse("Invalid function call.");
    }

public:
    query();
    query(const query& r);
    query& operator=(const query& r);
    virtual ~query();
    static query* create();

    query& reset();
    /// "*" as first name empties the select list; NULL names are skipped.
    query& select(const char* name, const char* name1 = NULL, const char* name2 = NULL,
                  const char* name3 = NULL, const char* name4 = NULL, const char* name5 = NULL,
                  const char* name6 = NULL, const char* name7 = NULL, const char* name8 = NULL,
                  const char* name9 = NULL, const char* name10 = NULL);

    /// Throw hvn::rtl::exception (-24) for a NULL value, and and_/or_ on a
    /// query without a condition; the query is then unchanged.
    query& where(const char* name, const char* logic, const char* value)
    {
        addLogic(name, logic, valueText(value));
        return *this;
    }
    query& and_(const char* name, const char* logic, const char* value)
    {
        needTerm();
        addLogic("and", name, logic, valueText(value));
        return *this;
    }
    query& or_(const char* name, const char* logic, const char* value)
    {
        needTerm();
        addLogic("or", name, logic, valueText(value));
        return *this;
    }

    query& whereIsNull(const char* name);
    query& whereIsNotNull(const char* name);
    query& andIsNull(const char* name);
    query& andIsNotNull(const char* name);
    query& orIsNull(const char* name);
    query& orIsNotNull(const char* name);

    query& segmentsForInValue(int n);
};

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

#pragma once
// Field name lists: ordered texts naming fields (the key fields of a
// grouping, the targets of an aggregate), and fieldValues, the same list
// for values, where each entry also says whether the value is null.  A list
// owns copies of its texts.  An index outside the list throws
// hvn::rtl::exception.  One thread at a time.

#include <cstddef>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

struct fieldNamesImple;

class fieldNames
{
public:
    fieldNames();
    fieldNames(const fieldNames& r);
    fieldNames& operator=(const fieldNames& r);
    virtual ~fieldNames();
    static fieldNames* create();
    void release();

    /// Removes every entry.
    virtual fieldNames& reset();
    /// Replaces the entries by the names given, up to the first NULL.
    fieldNames& keyField(const char* name, const char* name1 = NULL, const char* name2 = NULL,
                         const char* name3 = NULL, const char* name4 = NULL, const char* name5 = NULL,
                         const char* name6 = NULL, const char* name7 = NULL, const char* name8 = NULL,
                         const char* name9 = NULL, const char* name10 = NULL);
    int count() const;
    /// The text of entry index, valid until the list changes.
    const char* getValue(int index) const;
    const char* operator[](int index) const { return getValue(index); }
    void addValue(const char* name);
    /// Appends the pieces of `values` split at every character of
    /// `delimiter`; adjacent delimiters give empty pieces.
    void addValues(const char* values, const char* delimiter);

protected:
    /// A NULL value throws: callers pass a text.
    void doAddValue(const char* value, bool isNull);
    /// Throws for an index outside the list.
    void checkIndex(int index) const;
    fieldNamesImple* m_impl;
};

class fieldValues : public fieldNames
{
public:
    fieldValues();
    fieldValues(const fieldValues& r);
    fieldValues& operator=(const fieldValues& r);
    ~fieldValues() override;

    using fieldNames::addValue;
    void addValue(const char* value, bool isNull);
    bool isNull(int index) const;
};

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

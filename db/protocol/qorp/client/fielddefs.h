#pragma once
// Field definition lists: the ordered field definitions of a record (a
// table's, a record set's rows, a writable record) with a name index, and in
// their base fieldShare the conversion state every field view of those
// records shares: the text converter, the buffer that returned texts live
// in and the long-value buffers set through the views.  A list and the
// views over it are used by one thread at a time.

#include "db/protocol/qorp/fielddef.h"
#include "db/protocol/qorp/client/stringConverter.h"
#include "rtl/stringBuffer.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
struct tabledef;

namespace client {

class field;
class fieldsBase;
class table;
class fielddefs;

/// Field names mapped to alias names.  Copies copy the map.
class fdNmaeAlias
{
public:
    fdNmaeAlias();
    fdNmaeAlias(const fdNmaeAlias& r);
    fdNmaeAlias& operator=(const fdNmaeAlias& r);
    ~fdNmaeAlias();

    /// Maps name to alias, replacing an earlier alias; NULL texts are ignored.
    void set(const char* name, const char* alias);
    /// The alias of name; "" when there is none.  Never throws.
    const char* get(const char* name) const;
    /// The field name whose alias is alias (exact); "" when none.
    const char* resolv(const char* alias) const;
    void clear();
    int size() const;

    /// Makes a query written with alias names use the field names.
    template <class Q>
    void reverseAliasNamesQuery(Q& q) const
    {
        for (const auto& e : *m_map)
            q.reverseAliasName(e.second.c_str(), e.first.c_str());
    }

private:
    std::unordered_map<std::string, std::string>* m_map;
};

/// The conversion state shared by all field views of one list.
class fieldShare
{
public:
    virtual ~fieldShare();

    /// MySQL and MariaDB dates and times read and written in the Btrieve forms (on at creation).
    bool myDateTimeValueByBtrv() const { return (m_switches & 1) != 0; }
    void setMyDateTimeValueByBtrv(bool v) { setSwitch(1, v); }
    /// Logical fields read as "Yes"/"No" and take "yes" as true (off at creation).
    bool logicalToString() const { return (m_switches & 2) != 0; }
    void setLogicalToString(bool v) { setSwitch(2, v); }

    /// Every text handed out by the views may be reused from now on; the
    /// owner calls it when the record it shows changes.
    void resetStrBufs() { strBufs()->reset(); }

protected:
    fieldShare();
    fieldShare(const fieldShare&);             // a new converter and buffers
    fieldShare& operator=(const fieldShare&);  // leaves this part unchanged

    stringConverter* cv() const;
    rtl::stringBuffer* strBufs() const;
    /// Takes ownership of a buffer made with new char[].
    void blobPushBack(char* p);
    void blobClear();
    void blobResize(unsigned int n);
    std::size_t blobCount() const;

private:
    friend class field;
    friend class fieldsBase;
    friend class table;
    void setSwitch(unsigned char bit, bool v) { m_switches = v ? (m_switches | bit) : (m_switches & ~bit); }

    struct impl;
    std::unique_ptr<impl> m_impl;
    unsigned char m_switches;
};

class fielddefs : public fieldShare
{
public:
    static fielddefs* create();
    fielddefs* clone() const;
    void release();
    ~fielddefs() override;

    int size() const;
    bool checkIndex(int index) const { return index >= 0 && index < size(); }
    /// An index outside the list gives dummyFd().
    const fielddef& operator[](int index) const;
    /// A name that is not present gives dummyFd(); check with indexByName.
    const fielddef& operator[](const char* name) const;
    const fielddef& operator[](const std::string& name) const;
    /// -1 when absent; exact and case-sensitive.
    int indexByName(const std::string& name) const;

    /// Renames definition index to alias; the old name keeps resolving.
    /// An index outside the list changes nothing.
    void addAliasName(int index, const char* alias);
    void clear();
    /// The definitions of a table definition, in order, with the default pad
    /// settings; the name index is rebuilt.
    void addAllFields(const tabledef* td);
    void append(const fielddefs* other);
    /// The fields the table's current filter returns (all when it reads the
    /// whole record), positioned as their own record image.
    template <class T>
    void addSelectedFields(const T* tb)
    {
        const int n = tb->getCurProcFieldCount();
        std::vector<int> indexes(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            indexes[static_cast<std::size_t>(i)] = tb->getCurProcFieldIndex(static_cast<short>(i));
        addFieldsOf(tb->tableDef(), indexes);
    }

private:
    friend class field;
    friend class fieldsBase;
    friend class table;
    friend struct fielddefsTestAccess;
    friend class memoryRecord;
    friend class writableRecord;
    friend class recordsetQuery;
    friend class recordsetImple;
    friend struct recordsetQueryImple;
    friend class activeTable;

    fielddefs();
    fielddefs(const fielddefs& r);
    fielddefs& operator=(const fielddefs& r);

    void push_back(const fielddef* fd);
    void aliasing(fielddef* fd) const;
    void setAliases(const fdNmaeAlias* a);
    void remove(int index);
    void reserve(unsigned int n);
    void resetUpdateIndicator();
    unsigned int totalFieldLen() const;
    void calcFieldPos(int start, bool mysqlNull);
    bool canUnion(const fielddefs& r) const;
    bool mysqlnullEnable() const;
    void addFieldsOf(const tabledef* td, const std::vector<int>& indexes);

    struct defsImpl;
    std::unique_ptr<defsImpl> m_defs;
};

/// A definition for views of an invalid index: "Invalid filed", type 1,
/// length 2, position 0; rewritten on every call (one per thread).
fielddef& dummyFd();

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

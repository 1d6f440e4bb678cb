#pragma once
// Record sets for the tests: filled through their row allocator as a
// table's extended read fills them, batch by batch, with the values given
// as texts (NULL: null).

#include "recordsetSupport.h"
#include "db/protocol/qorp/client/groupFunc.h"
#include "db/protocol/qorp/client/recordsetImple.h"

#include <functional>
#include <memory>
#include <optional>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

struct recordsetTestAccess
{
    static multiRecordAlocator* mra(const recordset& rs) { return rs.allocator(); }
    static fielddefs& defs(const recordset& rs) { return *rs.m_imple->m_fds; }
    static recordsetImple& imple(const recordset& rs) { return *rs.m_imple; }
    static std::size_t blockCount(const recordset& rs) { return rs.m_imple->m_memblock.size(); }
    static autoMemory* block(const recordset& rs, std::size_t i) { return rs.m_imple->m_memblock[i].get(); }
};

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

namespace qvrecordset {

typedef recordsetTestAccess RA;
typedef std::vector<const char*> textRow;

/// Makes the set's fields those of `defs` laid out as one row image, as a
/// table's selected fields are added at the first batch of a read.
inline void setLayout(recordset& rs, const std::vector<fielddef>& defs)
{
    listPtr l = rowDefs(defs);
    RA::defs(rs).append(l.get());
}

inline unsigned int rowLen(const recordset& rs) { return fielddefsTestAccess::totalFieldLen(RA::defs(rs)); }

inline void setText(const fieldsBase& row, int i, const char* v)
{
    field f = row[static_cast<short>(i)];
    if (v)
        FA::setFVA(f, v);
    else
        f.setNull(true);
}

/// One reply batch: room through the allocator, then the values written
/// into the rows it made.  first: the first batch of a read.
inline void addBatch(recordset& rs, const std::vector<textRow>& rows, bool first)
{
    const unsigned int before = rs.size();
    RA::mra(rs)->allocRecords(static_cast<int>(rows.size()), static_cast<int>(rowLen(rs)), first ? 0 : 1, nullptr);
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = 0; j < rows[i].size(); ++j)
            setText(rs[before + static_cast<unsigned int>(i)], static_cast<int>(j), rows[i][j]);
}

inline recordset* makeSet(const std::vector<fielddef>& defs, const std::vector<textRow>& rows)
{
    recordset* rs = recordset::create();
    setLayout(*rs, defs);
    addBatch(*rs, rows, true);
    return rs;
}

struct setDeleter
{
    void operator()(recordset* p) const { p->release(); }
};
typedef std::unique_ptr<recordset, setDeleter> setPtr;

/// A value as text, "NULL" for null.
inline std::string textOf(const fieldsBase& row, int i)
{
    const field f = row[static_cast<short>(i)];
    return f.isNull() ? std::string("NULL") : std::string(f.c_str());
}

inline std::string rowText(const fieldsBase& row)
{
    std::string s;
    for (int i = 0; i < row.size(); ++i)
        s += (i ? "|" : "") + textOf(row, i);
    return s;
}

inline std::vector<std::string> rowsOf(const recordset& rs)
{
    std::vector<std::string> v;
    for (unsigned int i = 0; i < rs.size(); ++i)
        v.push_back(rowText(rs[i]));
    return v;
}

template <class F>
void expectMessage(const char* message, F f)
{
    try
    {
        f();
        ADD_FAILURE() << "no exception, expected " << message;
    }
    catch (const hvn::rtl::exception& e)
    {
        EXPECT_EQ(message, messageOf(e));
        EXPECT_EQ(nullptr, hvn::rtl::getCode(e));
    }
}

inline fielddef named(fielddef fd, const char* name)
{
    fd.setName(name);
    return fd;
}

}  // namespace qvrecordset

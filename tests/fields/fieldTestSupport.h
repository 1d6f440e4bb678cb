/*
 * Builds the memory that a field view needs: a table block is laid out from column definitions, a
 * definition list is read from it, and a record sized from that list holds the bytes. Values set
 * through a field land in the record's blocks, where tests can compare the raw bytes as well as
 * the getters' results. Definitions must be final before the record is made, because its blocks
 * are sized once, in the constructor. The access structs only forward calls and add no checks.
 */
#pragma once
// Helpers of the field tests: access to the typed getters and setters that
// the library keeps for its own record classes, definition lists built from
// a table definition block, and a small record class over memory blocks
// allocated to their exact size (so the sanitizer sees any byte written
// past a record).

#include "db/protocol/qorp/client/fieldsBase.h"
#include "db/protocol/qorp/mysql/characterset.h"
#include "db/protocol/qorp/tabledef.h"
#include "../types/testSupport.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

struct fieldAccess
{
    static void setFVA(field& f, const char* s) { f.setFVA(s); }
    static void setFVW(field& f, const char16_t* s) { f.setFVW(s); }
    // An int argument fits the 64-bit and the double overload equally well, so the call would be
    // ambiguous; callers cast to std::int64_t.
    static void setFV(field& f, std::int64_t v) { f.setFV(v); }
    static void setFV(field& f, double v) { f.setFV(v); }
    static void setFV(field& f, const void* p, unsigned int n) { f.setFV(p, n); }
    static const char* getFVAstr(const field& f) { return f.getFVAstr(); }
    static const char16_t* getFVWstr(const field& f) { return f.getFVWstr(); }
    static std::int64_t getFV64(const field& f) { return f.getFV64(); }
    static double getFVdbl(const field& f) { return f.getFVdbl(); }
    static void* getFVbin(const field& f, unsigned int& n) { return f.getFVbin(n); }
    static int nullComp(const field& f, char c) { return f.nullComp(c); }
    static int nullComp(const field& f, const field& r, char c) { return f.nullComp(r, c); }
    static int nullCompMatch(const field& f, const field& r, char c) { return f.nullCompMatch(r, c); }
    static bool isCompPartAndMakeValue(field& f) { return f.isCompPartAndMakeValue(); }
    static void offsetBlobPtr(field& f, unsigned int o) { f.offsetBlobPtr(o); }
};

struct fielddefsTestAccess
{
    static void push_back(fielddefs& l, const fielddef* fd) { l.push_back(fd); }
    static void remove(fielddefs& l, int i) { l.remove(i); }
    static void calcFieldPos(fielddefs& l, int start, bool n) { l.calcFieldPos(start, n); }
    static bool canUnion(const fielddefs& a, const fielddefs& b) { return a.canUnion(b); }
    static void setAliases(fielddefs& l, const fdNmaeAlias* a) { l.setAliases(a); }
    static unsigned int totalFieldLen(const fielddefs& l) { return l.totalFieldLen(); }
    static stringConverter* cv(const fielddefs& l) { return l.cv(); }
    static rtl::stringBuffer* strBufs(const fielddefs& l) { return l.strBufs(); }
    static std::size_t blobCount(const fielddefs& l) { return l.blobCount(); }
    static void blobClear(fielddefs& l) { l.blobClear(); }
};

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

namespace qvfields {

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;
typedef fieldAccess FA;

// The block comes from calloc with a tabledef placed in it, so it must go back through free and
// not delete. The tabledef destructor is not run.
struct freeBlock
{
    void operator()(tabledef* td) const { std::free(td); }
};
typedef std::unique_ptr<tabledef, freeBlock> defBlock;

// The length is the whole storage of the field, any length prefix included: ft_myvarchar with 101
// holds 100 bytes of data. The position is left to makeTable or calcFieldPos.
inline fielddef makeDef(std::uint8_t type, std::uint16_t len, std::uint8_t decimals = 0, const char* name = "f")
{
    fielddef fd = fielddef();
    fd.type = type;
    fd.len = len;
    fd.decimals = decimals;
    fd.setName(name);
    fd.padCharOptions = PADCHAR_SAVED;  // pad settings as the test gives them
    return fd;
}

/// A table definition holding the fields, positions after one another.
inline defBlock makeTable(const std::vector<fielddef>& fds, std::uint8_t charset = 0)
{
    // Header plus 124 bytes per field, so two fields take TABLEDEF_HEADER_SIZE + 248. No room is
    // added for keys.
    const std::size_t size = TABLEDEF_HEADER_SIZE + 124 * fds.size();
    void* mem = std::calloc(1, size);
    tabledef* td = new (mem) tabledef();
    td->fieldCount = static_cast<std::uint16_t>(fds.size());
    td->charsetIndex = charset;
    fielddef* out = td->setFielddefsPtr();
    td->setKeydefsPtr();
    std::uint16_t pos = 0;
    for (std::size_t i = 0; i < fds.size(); ++i)
    {
        // The copy must come before the position is set, as it overwrites the whole definition.
        // Lengths 4, 2 and 8 give positions 0, 4 and 6; null bytes are not counted in them.
        out[i] = fds[i];
        out[i].pos = pos;
        // Positions are 16 bits wide, so the lengths together must stay within 65535 or the
        // position wraps.
        pos = static_cast<std::uint16_t>(pos + fds[i].len);
    }
    return defBlock(td);
}

struct listDeleter
{
    void operator()(fielddefs* l) const { l->release(); }
};
typedef std::unique_ptr<fielddefs, listDeleter> listPtr;

inline listPtr makeList(const std::vector<fielddef>& fds)
{
    // The block is freed when this function returns, so the list handed back cannot depend on it.
    defBlock td = makeTable(fds);
    listPtr l(fielddefs::create());
    l->addAllFields(td.get());
    return l;
}

/// A record over blocks; field i lies in block blockOf[i] (0 when not given).
class testRecord : public fieldsBase
{
public:
    // imageLength reads m_blockOf and the list's positions, so both must be complete before the
    // loop sizes the blocks.
    explicit testRecord(fielddefs* fns, std::vector<int> blockOf = {}, int blocks = 1)
        : fieldsBase(fns), m_blockOf(std::move(blockOf))
    {
        for (int b = 0; b < blocks; ++b)
            m_blocks.emplace_back(imageLength(b), 0);
    }

    unsigned char* nullPtr(int index) const override
    {
        // Remembers the block as a side effect, even though the method is const:
        // memoryBlockIndexCache reports the block of the latest nullPtr or ptr call. An index
        // without an entry falls back to block 0.
        m_cache = index >= 0 && static_cast<std::size_t>(index) < m_blockOf.size() ? m_blockOf[index] : 0;
        return const_cast<unsigned char*>(m_blocks[m_cache].data());
    }
    // Start of the values after the null bytes. The field's own position is not added here; hex()
    // adds it itself.
    unsigned char* ptr(int index) const override { return nullPtr(index) + (*m_fns)[index].nullbytes(); }
    int memoryBlockIndexCache() const override { return m_cache; }
    void clear() override
    {
        for (auto& b : m_blocks)
            std::fill(b.begin(), b.end(), 0);
    }
    void releaseMemory() override
    {
        ++releases;
        // A record of neither kind, such as the one inside oneField, is not deleted here, since
        // its memory belongs to its owner.
        if (allocKind() == single)
            delete this;
        else if (allocKind() == arrayHead)
            delete[] this;
    }

    std::vector<unsigned char>& block(int b) { return m_blocks[b]; }
    /// The record image length of block b: its null bytes and its fields.
    std::size_t imageLength(int b) const
    {
        // Takes the furthest field end, not the sum of lengths, so overlapping or unordered fields
        // are sized correctly. With one null byte, fields at 0 (length 4) and 4 (length 2) need 7
        // bytes. A block without fields gets length 0.
        std::size_t len = 0;
        for (int i = 0; i < m_fns->size(); ++i)
        {
            const int bi = static_cast<std::size_t>(i) < m_blockOf.size() ? m_blockOf[i] : 0;
            if (bi == b)
            {
                const fielddef& fd = (*m_fns)[i];
                const std::size_t end = fd.nullbytes() + fd.pos + fd.len;
                len = end > len ? end : len;
            }
        }
        return len;
    }
    field at(short i) { return (*this)[i]; }

    static int releases;

private:
    std::vector<int> m_blockOf;
    std::vector<std::vector<unsigned char>> m_blocks;
    mutable int m_cache = 0;
};

/// One field in a list of its own, with its record.
struct oneField
{
    explicit oneField(const fielddef& fd) : list(makeList({fd})), rec(list.get()) {}
    field f() { return rec.at(0); }
    std::vector<unsigned char>& bytes() { return rec.block(0); }
    std::string hex() const;
    // Must stay declared before rec: members are initialised in this order, and rec is built from
    // list.get().
    listPtr list;
    testRecord rec;
};

// Two upper-case digits a byte with a space between, so {1, 10} gives "01 0A"; zero bytes give an
// empty string.
inline std::string hexOf(const unsigned char* p, std::size_t n)
{
    static const char H[] = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
    {
        if (i)
            s += ' ';
        s += H[p[i] >> 4];
        s += H[p[i] & 15];
    }
    return s;
}

// Shows the value bytes only, skipping the null bytes. Defined down here because it needs hexOf.
inline std::string oneField::hex() const
{
    const fielddef& fd = (*list)[0];
    return hexOf(rec.nullPtr(0) + fd.nullbytes() + fd.pos, fd.len);
}

/// UTF-8 of a UTF-16 text, for messages.
inline std::string u8(const char16_t* s)
{
    // A null pointer gives an empty string. Each unit from 0x80 up becomes one '?', so a surrogate
    // pair gives two.
    std::string r;
    for (; s && *s; ++s)
        r += *s < 0x80 ? static_cast<char>(*s) : '?';
    return r;
}

/// TZ=UTC for its lifetime.
struct timeZoneUtc : qvtest::timeZone
{
    timeZoneUtc() : qvtest::timeZone("UTC") {}
};

}  // namespace qvfields

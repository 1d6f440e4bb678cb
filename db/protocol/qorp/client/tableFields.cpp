// The typed table's field access by index and by name, and its bookmark
// list.  A bad index or an unknown name sets status -14 and gives 0, NULL,
// false or an empty bitset (a setter then does nothing); no access changes
// the status on success.
#include "db/protocol/qorp/client/table.h"
#include "db/protocol/qorp/client/filter.h"

#include "db/protocol/qorp/client/fielddefs.h"
#include "db/protocol/qorp/client/tableImpl.h"
#include "db/protocol/qorp/statusCodes.h"
#include "db/protocol/qorp/tabledef.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

constexpr unsigned int BOOKMARK_LIST_STEP = 40960;
constexpr unsigned int BOOKMARK_ENTRY_LENGTH = 2;  // the 16-bit length before each bookmark

}  // namespace

bool table::checkIndex(short index) const
{
    // The views are built on the list, which follows the definition.
    if (index < 0 || index >= m_fddefs->size())
    {
        const_cast<table*>(this)->m_stat = STATUS_INVARID_FIELD_IDX;
        return false;
    }
    return true;
}

short table::fieldNumByName(const char* name) const
{
    return name ? static_cast<short>(m_fddefs->indexByName(name)) : static_cast<short>(-1);
}

short table::indexOf(const char* name) const { return fieldNumByName(name); }

field table::fieldAt(short index) const
{
    // The current record of a table is never a missing one: the view is
    // made straight over the data buffer.
    const fielddef& fd = (*m_fddefs)[index];
    return field(static_cast<unsigned char*>(m_pdata) + fd.nullbytes(), fd, m_fddefs);
}

void* table::fieldPtr(short index) const
{
    if (!checkIndex(index))
        return nullptr;
    return m_impl->fds.ptr(index) + (*m_fddefs)[index].pos;
}

short table::getCurProcFieldCount() const
{
    // Without a filter, or with one of the whole record, every field.
    const filter* f = m_impl->currentFilter.get();
    if (f && !f->isWholeRecord())
        return static_cast<short>(f->selectedFields().size());
    const tabledef* td = tableDef();
    return td ? static_cast<short>(td->fieldCount) : static_cast<short>(0);
}

short table::getCurProcFieldIndex(short index) const
{
    const filter* f = m_impl->currentFilter.get();
    if (f && !f->isWholeRecord())
        return (index >= 0 && index < static_cast<short>(f->selectedFields().size()))
                   ? static_cast<short>(f->selectedFields()[index])
                   : static_cast<short>(-1);
    return index;
}

void table::setAlias(const char* name, const char* alias)
{
    const int index = name ? m_fddefs->indexByName(name) : -1;
    if (index >= 0)
        m_fddefs->addAliasName(index, alias);
}

const char* table::getFVstr(short index) const
{
    if (index == -1)
        return nullptr;  // an unknown name: NULL, the status kept
    return checkIndex(index) ? fieldAt(index).getFVAstr() : nullptr;
}

const char* table::getFVstr(const char* name) const { return getFVstr(indexOf(name)); }
const char* table::getFVAstr(short index) const { return getFVstr(index); }
const char* table::getFVAstr(const char* name) const { return getFVstr(name); }

void* table::getFVbin(short index, unsigned int& size) const
{
    size = 0;
    return checkIndex(index) ? fieldAt(index).getFVbin(size) : nullptr;
}

void* table::getFVbin(const char* name, unsigned int& size) const { return getFVbin(indexOf(name), size); }

void table::setFVA(short index, const char* v) { setFV(index, v); }
void table::setFVA(const char* name, const char* v) { setFV(name, v); }
void table::setFVW(short index, const char16_t* v) { setFV(index, v); }
void table::setFVW(const char* name, const char16_t* v) { setFV(name, v); }

void table::setFV(short index, const void* data, unsigned int size)
{
    if (checkIndex(index))
        fieldAt(index).setFV(data, size);
}

void table::setFV(const char* name, const void* data, unsigned int size) { setFV(indexOf(name), data, size); }

void table::setFVNull(short index, bool v)
{
    if (checkIndex(index))
        fieldAt(index).setNull(v);
}

void table::setFVNull(const char* name, bool v) { setFVNull(indexOf(name), v); }

int table::getFVint(short index) const
{
    return checkIndex(index) ? fieldAt(index).getFVint() : 0;
}

int table::getFVint(const char* name) const { return getFVint(indexOf(name)); }

int table::getFVlng(short index) const
{
    return checkIndex(index) ? fieldAt(index).getFVlng() : 0;
}

int table::getFVlng(const char* name) const { return getFVlng(indexOf(name)); }

short table::getFVsht(short index) const
{
    return checkIndex(index) ? fieldAt(index).getFVsht() : 0;
}

short table::getFVsht(const char* name) const { return getFVsht(indexOf(name)); }

unsigned char table::getFVbyt(short index) const
{
    return checkIndex(index) ? fieldAt(index).getFVbyt() : 0;
}

unsigned char table::getFVbyt(const char* name) const { return getFVbyt(indexOf(name)); }

std::int64_t table::getFV64(short index) const
{
    return checkIndex(index) ? fieldAt(index).getFV64() : 0;
}

std::int64_t table::getFV64(const char* name) const { return getFV64(indexOf(name)); }

double table::getFVdbl(short index) const
{
    return checkIndex(index) ? fieldAt(index).getFVdbl() : 0.0;
}

double table::getFVdbl(const char* name) const { return getFVdbl(indexOf(name)); }

float table::getFVflt(short index) const
{
    return checkIndex(index) ? fieldAt(index).getFVflt() : 0.0f;
}

float table::getFVflt(const char* name) const { return getFVflt(indexOf(name)); }

const char16_t* table::getFVWstr(short index) const
{
    return checkIndex(index) ? fieldAt(index).getFVWstr() : nullptr;
}

const char16_t* table::getFVWstr(const char* name) const { return getFVWstr(indexOf(name)); }

bitset table::getFVbits(short index) const
{
    return checkIndex(index) ? fieldAt(index).getBits() : bitset();
}

bitset table::getFVbits(const char* name) const { return getFVbits(indexOf(name)); }

bool table::getFVNull(short index) const
{
    return checkIndex(index) ? fieldAt(index).isNull() : false;
}

bool table::getFVNull(const char* name) const { return getFVNull(indexOf(name)); }

void table::setFV(short index, int v)
{
    if (checkIndex(index))
        fieldAt(index).setFV(static_cast<std::int64_t>(v));
}

void table::setFV(const char* name, int v) { setFV(indexOf(name), v); }

void table::setFV(short index, short v)
{
    if (checkIndex(index))
        fieldAt(index).setFV(static_cast<std::int64_t>(v));
}

void table::setFV(const char* name, short v) { setFV(indexOf(name), v); }

void table::setFV(short index, unsigned char v)
{
    if (checkIndex(index))
        fieldAt(index).setFV(static_cast<std::int64_t>(v));
}

void table::setFV(const char* name, unsigned char v) { setFV(indexOf(name), v); }

void table::setFV(short index, std::int64_t v)
{
    if (checkIndex(index))
        fieldAt(index).setFV(v);
}

void table::setFV(const char* name, std::int64_t v) { setFV(indexOf(name), v); }

void table::setFV(short index, double v)
{
    if (checkIndex(index))
        fieldAt(index).setFV(v);
}

void table::setFV(const char* name, double v) { setFV(indexOf(name), v); }

void table::setFV(short index, float v)
{
    if (checkIndex(index))
        fieldAt(index).setFV(static_cast<double>(v));
}

void table::setFV(const char* name, float v) { setFV(indexOf(name), v); }

void table::setFV(short index, const char* v)
{
    if (checkIndex(index))
        fieldAt(index).setFVA(v);
}

void table::setFV(const char* name, const char* v) { setFV(indexOf(name), v); }

void table::setFV(short index, const char16_t* v)
{
    if (checkIndex(index))
        fieldAt(index).setFVW(v);
}

void table::setFV(const char* name, const char16_t* v) { setFV(indexOf(name), v); }

void table::setFV(short index, const bitset& v)
{
    if (checkIndex(index))
        fieldAt(index).setFV(v.internalValue());
}

void table::setFV(const char* name, const bitset& v) { setFV(indexOf(name), v); }


// ---------------------------------------------------------------- bookmark list

void table::insertBookmarks(unsigned int start, void* data, unsigned short count)
{
    std::lock_guard<std::mutex> lock(m_impl->bookmarkLock);
    const std::uint64_t entry = bookmarkLen() + BOOKMARK_ENTRY_LENGTH;
    const std::uint64_t need = (std::uint64_t(start) + count) * entry;
    if (!m_impl->bookmarks)
    {
        m_impl->bookmarks = static_cast<unsigned char*>(std::malloc(BOOKMARK_LIST_STEP));
        if (!m_impl->bookmarks)
        {
            m_stat = STATUS_CANT_ALLOC_MEMORY;
            return;
        }
        m_impl->bookmarkCapacity = BOOKMARK_LIST_STEP;
    }
    if (need > m_impl->bookmarkCapacity)
    {
        const std::uint64_t grown = need + BOOKMARK_LIST_STEP;
        void* p = grown > 0xFFFFFFFFu ? nullptr : std::realloc(m_impl->bookmarks, static_cast<std::size_t>(grown));
        if (!p)
        {
            m_stat = STATUS_CANT_ALLOC_MEMORY;
            return;
        }
        m_impl->bookmarks = static_cast<unsigned char*>(p);
        m_impl->bookmarkCapacity = static_cast<unsigned int>(grown);
    }
    if (count && data)
        std::memcpy(m_impl->bookmarks + start * entry, data, static_cast<std::size_t>(count * entry));
    m_impl->bookmarkCount = start + count;
    m_stat = 0;
}

int table::bookmarksCount() const
{
    std::lock_guard<std::mutex> lock(m_impl->bookmarkLock);
    return static_cast<int>(m_impl->bookmarkCount);
}

BOOKMARK table::bookmarks(unsigned int n)
{
    BOOKMARK bm;
    std::lock_guard<std::mutex> lock(m_impl->bookmarkLock);
    const std::size_t len = std::min<std::size_t>(bookmarkLen(), sizeof(bm.val));
    if (!m_impl->bookmarks || n >= m_impl->bookmarkCount)
    {
        m_stat = STATUS_PROGRAM_ERROR;
        return bm;
    }
    const std::size_t entry = bookmarkLen() + BOOKMARK_ENTRY_LENGTH;
    std::memcpy(bm.val, m_impl->bookmarks + n * entry + BOOKMARK_ENTRY_LENGTH, len);
    bm.empty = false;
    return bm;
}

void table::moveBookmarks(unsigned int n)
{
    BOOKMARK bm;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(m_impl->bookmarkLock);
        if (m_impl->bookmarks && n < m_impl->bookmarkCount)
        {
            const std::size_t entry = bookmarkLen() + BOOKMARK_ENTRY_LENGTH;
            std::memcpy(bm.val, m_impl->bookmarks + n * entry + BOOKMARK_ENTRY_LENGTH,
                        std::min<std::size_t>(bookmarkLen(), sizeof(bm.val)));
            bm.empty = false;
            found = true;
        }
    }
    // The lock is not held across the read.
    seekByBookmark(found ? &bm : nullptr, LOCK_BIAS_DEFAULT);
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

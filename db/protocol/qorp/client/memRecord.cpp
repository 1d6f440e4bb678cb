/*
 * Manages the counted blocks of bytes behind records in memory and finds a field's bytes in them.
 * setRecordData fills a block, adds a reference and appends it; memoryBlockIndex then searches the
 * blocks in that order by their end-field counters, and ptr and nullPtr build on its answer.
 * Copying a record shares its blocks instead of copying bytes, so a write through one copy shows
 * in the other. References are given back by the destructor, by assignment and by
 * removeLastMemBlock, and releaseMemory frees an object according to how it was created.
 */
#include "db/protocol/qorp/client/memRecord.h"

#include "rtl/exception.h"

#include <cstring>
#include <string>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

// ---------------------------------------------------------------- autoMemory

autoMemory::autoMemory() : ptr(nullptr), endFieldIndex(nullptr), size(0), owner(false) {}

autoMemory::~autoMemory() { freeOwned(); }

void autoMemory::freeOwned()
{
    if (!owner)
        return;
    delete[] ptr;
    delete endFieldIndex;
    ptr = nullptr;
    endFieldIndex = nullptr;
    owner = false;
}

// Memory made by new[] must go as a whole, so the head deletes the array; an object of another
// kind is left alone.
void autoMemory::releaseMemory()
{
    if (allocKind() == single)
        delete this;
    else if (allocKind() == arrayHead)
        delete[] this;
}

// An owner block copies the bytes and the counter value, so the caller keeps its own. A view block
// stores both pointers: they must outlive its use, and a later change of the counter is seen here.
// data must not point into the buffer this block owns, which is freed first.
void autoMemory::setBuffer(unsigned char* data, unsigned int sz, short* counter, bool own)
{
    freeOwned();
    ptr = data;
    size = sz;
    endFieldIndex = counter;
    owner = own;
    if (!own)
        return;
    // One byte more than asked: text reads of the last field may look one
    // byte past it for a terminator.
    ptr = new unsigned char[static_cast<std::size_t>(sz) + 1];
    if (data)
    {
        std::memcpy(ptr, data, sz);
        // With sz 10 the buffer has 11 bytes, and this sets the last one, ptr[10].
        ptr[sz] = 0;
    }
    else
        std::memset(ptr, 0, static_cast<std::size_t>(sz) + 1);
    endFieldIndex = new short(counter ? *counter : 0);
}

autoMemory* autoMemory::create()
{
    autoMemory* m = new autoMemory();
    m->setAllocKind(single);
    return m;
}

autoMemory* autoMemory::create(int n)
{
    if (n < 1)
        n = 1;
    autoMemory* a = new autoMemory[static_cast<std::size_t>(n)];
    a[0].setAllocKind(arrayHead);
    for (int i = 1; i < n; ++i)
        a[i].setParent(&a[0]);
    return a;
}

// ---------------------------------------------------------------- memoryRecord

memoryRecord::memoryRecord() : fieldsBase(nullptr), m_memblock(), m_memBlockSize(0), m_blockIndexCache(0) {}

memoryRecord::memoryRecord(fielddefs& defs)
    : fieldsBase(&defs), m_memblock(), m_memBlockSize(0), m_blockIndexCache(0)
{
}

memoryRecord::memoryRecord(const memoryRecord& r)
    : fieldsBase(r.m_fns), m_memblock(), m_memBlockSize(0), m_blockIndexCache(0)
{
    takeBlocks(r);
}

memoryRecord::~memoryRecord() { releaseBlocks(); }

void memoryRecord::releaseBlocks()
{
    for (int i = 0; i < m_memBlockSize; ++i)
        m_memblock[i]->release();
    m_memBlockSize = 0;
}

// Fills from slot 0 without releasing what was there, so the record must hold no blocks: it is
// either new or has just run releaseBlocks.
void memoryRecord::takeBlocks(const memoryRecord& r)
{
    for (int i = 0; i < r.m_memBlockSize; ++i)
    {
        m_memblock[i] = r.m_memblock[i];
        m_memblock[i]->addref();
    }
    m_memBlockSize = r.m_memBlockSize;
    m_blockIndexCache = r.m_blockIndexCache;
}

memoryRecord& memoryRecord::operator=(const memoryRecord& r)
{
    if (this == &r)
        return *this;
    // References are added before the old ones go: r may share blocks with
    // this record, and releasing first could free them.
    for (int i = 0; i < r.m_memBlockSize; ++i)
        r.m_memblock[i]->addref();
    releaseBlocks();
    setFielddefs(r.m_fns);
    m_flags = r.m_flags;
    takeBlocks(r);
    // Drops the temporary references, since takeBlocks has added the lasting ones. A block held by
    // just these two records goes from count 2 to 3, 2, 3 and back to 2.
    for (int i = 0; i < r.m_memBlockSize; ++i)
        r.m_memblock[i]->release();
    return *this;
}

memoryRecord* memoryRecord::create(fielddefs& defs)
{
    memoryRecord* p = new memoryRecord(defs);
    p->setAllocKind(single);
    return p;
}

memoryRecord* memoryRecord::create(fielddefs& defs, int n)
{
    if (n < 1)
        n = 1;
    memoryRecord* a = new memoryRecord[static_cast<std::size_t>(n)];
    a[0].setAllocKind(arrayHead);
    for (int i = 0; i < n; ++i)
    {
        a[i].setFielddefs(&defs);
        if (i)
            a[i].setParent(&a[0]);
    }
    return a;
}

memoryRecord* memoryRecord::create(const memoryRecord& src, int n)
{
    if (n < 1)
        n = 1;
    memoryRecord* a = new memoryRecord[static_cast<std::size_t>(n)];
    a[0].setAllocKind(arrayHead);
    for (int i = 0; i < n; ++i)
    {
        // Shares the blocks of src, so the n records show the same bytes.
        a[i] = src;
        if (i)
            a[i].setParent(&a[0]);
    }
    return a;
}

void memoryRecord::releaseMemory()
{
    if (allocKind() == single)
        delete this;
    else if (allocKind() == arrayHead)
        delete[] this;
}

// The counters must rise from block to block. With counters 3 and 5, index 2 is in block 0, index
// 3 in block 1 because 3 is not above 3, and index 5 throws.
int memoryRecord::memoryBlockIndex(int index) const
{
    for (int k = 0; k < m_memBlockSize; ++k)
    {
        const short* end = m_memblock[k]->endFieldIndex;
        if (end && *end > index)
        {
            m_blockIndexCache = k;
            return k;
        }
    }
    throw rtl::exception() << rtl::errMessage("memoryRecord: no memory block holds field " +
                                              std::to_string(index));
}

unsigned char* memoryRecord::nullPtr(int index) const { return m_memblock[memoryBlockIndex(index)]->ptr; }

// Skips the null bytes at the start of the block's image. The field's own offset is not included;
// copyToBuffer adds pos itself.
unsigned char* memoryRecord::ptr(int index) const { return nullPtr(index) + (*m_fns)[index].nullbytes(); }

void memoryRecord::removeLastMemBlock()
{
    if (m_memBlockSize == 0)
        return;
    --m_memBlockSize;
    m_memblock[m_memBlockSize]->release();
    m_memblock[m_memBlockSize] = nullptr;
    // The remembered index may name the block just dropped, so it falls back to the first.
    if (m_blockIndexCache >= m_memBlockSize)
        m_blockIndexCache = 0;
}

void memoryRecord::setRecordData(autoMemory* am, unsigned char* data, unsigned int size, short* endFieldIndex,
                                 bool owner)
{
    if (m_memBlockSize >= JOINLIMIT_PER_RECORD)
        throw rtl::exception() << rtl::errMessage("The number of Join limit has been exceeded.");
    // The counter is written before setBuffer, because an owner block copies its value there.
    // Definitions with 5 fields and 40 bytes give a block of 40 bytes and a counter of 5.
    if (size == 0 && owner)
    {
        size = m_fns ? m_fns->totalFieldLen() : 0;
        if (endFieldIndex)
            *endFieldIndex = static_cast<short>(m_fns ? m_fns->size() : 0);
    }
    am->setBuffer(data, size, endFieldIndex, owner);
    am->addref();
    m_memblock[m_memBlockSize++] = am;
    m_flags &= ~1u;
}

void memoryRecord::setInvalidMemblockLast()
{
    if (m_memBlockSize > 0)
        setMissingBlock(m_memBlockSize - 1, true);
    setInvalidRecord(true);
}

void memoryRecord::clear()
{
    for (int i = 0; i < m_memBlockSize; ++i)
        if (m_memblock[i]->size)
            std::memset(m_memblock[i]->ptr, 0, m_memblock[i]->size);
    // The change indicators live in the definitions, so this also resets them for other records
    // over the same definitions.
    if (m_fns)
        m_fns->resetUpdateIndicator();
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

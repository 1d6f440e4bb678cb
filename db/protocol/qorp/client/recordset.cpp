/*
 * Keeps the rows of a record set as counted row objects whose views point into shared memory
 * blocks, and fills, copies, sorts, filters, joins and reshapes them. A table's read enters
 * through the allocator: allocRecords adds a block and attaches one view per row image, then
 * rowPtr tells where to decode. Each block has a counter, endFieldIndex, holding the index just
 * past its last field; views reach it by pointer, so one write moves the limit for every row on
 * that block. Joins and field changes call detachShared before touching the layout, because top
 * and append leave lists or blocks shared between sets.
 */
#include "db/protocol/qorp/client/recordsetImple.h"

#include "db/protocol/qorp/client/groupFunc.h"
#include "db/protocol/qorp/client/table.h"
#include "db/protocol/qorp/tabledef.h"
#include "rtl/exception.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

[[noreturn]] void throwMessage(const char* msg) { throw rtl::exception() << rtl::errMessage(msg); }

// Takes over fds without adding a reference, and the deleter gives that one back through release.
// With null it starts a new list.
std::shared_ptr<fielddefs> newFieldList(fielddefs* fds = nullptr)
{
    return std::shared_ptr<fielddefs>(fds ? fds : fielddefs::create(), [](fielddefs* p) { p->release(); });
}

// Every copy of the returned pointer shares the one reference added here, so its use_count tells
// how many holders a block has among the sets. detachShared relies on that.
std::shared_ptr<autoMemory> holdBlock(autoMemory* am)
{
    am->addref();
    return std::shared_ptr<autoMemory>(am, [](autoMemory* p) { p->release(); });
}

/// The source owner blocks sorted by address, to find the block a pointer
/// lies in.
class blockFinder
{
public:
    explicit blockFinder(const std::vector<std::shared_ptr<autoMemory>>& blocks)
    {
        m_blocks.reserve(blocks.size());
        for (std::size_t i = 0; i < blocks.size(); ++i)
            m_blocks.push_back({blocks[i]->ptr, blocks[i]->size, i});
        // std::less gives a total order over pointers into unrelated blocks, which the plain
        // operator does not promise.
        std::sort(m_blocks.begin(), m_blocks.end(),
                  [](const entry& a, const entry& b) { return std::less<const unsigned char*>()(a.p, b.p); });
    }
    /// The index of the block holding p; -1 for none.
    long find(const unsigned char* p) const
    {
        // The block before the first one starting past p is the only candidate. With blocks at 100
        // (size 50) and 200 (size 20), p = 120 stops at 200, steps back to 100 and matches; p =
        // 160 steps back to 100 too but lies past 150, so the result is -1.
        auto it = std::upper_bound(m_blocks.begin(), m_blocks.end(), p, [](const unsigned char* v, const entry& e) {
            return std::less<const unsigned char*>()(v, e.p);
        });
        if (it == m_blocks.begin())
            return -1;
        --it;
        // The one byte owner blocks keep past their size counts as inside.
        if (std::less<const unsigned char*>()(p, it->p + it->size + 1))
            return static_cast<long>(it->index);
        return -1;
    }

private:
    struct entry
    {
        const unsigned char* p;
        unsigned int size;
        // Position in the vector given to the constructor, kept because sorting moves the entries
        // while callers index their own arrays with it.
        std::size_t index;
    };
    std::vector<entry> m_blocks;
};

}  // namespace

// ------------------------------------------------------ multiRecordAlocatorImple

int multiRecordAlocatorImple::batchRow(int row, int entry) const
{
    // With a join row map, the shifted row selects a map entry and entry selects one of the set's
    // rows listed there. Offset 10, row 2 and entry 1 with map[12] = {4, 7} give row 7; without a
    // map the result is row 12 and entry plays no part.
    int r = row + m_rowOffset;
    if (m_joinRowMap)
    {
        if (r < 0 || static_cast<std::size_t>(r) >= m_joinRowMap->size() ||
            static_cast<std::size_t>(entry) >= (*m_joinRowMap)[static_cast<std::size_t>(r)].size())
            throwMessage("Invalid row index of recordset.");
        r = (*m_joinRowMap)[static_cast<std::size_t>(r)][static_cast<std::size_t>(entry)];
    }
    // A negative index turns into a huge unsigned number, so the one upper bound check refuses it
    // as well.
    m_rs->checkRowIndex(static_cast<unsigned int>(r));
    return r;
}

void multiRecordAlocatorImple::allocRecords(int rowCount, int recordLen, int addType, table* tb)
{
    // Multiplied in 64 bits so that an oversized batch reaches the limit in makeMemoryBlock
    // instead of wrapping: 100000 rows of 50000 bytes make 5000000000, more than 32 bits hold.
    // Negative counts or lengths count as 0.
    const std::uint64_t size =
        static_cast<std::uint64_t>(std::max(rowCount, 0)) * static_cast<std::uint64_t>(std::max(recordLen, 0));
    m_rs->blockStep(size, recordLen, addType | m_joinType, tb);
}

unsigned char* multiRecordAlocatorImple::allocBlobBlock(int size)
{
    // The block gets no views. It stays in the set's block list, which keeps the addresses stored
    // in long fields valid after the read.
    return m_rs->makeMemoryBlock(static_cast<std::uint64_t>(std::max(size, 0)))->ptr;
}

unsigned char* multiRecordAlocatorImple::rowPtr(int row, int stat)
{
    // Entry 0 is enough under a join map, since attachViews points all rows of one map entry at
    // the same image and decoding it once fills them all.
    return m_rs->row(static_cast<std::size_t>(batchRow(row, 0)))->nullPtr(stat == -1 ? m_curFirstField : 0);
}

void multiRecordAlocatorImple::setInvalidRecord(int row, bool v)
{
    const int f = v ? m_curFirstField : 0;
    // All rows listed under the map entry show the same image, so each of them is marked; an empty
    // entry marks none. A row outside the map makes at throw std::out_of_range.
    const std::size_t n = m_joinRowMap ? (*m_joinRowMap).at(static_cast<std::size_t>(row + m_rowOffset)).size() : 1;
    for (std::size_t e = 0; e < n; ++e)
    {
        memoryRecord* r = m_rs->row(static_cast<std::size_t>(batchRow(row, static_cast<int>(e))));
        r->setMissingBlock(r->memoryBlockIndex(f), true);
        r->setInvalidRecord(true);
    }
}

void multiRecordAlocatorImple::duplicateRow(int row, int count) { m_rs->duplicateRow(row, count); }

void multiRecordAlocatorImple::removeLastMemBlock(int row)
{
    m_rs->checkRowIndex(static_cast<unsigned int>(row));
    m_rs->row(static_cast<std::size_t>(row))->removeLastMemBlock();
}

// ---------------------------------------------------------------- recordsetImple

recordsetImple::recordsetImple()
    : m_fds(newFieldList()), m_mra(std::make_shared<multiRecordAlocatorImple>(this)), m_joinRows(0)
{
}

// A deep copy: the field list and the blocks are duplicated first, then each row gets new views
// over the new blocks. Addresses kept inside the data have to be moved too, or the copy would
// still read the source's memory.
recordsetImple::recordsetImple(const recordsetImple& r)
    : m_fds(newFieldList(r.m_fds->clone())), m_mra(std::make_shared<multiRecordAlocatorImple>(this)),
      m_joinRows(r.m_joinRows)
{
    std::vector<std::ptrdiff_t> dist(r.m_memblock.size());
    if (!r.m_memblock.empty())
    {
        autoMemory* blocks = autoMemory::create(static_cast<int>(r.m_memblock.size()));
        blocks[0].addref();  // held while the blocks are handed out
        m_memblock.reserve(r.m_memblock.size());
        for (std::size_t i = 0; i < r.m_memblock.size(); ++i)
        {
            const autoMemory& src = *r.m_memblock[i];
            blocks[i].setBuffer(src.ptr, src.size, src.endFieldIndex, true);
            // How far the block moved. If a block at 1000 is copied to 5000 the distance is 4000,
            // and a view at 1040 becomes one at 5040.
            dist[i] = blocks[i].ptr - src.ptr;
            m_memblock.push_back(holdBlock(&blocks[i]));
        }
        blocks[0].release();
    }
    if (r.m_recordset.empty())
        return;
    const blockFinder finder(r.m_memblock);
    // Views are counted beforehand so that a single array can serve all rows.
    std::size_t views = 0;
    for (std::size_t i = 0; i < r.rowCount(); ++i)
        views += static_cast<std::size_t>(r.row(i)->memBlockSize());
    memoryRecord* recs = memoryRecord::create(*m_fds, static_cast<int>(r.rowCount()));
    // At least one view is made, because element 0 is used to hold the array even when no row has
    // a view.
    autoMemory* am = autoMemory::create(static_cast<int>(std::max<std::size_t>(views, 1)));
    am[0].addref();
    std::vector<int> longFields;
    for (int i = 0; i < m_fds->size(); ++i)
        if (isLongValueType((*m_fds)[i].type) && (*m_fds)[i].len != 8)
            longFields.push_back(i);
    m_recordset.reserve(r.rowCount());
    std::size_t v = 0;
    for (std::size_t i = 0; i < r.rowCount(); ++i)
    {
        const memoryRecord* src = r.row(i);
        memoryRecord* rec = &recs[i];
        for (int k = 0; k < src->memBlockSize(); ++k)
        {
            const autoMemory* sv = src->memBlock(k);
            const long b = finder.find(sv->ptr);
            // A view outside the source's blocks keeps its address and counter. The others move
            // with their block and take the new block's counter, so that later field changes in
            // the copy leave the source's counter alone.
            if (b < 0)
                rec->setRecordData(&am[v++], sv->ptr, sv->size, sv->endFieldIndex, sv->owner);
            else
                rec->setRecordData(&am[v++], sv->ptr + dist[static_cast<std::size_t>(b)], sv->size,
                                   m_memblock[static_cast<std::size_t>(b)]->endFieldIndex, sv->owner);
        }
        rec->m_flags = src->m_flags;
        // Read from the source so that rows sharing one image move it once.
        for (int f : longFields)
        {
            const fielddef& fd = (*m_fds)[f];
            // The last view's counter is where the row's fields end. A field at or past it has no
            // image in this row, so there is nothing to read.
            if (src->memBlockSize() == 0 || *src->memBlock(src->memBlockSize() - 1)->endFieldIndex <= f)
                continue;
            // The value's address sits in the last 8 bytes of the field: with a length of 10 it
            // starts 2 bytes in. memcpy is used since that place need not be aligned.
            const unsigned char* from = src->ptr(f) + fd.pos + fd.len - 8;
            const unsigned char* value;
            std::memcpy(&value, from, sizeof(value));
            const long b = finder.find(value);
            // An address in none of the source's blocks stays as it was copied with the image.
            if (b < 0)
                continue;
            value += dist[static_cast<std::size_t>(b)];
            std::memcpy(rec->ptr(f) + fd.pos + fd.len - 8, &value, sizeof(value));
        }
        rec->addref();
        m_recordset.push_back(rec);
    }
    am[0].release();
}

// The row list holds plain pointers, so their references must be given back by hand. This runs
// before the members go, while blocks and field list still exist.
recordsetImple::~recordsetImple() { clearRecords(); }

void recordsetImple::checkRowIndex(unsigned int index) const
{
    if (index >= m_recordset.size())
        throwMessage("Invalid row index of recordset.");
}

// Drops the rows only. The field list and the blocks stay, so the memory behind the rows is not
// given back until the blocks are released too.
void recordsetImple::clearRecords()
{
    for (std::size_t i = m_recordset.size(); i > 0; --i)
        m_recordset[i - 1]->release();
    m_recordset.clear();
}

void recordsetImple::clear()
{
    if (m_memblock.empty())
        return;
    clearRecords();
    // A list still shared (after top) keeps laying out the other set's rows.
    if (m_fds.use_count() > 1)
        m_fds = newFieldList();
    else
        m_fds->clear();
    releaseBlocks();
}

void recordsetImple::top(recordsetImple& target, int n) const
{
    // Zero or a negative n gives no rows, and an n above the row count gives all of them.
    const std::size_t count = n <= 0 ? 0 : std::min(static_cast<std::size_t>(n), rowCount());
    if (&target == this)
    {
        // Into itself: only the rows past n go.
        for (std::size_t i = rowCount(); i > count; --i)
            m_recordset[i - 1]->release();
        const_cast<recordsetImple*>(this)->m_recordset.resize(count);
        return;
    }
    // The target shares the row objects themselves, along with the list and blocks. The use counts
    // rise above 1, which makes the next layout change in either set work on a copy.
    for (std::size_t i = 0; i < count; ++i)
        m_recordset[i]->addref();
    target.clearRecords();
    target.m_fds = m_fds;
    target.m_memblock = m_memblock;
    target.m_recordset.assign(m_recordset.begin(), m_recordset.begin() + static_cast<std::ptrdiff_t>(count));
}

// Old rows are released while their blocks are still held; the old list and blocks then leave with
// r. The allocator is not exchanged, because it is bound to the set it was built for.
void recordsetImple::takeContents(recordsetImple& r)
{
    clearRecords();
    m_fds.swap(r.m_fds);
    m_recordset.swap(r.m_recordset);
    m_memblock.swap(r.m_memblock);
    m_joinRows = r.m_joinRows;
}

autoMemory* recordsetImple::makeMemoryBlock(std::uint64_t size)
{
    // Block sizes are unsigned int, so a larger value would be cut short by the cast. Refusing
    // UINT_MAX itself leaves room for the one byte kept past the size.
    if (size >= UINT_MAX)
        throwMessage("recordset: memory block too large");
    autoMemory* am = autoMemory::create();
    // Held before the buffer is set, so that a failure there still releases the block.
    std::shared_ptr<autoMemory> held = holdBlock(am);
    short counter = 0;
    am->setBuffer(nullptr, static_cast<unsigned int>(size), &counter, true);
    m_memblock.push_back(held);
    return am;
}

// Adds one block and spreads its images over rows. The size must be rows times recordLen, since
// the row count is worked out from it again.
void recordsetImple::blockStep(std::uint64_t size, int recordLen, int addType, table* tb)
{
    autoMemory* block = makeMemoryBlock(size);
    unsigned char* p = block->ptr;
    // An even addType starts a read. The first field is noted before the table's fields are added
    // and the counter is set after: with 5 fields present and 3 selected, m_curFirstField is 5 and
    // the counter 8. Later batches only move the row offset, to the end of the set for a plain
    // read or past the images already joined.
    if ((addType & 1) == 0)
    {
        m_joinRows = 0;
        m_mra->m_rowOffset = 0;
        m_mra->m_curFirstField = m_fds->size();
        if (tb)
            m_fds->addSelectedFields(tb);
    }
    else if (addType == 1)
        m_mra->m_rowOffset = static_cast<int>(rowCount());
    else
        m_mra->m_rowOffset = m_joinRows;
    *block->endFieldIndex = static_cast<short>(m_fds->size());
    // A record length of 0 means no rows rather than a division by zero. The block and any new
    // fields stay in the set even then.
    const std::uint64_t n = recordLen > 0 ? size / static_cast<std::uint64_t>(recordLen) : 0;
    if (n == 0)
        return;
    if (n > static_cast<std::uint64_t>(INT_MAX))
        throwMessage("recordset: memory block too large");
    attachViews(n, p, recordLen, block->endFieldIndex, addType);
}

void recordsetImple::attachViews(std::uint64_t n, unsigned char* p, int recordLen, short* counter, int addType)
{
    const int count = static_cast<int>(n);
    autoMemory* views = autoMemory::create(count);
    views[0].addref();  // frees views no row takes
    // Without join bits each image becomes a new row of the set. With bit 2 or 4 the rows exist
    // already and each gets one more view.
    if ((addType & 6) == 0)
    {
        // Room is made before any row is created, so push_back cannot fail on a row that has
        // already been counted.
        m_recordset.reserve(m_recordset.size() + n);
        memoryRecord* recs = memoryRecord::create(*m_fds, count);
        for (int i = 0; i < count; ++i)
        {
            recs[i].setRecordData(&views[i], p + static_cast<std::size_t>(i) * static_cast<std::size_t>(recordLen), 0,
                                  counter, false);
            recs[i].addref();
            m_recordset.push_back(&recs[i]);
        }
    }
    else
    {
        const std::vector<std::vector<int>>* map = m_mra->m_joinRowMap;
        // A row past its block limit throws; the views no row took go too.
        try
        {
        for (int i = 0; i < count; ++i)
        {
            unsigned char* data = p + static_cast<std::size_t>(i) * static_cast<std::size_t>(recordLen);
            // Counts images over the whole join, not just this batch. With 100 joined before,
            // image 5 uses entry 105; if that lists rows 7 and 8, both show the same image. Images
            // with no matching entry or row are not attached.
            const std::size_t j = static_cast<std::size_t>(m_joinRows + i);
            if (map)
            {
                if (j < map->size())
                    for (int r : (*map)[j])
                        if (r >= 0 && static_cast<std::size_t>(r) < rowCount())
                            row(static_cast<std::size_t>(r))->setRecordData(&views[i], data, 0, counter, false);
            }
            else if (j < rowCount())
                row(j)->setRecordData(&views[i], data, 0, counter, false);
        }
        }
        catch (...)
        {
            views[0].release();
            throw;
        }
        // Moved on only now, for the next batch. m_rowOffset still has the old value, so rowPtr
        // counts from the start of this batch.
        m_joinRows += count;
    }
    views[0].release();
}

void recordsetImple::duplicateRow(int r, int count)
{
    // The copies go in front of the original: duplicating row 4 twice puts copies at 4 and 5 and
    // moves the original to 6.
    checkRowIndex(static_cast<unsigned int>(r));
    if (count <= 0)
        return;
    // Reserving first means the insert below cannot fail for lack of memory once the copies exist.
    m_recordset.reserve(m_recordset.size() + static_cast<std::size_t>(count));
    memoryRecord* copies = memoryRecord::create(*row(static_cast<std::size_t>(r)), count);
    for (int i = 0; i < count; ++i)
        copies[i].addref();
    m_recordset.insert(m_recordset.begin() + r, count, nullptr);
    for (int i = 0; i < count; ++i)
        m_recordset[static_cast<std::size_t>(r + i)] = &copies[i];
}

// One shared block or a shared field list is enough to copy the whole set. The old rows are
// released in the exchange, so row references taken earlier no longer belong to this set.
void recordsetImple::detachShared()
{
    bool shared = m_fds.use_count() > 1;
    for (std::size_t i = 0; !shared && i < m_memblock.size(); ++i)
        shared = m_memblock[i].use_count() > 1;
    if (!shared)
        return;
    recordsetImple copy(*this);
    takeContents(copy);
}

// ---------------------------------------------------------------- operations

fieldKeys::fieldKeys(const fielddefs& fds, const std::vector<short>& indexes, unsigned char flags)
    : m_flags(flags)
{
    // The compare function is chosen once per key here instead of at each comparison. It may be
    // null, in which case compare goes through the field objects. Only 4 and 8 byte floats are
    // marked for the NaN test, the widths floatAt can read.
    for (short index : indexes)
    {
        const fielddef& fd = fds[index];
        const int sizeBytes = fd.varLenBytes() + fd.blobLenBytes();
        const compareFunc func = selectCompareFunc(fd.type, fd.len, static_cast<char>(flags | CMPLOGICAL_FIELD),
                                                   sizeBytes, fd.charsetIndex());
        m_keys.push_back({index, func, fd.len, fd.type == ft_float && (fd.len == 4 || fd.len == 8)});
    }
}

// Looks the key fields up once per row so that sorting need not repeat it. The array out must have
// room for one value per key.
void fieldKeys::values(fieldsBase& row, value* out) const
{
    for (std::size_t k = 0; k < m_keys.size(); ++k)
    {
        const field f = row[m_keys[k].index];
        out[k].null = f.isNull();
        out[k].p = static_cast<const char*>(f.ptr());
        out[k].row = &row;
    }
}

namespace {

double floatAt(const char* p, unsigned short len)
{
    // Copied out because a field inside a record image need not be aligned. Any length but 4 reads
    // 8 bytes, so callers must have checked the length.
    if (len == 4)
    {
        float f;
        std::memcpy(&f, p, 4);
        return f;
    }
    double d;
    std::memcpy(&d, p, 8);
    return d;
}

}  // namespace

int fieldKeys::compare(std::size_t k, const value& a, const value& b) const
{
    // With only a null the result is 0 - 1 = -1, with only b null it is 1.
    if (a.null || b.null)
        return (a.null ? 0 : 1) - (b.null ? 0 : 1);  // null first, two nulls equal
    const key& key = m_keys[k];
    if (key.isFloat)
    {
        // NaN would compare equal to every value: it sorts after every
        // number so that the order stays one order.
        const bool na = std::isnan(floatAt(a.p, key.len));
        const bool nb = std::isnan(floatAt(b.p, key.len));
        if (na || nb)
            return na == nb ? 0 : (na ? 1 : -1);
    }
    if (key.func)
        return key.func(a.p, b.p, key.len);
    return (*a.row)[key.index].comp((*b.row)[key.index], static_cast<char>(m_flags));
}

void recordsetImple::orderBy(const std::vector<std::pair<short, bool>>& keys)
{
    std::vector<short> indexes;
    for (const auto& k : keys)
        indexes.push_back(k.first);
    // Whole values: with a prefix compare "b" would equal both "ba" and
    // "bb", which is no order at all.
    const fieldKeys fk(*m_fds, indexes, CMPLOGICAL_VAR_COMP_ALL);
    const std::size_t n = rowCount(), nk = keys.size();
    // Laid out row after row: with 3 keys, row 2 has its values at 6 to 8.
    std::vector<fieldKeys::value> values(n * nk);
    for (std::size_t i = 0; i < n; ++i)
        fk.values(*m_recordset[i], &values[i * nk]);
    // A merge sort: it stays within the rows whatever the key bytes hold.
    if (nk == 1)
    {
        // One key: the key values themselves are sorted, each naming its row.
        const bool asc = keys[0].second;
        std::stable_sort(values.begin(), values.end(),
                         [&fk, asc](const fieldKeys::value& a, const fieldKeys::value& b) {
                             // A descending key turns the test round instead of reversing the
                             // result, so rows with equal keys keep their order either way. Nulls
                             // then come last and NaN first.
                             const int c = fk.compare(0, a, b);
                             return asc ? c < 0 : c > 0;
                         });
        for (std::size_t i = 0; i < n; ++i)
            m_recordset[i] = values[i].row;
        return;
    }
    // With several keys, row numbers are sorted instead of the values, as one row's values span
    // several elements.
    std::vector<std::uint32_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = static_cast<std::uint32_t>(i);
    // The first key that differs decides. For keys a ascending and b descending, (1, 9) goes
    // before (1, 5): a ties and the larger b wins. Full ties return false, which the stable sort
    // needs to keep their order.
    auto before = [&](std::uint32_t a, std::uint32_t b) {
        for (std::size_t k = 0; k < nk; ++k)
        {
            const int c = fk.compare(k, values[a * nk + k], values[b * nk + k]);
            if (c)
                return keys[k].second ? c < 0 : c > 0;
        }
        return false;
    };
    std::stable_sort(order.begin(), order.end(), before);
    std::vector<fieldsBase*> sorted(n);
    for (std::size_t i = 0; i < n; ++i)
        sorted[i] = m_recordset[order[i]];
    // Rows only change places, so no reference is added or released.
    m_recordset.swap(sorted);
}

void recordsetImple::matchBy(recordsetQuery& q)
{
    m_fds->setAliases(nullptr);
    if (m_recordset.empty())
        return;
    q.init(m_fds.get());
    // Kept rows slide down in place. kept never passes i, so no untested row is overwritten: of A
    // B C D with B failing, C moves to 1, D to 2, and the list is cut to 3.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_recordset.size(); ++i)
    {
        if (q.match(m_recordset[i]))
            m_recordset[kept++] = m_recordset[i];
        else
            m_recordset[i]->release();
    }
    m_recordset.resize(kept);
}

void recordsetImple::join(const recordsetImple& src, recordsetQuery& q, bool outer)
{
    // Works on a copy because the counters of the right blocks are shifted below and the blocks
    // move into this set. It also lets a set be joined with itself.
    recordsetImple right(src);
    // Views each right row brings, taken from the first row. An empty right side counts as 1, so
    // that an outer join can still attach a null image.
    const int c = right.m_recordset.empty() ? 1 : right.row(0)->memBlockSize();
    // Checked first: a row failing halfway would leave the right fields
    // listed over rows without their blocks.
    for (std::size_t i = 0; i < rowCount(); ++i)
        if (row(i)->memBlockSize() + c > JOINLIMIT_PER_RECORD)
            throwMessage("The number of Join limit has been exceeded.");
    detachShared();
    std::vector<int> index;
    index.reserve(rowCount() * 3);
    // Has to follow detachShared, which may replace the field list handed to the query.
    q.init(m_fds.get(), right.m_fds.get());
    // index gets one entry per resulting row, in step with m_recordset. If A matches right rows 0
    // and 2 and B matches none, an outer join ends with rows A A B and index 0, 2, -1; an inner
    // join ends with A A and 0, 2.
    for (std::size_t i = 0; i < rowCount();)
    {
        q.setJoinRow(m_recordset[i]);
        int matches = 0;
        for (std::size_t j = 0; j < right.rowCount(); ++j)
        {
            if (q.matchJoin(right.m_recordset[j]))
            {
                index.push_back(static_cast<int>(j));
                ++matches;
            }
            // The query can end the scan of right rows early; a match found just before is already
            // recorded.
            if (q.matchStatus() == 1)
                break;
        }
        if (matches == 0)
        {
            if (outer)
            {
                index.push_back(-1);
                ++i;
            }
            else
            {
                // i stays where it is, since the next row slides into this place.
                m_recordset[i]->release();
                m_recordset.erase(m_recordset.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        else
        {
            if (matches > 1)
                duplicateRow(static_cast<int>(i), matches - 1);
            // Steps over the copies as well, so that they are not matched again.
            i += static_cast<std::size_t>(matches);
        }
    }
    // Taken before the right fields are added. Right blocks now end that much later: with 5 left
    // fields, a block ending at 3 ends at 8.
    const short leftFields = static_cast<short>(m_fds->size());
    m_fds->append(right.m_fds.get());
    for (const auto& b : right.m_memblock)
    {
        *b->endFieldIndex = static_cast<short>(*b->endFieldIndex + leftFields);
        m_memblock.push_back(b);
    }
    // The right fields stay listed even when no row is left, so the format does not depend on the
    // matches.
    if (m_recordset.empty())
        return;
    autoMemory* nullBlock = nullptr;
    autoMemory* views = autoMemory::create(static_cast<int>(static_cast<std::size_t>(c) * rowCount()));
    views[0].addref();
    std::size_t v = 0;
    for (std::size_t i = 0; i < rowCount(); ++i)
    {
        memoryRecord* rec = row(i);
        const int j = index[i];
        for (int k = 0; k < c; ++k)
        {
            if (j >= 0)
            {
                // New views are needed because those of the right rows go with them. The image and
                // counter live on, as their blocks are now in this set's list.
                const autoMemory* rb = right.row(static_cast<std::size_t>(j))->memBlock(k);
                rec->setRecordData(&views[v++], rb->ptr, 0, rb->endFieldIndex, false);
            }
            else
            {
                // Made on the first unmatched row and shared by all of them. Such a row still gets
                // c views, so every row gains the same number.
                if (!nullBlock)
                {
                    nullBlock = makeMemoryBlock(right.m_fds->totalFieldLen());
                    *nullBlock->endFieldIndex = static_cast<short>(m_fds->size());
                }
                rec->setRecordData(&views[v++], nullBlock->ptr, 0, nullBlock->endFieldIndex, false);
                rec->setInvalidMemblockLast();
            }
        }
    }
    views[0].release();
}

void recordsetImple::append(const recordsetImple& r)
{
    if (r.m_recordset.empty())
        return;
    // An empty set takes over a copy of r with its field list, so no format check applies.
    if (m_recordset.empty())
    {
        recordsetImple copy(r);
        takeContents(copy);
        return;
    }
    if (!m_fds->canUnion(*r.m_fds))
        throwMessage("Recordsets are different format");
    // Fixed before any row is added: when a set is appended to itself, the loop ends after the
    // original rows.
    const std::size_t n = r.rowCount();
    m_recordset.reserve(m_recordset.size() + n);
    memoryRecord* recs = memoryRecord::create(*r.row(0), static_cast<int>(n));
    for (std::size_t i = 0; i < n; ++i)
    {
        recs[i] = *r.row(i);
        // The copied row comes with r's field list and has to be laid out by this set's list
        // instead.
        recs[i].setFielddefs(m_fds.get());
        recs[i].addref();
        m_recordset.push_back(&recs[i]);
    }
    // Copied first because r may be this set, and a vector must not insert a range of its own
    // elements.
    const std::vector<std::shared_ptr<autoMemory>> blocks = r.m_memblock;
    m_memblock.insert(m_memblock.end(), blocks.begin(), blocks.end());
}

void recordsetImple::appendField(const fielddef& def)
{
    if (m_fds->size() == 0)
        throwMessage("Can not append a field to a recordset without fields.");
    if (isLongValueType(def.type) && def.len != 8)
        throwMessage("Can not append Blob or Text field.");
    detachShared();
    // Position and null layout of the given definition belong to another list, so they are
    // cleared, and the new field is not nullable.
    fielddef fd = def;
    fd.pos = 0;
    fd.m_nullbytes = 0;
    fd.m_nullbit = 0;
    fd.setNullable(false);
    // Listed before the block is made, because blockStep sets the block's counter from the list's
    // size. Type 4 then adds one view to each existing row: 10 rows of a 4 byte field share a 40
    // byte block, with row 3 at byte 12.
    m_fds->push_back(&fd);
    if (!m_recordset.empty())
        blockStep(static_cast<std::uint64_t>(rowCount()) * def.len, def.len, 4, nullptr);
}

void recordsetImple::removeField(int index)
{
    if (!m_fds->checkIndex(index))
        throwMessage("removeField:Invalid field index");
    // Needed before the counters change: a set sharing the blocks would lose a field its own list
    // still has.
    detachShared();
    m_fds->remove(index);
    // The images keep their bytes; only the limits move. With blocks ending at 3 and 7, removing
    // field 4 leaves the 3 and turns the 7 into 6.
    for (const auto& b : m_memblock)
        if (b->endFieldIndex && *b->endFieldIndex > index)
            --*b->endFieldIndex;
}

void recordsetImple::dropAliases() { m_fds->setAliases(nullptr); }

void recordsetImple::appendRow(memoryRecord* r)
{
    // The set takes its own reference to the row but does not add the row's blocks to its list.
    r->addref();
    m_recordset.push_back(r);
}

// ---------------------------------------------------------------- recordset

recordset::recordset() : m_imple(new recordsetImple()) {}

recordset::recordset(const recordset& r) : m_imple(new recordsetImple(*r.m_imple)) {}

recordset& recordset::operator=(const recordset& r)
{
    if (this != &r)
    {
        // Copied before the old contents go, so a failure leaves this set as it was.
        recordsetImple* copy = new recordsetImple(*r.m_imple);
        delete m_imple;
        m_imple = copy;
    }
    return *this;
}

recordset::~recordset() { delete m_imple; }

recordset* recordset::create() { return new recordset(); }

// Only for sets made with new, as create and clone do.
void recordset::release() { delete this; }

recordset* recordset::clone() const { return new recordset(*this); }

unsigned int recordset::size() const { return static_cast<unsigned int>(m_imple->rowCount()); }

fieldsBase& recordset::operator[](unsigned int index) const
{
    m_imple->checkRowIndex(index);
    // Access by index resets the string buffers; first, last and the iterators do not.
    m_imple->m_fds->resetStrBufs();
    return *m_imple->m_recordset[index];
}

fieldsBase& recordset::first() const
{
    if (m_imple->m_recordset.empty())
        throwMessage("Invalid index of recordset.");
    return *m_imple->m_recordset.front();
}

fieldsBase& recordset::last() const
{
    if (m_imple->m_recordset.empty())
        throwMessage("Invalid index of recordset.");
    return *m_imple->m_recordset.back();
}

// A plain vector iterator, so adding rows or replacing the row list can invalidate it.
recordset::iterator recordset::begin() { return m_imple->m_recordset.begin(); }

recordset::iterator recordset::end() { return m_imple->m_recordset.end(); }

recordset::iterator recordset::erase(unsigned int index)
{
    m_imple->checkRowIndex(index);
    return erase(begin() + index);
}

// Gives back the set's reference and returns the position of the next row. The iterator must point
// at a row, not at end.
recordset::iterator recordset::erase(const iterator& it)
{
    (*it)->release();
    return m_imple->m_recordset.erase(it);
}

void recordset::clearRecords() { m_imple->clearRecords(); }

void recordset::clear() { m_imple->clear(); }

const fielddefs* recordset::fieldDefs() const { return m_imple->m_fds.get(); }

void recordset::reserve(unsigned int n) { m_imple->m_recordset.reserve(n); }

recordset& recordset::top(recordset& target, int n) const
{
    m_imple->top(*target.m_imple, n);
    return target;
}

recordset& recordset::reverse()
{
    std::reverse(m_imple->m_recordset.begin(), m_imple->m_recordset.end());
    return *this;
}

namespace {

short sortKeyIndex(const fielddefs& fds, const char* name)
{
    const int index = name ? fds.indexByName(name) : -1;
    if (index < 0)
        throwMessage("orderBy:Invalid field name");
    return static_cast<short>(index);
}

}  // namespace

recordset& recordset::orderBy(const char* name1, const char* name2, const char* name3, const char* name4,
                              const char* name5, const char* name6, const char* name7, const char* name8)
{
    // Returns before the names are looked up, so an unknown name goes unreported for fewer than
    // two rows.
    if (size() < 2)
        return *this;
    std::vector<std::pair<short, bool>> keys;
    keys.push_back({sortKeyIndex(*m_imple->m_fds, name1), true});
    // Null names are skipped and do not end the list, while a null name1 throws.
    for (const char* name : {name2, name3, name4, name5, name6, name7, name8})
        if (name)
            keys.push_back({sortKeyIndex(*m_imple->m_fds, name), true});
    m_imple->orderBy(keys);
    return *this;
}

recordset& recordset::orderBy(const sortFields& orders)
{
    if (size() < 2)
        return *this;
    if (orders.size() > 8)
        throwMessage("orderBy:Too many keys");
    std::vector<std::pair<short, bool>> keys;
    for (int i = 0; i < orders.size(); ++i)
    {
        const sortField& s = orders.getSortField(i);
        keys.push_back({sortKeyIndex(*m_imple->m_fds, s.name.c_str()), s.asc});
    }
    m_imple->orderBy(keys);
    return *this;
}

recordset& recordset::matchBy(recordsetQuery& q)
{
    m_imple->matchBy(q);
    return *this;
}

recordset& recordset::join(const recordset& r, recordsetQuery& q)
{
    m_imple->join(*r.m_imple, q, false);
    return *this;
}

recordset& recordset::outerJoin(const recordset& r, recordsetQuery& q)
{
    m_imple->join(*r.m_imple, q, true);
    return *this;
}

recordset& recordset::operator+=(const recordset& r)
{
    m_imple->append(*r.m_imple);
    return *this;
}

void recordset::appendField(const char* name, int type, short len)
{
    // Checked here as well because the character set of field 0 is read below.
    if (m_imple->m_fds->size() == 0)
        throwMessage("Can not append a field to a recordset without fields.");
    fielddef fd;
    std::memset(static_cast<void*>(&fd), 0, sizeof(fd));
    fd.setName(name);
    fd.type = static_cast<std::uint8_t>(type);
    fd.len = static_cast<std::uint16_t>(len);
    fd.decimals = 0;
    fd.setCharsetIndex((*m_imple->m_fds)[0].charsetIndex());
    m_imple->appendField(fd);
}

void recordset::appendField(const fielddef& def) { m_imple->appendField(def); }

void recordset::removeField(int index) { m_imple->removeField(index); }

// The allocator lives as long as m_imple. Assigning to the set replaces it, while a detach keeps
// it.
multiRecordAlocator* recordset::allocator() const { return m_imple->m_mra.get(); }

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

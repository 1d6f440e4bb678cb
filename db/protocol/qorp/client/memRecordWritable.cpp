// Records in memory that read and write themselves through a typed table.
#include "db/protocol/qorp/client/memRecord.h"

#include "db/protocol/qorp/client/table.h"
#include "db/protocol/qorp/statusCodes.h"

#include <cstring>
#include <utility>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

// Clears the table's filter when the table has filters; a table without
// them reads every field anyway.
template <class T>
auto clearFilter(T* tb, int) -> decltype(tb->setFilter(static_cast<const char*>(nullptr), 0, 0, true), void())
{
    tb->setFilter(nullptr, 0, 0, true);
}

// The call passes the int 0, which prefers the overload above. If T has no matching setFilter,
// that overload drops out and 0 converts to long, which selects this empty one.
template <class T>
void clearFilter(T*, long)
{
}

}  // namespace

void memoryRecord::copyFromBuffer(const table* tb)
{
    if (!m_fns || m_memBlockSize == 0 || !tb->data())
        return;
    unsigned int len = m_fns->totalFieldLen();
    // A block of size 0 sets no limit here. With definitions of 120 bytes and a block of 100, 100
    // bytes are copied.
    if (m_memblock[0]->size && len > m_memblock[0]->size)
        len = m_memblock[0]->size;
    std::memcpy(nullPtr(0), tb->data(), len);
}

void memoryRecord::copyToBuffer(table* tb, bool changedOnly) const
{
    if (!m_fns || m_fns->size() == 0)
        return;
    class fields& dst = tb->fields();
    if (!changedOnly)
    {
        dst[static_cast<short>(0)];  // a table without fields throws here
        std::memcpy(dst.nullPtr(0), nullPtr(0), m_fns->totalFieldLen());
        return;
    }
    for (int i = 0; i < m_fns->size(); ++i)
    {
        const fielddef& fd = (*m_fns)[i];
        if (!(fd.flags.all & FIELD_FLAG_UPDATED))
            continue;
        if (!dst.fieldDefs()->checkIndex(i))
        {
            tb->setStat(STATUS_INVARID_FIELD_IDX);
            continue;
        }
        const short index = static_cast<short>(i);
        field to = dst[index];
        std::memcpy(to.ptr(), ptr(i) + fd.pos, fd.len);
        // The bytes copied above lie behind the null bytes, so the null state has to be carried
        // over separately.
        to.setNull((*this)[index].isNull());
    }
}

// The order matters. The filter is cleared and the aliases are set before the fields are added,
// and the definitions must be complete before setRecordData, which takes the image length and
// field count from them.
writableRecord::writableRecord(table* tb, const fdNmaeAlias* alias)
    : memoryRecord(), m_fddefs(fielddefs::create()), m_tb(tb), m_endIndex(0)
{
    setFielddefs(m_fddefs);
    clearFilter(tb, 0);
    tb->clearBuffer(table::defaultNull);
    m_fddefs->clear();
    m_fddefs->setAliases(alias);
    m_fddefs->addSelectedFields(tb);
    // The map belongs to the caller and may go first: the names are copied.
    m_fddefs->setAliases(nullptr);
    setRecordData(autoMemory::create(), nullptr, 0, &m_endIndex, true);
}

writableRecord* writableRecord::create(table* tb, const fdNmaeAlias* alias)
{
    writableRecord* p = new writableRecord(tb, alias);
    p->setAllocKind(single);
    return p;
}

writableRecord::~writableRecord()
{
    // The owner block frees itself without the definitions.
    m_fddefs->release();
    // The base destructor still runs after this, and must not meet definitions that were released.
    m_fns = nullptr;
}

void writableRecord::clear()
{
    m_tb->clearBuffer(table::defaultNull);
    copyFromBuffer(m_tb);
}

// The whole image goes into the table's buffer to supply the key values. On a failed seek the
// record keeps its old contents, as the buffer is copied back just on status 0.
bool writableRecord::read(bool keysetAlrady)
{
    if (!keysetAlrady)
        copyToBuffer(m_tb, false);
    m_tb->seek();
    if (m_tb->stat())
        return false;
    copyFromBuffer(m_tb);
    return true;
}

bool writableRecord::read(BOOKMARK& bm)
{
    m_tb->seekByBookmark(&bm, 0);
    if (m_tb->stat())
        return false;
    copyFromBuffer(m_tb);
    return true;
}

void writableRecord::insert()
{
    copyToBuffer(m_tb, false);
    insertBuffer();
}

void writableRecord::insertBuffer()
{
    m_tb->doInsert(true);
    if (m_tb->stat())
        nstable::throwError("Insert record", m_tb);
    copyFromBuffer(m_tb);
}

void writableRecord::updateBuffer()
{
    m_tb->doUpdate(nstable::changeCurrentNcc);
    if (m_tb->stat())
        nstable::throwError("Update record", m_tb);
}

void writableRecord::seekOrThrow(const char* caption)
{
    m_tb->seek();
    if (m_tb->stat())
        nstable::throwError(caption, m_tb->stat());
}

void writableRecord::del(bool keysetAlrady, bool noSeek)
{
    if (!keysetAlrady)
        copyToBuffer(m_tb, false);
    if (!noSeek)
        seekOrThrow("activeTable delete ");
    // The seek has put the stored row into the table's buffer. With the conflict check on, this
    // record's values replace it again before the delete.
    if (m_tb->updateConflictCheck())
        copyToBuffer(m_tb, false);
    m_tb->del(false);
    if (m_tb->stat())
        nstable::throwError("Delete record", m_tb);
}

void writableRecord::update(bool keysetAlrady, bool noSeek)
{
    if (!keysetAlrady)
        copyToBuffer(m_tb, false);
    if (!noSeek)
        seekOrThrow("activeTable update ");
    // After the seek the buffer holds the stored row. Without the conflict check just the changed
    // fields are laid over it: if field 2 of 5 is flagged, the other four keep their stored
    // values. With the check on, the whole image is copied.
    copyToBuffer(m_tb, !m_tb->updateConflictCheck());
    updateBuffer();
}

void writableRecord::save()
{
    copyToBuffer(m_tb, false);
    m_tb->seek();
    const short_qv stat = m_tb->stat();
    // The insert uses the image placed in the buffer before the seek, so it relies on a seek that
    // finds nothing leaving the buffer alone.
    if (stat == STATUS_NOT_FOUND_TI)
        return insertBuffer();
    if (stat != 0)
        nstable::throwError("activeTable update ", stat);
    // Unlike update without the conflict check, this overwrites the stored row with the full
    // image, whether or not a field is flagged as changed.
    copyToBuffer(m_tb, false);
    updateBuffer();
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

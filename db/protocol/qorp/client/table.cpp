// The typed table: construction, the definition, the data buffer and its
// growth through the call library's buffer callback, opening and indexes.
#include "db/protocol/qorp/client/table.h"

#include "db/protocol/qorp/client/dbdef.h"
#include "db/protocol/qorp/client/fielddefs.h"
#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/client/tableImpl.h"
#include "db/protocol/qorp/mysql/characterset.h"
#include "db/protocol/qorp/sharedLayout.h"
#include "db/protocol/qorp/statusCodes.h"
#include "db/protocol/qorp/tabledef.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

/// The largest buffer a read can ask for: a reply of the call library, or a
/// record with the rows of a filter behind it.
constexpr std::uint64_t MAX_DATA_BUFFER = layout::QORP_MAX_DATA + 0x10000u;
// The highest value of the one-byte use count. A count that reaches it is neither raised by doInit
// nor lowered by the destructor, so it stays there.
constexpr std::uint8_t IN_USE_PINNED = 0xFF;
constexpr std::uint16_t KEY_NUMBERS_GIVEN = 0x0400;  // table flags: keydef::keyNumber counts
constexpr std::size_t STATS_SIZE = 1920;
// Byte offset of the 4-byte count in the statistics; it is not a multiple of 4, so doRecordCount
// copies the value out.
constexpr std::size_t STATS_RECORD_COUNT = 6;

/// The callback the call library finds at POSBLK_DDBA_PTR.
void* ddbaThunk(void* tb, unsigned int size)
{
    // The library knows the table just as an untyped address, so the type is restored here before
    // the call.
    return table::DDBA(static_cast<table*>(tb), size);
}
const layout::DDBA_PTR DDBA_CALLBACK = &ddbaThunk;

}  // namespace

// ---------------------------------------------------------------- fields

fields::fields(table& tb) : fieldsBase(nullptr), m_tb(tb) {}

// The index is not needed, since the null bytes stand at the start of the record. The address is
// asked for anew at each call, so fields follow a buffer that has moved or was attached.
unsigned char* fields::nullPtr(int) const { return static_cast<unsigned char*>(m_tb.data()); }

unsigned char* fields::ptr(int index) const
{
    return nullPtr(index) + (*m_fns)[index].nullbytes();
}

table* fields::ownerTable() const { return &m_tb; }

void fields::clear() { m_tb.clearBuffer(table::defaultNull); }

// ---------------------------------------------------------------- table

table::table(nsdatabase* pbe) : nstable(pbe), m_impl(new tbimpl(*this)), m_fddefs(fielddefs::create()), m_tdap(nullptr)
{
    // The row and the table share one definition list, so the fields that doInit adds are visible
    // through fields() at once.
    m_impl->fds.setFielddefs(m_fddefs);
    // The map has one byte per key number, so memset marks each number as having no key.
    std::memset(m_impl->keyMap, NO_KEYDEF, sizeof(m_impl->keyMap));
    setKeybuf(m_impl->keybuf);
    setKeybuflen(TABLE_KEYBUF_SIZE);
    setData(nullptr);
    setKeyNum(0);
    writeCallbackPointers();
}

table::~table()
{
    // The slot is the store's: only with a store is it read here.
    if (m_impl->flag(TF_COUNTED) && m_impl->store)
    {
        tabledef* td = tableDef();
        // Takes back the one count that doInit added. A count of 0 is left alone, since lowering
        // it would wrap to 255, the pinned value.
        if (td && td->m_inUse && td->m_inUse != IN_USE_PINNED)
            --td->m_inUse;
    }
    // Has to come before the free: if the handle has moved the buffer, m_impl->data still holds
    // the old address.
    adoptHandleBuffer();
    // The handle must not keep the address of memory that is about to be freed, nor that of an
    // attached buffer, which belongs to the caller.
    if (m_pdata == m_impl->data || m_impl->attached)
        setData(nullptr);
    std::free(m_impl->data);
    std::free(m_impl->bookmarks);
    m_fddefs->release();
    delete m_impl;
}

void table::writeCallbackPointers()
{
    // Only the call library asks for a larger buffer: the table's address
    // and the callback go where the library looks (never on an engine).
    unsigned char* pb = posblk();
    nsdatabase* db = nsdb();
    if (!pb)
        return;
    const BTRCALLID_PTR lib = db ? getQvrllaEntryPoint() : nullptr;
    // The addresses are written only if this database calls through the library's own entry point;
    // otherwise the block is zeroed from the table slot to its end, so no old address stays in it.
    if (lib && db->btrvFunc() == lib)
    {
        const table* self = this;
        // Copied as bytes, so the slots need no alignment. The library keeps this address, so the
        // table must stay in place while the block is in use.
        std::memcpy(pb + layout::POSBLK_TABLE_PTR, &self, sizeof(self));
        std::memcpy(pb + layout::POSBLK_DDBA_PTR, &DDBA_CALLBACK, sizeof(DDBA_CALLBACK));
    }
    else
        std::memset(pb + layout::POSBLK_TABLE_PTR, 0, layout::POSBLK_SIZE - layout::POSBLK_TABLE_PTR);
}

void table::doOpen(const char* uri, char_qv mode, const char* ownername)
{
    // Records a buffer that the handle has moved before the base class opens and may change the
    // handle's data.
    adoptHandleBuffer();
    nstable::doOpen(uri, mode, ownername);
    writeCallbackPointers();
}

void table::setSchemaStore(dbdef* store) { m_impl->store = store; }

// The definition is reached through the caller's slot, so a definition replaced there is seen by
// the next call. It is null before doInit and while the slot is empty.
tabledef* table::tableDef() const { return m_tdap ? *m_tdap : nullptr; }
tabledef** table::tableDefPtr() const { return m_tdap; }
class fields& table::fields() { return m_impl->fds; }

unsigned char table::charset() const
{
    const tabledef* td = tableDef();
    return td ? td->charsetIndex : 0;
}

unsigned short table::nullBytes() const
{
    const tabledef* td = tableDef();
    return (td && td->isMysqlNullMode()) ? td->m_nullbytes : 0;
}

bool table::valiableFormatType() const
{
    const tabledef* td = tableDef();
    // Null bytes count here whatever the null mode, whereas nullBytes() reports them only in MySQL
    // null mode.
    return td && ((td->optionFlags & TABLE_OPTION_VARFIELD) || td->m_nullbytes);
}

bool table::blobFieldUsed() const
{
    const tabledef* td = tableDef();
    return td && (td->optionFlags & TABLE_OPTION_BLOB);
}

bool table::myDateTimeValueByBtrv() const { return m_fddefs->myDateTimeValueByBtrv(); }
bool table::logicalToString() const { return m_fddefs->logicalToString(); }
void table::setLogicalToString(bool v) { m_fddefs->setLogicalToString(v); }
void* table::optionalData() const { return m_impl->optionalData; }
void table::setOptionalData(void* v) { m_impl->optionalData = v; }
void table::setOnRecordCount(recordCountFn f) { m_impl->onRecordCount = f; }
recordCountFn table::onRecordCount() const { return m_impl->onRecordCount; }
multiRecordAlocator* table::mra() const { return m_impl->mra; }
void table::setMra(multiRecordAlocator* p) { m_impl->mra = p; }

// Binds the table to the definition in the slot, builds the field list and key map and provides a
// buffer for one record. Nothing is returned; a failure is left in m_stat.
void table::doInit(tabledef** def, short tableIndex, bool, bool mysqlnull)
{
    m_tdap = def;
    tabledef* td = tableDef();
    if (!td)
    {
        m_stat = STATUS_INVALID_RECLEN;
        return;
    }
    // The flag makes a table count once, however often it is initialised, to match the single
    // decrement in the destructor.
    if (!m_impl->flag(TF_COUNTED))
    {
        td->setMysqlNullMode(mysqlnull);
        // The record length is worked out anew only while no other table uses the definition;
        // later tables take the length they find.
        if (td->m_inUse == 0)
            td->calcReclordlen(false);
        // A count that would wrap pins the definition as in use.
        if (td->m_inUse != IN_USE_PINNED)
            ++td->m_inUse;
        m_impl->setFlag(TF_COUNTED, true);
    }
    td->setFielddefsPtr();
    td->setKeydefsPtr();
    m_fddefs->addAllFields(td);
    // From here on text in the fields is converted by the character set of this table.
    m_fddefs->cv()->setFieldCodePage(mysql::codePage(td->charsetIndex));
    if (td->m_recordlen == 0)
    {
        m_stat = STATUS_INVALID_RECLEN;
        return;
    }
    std::memset(m_impl->keyMap, NO_KEYDEF, sizeof(m_impl->keyMap));
    const keydef* kds = td->keyDefs();
    for (int i = 0; i < td->keyCount; ++i)
    {
        // The map leads from a key number to the position of the key in the definition. If two
        // keys carry the numbers 0 and 2, entry 0 holds 0, entry 2 holds 1 and entry 1 stays
        // NO_KEYDEF; without the flag number and position are the same.
        const unsigned int number = (td->flags.all & KEY_NUMBERS_GIVEN) ? kds[i].keyNumber : i;
        if (number < KEY_MAP_SIZE)
            m_impl->keyMap[number] = static_cast<unsigned char>(i);
    }
    // On failure the status is already set, and the lengths of the handle are left as they were.
    if (!reallocDataBuffer(td->m_recordlen))
        return;
    setBuflen(td->m_recordlen);
    setDatalen(td->m_recordlen);
    setTableid(tableIndex);
}

const keydef* table::keydefOf(int keynum) const
{
    const tabledef* td = tableDef();
    if (!td || keynum < 0 || keynum >= static_cast<int>(KEY_MAP_SIZE))
        return nullptr;
    // The map may be older than the definition, so a position is used only while it is below the
    // present key count.
    const unsigned char i = m_impl->keyMap[keynum];
    if (i != NO_KEYDEF && i < td->keyCount)
        return &td->keyDefs()[i];
    // A key added to the definition since init.
    const bool given = (td->flags.all & KEY_NUMBERS_GIVEN) != 0;
    for (int k = 0; k < td->keyCount; ++k)
        if ((given ? td->keyDefs()[k].keyNumber : k) == keynum)
        {
            // Remembers the key found, so that the next request for this number needs no search.
            m_impl->keyMap[keynum] = static_cast<unsigned char>(k);
            return &td->keyDefs()[k];
        }
    return nullptr;
}

// The cast turns a key number of 255 into -1, which keydefOf answers with null.
const keydef* table::currentKeydef() const { return keydefOf(static_cast<signed char>(m_keynum)); }

bool table::isUniqeKey(char_qv keynum)
{
    const keydef* kd = keydefOf(static_cast<signed char>(keynum));
    // Bit 0 of the first segment decides for the whole key; an unknown key and one without
    // segments count as not unique.
    return kd && kd->segmentCount && !kd->segments[0].flags.bit0;
}

// ---------------------------------------------------------------- buffers

void table::adoptHandleBuffer() const
{
    // nstable::reallocData grows the handle's pointer itself (a bookmark
    // read); the buffer it moved is the table's.
    if (!m_impl->attached && m_pdata && m_pdata != m_impl->data)
    {
        // Only the address and length are taken over; the old block was dealt with by the growth.
        // While a buffer is attached m_pdata is the caller's, and adopting it would make the
        // destructor free it.
        m_impl->data = static_cast<unsigned char*>(m_pdata);
        m_impl->dataLen = m_buflen;
    }
}

// Gives the table's own buffer, also while another one is attached to the handle.
void* table::dataBak() const
{
    adoptHandleBuffer();
    return m_impl->data;
}

unsigned int table::dataBufferLen() const
{
    adoptHandleBuffer();
    return m_impl->dataLen;
}

// Makes the table's buffer at least size bytes long and points the handle at it. It never shrinks,
// and it may move, so addresses taken from it before are no longer valid.
void* table::reallocDataBuffer(unsigned int size)
{
    adoptHandleBuffer();
    if (!m_impl->data || m_impl->dataLen < size)
    {
        if (size > MAX_DATA_BUFFER)
        {
            m_stat = STATUS_BUFFERTOOSMALL;  // no record or reply is that long
            return nullptr;
        }
        // Half as much again is reserved so that slowly growing requests do not reallocate each
        // time: 1000 bytes ask for 1500. The product is formed in 64 bits and cannot wrap.
        const std::uint64_t want = std::uint64_t(size) * 15 / 10;
        void* old = m_impl->data;
        void* p = std::realloc(old, static_cast<std::size_t>(want));
        if (!p)
        {
            // The old buffer stays: a caller may still write to it.
            m_stat = STATUS_CANT_ALLOC_MEMORY;
            return nullptr;
        }
        m_impl->data = static_cast<unsigned char*>(p);
        m_impl->dataLen = static_cast<unsigned int>(want);
        // The saved address is the one dettachBuffer puts back, so it has to follow the move.
        if (m_impl->attached && m_impl->attachedSave == old)
            m_impl->attachedSave = p;
    }
    setData(m_impl->data);
    return m_impl->data;
}

void* table::DDBA(table* tb, unsigned int size)
{
    return tb ? tb->doDdba(size) : nullptr;
}

void* table::doDdba(unsigned int size)
{
    const tabledef* td = tableDef();
    // Held in 64 bits so that adding the record length cannot wrap before the limit is checked.
    std::uint64_t want = size;
    // With a filter, room for one record is added: a request for 4000 bytes with records of 200
    // asks for 4200, for which reallocDataBuffer reserves 6300.
    if (m_impl->currentFilter && td)
        want += td->m_recordlen;
    if (want > MAX_DATA_BUFFER)
    {
        m_stat = STATUS_BUFFERTOOSMALL;
        return nullptr;
    }
    return reallocDataBuffer(static_cast<unsigned int>(want));
}

void* table::attachBuffer(void* buf, bool unpack, unsigned int len)
{
    adoptHandleBuffer();
    void* previous = m_pdata;
    // Only the first attach saves the address. A second one without a detach in between would
    // otherwise save the caller's buffer and lose the table's.
    if (!m_impl->attached)
    {
        m_impl->attachedSave = m_pdata;
        m_impl->attached = true;
    }
    setData(buf);
    const tabledef* td = tableDef();
    // The row is unpacked in place, so buf must have room for the unpacked form and not just for
    // len bytes.
    if (unpack && td)
        setDatalen(td->unPack(static_cast<char*>(buf), len));
    else
        setDatalen(td ? td->m_recordlen : len);
    return previous;
}

// Puts back the address saved by the first attach; without an attached buffer the handle is left
// alone. The data length is not restored.
void table::dettachBuffer()
{
    if (m_impl->attached)
        setData(m_impl->attachedSave);
    m_impl->attachedSave = nullptr;
    m_impl->attached = false;
}

unsigned int table::pack(char* ptr, unsigned int size)
{
    const tabledef* td = tableDef();
    const unsigned int n = td ? td->pack(ptr, size) : 0;
    // The flag keeps the form the row is in until unPack clears it.
    m_impl->setFlag(TF_PACKED, true);
    return n;
}

unsigned int table::unPack(char* ptr, unsigned int size)
{
    const tabledef* td = tableDef();
    const unsigned int n = td ? td->unPack(ptr, size) : 0;
    m_impl->setFlag(TF_PACKED, false);
    return n;
}

// ---------------------------------------------------------------- indexes, counts

void table::doCreateIndex(bool specifyKeyNum)
{
    tabledef* td = tableDef();
    if (!td)
    {
        m_stat = STATUS_INVALID_RECLEN;
        return;
    }
    // The request is sent through the handle's own data pointer and length, so both are saved here
    // and put back after the call.
    void* savedData = m_pdata;
    const uint_qv savedLen = m_datalen;
    std::vector<unsigned char> request;
    if (isUseQuorvella())
    {
        // The server takes the definition with the new key in it.
        const std::size_t n = td->size();
        // A copy is sent, so the request does not depend on the definition's own memory.
        request.assign(reinterpret_cast<const unsigned char*>(td), reinterpret_cast<const unsigned char*>(td) + n);
    }
    else
    {
        const keydef* kd = currentKeydef();
        if (!kd)
        {
            m_stat = STATUS_INVALID_KEYNUM;
            return;
        }
        const fielddef* fds = td->fieldDefs();
        for (int s = 0; s < kd->segmentCount; ++s)
        {
            const keySegment& seg = kd->segments[s];
            // The segment comes from the definition, so its field number is checked before it
            // indexes the fields. Nothing has been changed on the handle yet, so returning here
            // needs no restoring.
            if (seg.fieldNum >= td->fieldCount)
            {
                m_stat = STATUS_INVARID_FIELD_IDX;
                return;
            }
            const fielddef& fd = fds[seg.fieldNum];
            layout::keySpec ks = {};
            // Positions in the key specification start at 1: a field at offset 4 is sent as 5.
            ks.keyPos = static_cast<std::uint16_t>(fd.pos + 1);
            ks.keyLen = fd.len;
            ks.keyFlags = seg.flags.all;
            ks.extendedType = fd.type;
            // The null value of a field is passed on only if bit 3 of the segment is set;
            // otherwise 0 is sent.
            ks.nullValue = seg.flags.bit3 ? fd.nullValue : 0;
            const unsigned char* b = reinterpret_cast<const unsigned char*>(&ks);
            request.insert(request.end(), b, b + sizeof(ks));
        }
    }
    setData(request.data());
    setDatalen(static_cast<uint_qv>(request.size()));
    nstable::doCreateIndex(specifyKeyNum);
    // The vector ends with this method, so the handle must not go on pointing into it.
    setData(savedData);
    setDatalen(savedLen);
}

uint_qv table::doRecordCount(bool estimate, bool fromCurrent)
{
    // The counting read of a filter is the filter's; without one the
    // statistics give the count.
    if (m_impl->currentFilter)
        return countRecords(fromCurrent);
    std::vector<unsigned char> buf(STATS_SIZE, 0);
    stats(buf.data(), static_cast<uint_qv>(buf.size()), estimate);
    // A failure is reported as 0 records too; only the status tells it from an empty table.
    if (m_stat)
        return 0;
    std::uint32_t count;
    std::memcpy(&count, buf.data() + STATS_RECORD_COUNT, sizeof(count));
    return count;
}

void table::onRecordCounting(unsigned int count, bool& cancel)
{
    // The callback is optional; cancel is handed on so that it can ask for the count to stop.
    if (m_impl->onRecordCount)
        m_impl->onRecordCount(this, static_cast<int>(count), cancel);
}

short_qv table::doBtrvErr(void* hwnd, char* retbuf)
{
    const tabledef* td = tableDef();
    // Without a definition the name is empty, and qorpErr then leaves out the line with the table
    // name.
    return nstable::qorpErr(hwnd, m_stat, td ? td->tableName() : "", retbuf);
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

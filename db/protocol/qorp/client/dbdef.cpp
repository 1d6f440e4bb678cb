// The schema store: its slots, loading definitions on first use and the
// conversion of stored images into in-memory definitions.
#include "db/protocol/qorp/client/dbdef.h"

#include "db/protocol/qorp/client/dbdefImpl.h"
#include "db/protocol/qorp/client/nsdatabase.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

constexpr uint_qv FIELDDEF_SIZE = sizeof(fielddef);
// The field form with the shorter name, found in images of format version 0; tableDefCopy() widens
// it.
constexpr uint_qv OLD_FIELDDEF_SIZE = sizeof(fielddef_t<20>);
constexpr uint_qv KEYDEF_SIZE = sizeof(keydef);
// Room a loaded block keeps behind the definition.
constexpr uint_qv BLOCK_SLACK = 1 + 10;

// Read byte by byte, so neither alignment nor the host's byte order matters: 0x34 0x12 gives
// 0x1234.
std::uint16_t le16(const uchar_qv* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

bool validPageSize(unsigned int size)
{
    return size >= 512 && size <= 4096 && size % 512 == 0;
}

}  // namespace

dbdef::dbdef(nsdatabase* db, short_qv deftype, short_qv mode) : nstable(db), m_dimpl(new dbdimpl())
{
    m_dimpl->deftype = deftype;
    // Each store has its own copy because setVersion() overwrites a digit in it.
    std::memcpy(m_dimpl->ownerText, SCHEMA_OWNER_NAME, OWNER_TEXT_SIZE);
    m_dimpl->noWrite = (deftype == TYPE_SCHEMA_ZDF_NOPRELOAD);
    setKeybuf(m_dimpl->keybuf);
    setKeybuflen(static_cast<keylen_qv>(SCHEMA_KEYBUF_SIZE));
    setShared();
    setMode(static_cast<char_qv>(mode));
}

dbdef::~dbdef()
{
    // Every slot, not only those up to tableCount: a definition never
    // outlives its store.
    for (int i = 0; i < TABLE_SLOT_COUNT; ++i)
        freeSlot(i);
    std::free(m_dimpl->bufferPtr);
    std::free(m_dimpl->relateData);
    // The handle may still point at the buffer just freed, and the base class destructor runs
    // after this body.
    setData(nullptr);
    delete m_dimpl;
}

tabledef* dbdef::slot(int i) const
{
    if (i < 0 || i >= TABLE_SLOT_COUNT)
        return nullptr;
    tabledef* def = m_dimpl->slots[i];
    // The marker is a non-null value that stands for an empty slot and is no block, so it must not
    // be freed or read as a definition.
    return def == emptyMarker() ? nullptr : def;
}

// Clears the marker as well, so the next tableDefs() may read the store again. The index is not
// checked here: callers pass 0 to TABLE_SLOT_COUNT - 1.
void dbdef::freeSlot(int i)
{
    if (tabledef* def = slot(i))
        std::free(def);
    m_dimpl->slots[i] = nullptr;
    std::free(m_dimpl->images[i].bytes);
    m_dimpl->images[i] = slotImage();
}

short_qv dbdef::tableCount() const { return m_dimpl->tableCount; }
const tabledef* dbdef::loadedTableDef(int i) const
{
    return i >= 0 && i < TABLE_SLOT_COUNT ? m_dimpl->slots[i] : nullptr;
}
short_qv dbdef::openMode() const { return m_dimpl->openMode; }
short_qv dbdef::deftype() const { return m_dimpl->deftype; }
void* dbdef::relateData() const { return m_dimpl->relateData; }

void* dbdef::allocRelateData(int size)
{
    // Nothing is carried over from the old block, and pointers to it become invalid even when size
    // is 0 or less and no new block is made.
    std::free(m_dimpl->relateData);
    m_dimpl->relateData = size > 0 ? std::calloc(static_cast<std::size_t>(size), 1) : nullptr;
    return m_dimpl->relateData;
}

int dbdef::version() const
{
    return m_dimpl->ownerText[VERSION_DIGIT] - '0';
}

void dbdef::setVersion(int v)
{
    // The version is stored as a single character, so only one digit fits.
    if (v >= 0 && v <= 9)
        m_dimpl->ownerText[VERSION_DIGIT] = static_cast<char>('0' + v);
}

void* dbdef::getBufferPtr(uint_qv& size)
{
    size = m_dimpl->bufferSize;
    return m_dimpl->bufferPtr;
}

void dbdef::allocDatabuffer()
{
    // The status is cleared even when the buffer already exists; readBuffer() saves it around the
    // call for that reason.
    m_stat = 0;
    if (m_dimpl->bufferPtr)
        return;
    // Only a local engine gets the fixed size; otherwise the size already set is used.
    if (!isUseQuorvella())
        m_dimpl->bufferSize = SCHEMA_BUFFER_SIZE_ENGINE;
    m_dimpl->bufferPtr = std::calloc(m_dimpl->bufferSize, 1);
    if (!m_dimpl->bufferPtr)
        m_stat = STATUS_CANT_ALLOC_MEMORY;
}

void* dbdef::readBuffer()
{
    if (!m_dimpl->bufferPtr)
    {
        short_qv kept = m_stat;
        allocDatabuffer();
        // On failure the allocation status stays in place of the kept one, so the caller sees why
        // there is no buffer.
        if (!m_dimpl->bufferPtr)
            return nullptr;
        m_stat = kept;
    }
    return m_dimpl->bufferPtr;
}

void dbdef::restoreReadBuffer()
{
    setData(m_dimpl->bufferPtr);
    setBuflen(m_dimpl->bufferPtr ? m_dimpl->bufferSize : 0);
}

bool dbdef::testTablePtr(tabledef* def)
{
    if (!def)
    {
        m_stat = STATUS_INVALID_TABLE_IDX;
        return false;
    }
    return true;
}

void dbdef::moveById(short_qv id)
{
    void* buf = readBuffer();
    if (!buf)
        return;
    setData(buf);
    setBuflen(m_dimpl->bufferSize);
    setKeyNum(0);
    // Key 0 is the table id in its 2-byte form, the length that writeKeyData() reports. The
    // outcome of the seek is left in m_stat for the caller.
    std::memcpy(m_dimpl->keybuf, &id, sizeof(id));
    seek();
}

tabledef* dbdef::tableDefs(int i)
{
    if (i < 0 || i > TABLE_NUM_TMP)
        return nullptr;
    // The backup copy is never in the store, so it is not looked up there.
    if (i == TABLE_NUM_TMP)
        return slot(i);
    if (i > m_dimpl->tableCount || m_dimpl->slots[i] == emptyMarker())
        return nullptr;
    if (tabledef* def = m_dimpl->slots[i])
        return def;
    // The dictionary files load every definition at open.
    if (m_dimpl->deftype == TYPE_SCHEMA_DDF)
        return nullptr;
    moveById(static_cast<short_qv>(i));
    if (m_stat == 0)
        return initReadAfter(static_cast<short_qv>(i), static_cast<const tabledef*>(m_dimpl->bufferPtr),
                             datalen());
    // An absent definition is no error: the caller gets NULL with status 0. Other statuses remain
    // to be read.
    if (m_stat == STATUS_NOT_FOUND_TI)
        m_stat = 0;
    return nullptr;
}

tabledef** dbdef::tableDefPtr(int i)
{
    // Called only to load the slot. The address is returned even when the slot stays empty, and it
    // remains valid when the block behind it is replaced.
    tableDefs(i);
    if (i < 0 || i >= TABLE_SLOT_COUNT)
        return nullptr;
    return &m_dimpl->slots[i];
}

const uchar_qv* dbdef::defaultImage(short_qv i, ushort_qv& size) const
{
    size = 0;
    if (!slot(i))
        return nullptr;
    size = m_dimpl->images[i].size;
    return m_dimpl->images[i].bytes;
}

bool dbdef::setDefaultImage(short_qv i, const uchar_qv* image, ushort_qv size)
{
    if (!slot(i))
        return false;
    slotImage& img = m_dimpl->images[i];
    // The old image goes before the copy is made, so image must not point into it. If the
    // allocation fails, the definition is left without a default image.
    std::free(img.bytes);
    img = slotImage();
    if (!image || size == 0)
        return true;
    img.bytes = static_cast<uchar_qv*>(std::malloc(size));
    if (!img.bytes)
        return false;
    std::memcpy(img.bytes, image, size);
    img.size = size;
    return true;
}

bool dbdef::addSchemaImage(const tabledef* image, ushort_qv size, short_qv& index)
{
    if (m_dimpl->tableCount >= MAX_TABLE_ID)
    {
        m_stat = STATUS_TOO_MANY_TABLES;
        return false;
    }
    short_qv id = static_cast<short_qv>(m_dimpl->tableCount + 1);
    // The count grows only after the image was taken in, so a failure leaves both it and index
    // unchanged. With 4 tables the new id is 5.
    if (!initReadAfter(id, image, size))
        return false;
    m_dimpl->tableCount = id;
    index = id;
    return true;
}

void dbdef::convert(fielddef_t<64>& to, const fielddef_t<20>& from)
{
    std::memset(&to, 0, sizeof(to));
    // A stored name may fill its array without a terminator, so the length is bounded; the zeroed
    // target supplies the terminator.
    std::size_t n = strnlen(from.m_name, sizeof(from.m_name));
    std::memcpy(to.m_name, from.m_name, std::min(n, sizeof(to.m_name) - 1));
    // The attributes are the same 60 bytes behind the name in both forms.
    std::memcpy(reinterpret_cast<char*>(&to) + sizeof(to.m_name),
                reinterpret_cast<const char*>(&from) + sizeof(from.m_name),
                sizeof(from) - sizeof(from.m_name));
}

void dbdef::tableDefCopy(tabledef* to, const tabledef* from, uint_qv len)
{
    char* dst = reinterpret_cast<char*>(to);
    const char* src = reinterpret_cast<const char*>(from);
    // Images already in the current form, and those too short to hold a header, are copied byte
    // for byte. The caller must provide room for len bytes.
    if (len < TABLEDEF_HEADER_SIZE || from->m_formatVersion != 0)
    {
        std::memcpy(dst, src, len);
        return;
    }
    std::memcpy(dst, src, TABLEDEF_HEADER_SIZE);
    uint_qv in = TABLEDEF_HEADER_SIZE, out = TABLEDEF_HEADER_SIZE;
    // A cut image ends the loop early, and the fields it lacks stay as the target was, zero in a
    // fresh block.
    for (int i = 0; i < from->fieldCount && in + OLD_FIELDDEF_SIZE <= len; ++i)
    {
        fielddef_t<20> old;
        std::memcpy(&old, src + in, sizeof(old));
        fielddef_t<64> cur;
        convert(cur, old);
        std::memcpy(dst + out, &cur, sizeof(cur));
        in += OLD_FIELDDEF_SIZE;
        out += FIELDDEF_SIZE;
    }
    // The key definitions behind the fields.
    out = TABLEDEF_HEADER_SIZE + FIELDDEF_SIZE * from->fieldCount;
    in = TABLEDEF_HEADER_SIZE + OLD_FIELDDEF_SIZE * from->fieldCount;
    // Both offsets were computed anew from the field count, because the loop may have stopped
    // early. If the image ends before its keys, none are copied.
    if (in < len)
        std::memcpy(dst + out, src + in, std::min<uint_qv>(len - in, KEYDEF_SIZE * from->keyCount));
    // Marks the widened form, so that a later copy does not convert it again.
    to->m_formatVersion = 1;
}

// Checks and unwraps the image, builds a complete new block and only then touches the slot, so a
// failure leaves the old definition in place.
tabledef* dbdef::initReadAfter(short_qv id, const tabledef* image, uint_qv len)
{
    if (id < 1 || id > MAX_TABLE_ID)
    {
        m_stat = STATUS_TOO_MANY_TABLES;
        return nullptr;
    }
    if (!image || len < TABLEDEF_HEADER_SIZE)
    {
        m_stat = STATUS_INVALID_RECLEN;
        return nullptr;
    }
    const uchar_qv* src = reinterpret_cast<const uchar_qv*>(image);
    std::vector<uchar_qv> moved;
    if (isUseQuorvella() && len == le16(src + 2) + 4u)
    {
        // A server image may carry one more 16-bit word at offset 2.
        const std::uint16_t next = le16(src + 4);
        // The matching length alone does not prove the extra word, so the values behind it are
        // tested too; otherwise the image is taken as it stands.
        if (next != 0 && (next % 512 == 0 || le16(src + 6) > 255 || le16(src + 6) == 0 || src[8] > 127))
        {
            moved.assign(src, src + len);
            // Example: a length of 204 with 200 at offset 2 moves bytes 4 to 203 down to 2 to 201,
            // and 202 bytes remain. The ranges overlap, hence memmove, and the count is read from
            // the untouched image.
            std::memmove(&moved[2], &moved[4], le16(src + 2));
            len -= 2;
            src = moved.data();
        }
    }
    const tabledef* head = reinterpret_cast<const tabledef*>(src);
    // Counted with the wide field form even for an old image, which grows when it is copied.
    const uint_qv size = TABLEDEF_HEADER_SIZE + FIELDDEF_SIZE * head->fieldCount +
                         KEYDEF_SIZE * head->keyCount;
    tabledef* def = static_cast<tabledef*>(std::calloc(size + BLOCK_SLACK, 1));
    if (!def)
    {
        m_stat = STATUS_CANT_ALLOC_MEMORY;
        return nullptr;
    }
    // The bound keeps a record longer than its counts call for from running past the block.
    tableDefCopy(def, head, std::min(len, size + 1));
    // The copy overwrites the header, so the values that belong to this process are set after it.
    def->setFielddefsPtr();
    def->setKeydefsPtr();
    // A use count read from a store counts no table of this process.
    def->m_inUse = 0;
    if (const schemaOwner* owner = dynamic_cast<const schemaOwner*>(nsdb()))
        def->autoIncSpace = static_cast<std::uint32_t>(owner->defaultAutoIncSpace());
    else
        def->autoIncSpace = 0;
    def->convertToUtf8Schema();
    def->calcReclordlen(false);
    // The slot decides the id, whatever the image says.
    def->id = static_cast<std::uint16_t>(id);
    std::memset(def->m_defaultImage, 0, sizeof(def->m_defaultImage));
    const fielddef* fds = def->fieldDefs();
    // The flag is derived from the last field each time, so a stored one does not survive a
    // mismatch. The count is tested first because index -1 would lie before the array.
    if (def->fieldCount && fds[def->fieldCount - 1].type == ft_myfixedbinary)
        def->optionFlags |= TABLE_OPTION_FIXEDBINARY;
    else
        def->optionFlags &= static_cast<std::uint16_t>(~TABLE_OPTION_FIXEDBINARY);
    // On a local engine 4096 stays, while 700 or 0 becomes 2048.
    if (!isUseQuorvella() && !validPageSize(def->pageSize))
        def->pageSize = 2048;

    // The new block replaces whatever the slot held.
    freeSlot(id);
    // freeSlot() also dropped the slot's default image, so a caller that wants one must set it
    // after loading. Pointers into the old block are now invalid.
    m_dimpl->slots[id] = def;
    return def;
}

const char* dbdef::ownerRootDir(char* buf) const
{
    // buf is used only when the handle is no schemaOwner; without a handle the result is an empty
    // string.
    if (const schemaOwner* owner = dynamic_cast<const schemaOwner*>(nsdb()))
        return owner->rootDir();
    return nsdb() ? getDirURI(nsdb()->uri(), buf) : "";
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

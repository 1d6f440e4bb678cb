// The schema store: fields and keys of a definition, the backup slot and
// the engine's create spec of a definition.
#include "db/protocol/qorp/client/dbdef.h"

#include "db/protocol/qorp/client/dbdefImpl.h"
#include "db/protocol/qorp/mysql/characterset.h"
#include "rtl/platform/codePage.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

// Edits a table definition in place and turns it into the engine's create spec. A definition is
// one heap block: header, then the field array, then the key array, with the array pointers inside
// it set again by setFielddefsPtr and setKeydefsPtr whenever the block or its counts change.
// Inserting grows the block through resizeAt before the tail is shifted up; deleting shifts the
// tail down and leaves the allocation as it is. Slot TABLE_NUM_TMP holds a single backup, which
// pushBackup fills, compAsBackup compares and popBackup copies back. Failures are reported through
// m_stat.
constexpr uint_qv FIELDDEF_SIZE = sizeof(fielddef);
constexpr uint_qv KEYDEF_SIZE = sizeof(keydef);
constexpr short_qv RENUMBER_INSERTED = 2;
constexpr short_qv RENUMBER_DELETED = 4;
constexpr std::uint8_t NEW_FIELD_PADCHAR = 5;
// Stored in primaryKeyNum, parentKeyNum or replicaKeyNum when no key has that role. It can't clash
// with a key added here, since addKey stops at 255 keys and the highest index is then 254.
constexpr std::uint8_t NO_KEY = 255;
constexpr int MAX_KEYS = 255;
// Key flag bits that tell two keys apart when a definition is compared
// with its backup.
constexpr std::uint16_t COMPARED_KEY_FLAGS = 0x0001 | 0x0002 | 0x0008 | 0x0040 | 0x0200 | 0x0400;

char* blockBytes(tabledef* def)
{
    return reinterpret_cast<char*>(def);
}

// Fills in the character sets the definition leaves to its defaults.
void fillCharsets(tabledef* def)
{
    // The definition's own index has to be settled first, because the narrow fields below inherit
    // it. A field that already has a nonzero index keeps it.
    if (def->charsetIndex == 0)
        def->charsetIndex = static_cast<std::uint8_t>(
            mysql::charsetIndex(static_cast<unsigned short>(rtl::platform::ansiCodePage())));
    fielddef* fds = def->fieldDefs();
    for (int i = 0; fds && i < def->fieldCount; ++i)
        if (fds[i].m_charsetIndex == 0)
            fds[i].m_charsetIndex = fieldType::isWide(fds[i].type) ? mysql::CHARSET_UTF16LE
                                                                   : def->charsetIndex;
}

bool sameKeys(const keydef& a, const keydef& b)
{
    if (a.segmentCount != b.segmentCount || a.keyNumber != b.keyNumber)
        return false;
    // The second bound keeps the loop inside the segments array even if the stored count is larger
    // than the array.
    for (int s = 0; s < a.segmentCount && s < MAX_KEY_SEGMENT; ++s)
        if ((a.segments[s].flags.all & COMPARED_KEY_FLAGS) != (b.segments[s].flags.all & COMPARED_KEY_FLAGS))
            return false;
    return true;
}

}  // namespace

// Makes room for one more field or key at the end of the block but does not raise a count or move
// data; insertField and addKey do that next. The block may move, so a tabledef pointer taken
// before the call must be fetched again with slot().
bool dbdef::resizeAt(short_qv table, bool forKey)
{
    tabledef* def = tableDefs(table);
    if (!def)
    {
        m_stat = STATUS_INVALID_TABLE_IDX;
        return false;
    }
    // A table works from the field layout; keys may still be added.
    if (!forKey && def->m_inUse)
        return false;
    const std::size_t size = static_cast<std::size_t>(def->size()) + (forKey ? KEYDEF_SIZE : FIELDDEF_SIZE);
    // When realloc fails the old block is still valid and still in the slot, so the definition
    // survives unchanged.
    tabledef* grown = static_cast<tabledef*>(std::realloc(static_cast<void*>(def), size));
    if (!grown)
    {
        m_stat = STATUS_CANT_ALLOC_MEMORY;
        return false;
    }
    m_dimpl->slots[table] = grown;
    // The pointers copied along with the header still refer to the old address of the block.
    grown->setFielddefsPtr();
    grown->setKeydefsPtr();
    return true;
}

// Keeps key segments pointing at the same fields after the field array shifts. Inserting at 2
// turns segment numbers 1, 2, 3 into 1, 3, 4; deleting 2 turns 1, 3 into 1, 2. A segment equal to
// the deleted position is left alone, which is why deleteField first refuses fields that a key
// uses.
void dbdef::renumberFieldNum(short_qv table, short_qv pos, short_qv kind)
{
    tabledef* def = slot(table);
    keydef* kds = def ? def->keyDefs() : nullptr;
    for (int k = 0; kds && k < def->keyCount; ++k)
        for (int s = 0; s < kds[k].segmentCount && s < MAX_KEY_SEGMENT; ++s)
        {
            std::uint8_t& f = kds[k].segments[s].fieldNum;
            if (kind == RENUMBER_INSERTED && f >= pos)
                ++f;
            else if (kind == RENUMBER_DELETED && f > pos)
                --f;
        }
}

bool dbdef::isUsedField(short_qv table, short_qv field)
{
    const tabledef* def = slot(table);
    const keydef* kds = def ? def->keyDefs() : nullptr;
    for (int k = 0; kds && k < def->keyCount; ++k)
        for (int s = 0; s < kds[k].segmentCount && s < MAX_KEY_SEGMENT; ++s)
            if (kds[k].segments[s].fieldNum == field)
                return true;
    return false;
}

// Opens a zeroed gap at pos and returns the new field, preset as ft_string with the table's
// character set and schema code page. A pos equal to fieldCount appends. Nothing is written to the
// store here, unlike deleteField, and the returned pointer holds only until the block is next
// resized.
fielddef* dbdef::insertField(short_qv table, short_qv pos)
{
    tabledef* def = tableDefs(table);
    // A missing definition passes this test on purpose: resizeAt reports it with its own status.
    if (def && (pos < 0 || pos > def->fieldCount))
    {
        m_stat = STATUS_INVARID_FIELD_IDX;
        return nullptr;
    }
    if (!resizeAt(table, false))
        return nullptr;
    def = slot(table);
    char* base = blockBytes(def);
    // Both offsets use the old fieldCount. With 3 fields and pos 1, fieldsEnd lies after field 2
    // and the second move shifts two fields.
    const uint_qv fieldsEnd = TABLEDEF_HEADER_SIZE + FIELDDEF_SIZE * def->fieldCount;
    const uint_qv at = TABLEDEF_HEADER_SIZE + FIELDDEF_SIZE * pos;
    // Keys and the fields from pos on move up by one field.
    std::memmove(base + fieldsEnd + FIELDDEF_SIZE, base + fieldsEnd, KEYDEF_SIZE * def->keyCount);
    // The keys have to move first; shifting the fields up before that would overwrite the start of
    // the first key.
    std::memmove(base + at + FIELDDEF_SIZE, base + at, fieldsEnd - at);
    ++def->fieldCount;
    def->setFielddefsPtr();
    def->setKeydefsPtr();
    renumberFieldNum(table, pos, RENUMBER_INSERTED);
    fielddef* fd = def->fieldDefs() + pos;
    std::memset(static_cast<void*>(fd), 0, FIELDDEF_SIZE);
    fd->type = ft_string;
    fd->m_charsetIndex = def->charsetIndex;
    fd->setSchemaCodePage(def->schemaCodePage);
    fd->padCharOptions = NEW_FIELD_PADCHAR;
    return fd;
}

void dbdef::deleteField(short_qv table, short_qv pos)
{
    tabledef* def = tableDefs(table);
    if (!def)
    {
        m_stat = STATUS_INVALID_TABLE_IDX;
        return;
    }
    if (pos < 0 || pos >= def->fieldCount)
    {
        m_stat = STATUS_INVARID_FIELD_IDX;
        return;
    }
    // Checked before anything is changed, so a refused delete leaves both fields and keys as they
    // were.
    if (isUsedField(table, pos))
    {
        m_stat = STATUS_USE_KEYFIELD;
        return;
    }
    renumberFieldNum(table, pos, RENUMBER_DELETED);
    char* base = blockBytes(def);
    const uint_qv at = TABLEDEF_HEADER_SIZE + FIELDDEF_SIZE * pos;
    // size() must be read before fieldCount drops, as the move has to carry the remaining fields
    // and all keys down, up to the old end of the block.
    const uint_qv end = static_cast<uint_qv>(def->size());
    std::memmove(base + at, base + at + FIELDDEF_SIZE, end - at - FIELDDEF_SIZE);
    --def->fieldCount;
    def->setFielddefsPtr();
    def->setKeydefsPtr();
    updateTableDef(table, true);
}

// Adds an all-zero key, which therefore has no segments yet, at pos, and only in memory. A pos
// equal to keyCount appends. Keys are last in the block, so only the keys from pos on move.
keydef* dbdef::addKey(short_qv table, short_qv pos)
{
    tabledef* def = tableDefs(table);
    if (def && (pos < 0 || pos > def->keyCount || def->keyCount >= MAX_KEYS))
    {
        m_stat = STATUS_INVALID_KEYNUM;
        return nullptr;
    }
    if (!resizeAt(table, true))
        return nullptr;
    def = slot(table);
    char* base = blockBytes(def);
    const uint_qv keys = TABLEDEF_HEADER_SIZE + FIELDDEF_SIZE * def->fieldCount;
    const uint_qv at = keys + KEYDEF_SIZE * pos;
    const uint_qv end = keys + KEYDEF_SIZE * def->keyCount;
    std::memmove(base + at + KEYDEF_SIZE, base + at, end - at);
    std::memset(base + at, 0, KEYDEF_SIZE);
    ++def->keyCount;
    def->setKeydefsPtr();
    return def->keyDefs() + pos;
}

// Adds the key and then brings the definition up to date. While writing is off, or for a
// dictionary schema, only the record length is recalculated; otherwise updateTableDef is called.
// The result is looked up through the slot again instead of reusing an earlier pointer.
keydef* dbdef::insertKey(short_qv table, short_qv pos)
{
    if (!addKey(table, pos))
        return nullptr;
    tabledef* def = slot(table);
    if (m_dimpl->noWrite || m_dimpl->deftype == TYPE_SCHEMA_DDF)
        def->calcReclordlen(false);
    else
        updateTableDef(table, true);
    return slot(table)->keyDefs() + pos;
}

void dbdef::deleteKey(short_qv table, short_qv pos)
{
    tabledef* def = tableDefs(table);
    if (!def)
    {
        m_stat = STATUS_INVALID_TABLE_IDX;
        return;
    }
    if (pos < 0 || pos >= def->keyCount)
    {
        m_stat = STATUS_INVALID_KEYNUM;
        return;
    }
    char* base = blockBytes(def);
    const uint_qv at = TABLEDEF_HEADER_SIZE + FIELDDEF_SIZE * def->fieldCount + KEYDEF_SIZE * pos;
    const uint_qv end = static_cast<uint_qv>(def->size());
    // Uses the size from before keyCount is lowered, so the keys behind pos close the gap.
    std::memmove(base + at, base + at + KEYDEF_SIZE, end - at - KEYDEF_SIZE);
    --def->keyCount;
    def->setKeydefsPtr();
    for (std::uint8_t* num : {&def->primaryKeyNum, &def->parentKeyNum, &def->replicaKeyNum})
        if (*num == pos || *num >= def->keyCount)
            *num = NO_KEY;
    updateTableDef(table, true);
}

// Copies the definition into the backup slot, replacing any earlier backup. The defaults for
// character sets are filled into the live definition first, so the table and its copy agree on
// them and a later comparison finds no difference there.
void dbdef::pushBackup(short_qv table)
{
    tabledef* def = tableDefs(table);
    if (!testTablePtr(def) || table == TABLE_NUM_TMP)
    {
        m_stat = STATUS_INVALID_TABLE_IDX;
        return;
    }
    fillCharsets(def);
    const std::size_t size = static_cast<std::size_t>(def->size());
    // Reuses the block of the previous backup. On failure that block is still in the slot, so the
    // earlier backup stays usable.
    tabledef* backup = static_cast<tabledef*>(std::realloc(static_cast<void*>(slot(TABLE_NUM_TMP)), size));
    if (!backup)
    {
        m_stat = STATUS_CANT_ALLOC_MEMORY;
        return;
    }
    std::memcpy(static_cast<void*>(backup), def, size);
    // No table works from the backup, so the count copied from the live definition is cleared.
    backup->m_inUse = 0;
    backup->setFielddefsPtr();
    backup->setKeydefsPtr();
    m_dimpl->slots[TABLE_NUM_TMP] = backup;
    m_stat = 0;
}

// Returns true when the table differs from its backup. False means either equal or not comparable:
// a table number above tableCount, a missing definition, no backup, or the backup slot itself.
bool dbdef::compAsBackup(short_qv table)
{
    if (table > m_dimpl->tableCount)
        return false;
    const tabledef* def = tableDefs(table);
    const tabledef* backup = slot(TABLE_NUM_TMP);
    if (!def || !backup || table == TABLE_NUM_TMP)
        return false;
    // Cheapest test first: a different block size or header settles the matter before the arrays
    // are walked.
    if (def->size() != backup->size() || !(*def == *backup))
        return true;
    const fielddef* a = def->fieldDefs();
    const fielddef* b = backup->fieldDefs();
    for (int i = 0; i < def->fieldCount; ++i)
        if (a[i] != b[i])
            return true;
    const keydef* ka = def->keyDefs();
    const keydef* kb = backup->keyDefs();
    for (int k = 0; k < def->keyCount; ++k)
        if (!sameKeys(ka[k], kb[k]))
            return true;
    return false;
}

// Puts a copy of the backup in the table's slot and passes it to updateTableDef. The backup itself
// stays, so it can be restored again.
void dbdef::popBackup(short_qv table)
{
    tabledef* def = tableDefs(table);
    const tabledef* backup = slot(TABLE_NUM_TMP);
    if (!def || !backup || table == TABLE_NUM_TMP)
        return;
    const std::size_t size = static_cast<std::size_t>(backup->size());
    // The copy is completed before the live definition is freed, so running out of memory leaves
    // the table untouched.
    tabledef* copy = static_cast<tabledef*>(std::malloc(size));
    if (!copy)
    {
        m_stat = STATUS_CANT_ALLOC_MEMORY;
        return;
    }
    std::memcpy(static_cast<void*>(copy), backup, size);
    copy->setFielddefsPtr();
    copy->setKeydefsPtr();
    // The tables working from the slot still count in the definition, and
    // the slot keeps its own id.
    copy->m_inUse = def->m_inUse;
    copy->id = static_cast<std::uint16_t>(table);
    std::free(def);
    m_dimpl->slots[table] = copy;
    updateTableDef(table, true);
}

// Builds the create spec in two passes: the first checks each segment and counts them, the second
// fills the buffer. A bad key or a short buffer is thus reported before a byte of spec is written.
// specSize is in bytes.
void dbdef::getFileSpec(fileSpec* spec, short_qv table, uint_qv specSize)
{
    const tabledef* def = tableDefs(table);
    if (!testTablePtr(const_cast<tabledef*>(def)))
        return;
    const fielddef* fds = def->fieldDefs();
    const keydef* kds = def->keyDefs();
    uint_qv segments = 0;
    for (int k = 0; kds && k < def->keyCount; ++k)
    {
        if (kds[k].segmentCount > MAX_KEY_SEGMENT)
        {
            m_stat = STATUS_INVALID_KEYTYPE;
            return;
        }
        for (int s = 0; s < kds[k].segmentCount; ++s)
            if (kds[k].segments[s].fieldNum >= def->fieldCount)
            {
                m_stat = STATUS_INVARID_FIELD_IDX;
                return;
            }
        segments += kds[k].segmentCount;
    }
    // The spec has one keySpec per segment, not per key: two keys with 1 and 2 segments need the
    // header plus 3 entries.
    const uint_qv needed = sizeof(layout::fileSpecHeader) + sizeof(layout::keySpec) * segments;
    if (!spec || specSize < needed)
    {
        m_stat = STATUS_BUFFERTOOSMALL;
        return;
    }
    std::memset(static_cast<void*>(spec), 0, needed);
    spec->recLen = def->fixedRecordLen;
    spec->pageSize = def->pageSize;
    spec->indexCount = def->keyCount;
    spec->fileFlags = def->flags.all;
    spec->preAlloc = def->preAlloc;
    layout::keySpec* ks = spec->keySpecs();
    for (int k = 0; kds && k < def->keyCount; ++k)
    {
        const keydef& key = kds[k];
        // ks runs on across keys, so the entries of all keys lie one after another in key order.
        for (int s = 0; s < key.segmentCount; ++s, ++ks)
        {
            const keySegment& seg = key.segments[s];
            const fielddef& fd = fds[seg.fieldNum];
            // Key positions count from 1 while field offsets count from 0, so a field at offset 0
            // gets position 1.
            ks->keyPos = static_cast<std::uint16_t>(fd.pos + 1);
            ks->keyLen = fd.len;
            ks->keyFlags = seg.flags.all;
            // An auto-increment field is a plain integer inside a longer key.
            ks->extendedType = (fd.type == ft_autoinc && key.segmentCount > 1) ? static_cast<std::uint8_t>(ft_integer) : fd.type;
            ks->nullValue = (seg.flags.all & KEYFLAG_NULLALL) ? fd.nullValue : 0;
            ks->keyNo = (def->flags.all & TABLEFLAG_SPECIFY_KEYNUM) ? key.keyNumber : 0;
        }
    }
    m_stat = 0;
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

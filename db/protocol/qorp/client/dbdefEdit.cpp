// The schema store: looking definitions up, validating them and writing
// whole definitions (insert, update, delete, renumber).
#include "db/protocol/qorp/client/dbdef.h"

#include "db/protocol/qorp/client/dbdefImpl.h"
#include "db/protocol/qorp/client/nsdatabase.h"

#include <cstdlib>
#include <cstring>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

constexpr std::size_t NAME_COMPARE_LEN = 73;
constexpr std::size_t NEW_TABLE_BLOCK = 65535;
constexpr int MAX_FIELDS = 512;
constexpr short_qv DDF_INSERT = 2;
constexpr short_qv DDF_UPDATE = 3;
constexpr short_qv DDF_DELETE = 4;
// Option bits that validateTableDef works out from the field types. They are cleared first, so a
// definition that lost its last blob field does not keep the blob bit.
constexpr std::uint16_t OPTION_BITS_DERIVED = TABLE_OPTION_VARFIELD | TABLE_OPTION_BLOB;

// The first 73 characters of name against a stored table name.
bool sameTableName(const tabledef* def, const char* name)
{
    // A longer name is cut, not rejected: one of 80 characters matches a stored name of exactly 73
    // characters that equals its first 73. Comparing lengths first keeps a mere prefix from
    // matching.
    std::size_t n = strnlen(name, NAME_COMPARE_LEN);
    return strnlen(def->m_tableName, sizeof(def->m_tableName)) == n &&
           std::memcmp(def->m_tableName, name, n) == 0;
}

bool isTimeType(std::uint8_t t)
{
    return t == ft_mytime || t == ft_mydatetime || t == ft_mytimestamp;
}

// The fraction digits a MySQL time field of len bytes may carry: twice the
// bytes past its base form, or one less.
bool validTimeDecimals(const fielddef& fd)
{
    // The base is twice the length without a fraction: 4 bytes for a timestamp, 3 for a time, 5
    // for a datetime. A datetime of 8 bytes gives 16 - 10 = 6, so 6 or 5 decimals pass. Both are
    // allowed because two digits share a byte.
    int base = fd.type == ft_mytimestamp ? 8 : fd.type == ft_mytime ? 6 : 10;
    int d = 2 * fd.len - base;
    return fd.decimals == d || fd.decimals == d - 1;
}

}  // namespace

// ------------------------------------------------------------------ lookup

short_qv dbdef::tableNumByName(const char* name)
{
    if (!name)
        name = "";
    // Goes through tableDefs, not slot, so a definition may be read on the way and m_stat can
    // change. Callers that need a clean status set it afterwards. The result is the table id, or
    // -1 when no name matches.
    for (int i = 1; i <= m_dimpl->tableCount; ++i)
    {
        const tabledef* def = tableDefs(i);
        if (def && sameTableName(def, name))
            return static_cast<short_qv>(i);
    }
    return -1;
}

short_qv dbdef::fieldNumByName(short_qv table, const char* name)
{
    const tabledef* def = tableDefs(table);
    return def ? def->fieldNumByName(name) : -1;
}

short_qv dbdef::findKeynumByFieldNum(short_qv table, short_qv field)
{
    const tabledef* def = tableDefs(table);
    return def ? def->findKeynumByFieldNum(field) : -1;
}

short_qv dbdef::fieldNumByViewNum(short_qv table, short_qv viewNum)
{
    const tabledef* def = tableDefs(table);
    const fielddef* fds = def ? def->fieldDefs() : nullptr;
    // The view number counts only with FIELD_FLAG_VIEW set, since a field outside the view may
    // hold the same number. Without a definition or fields the loop does not run and the result is
    // -1.
    for (int i = 0; fds && i < def->fieldCount; ++i)
        if (fds[i].viewNum == viewNum && (fds[i].flags.all & FIELD_FLAG_VIEW))
            return static_cast<short_qv>(i);
    return -1;
}

uint_qv dbdef::fieldValidLength(eFieldQuery query, uchar_qv type)
{
    return qorp::fieldValidLength(query, type);
}

bool dbdef::validLen(uchar_qv type, uint_qv len)
{
    // The null indicators the store makes for the dictionary files are one
    // byte each.
    if (type == ft_nullindicator)
        return len == 1;
    // The general range comes first; the switch then rules out lengths inside the range that have
    // no number format. An integer of 5 bytes fails there even if the range admits it.
    if (len < fieldValidLength(eMinlen, type) || len > fieldValidLength(eMaxlen, type))
        return false;
    switch (type)
    {
    case ft_integer:
    case ft_uinteger:
        return len == 1 || len == 2 || len == 3 || len == 4 || len == 8;
    case ft_autoinc:
    case ft_autoIncUnsigned:
        return len == 2 || len == 3 || len == 4 || len == 8;
    case ft_float:
    case ft_bfloat:
        return len == 4 || len == 8;
    }
    return true;
}

bool dbdef::isPassKey(uchar_qv type)
{
    return type != ft_note && type != ft_lvar && type != ft_bit && type != ft_myfixedbinary;
}

// -------------------------------------------------------------- validation

short_qv dbdef::validateTableDef(short_qv table)
{
    m_stat = 0;
    tabledef* def = tableDefs(table);
    if (!def || !def->fieldDefs())
    {
        m_stat = STATUS_INVALID_TABLE_IDX;
        return m_stat;
    }
    def->optionFlags &= static_cast<std::uint16_t>(~OPTION_BITS_DERIVED);
    fielddef* fds = def->fieldDefs();
    const int nf = def->fieldCount;
    for (int i = 0; i < nf; ++i)
    {
        fielddef& fd = fds[i];
        // A name must lead back to its own position. Of two fields with the same name the lookup
        // can return just one, so the other fails here.
        if (def->fieldNumByName(fd.name()) != i)
            return m_stat = STATUS_DUPLICATE_FIELDNAME;
        fd.flags.all &= static_cast<std::uint16_t>(~FIELD_FLAG_UPDATED);
        // For ft_mychar the limit applies to the number of characters; for the other types it
        // applies to the bytes.
        const uint_qv n = fd.type == ft_mychar ? fd.charNum() : fd.len;
        if (!validLen(fd.type, n) || !fd.isValidCharNum())
            return m_stat = STATUS_INVALID_FIELDLENGTH;
        const bool last = (i == nf - 1);
        // Types that take up the rest of the record can only stand at the end, as a field behind
        // them would have no fixed position.
        if ((fd.type == ft_note || fd.type == ft_lvar) && !last)
            return m_stat = STATUS_LVAR_NOTE_NOT_LAST;
        if (last && (def->flags.all & TABLEFLAG_VAR_LEN) && fd.type != ft_myvarbinary &&
            fd.type != ft_mywvarbinary && fd.type != ft_note && fd.type != ft_lvar)
            return m_stat = STATUS_INVALID_VARIABLETABLE;
        if ((fd.type >= ft_myvarchar && fd.type <= ft_mywvarbinary) || fd.type == ft_myfixedbinary)
            def->optionFlags |= TABLE_OPTION_VARFIELD;
        if (fd.isBlob())
            def->optionFlags |= TABLE_OPTION_BLOB;
        if (fd.type == ft_myfixedbinary)
            def->optionFlags |= TABLE_OPTION_FIXEDBINARY;
        if (fd.type == ft_mychar || fd.type == ft_mywchar)
            fd.padCharOptions |= PADCHAR_USE;
        // Zero decimals pass with whatever length validLen accepted; the fraction rule applies
        // once decimals are given.
        if (isTimeType(fd.type) && fd.decimals && !validTimeDecimals(fd))
            return m_stat = STATUS_INVALID_FIELDLENGTH;
    }

    const keydef* kds = def->keyDefs();
    for (int k = 0; kds && k < def->keyCount; ++k)
    {
        if (kds[k].segmentCount > MAX_KEY_SEGMENT)
            return m_stat = STATUS_INVALID_KEYTYPE;
        for (int s = 0; s < kds[k].segmentCount; ++s)
        {
            const int f = kds[k].segments[s].fieldNum;
            // Must come before isPassKey, which reads the field at this position.
            if (f >= nf)
                return m_stat = STATUS_INVARID_FIELD_IDX;
            if (!isPassKey(fds[f].type))
                return m_stat = STATUS_INVALID_KEYTYPE;
        }
    }

    // The name must be unique among the tables up to tableCount. The table itself is left out, or
    // it would always collide with its own name.
    for (int i = 1; i <= m_dimpl->tableCount; ++i)
    {
        if (i == table)
            continue;
        const tabledef* other = tableDefs(i);
        if (other && std::strncmp(other->m_tableName, def->m_tableName, sizeof(def->m_tableName)) == 0)
            return m_stat = STATUS_DUPPLICATE_KEYVALUE;
    }
    m_stat = 0;  // loading the others may have left a read status
    // Tables in use work with the present layout, so the lengths are left alone until the use
    // count is back to 0.
    if (!def->m_inUse)
        def->calcReclordlen(false);
    return m_stat;
}

// ---------------------------------------------------------------- writing

// Sends one definition (len bytes of its block) as the record of op, with
// its id as the key.  The use count is never stored: it counts the tables of
// this process only.
bool dbdef::writeDefinition(short_qv table, ushort_qv op, uint_qv len)
{
    tabledef* def = slot(table);
    const std::uint8_t inUse = def->m_inUse;
    def->m_inUse = 0;
    std::memcpy(m_dimpl->keybuf, &def->id, sizeof(def->id));
    setKeyNum(0);
    setData(def);
    setBuflen(len);
    if (op == OP_INSERT)
        insert();
    else if (op == OP_UPDATE)
        update();
    else
        del();
    // Restored whether or not the operation succeeded; otherwise a failed write would make a used
    // definition look free to delete or renumber.
    def->m_inUse = inUse;
    restoreReadBuffer();
    return m_stat == 0;
}

void dbdef::updateTableDef(short_qv table, bool compatibleDdf)
{
    if (validateTableDef(table))
        return;
    tabledef* def = slot(table);
    if (m_dimpl->noWrite)
    {
        // With TYPE_SCHEMA_ZDF_NOPRELOAD the change is accepted in memory and the status stays 0.
        // Other schema types refuse it when writing is off.
        if (m_dimpl->deftype != TYPE_SCHEMA_ZDF_NOPRELOAD)
            m_stat = STATUS_ACCESS_DENIED;
    }
    else if (m_dimpl->deftype == TYPE_SCHEMA_DDF)
        saveDDF(table, DDF_UPDATE, compatibleDdf);
    else
    {
        moveById(table);
        if (m_stat == 0)
        {
            def->m_formatVersion = 1;
            if (isUseQuorvella())
                def->varSize = static_cast<std::uint16_t>(def->size() - 4);
            writeDefinition(table, OP_UPDATE, static_cast<uint_qv>(def->size()));
        }
        else
            restoreReadBuffer();
    }
    if (m_stat == 0)
        setDefaultImage(table, nullptr, 0);  // built again from the new definition
}

// Adds an empty table from a header. The definition passed in is copied and stays the caller's;
// its fields and keys are not taken over. Failure is reported in m_stat, and tableCount is raised
// only on success.
void dbdef::insertTable(tabledef* def)
{
    if (!testTablePtr(def))
        return;
    // Slot 512 is the backup and 0 is no table: ids are 1 to 511.
    if (def->id < 1 || def->id > MAX_TABLE_ID)
    {
        m_stat = STATUS_TOO_MANY_TABLES;
        return;
    }
    const short_qv id = static_cast<short_qv>(def->id);
    // Both the id and the name must be free. tableDefs is asked rather than the slot, so a
    // definition that is stored but not loaded yet counts as well.
    if (tableDefs(id) || tableNumByName(def->tableName()) != -1)
    {
        m_stat = STATUS_DUPPLICATE_KEYVALUE;
        return;
    }
    if (def->fieldCount > MAX_FIELDS)
    {
        m_stat = STATUS_TOO_MANY_FIELDS;
        return;
    }
    tabledef* block = static_cast<tabledef*>(std::calloc(NEW_TABLE_BLOCK, 1));
    if (!block)
    {
        m_stat = STATUS_CANT_ALLOC_MEMORY;
        return;
    }
    // Only the header is taken: fields and keys are added one by one.
    std::memcpy(static_cast<void*>(block), def, TABLEDEF_HEADER_SIZE);
    // The copied header still carries the caller's counts, use count and default image, none of
    // which apply to the new block. Left in, the counts would claim fields and keys that are not
    // there.
    block->fieldCount = 0;
    block->keyCount = 0;
    block->m_inUse = 0;
    std::memset(block->m_defaultImage, 0, sizeof(block->m_defaultImage));
    block->setFielddefsPtr();
    block->setKeydefsPtr();
    // The slot can still hold the marker of a table deleted in memory, so it is cleared before the
    // block goes in.
    freeSlot(id);
    m_dimpl->slots[id] = block;
    m_stat = 0;
    if (m_dimpl->deftype == TYPE_SCHEMA_DDF && block->ddfid == 0)
        block->ddfid = getDDFNewTableIndex();
    if (!m_dimpl->noWrite)
    {
        block->m_formatVersion = 1;
        if (m_dimpl->deftype == TYPE_SCHEMA_DDF)
            saveDDF(id, DDF_INSERT, true);
        else
            writeDefinition(id, OP_INSERT, TABLEDEF_HEADER_SIZE);
        if (m_stat)
        {
            // The slot was filled before the write because saveDDF and writeDefinition take the
            // definition from there. On failure it is emptied again, or the table would exist in
            // memory only.
            freeSlot(id);
            return;
        }
    }
    // tableCount is the highest id, not the number of tables: adding id 9 to tables 1 and 2 makes
    // it 9, and loops over it must expect empty slots.
    if (m_dimpl->tableCount < id)
        m_dimpl->tableCount = id;
}

void dbdef::deleteTable(short_qv table)
{
    tabledef* def = tableDefs(table);
    if (!testTablePtr(def) || table == TABLE_NUM_TMP)
    {
        m_stat = STATUS_INVALID_TABLE_IDX;
        return;
    }
    // A table working from the definition would be left without it.
    if (def->m_inUse)
    {
        m_stat = STATUS_CANT_DEL_FOR_REL;
        return;
    }
    m_stat = 0;
    if (!m_dimpl->noWrite)
    {
        if (m_dimpl->deftype == TYPE_SCHEMA_DDF)
            saveDDF(table, DDF_DELETE, true);
        else
        {
            // del() acts on the current record, so it may run only after moveById has found the
            // right one.
            moveById(table);
            if (m_stat == 0)
                del();
            restoreReadBuffer();
        }
        // A failed delete leaves the definition in memory, in step with the record that is still
        // stored.
        if (m_stat)
            return;
    }
    freeSlot(table);
    // Deleted in memory only: the stored record must not bring it back.
    if (m_dimpl->noWrite)
        m_dimpl->slots[table] = emptyMarker();
}

void dbdef::renumberTable(short_qv table, short_qv newId)
{
    if (newId < 1 || newId > MAX_TABLE_ID)
    {
        m_stat = STATUS_TOO_MANY_TABLES;
        return;
    }
    tabledef* def = tableDefs(table);
    if (!testTablePtr(def) || table == TABLE_NUM_TMP)
    {
        m_stat = STATUS_INVALID_TABLE_IDX;
        return;
    }
    m_stat = 0;
    if (newId == table)
        return;
    // A table keeps the address of the slot; moving would leave it behind.
    if (def->m_inUse)
    {
        m_stat = STATUS_CANT_DEL_FOR_REL;
        return;
    }
    // Ids above tableCount have no table, so they need no lookup.
    if (newId <= m_dimpl->tableCount && tableDefs(newId))
    {
        m_stat = STATUS_DUPPLICATE_KEYVALUE;  // that id is another table's
        return;
    }
    // The lookup of a free id may leave a status behind, which must not be taken for a failure of
    // the renumbering.
    m_stat = 0;
    // The dictionary files do not store the id: there it lives in memory.
    if (!m_dimpl->noWrite && m_dimpl->deftype != TYPE_SCHEMA_DDF)
    {
        // Positions by the old id, so this has to come before def->id changes. The update then
        // stores the record under the new id, and if it fails the old id is put back.
        moveById(table);
        if (m_stat)
        {
            restoreReadBuffer();
            return;
        }
        def->id = static_cast<std::uint16_t>(newId);
        if (!writeDefinition(table, OP_UPDATE, static_cast<uint_qv>(def->size())))
        {
            def->id = static_cast<std::uint16_t>(table);
            return;
        }
    }
    // Repeated for the paths that wrote nothing; after a successful write it changes nothing.
    def->id = static_cast<std::uint16_t>(newId);
    m_dimpl->slots[newId] = def;
    m_dimpl->images[newId] = m_dimpl->images[table];
    // Without writing, the stored record still has the old id. The marker keeps it from being
    // loaded again as a second copy of the table.
    m_dimpl->slots[table] = m_dimpl->noWrite ? emptyMarker() : nullptr;
    // The image now belongs to newId. The old entry is reset so that two slots do not refer to the
    // same one.
    m_dimpl->images[table] = slotImage();
    if (m_dimpl->tableCount < newId)
        m_dimpl->tableCount = newId;
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

// The schema store on the data-dictionary files: creating the files,
// building every definition from them at open and writing one definition
// back in one transaction across the three files.
#include "db/protocol/qorp/client/dbdef.h"

#include "db/protocol/qorp/client/dbdefImpl.h"
#include "db/protocol/qorp/client/ddfTables.h"
#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/client/nstableImpl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

constexpr std::size_t DDF_SPEC_BUFFER = 512;
// The length passed to createTable for the spec. It is smaller than DDF_SPEC_BUFFER, so the zeroed
// buffer always covers what is sent.
constexpr unsigned int DDF_SPEC_LEN = 412;
constexpr std::size_t TABLE_NAME_MAX = 31;
constexpr std::size_t FILE_NAME_MAX = 265;
constexpr std::size_t FIELD_NAME_MAX = 63;
constexpr std::uint8_t NO_KEY = 255;
constexpr std::uint8_t FIRST_MOVED_TYPE = 227;
// One below NO_KEY: a key numbered 255 could not be told from "no key" in primaryKeyNum and its
// siblings, so readDdfFields skips larger numbers.
constexpr std::uint16_t MAX_DDF_KEY = 254;
constexpr short_qv DDF_DELETE = 4;
constexpr short_qv DDF_TRN_BIAS = 200;

// The three handles of one open or save; released together.
struct ddfHandles
{
    // Each handle is held by one reference that the destructor gives back. Keep the object a local
    // and do not copy it, or the same handles would be released twice.
    fileDDF* file;
    fieldDDF* field;
    indexDDF* index;

    explicit ddfHandles(nsdatabase* db)
        : file(new fileDDF(db)), field(new fieldDDF(db)), index(new indexDDF(db))
    {
    }
    ~ddfHandles()
    {
        file->release();
        field->release();
        index->release();
    }
    // Construction reports through stat(), so callers ask this before open(); a handle with a
    // status set must not be opened.
    bool made() const { return !file->stat() && !field->stat() && !index->stat(); }
    /// Opens the three files in order; the first failing status, else 0.
    short_qv open(const char* dir, char_qv mode, const char* owner)
    {
        // The casts give the list one element type. When a later file fails, the ones already
        // opened are left to the destructor, so callers just return.
        for (nstable* t : {static_cast<nstable*>(file), static_cast<nstable*>(field), static_cast<nstable*>(index)})
        {
            t->open(dir, mode, owner);
            if (t->stat())
                return t->stat();
        }
        return 0;
    }
};

// The member must have width + 1 bytes, because the terminator is cleared as well. With width 20,
// a text of 25 characters keeps its first 20 and byte 20 stays zero. The text need not be
// terminated within width, since strnlen stops there.
void setText(char* member, std::size_t width, const char* text)
{
    // A fixed-width field: the text is cut at width, the rest stays zero.
    std::memset(member, 0, width + 1);
    std::memcpy(member, text, strnlen(text, width));
}

// Deletes every record that the key of the current key number finds.
short_qv deleteAll(nstable* t)
{
    // Deleting takes away the record that was just found, so the same seek then lands on the next
    // one with that key. Not found is the normal way out and counts as success, also when there
    // was nothing to delete. Any other status ends the loop with some records possibly gone;
    // saveDDF then aborts the transaction around it.
    for (;;)
    {
        t->seek();
        if (t->stat() == STATUS_NOT_FOUND_TI)
            return 0;
        if (t->stat())
            return t->stat();
        t->del();
        if (t->stat())
            return t->stat();
    }
}

// Order matters: the result is the earliest nonzero status in the list, so {0, 5, 9} gives 5.
short_qv firstFailure(std::initializer_list<short_qv> stats)
{
    for (short_qv s : stats)
        if (s)
            return s;
    return 0;
}

// The kept dictionary owner name.  There is no built-in owner name: without
// one the files are opened without an owner name.
const char* dbdefDdfOwner(const dbdimpl& d)
{
    return d.ddfOwner[0] ? d.ddfOwner : nullptr;
}

}  // namespace

void dbdef::createDDF(const char* uri)
{
    nsdatabase* db = nsdb();
    if (!db)
    {
        m_stat = STATUS_LMITS_MAX_TABLES;
        return;
    }
    char dir[TABLE_URI_SIZE];
    getDirURI(uri, dir);
    m_stat = 0;
    for (const char* name : ddfFileNames())
    {
        // The raw bytes are passed on as a fileSpec, which is why they carry its alignment. A
        // fresh zeroed buffer for each name keeps nothing of the previous file's spec.
        alignas(fileSpec) unsigned char spec[DDF_SPEC_BUFFER] = {};
        ddfFileSpec(name, spec, sizeof(spec));
        db->createTable(reinterpret_cast<fileSpec*>(spec), DDF_SPEC_LEN, ddfPath(dir, name).c_str(), 0);
        // The first failure is the status: a sum of statuses names none.
        if (db->stat())
        {
            m_stat = db->stat();
            return;
        }
    }
}

void dbdef::openDdf(const char* dir, short_qv mode, const char* owner)
{
    m_stat = 0;
    ddfHandles h(nsdb());
    if (!h.made())
    {
        m_stat = STATUS_INVALID_OWNERNAME;
        return;
    }
    // The owner is kept before the files are opened because saveDDF opens them again later and
    // takes the name from here. An empty or null owner wipes the kept one, so a name from an
    // earlier open is not reused.
    if (owner && *owner)
        setText(m_dimpl->ddfOwner, DDF_OWNER_SIZE - 1, owner);
    else
        std::memset(m_dimpl->ddfOwner, 0, DDF_OWNER_SIZE);
    short_qv st = h.open(dir, static_cast<char_qv>(mode), dbdefDdfOwner(*m_dimpl));
    if (st)
    {
        m_stat = st;
        return;
    }
    readDdfTables(h.file, h.field, h.index);
    m_stat = 0;
}

void dbdef::readDdfTables(fileDDF* file, fieldDDF* field, indexDDF* index)
{
    file->setKeyNum(0);
    file->seekFirst();
    // Table ids are handed out in reading order and are not stored: records with the file ids 3, 7
    // and 9 become tables 1, 2 and 3. The file's own id lives on in ddfid, which is what ties
    // fields and indexes to their table.
    for (short_qv running = 1; file->stat() == 0; ++running)
    {
        tabledef head;
        std::memset(static_cast<void*>(&head), 0, sizeof(head));
        head.setTableName(ddfText(file->name, DDF_NAME_SIZE, TABLE_NAME_MAX).c_str());
        head.setFileName(ddfText(file->location, DDF_LOCATION_SIZE, FILE_NAME_MAX).c_str());
        head.ddfid = file->id;
        head.id = static_cast<std::uint16_t>(running);
        head.flags.all = file->flags;
        // The header starts as zeros, and zero is a valid key number, so "no key" has to be set
        // explicitly.
        head.primaryKeyNum = head.parentKeyNum = head.replicaKeyNum = NO_KEY;
        insertTable(&head);
        if (m_stat)
            return;  // a table that cannot be added ends the reading
        if (!readDdfFields(running, field, index, file->id))
            return;

        // Fields of the types from 227 on go to the end of the record.
        tabledef* def = slot(running);
        // Going from the back means a move shifts only positions already examined, so no field is
        // skipped. Several moved fields end up in reverse order: A, N1, B, N2 becomes A, B, N2, N1
        // when N1 and N2 are of moved types.
        for (int f = def->fieldCount - 1; f >= 0; --f)
        {
            fielddef* fds = def->fieldDefs();
            if (fds[f].type < FIRST_MOVED_TYPE)
                continue;
            const int last = def->fieldCount - 1;
            fielddef moved = fds[f];
            std::memmove(static_cast<void*>(fds + f), fds + f + 1, sizeof(fielddef) * (last - f));
            fds[last] = moved;
            keydef* kds = def->keyDefs();
            for (int k = 0; k < def->keyCount; ++k)
                for (int s = 0; s < kds[k].segmentCount && s < MAX_KEY_SEGMENT; ++s)
                {
                    std::uint8_t& n = kds[k].segments[s].fieldNum;
                    // Key segments name fields by position and must follow the move. With f = 1
                    // and last = 3, a segment on field 1 now points to 3, one on 2 to 1, one on 3
                    // to 2, and one on 0 is unchanged.
                    n = n == f ? static_cast<std::uint8_t>(last) : n > f ? static_cast<std::uint8_t>(n - 1) : n;
                }
        }
        // The layout is derived only after the null indicators fill the
        // gaps: derived before, the offsets that show the gaps are lost.
        addNullIndicators(running);
        // Fetched again because inserting indicators changes the definition, and the old pointer
        // should not be relied on after that.
        def = slot(running);
        def->calcReclordlen(false);
        def->fixedRecordLen = def->m_recordlen;
        def->primaryKeyNum = def->parentKeyNum = def->replicaKeyNum = NO_KEY;
        file->seekNext();
    }
}

// Fills one table from the field and index files. Returns false when a field or key cannot be
// added, which makes readDdfTables stop.
bool dbdef::readDdfFields(short_qv table, fieldDDF* field, indexDDF* index, ushort_qv fileId)
{
    field->setKeyNum(1);
    field->fileId = fileId;
    // Positions on the first record at or after this file id. The loop must compare fileId itself,
    // since seekNext runs on into the next table's fields.
    field->seekGreater(true);
    for (; field->stat() == 0 && field->fileId == fileId; field->seekNext())
    {
        if (field->dataType == ft_nullindicator)
            continue;  // made again from the gaps they leave
        const tabledef* def = slot(table);
        const fielddef* fds = def->fieldDefs();
        // Fields are placed by offset, not by reading order. With offsets 0, 4 and 12 present, a
        // field at offset 8 goes in at position 2; one beyond all others is appended.
        short_qv at = static_cast<short_qv>(def->fieldCount);
        for (int j = 0; j < def->fieldCount; ++j)
            if (fds[j].pos > field->offset)
            {
                at = static_cast<short_qv>(j);
                break;
            }
        fielddef* fd = insertField(table, at);
        if (!fd)
            return false;
        fd->setName(ddfText(field->name, DDF_NAME_SIZE, FIELD_NAME_MAX).c_str());
        fd->type = field->dataType;
        fd->len = field->size;
        fd->decimals = field->decimals;
        fd->pos = field->offset;
        fd->ddfid = field->id;

        index->setKeyNum(1);
        // The lookup uses the field id without a table id, so field ids must be unique across all
        // tables. getDDFNewFieldIndex keeps to this by counting on from the highest id of any
        // table.
        index->fieldId = field->id;
        for (index->seek(); index->stat() == 0 && index->fieldId == field->id; index->seekNext())
        {
            if (index->number > MAX_DDF_KEY)
                continue;
            // Keys are added without deriving the layout, which would
            // overwrite the offsets the fields are ordered by.
            while (slot(table)->keyCount <= index->number)
                if (!addKey(table, slot(table)->keyCount))
                    return false;
            if (index->part >= MAX_KEY_SEGMENT)
                continue;
            keydef& key = slot(table)->keyDefs()[index->number];
            // Index records arrive field by field, so the parts of a key can come out of order.
            // Taking the maximum keeps the count right: part 1 first gives 2, and part 0
            // afterwards leaves it at 2.
            key.segmentCount = std::max<std::uint8_t>(key.segmentCount, static_cast<std::uint8_t>(index->part + 1));
            key.segments[index->part].fieldNum = static_cast<std::uint8_t>(at);
            key.segments[index->part].flags.all = index->flags;
        }
    }
    return true;
}

// Puts a one-byte indicator field in front of a field that starts later than its predecessor ends.
// A field at 0 with length 4 followed by one at 5 leaves byte 4 free: the indicator gets pos 4
// and, with f = 1, the name NIS2. Working backwards keeps the lower positions valid while fields
// are inserted.
void dbdef::addNullIndicators(short_qv table)
{
    for (int f = slot(table)->fieldCount - 1; f >= 0; --f)
    {
        const fielddef* fds = slot(table)->fieldDefs();
        const unsigned int expected = f == 0 ? 0u : fds[f - 1].pos + fds[f - 1].len;
        // Only a gap: an overlapping field is not missing its indicator.
        if (fds[f].len == 0 || fds[f].pos <= expected)
            continue;
        // Taken before the insertion, because afterwards position f belongs to the new indicator
        // and fds may no longer be current.
        const std::uint16_t pos = static_cast<std::uint16_t>(fds[f].pos - 1);
        fielddef* nis = insertField(table, static_cast<short_qv>(f));
        if (!nis)
            return;
        char name[FIELD_NAME_MAX + 1];
        std::snprintf(name, sizeof(name), "NIS%d", f + 1);
        nis->setName(name);
        nis->type = ft_nullindicator;
        nis->len = 1;
        nis->pos = pos;
        nis->decimals = 0;
        nis->ddfid = 0;
    }
}

void dbdef::saveDDF(short_qv table, short_qv op, bool compatibleDdf)
{
    m_stat = 0;
    nsdatabase* db = nsdb();
    ddfHandles h(db);
    char buf[TABLE_URI_SIZE];
    if (!db || !h.made() || h.open(ownerRootDir(buf), QV_OPEN_NORMAL, dbdefDdfOwner(*m_dimpl)))
    {
        m_stat = STATUS_INVALID_OWNERNAME;
        return;
    }
    // The three files change together or not at all: without the
    // transaction there is no save.
    const int nesting = db->enableTrn();
    db->beginTrn(DDF_TRN_BIAS);
    if (db->enableTrn() <= nesting)
    {
        m_stat = db->stat() ? db->stat() : static_cast<short_qv>(STATUS_PROGRAM_ERROR);
        return;
    }
    short_qv sFile = 0, sField = 0, sIndex = 0;
    if (slot(table))
    {
        // The order is required: saveDdfFields gives new fields their ddfid, and saveDdfIndexes
        // writes those ids. A failed step keeps the later ones from running.
        sFile = saveDdfFile(h.file, table, op, compatibleDdf);
        if (!sFile)
            sField = saveDdfFields(h.field, table, op, compatibleDdf);
        if (!sFile && !sField)
            sIndex = saveDdfIndexes(h.index, table, op);
    }
    // One failure is the status of the save: a sum of statuses names none.
    m_stat = firstFailure({sFile, sField, sIndex});
    if (m_stat)
        db->abortTrn();
    else
    {
        db->endTrn();
        // Depth 0 means this call ended the outermost transaction, so the status is that of the
        // commit. At a greater depth the commit is still to come and belongs to the outer caller.
        if (db->enableTrn() == 0 && db->stat())
            m_stat = db->stat();  // the commit itself failed
    }
}

short_qv dbdef::saveDdfFile(fileDDF* file, short_qv table, short_qv op, bool compatibleDdf)
{
    const tabledef* def = slot(table);
    file->setKeyNum(0);
    file->id = def->ddfid;
    file->seek();
    // Whether the record exists decides between update and insert, not op: an update of a table
    // that is not stored yet inserts it.
    const short_qv found = file->stat();
    if (found && found != STATUS_NOT_FOUND_TI)
        return found;
    // The id and the other fields are all filled after the seek, because a successful seek reads
    // the stored record into them.
    file->id = def->ddfid;
    setText(file->name, DDF_NAME_SIZE, def->tableName());
    setText(file->location, DDF_LOCATION_SIZE, def->fileName());
    file->flags = compatibleDdf ? 0 : def->flags.all;
    if (found == 0)
    {
        if (op == DDF_DELETE)
            file->del();
        else
            file->update();
    }
    else if (op != DDF_DELETE)
        file->insert();
    else
        return 0;  // nothing stored, nothing to delete
    return file->stat();
}

short_qv dbdef::saveDdfFields(fieldDDF* field, short_qv table, short_qv op, bool compatibleDdf)
{
    const ushort_qv fileId = slot(table)->ddfid;
    field->setKeyNum(1);
    field->fileId = fileId;
    // Fields are not matched one by one: the old records all go and the current ones are inserted
    // anew, so removed and reordered fields need no handling.
    if (short_qv st = deleteAll(field))
        return st;
    if (op == DDF_DELETE)
        return 0;
    unsigned int offset = 0;
    for (int i = 0; i < slot(table)->fieldCount; ++i)
    {
        fielddef& fd = slot(table)->fieldDefs()[i];
        // The new id is written into the definition itself, so it stays the same in later saves
        // and is there for saveDdfIndexes.
        if (fd.ddfid == 0)
            fd.ddfid = getDDFNewFieldIndex();
        field->id = fd.ddfid;
        field->fileId = fileId;
        setText(field->name, DDF_NAME_SIZE, fd.name());
        field->dataType = (compatibleDdf && fd.type == ft_logical) ? static_cast<std::uint8_t>(ft_uinteger) : fd.type;
        // Offsets are summed from the lengths, not taken from pos. Lengths 4, 1 and 4 give 0, 4
        // and 5; if the middle one is a null indicator, reading skips it and finds the gap at 4
        // again.
        field->offset = static_cast<std::uint16_t>(offset);
        field->size = fd.len;
        field->decimals = fd.decimals;
        field->flags = 0;
        field->insert();
        if (field->stat())
            return field->stat();
        offset += fd.len;
    }
    return 0;
}

short_qv dbdef::saveDdfIndexes(indexDDF* index, short_qv table, short_qv op)
{
    const tabledef* def = slot(table);
    index->setKeyNum(0);
    index->fileId = def->ddfid;
    if (short_qv st = deleteAll(index))
        return st;
    if (op == DDF_DELETE)
        return 0;
    const fielddef* fds = def->fieldDefs();
    const keydef* kds = def->keyDefs();
    for (int k = 0; kds && k < def->keyCount; ++k)
        for (int s = 0; s < kds[k].segmentCount && s < MAX_KEY_SEGMENT; ++s)
        {
            const keySegment& seg = kds[k].segments[s];
            // Checked before the position is used to look up the field id. The error makes saveDDF
            // abort, which also undoes the deletions above.
            if (seg.fieldNum >= def->fieldCount)
                return STATUS_INVARID_FIELD_IDX;
            index->fileId = def->ddfid;
            index->fieldId = fds[seg.fieldNum].ddfid;
            index->number = static_cast<std::uint16_t>(k);
            index->part = static_cast<std::uint16_t>(s);
            index->flags = seg.flags.all;
            index->insert();
            if (index->stat())
                return index->stat();
        }
    return 0;
}

ushort_qv dbdef::getDDFNewTableIndex()
{
    // One more than the highest id in use; gaps are not filled. With 1, 2 and 7 the next is 8, and
    // with no tables it is 1. A table that still has ddfid 0 does not affect the result.
    ushort_qv top = 0;
    for (int i = 0; i <= m_dimpl->tableCount && i < TABLE_SLOT_COUNT; ++i)
        if (const tabledef* def = slot(i))
            top = std::max(top, def->ddfid);
    return static_cast<ushort_qv>(top + 1);
}

ushort_qv dbdef::getDDFNewFieldIndex()
{
    // The tables are scanned while the counter is still 0; after that it just counts up. Ids given
    // out but not yet saved are therefore not given out twice.
    if (m_dimpl->ddfFieldIndex == 0)
        for (int i = 0; i < TABLE_SLOT_COUNT; ++i)
            if (const tabledef* def = slot(i))
                for (int f = 0; f < def->fieldCount; ++f)
                    m_dimpl->ddfFieldIndex = std::max(m_dimpl->ddfFieldIndex, def->fieldDefs()[f].ddfid);
    return ++m_dimpl->ddfFieldIndex;
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

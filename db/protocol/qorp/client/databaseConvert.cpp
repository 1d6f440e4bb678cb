// Copying records between tables matched by field name, rebuilding a table
// under a changed definition, and copying a whole schema store.  A
// conversion either leaves the new table under the old name or the old
// table exactly as it was.
#include "db/protocol/qorp/client/database.h"

#include "db/protocol/qorp/client/filter.h"
#include "db/protocol/qorp/client/query.h"
#include "db/protocol/qorp/client/table.h"
#include "db/protocol/qorp/client/tableImpl.h"
#include "db/protocol/qorp/fieldTypes.h"
#include "db/protocol/qorp/qorpBase.h"

#include <cstring>
#include <string>
#include <vector>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

const char* const TEMP_SUFFIX = "_conv_dest_tmp";
constexpr short TRN_CONVERT = 1700;
constexpr int BULK_LIMIT = 55535;
// The definition index at which the store keeps a table's old definition during a conversion.
constexpr short BACKUP_SLOT = 512;
constexpr short MODE_EXCLUSIVE = -4;
constexpr short MODE_MYSQL_NULL = 16;
constexpr short ST_CANCELLED = -1;
constexpr short ST_BUFFER_SHORT = -8;
constexpr short ST_INDEX = -14;
constexpr short ST_NO_BACKUP = -28;
constexpr short ST_VALUE_LENGTH = -37;
constexpr short ST_IO = 2;
constexpr short ST_DUPLICATE = 5;
constexpr short ST_EOF = 9;
constexpr int FILTER_LIMIT_SERVER = 500;
constexpr int FILTER_LIMIT_ENGINE = 20;

// These types take the conversion path even between fields of equal type and length; see
// buildFieldMap().
bool needsConvert(std::uint8_t t)
{
    return t == ft_mytime || t == ft_mydatetime || t == ft_mytimestamp || fieldType::isBlob(t);
}

// Buffers the destination's inserts on the call library while no long
// value goes in; abandons the buffer unless committed.
class bulkInsertScope
{
    table* m_tb;
    bool m_active;

public:
    // A scope object because copyTableData() has many early returns: each one abandons the records
    // still buffered, and only an explicit commit() sends them. Both endings clear m_active, so
    // the destructor does nothing after a commit.
    bulkInsertScope(table* tb, bool active) : m_tb(tb), m_active(active)
    {
        if (m_active)
            m_tb->beginBulkInsert(BULK_LIMIT);
    }
    ~bulkInsertScope() { abort(); }
    bulkInsertScope(const bulkInsertScope&) = delete;
    bulkInsertScope& operator=(const bulkInsertScope&) = delete;
    void commit()
    {
        if (m_active)
            m_tb->commitBulkInsert(false);
        m_active = false;
    }
    void abort()
    {
        if (m_active)
            m_tb->abortBulkInsert();
        m_active = false;
    }
};

// The field map is sized to the source, so a wider table does not overrun it.
std::vector<fieldChnageInfo> buildFieldMap(const tabledef* dd, const tabledef* sd, bool& hasBlob)
{
    std::vector<fieldChnageInfo> map(sd->fieldCount);
    hasBlob = false;
    const fielddef* sf = sd->fieldDefs();
    const fielddef* df = dd->fieldDefs();
    for (int i = 0; i < sd->fieldCount; ++i) {
        for (int j = 0; j < dd->fieldCount; ++j) {
            if (std::strcmp(sf[i].name(), df[j].name()) != 0)
                continue;
            map[i].destIndex = static_cast<short>(j);
            if (fieldType::isBlob(df[j].type))
                hasBlob = true;
            map[i].convert = sf[i].type != df[j].type || sf[i].len != df[j].len ||
                             needsConvert(sf[i].type) || needsConvert(df[j].type);
            break;
        }
    }
    return map;
}

}  // namespace

// Chooses the way of reading that copyNextRead() continues, so the two must be changed together. A
// keyNum of -3 reads nothing and relies on the caller having placed the source on its first
// record.
void database::copyFirstRead(table* src, short keyNum, bool viaCallLibrary)
{
    if (keyNum >= 0) {
        src->setKeyNum(static_cast<char_qv>(keyNum));
        src->seekFirst();
        return;
    }
    if (keyNum == -1) {
        src->stepFirst();
        return;
    }
    if (keyNum == -3)
        return;
    query q;
    q.all().reject(0).limit(viaCallLibrary ? FILTER_LIMIT_SERVER : FILTER_LIMIT_ENGINE).bookmarkAlso(false);
    src->setQuery(&q, false);
    const tabledef* td = src->tableDef();
    short kn = -1;
    // A primaryKeyNum of 255 means there is no primary key. The first key whose leading segment
    // has bit0 clear is taken instead, and if there is none kn stays -1 and the records are read
    // without a key.
    if (td->primaryKeyNum != 255)
        kn = td->primaryKeyNum;
    else {
        const keydef* kd = td->keyDefs();
        for (int k = 0; k < td->keyCount; ++k) {
            if (kd[k].segmentCount && !kd[k].segments[0].flags.bit0) {
                kn = static_cast<short>(k);
                break;
            }
        }
    }
    src->setKeyNum(static_cast<char_qv>(kn));
    src->findFirst();
}

// For the filter and pre-positioned cases the source's current key number and filter decide the
// operation, not keyNum. A source with neither a key nor a filter is read in physical order.
void database::copyNextRead(table* src, short keyNum)
{
    if (keyNum >= 0) {
        src->seekNext();
        return;
    }
    if (keyNum == -1) {
        src->stepNext();
        return;
    }
    const bool filtered = src->m_impl->currentFilter != nullptr;
    if (src->keyNum() >= 0) {
        if (filtered)
            src->doFind(src->m_impl->currentFilter->preparedHandle ? 95 : 36, true);
        else
            src->seekNext();
    } else if (filtered)
        src->doFind(38, true);
    else
        src->stepNext();
}

namespace {

// Counts the records from the end back to the first one that cannot be
// read, and leaves the source on the last one counted.
int countBack(table* src)
{
    src->stepLast();
    int count = 0;
    BOOKMARK bm{};
    while (src->stat() == 0) {
        bm = src->bookmark();
        ++count;
        src->stepPrev();
    }
    if (count == 0)
        return 0;
    src->seekByBookmark(bm, 0);
    return count;
}

std::string tempUri(const char* uri)
{
    std::string u = uri;
    const std::size_t db = u.find("dbfile=");
    const std::size_t dot = u.find('.', db == std::string::npos ? 0 : db);
    if (dot != std::string::npos)
        u.resize(dot);
    return u + TEMP_SUFFIX;
}

}  // namespace

// Expects the destination buffer to be cleared beforehand: fields without a partner keep what
// clearBuffer() put there. Problems show only in the destination's status, which copyTableData()
// tests before it inserts.
void database::copyEachFieldData(table* dest, table* src, fieldChnageInfo* map)
{
    const tabledef* sd = src->tableDef();
    const tabledef* dd = dest->tableDef();
    fields& sfs = src->fields();
    fields& dfs = dest->fields();
    for (short i = 0; i < sd->fieldCount; ++i) {
        const short j = map[i].destIndex;
        if (j < 0)
            continue;
        if (j >= dd->fieldCount) {
            dest->setStat(ST_INDEX);
            continue;
        }
        const fielddef& sf = sd->fieldDefs()[i];
        const fielddef& df = dd->fieldDefs()[j];
        dfs[j].setNull(sfs[i].isNull());
        if (map[i].convert && df.type != ft_myfixedbinary) {
            // Two variable-length fields pass their bytes directly, cut to what the destination
            // holds. Any other pair goes through text, which lets differing types meet.
            if (sf.maxVarDatalen() && df.maxVarDatalen()) {
                unsigned int size = 0;
                void* v = src->getFVbin(i, size);
                if (size > df.maxVarDatalen())
                    size = df.maxVarDatalen();
                dest->setFV(j, v, size);
            } else
                dest->setFVA(j, src->getFVAstr(i));
        } else {
            // Lengths can differ here only for an ft_myfixedbinary destination; 16 bytes into 10
            // copies the first 10. Field positions do not count the null bytes at the start of a
            // record, so with 1 null byte a field at position 4 begins at offset 5.
            const unsigned int n = sf.len < df.len ? sf.len : df.len;
            const unsigned char* from = static_cast<unsigned char*>(src->data()) + sd->nullbytes() + sf.pos;
            unsigned char* to = static_cast<unsigned char*>(dest->data()) + dd->nullbytes() + df.pos;
            std::memcpy(to, from, n);
        }
    }
}

// Reads until the source reports the end of file, so the result comes from the source's status
// unless an insert fails or the callback cancels. maxSkip also governs read errors: with any value
// but -1 the first unreadable record ends the copy.
short database::copyTableData(table* dest, table* src, bool turbo, short keyNum, int maxSkip)
{
    src->setKeyNum(static_cast<char_qv>(keyNum));
    dest->setKeyNum(static_cast<char_qv>(-1));
    const tabledef* dd = dest->tableDef();
    // Tables with this file name are inserted by a direct operation with the source's data length,
    // not through doInsert().
    const bool rawInsert = std::strstr(dd->fileName(), "rep.dat") != nullptr;
    const int total = static_cast<int>(src->doRecordCount(true, false));
    bool hasBlob = false;
    std::vector<fieldChnageInfo> map = buildFieldMap(dd, src->tableDef(), hasBlob);
    copyFirstRead(src, keyNum, isUseQuorvella());
    // A duplicate in a batch shows only when the batch is sent: the rest of
    // it would be lost yet counted, so skipping copies go one by one.
    bulkInsertScope bulk(dest, dest->nsdb()->isUseQuorvella() && !hasBlob && maxSkip == 0);
    int skipped = 0;
    int inserted = 0;
    bool countedBack = false;
    for (;;) {
        const short st = src->stat();
        if (st == ST_EOF)
            break;
        if (st != 0) {
            if (maxSkip != -1)
                break;
            // Each failed read adds to skipped, so passing the total means the forward reads are
            // no longer getting anywhere.
            if (inserted + skipped > total) {
                if (st != ST_IO)
                    break;
                // One count back only: a status that persists must not
                // bring the copy round again.
                if (countedBack)
                    break;
                countedBack = true;
                const int back = countBack(src);
                if (back == 0)
                    break;
                // Replaces the number of failed reads by the size of the gap: with 100 records, 40
                // inserted and 59 counted from the end, it is 1.
                skipped = total - back - inserted;
            }
            copyNextRead(src, keyNum);
            ++skipped;
            continue;
        }
        // Without this, destination fields that have no source would keep the values of the
        // previous record.
        dest->clearBuffer(table::defaultNull);
        dest->setStat(0);  // a skipped insert's status must not stop this one
        // Turbo copies the whole record image without the field map, so both tables must have the
        // same layout; only the size is checked here.
        if (turbo) {
            if (dest->buflen() < src->datalen())
                return ST_BUFFER_SHORT;
            std::memcpy(dest->data(), src->data(), src->datalen());
        } else
            copyEachFieldData(dest, src, map.data());
        if (dest->stat() == 0) {
            if (rawInsert) {
                dest->setDatalen(src->datalen());
                dest->qorp(OP_INSERT);
            } else
                dest->doInsert(true);
        }
        if (dest->stat()) {
            // With maxSkip 2, two failing records are passed over and the third returns its
            // status. Only duplicates and values that are too long can be skipped; other errors
            // end the copy at once.
            if (skipped == maxSkip)
                return dest->stat();
            if (dest->stat() != ST_DUPLICATE && dest->stat() != ST_VALUE_LENGTH)
                return dest->stat();
            ++skipped;
        } else
            ++inserted;
        bool cancel = false;
        onCopyDataInternal(dest, total, inserted, cancel);
        if (cancel)
            return ST_CANCELLED;
        copyNextRead(src, keyNum);
    }
    // The source is finished, so the destination may still hold the status of a last skipped
    // insert. Cleared here, it shows only the result of the commit.
    dest->setStat(0);
    bulk.commit();
    if (dest->stat())
        return dest->stat();
    // A total of -1 tells the callback that records were left out, and gives it a last chance to
    // refuse the copy.
    if (skipped && maxSkip == -1) {
        bool cancel = false;
        onCopyDataInternal(dest, -1, inserted, cancel);
        if (cancel)
            return ST_CANCELLED;
    }
    return src->stat() == ST_EOF ? 0 : src->stat();
}

// Copies into a temporary table and swaps the names only after the commit, so the old table stays
// in place up to the swap. Statuses are saved before each release or drop, because those calls may
// set their own.
void database::doConvertTable(short tableIndex, bool turbo, const char* ownerName)
{
    dbdef* store = dbDef();
    tabledef* old = store ? store->tableDefs(BACKUP_SLOT) : nullptr;
    if (!old) {
        setStat(ST_NO_BACKUP);
        return;
    }
    old->setFielddefsPtr();
    old->setKeydefsPtr();
    short mode = MODE_EXCLUSIVE;
    if (isUseQuorvella())
        mode = static_cast<short>(mode - MODE_MYSQL_NULL);
    const std::uint16_t oldId = old->id;
    // The definition takes the slot's number just for this open and gets its real one back at
    // once, also when the open fails.
    old->id = BACKUP_SLOT;
    table* src = openTable(BACKUP_SLOT, mode, false, ownerName, nullptr);
    old->id = oldId;
    if (!src)
        return;
    tabledef* def = store->tableDefs(tableIndex);
    char uri[260];
    if (!def || !getTableUri(uri, tableIndex)) {
        const short st = stat() ? stat() : static_cast<short>(ST_NO_BACKUP);
        src->release();
        setStat(st);
        return;
    }
    // Pre-allocation in pages; the page size is kept for statistics only.
    const std::uint64_t count = src->doRecordCount(true, false);
    def->flags.all = static_cast<std::uint16_t>(def->flags.all | 0x04);
    const std::uint64_t bytes = count * def->recordlen();
    const std::uint64_t pages = def->pageSize ? bytes / def->pageSize : 0;
    // The field has 16 bits, so larger values stop at 65535. For example, 10000 records of 200
    // bytes with 4096-byte pages give 488. A page size of 0 gives no pre-allocation.
    def->preAlloc = static_cast<std::uint16_t>(pages > 0xFFFF ? 0xFFFF : pages);

    const std::string tmp = tempUri(uri);
    // A leftover of a crashed conversion would be opened as the destination.
    nsdatabase::dropTable(tmp.c_str());
    if (!createTable(tableIndex, tmp.c_str())) {
        const short st = stat();
        src->release();
        setStat(st);
        return;
    }
    table* dest = openTable(tableIndex, mode, true, nullptr, tmp.c_str());
    if (!dest) {
        const short st = stat();
        src->release();
        nsdatabase::dropTable(tmp.c_str());
        setStat(st);
        return;
    }
    beginTrn(TRN_CONVERT);
    short e = stat();
    if (e == 0) {
        dest->setNoUpdateTimeStamp(true);
        // Every record is kept: nothing is skipped.
        if (src->doRecordCount(false, false))
            e = copyTableData(dest, src, turbo, -1, 0);
        // An empty source leaves e at 0, so the empty new table is committed and swapped in like
        // any other.
        if (e)
            abortTrn();
        else {
            endTrn();
            e = stat();
            if (e) {
                // A failed commit must not leave the transaction open.
                const short st = e;
                abortTrn();
                e = st;
            }
        }
    }
    // Both tables are closed before the names change or the temporary table is dropped, since they
    // were opened with the exclusive mode.
    dest->release();
    src->release();
    if (e) {
        nsdatabase::dropTable(tmp.c_str());
        setStat(e);
        return;
    }
    swapTablename(tmp.c_str(), uri);
    e = stat();
    // After the swap the old table is under the temporary name; after a
    // failed one the new table is, and the old one is still in place.
    nsdatabase::dropTable(tmp.c_str());
    // Reports the swap, not the drop that followed it.
    setStat(e);
}

// All tables are added in one transaction, so a failure or a cancel takes back those already
// written. Gaps in the source's numbering are passed over but still reported as progress.
short database::assignSchemaData(const dbdef* source)
{
    dbdef* dst = dbDef();
    dbdef* src = const_cast<dbdef*>(source);
    beginTrn(TRN_CONVERT);
    if (stat())
        return stat();
    for (int i = 1; i <= src->tableCount(); ++i) {
        tabledef* sd = src->tableDefs(i);
        if (sd) {
            // A copy, so the source's definition is not changed. Its counts start at zero because
            // the fields and keys are inserted one at a time below.
            tabledef header = *sd;
            header.fieldCount = 0;
            header.keyCount = 0;
            header.m_inUse = 0;
            dst->insertTable(&header);
            if (dst->stat())
                break;
            // Read back from the header after insertTable(), and used as the table number for
            // everything that follows.
            const short id = static_cast<short>(header.id);
            const fielddef* sf = sd->fieldDefs();
            for (short j = 0; j < sd->fieldCount; ++j) {
                fielddef* f = dst->insertField(id, j);
                if (!f)
                    break;
                // Overwrites the whole new entry with the source's; updateTableDef() below stores
                // the finished definition.
                std::memcpy(f, &sf[j], sizeof(fielddef));
            }
            const keydef* sk = sd->keyDefs();
            for (short j = 0; j < sd->keyCount && dst->stat() == 0; ++j) {
                keydef* k = dst->insertKey(id, j);
                if (!k)
                    break;
                std::memcpy(k, &sk[j], sizeof(keydef));
            }
            if (dst->stat())
                break;
            dst->updateTableDef(id, true);
            if (dst->stat())
                break;
        }
        bool cancel = false;
        onCopyDataInternal(nullptr, src->tableCount(), i, cancel);
        if (cancel) {
            abortTrn();
            return ST_CANCELLED;
        }
    }
    const short sst = src->stat();
    // Statuses 4 and 9 left on the source do not count as failures. A real source error is
    // reported ahead of one on the destination, and it is saved before abortTrn() can change it.
    const bool srcErr = sst != 0 && sst != 4 && sst != 9;
    if (srcErr || dst->stat()) {
        const short r = srcErr ? sst : dst->stat();
        abortTrn();
        return r;
    }
    endTrn();
    return stat();
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

/*
 * Opens one table and runs reads and key joins on it, filling a record set that the caller passes
 * in. The read overloads end in doRead, which finds the first row and steps on until the status is
 * no longer 0. The join overloads end in doJoin, which turns the rows already in the set into seek
 * values and fetches the matching table rows. During either fetch an allocatorBinding connects the
 * table with the set's allocator. What lasts between calls, such as the table and the aliases, is
 * kept in activeObject.
 */
#include "db/protocol/qorp/client/activeTable.h"

#include "db/protocol/qorp/client/filter.h"
#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/client/query.h"
#include "db/protocol/qorp/client/recordsetImple.h"
#include "db/protocol/qorp/keydef.h"
#include "db/protocol/qorp/statusCodes.h"
#include "db/protocol/qorp/tabledef.h"
#include "rtl/exception.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

[[noreturn]] void throwText(const std::string& msg) { throw rtl::exception() << rtl::errMessage(msg); }

constexpr std::uint16_t KEYFLAG_DUP = 0x0001;

// Status 0 passes too, so this tells an expected status from an error and not the end itself; the
// loops test for 0 on their own.
bool isReadEnd(short stat) { return stat == 0 || stat == STATUS_NOT_FOUND_TI || stat == STATUS_EOF; }

// Folds the integer-like types into one class, so that doJoin uses the bytes of an ft_autoinc
// field directly for an ft_integer key instead of converting them through text.
int typeClass(int type)
{
    switch (type)
    {
    case ft_logical:
    case ft_uinteger:
    case ft_autoinc:
    case ft_bit:
    case ft_autoIncUnsigned:
        return ft_integer;
    default:
        return type;
    }
}

/// Leaves the table without the set's allocator on every exit; the set
/// must not keep the alias map of an active table that may end first.
class allocatorBinding
{
public:
    allocatorBinding(table& tb, multiRecordAlocator* mra, recordsetImple& imple) : m_tb(tb), m_imple(imple)
    {
        m_tb.setMra(mra);
    }
    // The row map points at a vector local to doJoin, and the aliases belong to the activeObject,
    // so neither may stay behind in the set. The allocator is reset first, while the table can
    // still reach it.
    ~allocatorBinding()
    {
        if (multiRecordAlocator* a = m_tb.mra())
        {
            a->setJoinRowMap(nullptr);
            a->setJoinType(0);
            m_tb.setMra(nullptr);
        }
        m_imple.dropAliases();
    }

private:
    table& m_tb;
    recordsetImple& m_imple;
};

// One join key name, resolved once before the rows are walked. Either fieldIndex selects a field
// of the set and each row supplies its value, or fieldIndex stays -1 and fixed points at a
// constant used for every row.
struct keySlot
{
    int fieldIndex = -1;
    unsigned short len = 0;
    bool convert = false;
    const void* fixed = nullptr;
};

}  // namespace

void tableDeleter::operator()(table* tb) const
{
    if (tb && nsdatabase::testTablePtr(tb))
        tb->release();
}

activeObject::activeObject() : m_map(new map_orm), m_fdi(*m_map) {}

activeObject::~activeObject()
{
    m_tb.reset();
    delete m_map;
}

// --- construction

void activeTable::bindDatabase(database* db, const char* name, short index, short mode)
{
    // A constructor that throws gets no destructor call, so the handler below must delete this
    // object itself.
    m_obj = new activeObject;
    try
    {
        if (!db)
            throwText("activeTable: no database");
        client::table* t = name ? db->openTable(name, mode, true, NULL, NULL)
                                : db->openTable(index, mode, true, NULL, NULL);
        // Ownership is taken before the status test, so a table returned along with an error
        // status still reaches the deleter when m_obj is deleted.
        m_obj->m_tb = table_ptr(t, tableDeleter());
        if (db->stat())
        {
            if (name)
                nstable::throwError((std::string("Open table ") + name).c_str(), db->stat());
            char buf[50];
            std::snprintf(buf, sizeof(buf), "Open table id = %d", index);
            nstable::throwError(buf, db->stat());
        }
        if (!t)
            throwText("activeTable: no table");
        m_obj->m_map->setTable(t);
    }
    catch (...)
    {
        delete m_obj;
        throw;
    }
}

activeTable::activeTable(idatabaseManager* mgr, const char* tableName) : m_obj(new activeObject)
{
    try
    {
        if (!mgr)
            throwText("activeTable: no database manager");
        m_obj->m_tb = mgr->table(tableName);
        m_obj->m_map->setTable(m_obj->m_tb.get());
    }
    catch (...)
    {
        delete m_obj;
        throw;
    }
}

activeTable::activeTable(dbmanager_ptr& mgr, const char* tableName) : activeTable(mgr.get(), tableName) {}

activeTable::activeTable(database* db, const char* tableName, short mode) : m_obj(nullptr)
{
    // The empty name keeps a null tableName on the open-by-name path; a null here would open table
    // index 0 instead.
    bindDatabase(db, tableName ? tableName : "", 0, mode);
}

activeTable::activeTable(database_ptr& db, const char* tableName, short mode) : activeTable(db.get(), tableName, mode)
{
}

activeTable::activeTable(database* db, short tableIndex, short mode) : m_obj(nullptr)
{
    bindDatabase(db, nullptr, tableIndex, mode);
}

activeTable::activeTable(database_ptr& db, short tableIndex, short mode) : activeTable(db.get(), tableIndex, mode) {}

activeTable::~activeTable()
{
    // The record was created with the table and the alias map held by m_obj, so its reference is
    // given up before those go.
    if (m_obj->m_record)
        m_obj->m_record->release();
    delete m_obj;
}

activeTable* activeTable::create(idatabaseManager* mgr, const char* n) { return new activeTable(mgr, n); }
activeTable* activeTable::create(dbmanager_ptr& mgr, const char* n) { return new activeTable(mgr, n); }
activeTable* activeTable::create(database* db, const char* n, short m) { return new activeTable(db, n, m); }
activeTable* activeTable::create(database_ptr& db, const char* n, short m) { return new activeTable(db, n, m); }
activeTable* activeTable::create(database* db, short i, short m) { return new activeTable(db, i, m); }
activeTable* activeTable::create(database_ptr& db, short i, short m) { return new activeTable(db, i, m); }

void activeTable::release()
{
    delete this;
}

// --- plain operations

client::table& activeTable::tb() const
{
    // Reached after releaseTable, and also when the manager supplied a null table, which its
    // constructor does not refuse.
    if (!m_obj->m_tb)
        throwText("activeTable: the table was released");
    return *m_obj->m_tb;
}

table_ptr activeTable::table() const { return m_obj->m_tb; }

activeTable& activeTable::alias(const char* name, const char* alias)
{
    m_obj->m_alias.set(name, alias);
    return *this;
}

activeTable& activeTable::resetAlias()
{
    m_obj->m_alias.clear();
    return *this;
}

writableRecord& activeTable::getWritableRecord()
{
    if (!m_obj->m_record)
    {
        writableRecord* r = writableRecord::create(&tb(), &m_obj->m_alias);
        r->addref();
        m_obj->m_record = r;
    }
    return *m_obj->m_record;
}

activeTable& activeTable::index(int keyNum)
{
    client::table& t = tb();
    t.clearBuffer(client::table::defaultNull);
    t.setKeyNum(static_cast<char_qv>(keyNum));
    return *this;
}

activeTable& activeTable::option(int v)
{
    m_obj->m_option = v;
    return *this;
}

pq_handle activeTable::prepare(queryBase& q, bool serverPrepare)
{
    client::table& t = tb();
    // Aliases are turned back into field names before the table sees the query. doRead and doJoin
    // do this only for a query object, so a prepared handle relies on it having been done here.
    m_obj->m_alias.reverseAliasNamesQuery(q);
    return t.prepare(&q, serverPrepare);
}

void activeTable::releaseTable()
{
    m_obj->m_tb.reset();
    // The mapping does not own the table, so its plain pointer is cleared together with the owning
    // one.
    m_obj->m_map->setTable(nullptr);
}

// --- reads

recordset& activeTable::read(recordset& rs, queryBase& q)
{
    doRead(rs, &q, nullptr, nullptr);
    return rs;
}

recordset& activeTable::read(recordset& rs, pq_handle& stmt)
{
    doRead(rs, nullptr, &stmt, nullptr);
    return rs;
}

recordset& activeTable::read(recordset& rs, queryBase& q, validationFunc func)
{
    doRead(rs, &q, nullptr, &func);
    return rs;
}

recordset& activeTable::read(recordset& rs, pq_handle& stmt, validationFunc func)
{
    doRead(rs, nullptr, &stmt, &func);
    return rs;
}

// With neither query nor statement, doRead goes on from the table's position in the direction of
// the last find. The set is cleared first, so rows of the earlier read are replaced and not
// extended.
recordset& activeTable::readMore(recordset& rs)
{
    doRead(rs, nullptr, nullptr, nullptr);
    return rs;
}

namespace {

void stepOnce(table& t, bool backward)
{
    if (backward)
        t.findPrev(true);
    else
        t.findNext(true);
    if (!isReadEnd(t.stat()))
        nstable::throwError("Find next", t.stat());
}

/// 2 ends the iteration, 1 steps on while the status is 0.
void filteredStep(table& t, bool backward, const validationFunc& func, bool stepFirst)
{
    if (stepFirst)
        stepOnce(t, backward);
    while (true)
    {
        // Answers of 1, 1 and 0, with status 0 throughout, step twice and return on the third row;
        // doRead then calls again with stepFirst set.
        const int v = func(t.fields());
        if (v == 2)
        {
            // The end status is set by hand so that doRead's loop, which runs while the status is
            // 0, ends as well.
            t.setStat(STATUS_EOF);
            return;
        }
        if (v != 1 || t.stat() != 0)
            return;
        stepOnce(t, backward);
    }
}

}  // namespace

void activeTable::doRead(recordset& rs, queryBase* q, pq_handle* stmt, const validationFunc* func)
{
    client::table& t = tb();
    rs.clear();
    nstable::eFindType dir = nstable::findContinue;
    bool backward;
    if (q)
    {
        m_obj->m_alias.reverseAliasNamesQuery(*q);
        t.prepare(q, false);
        dir = q->getDirection();
    }
    else if (stmt)
    {
        t.setPrepare(*stmt);
        if (*stmt)
            dir = (*stmt)->direction ? nstable::findBackForword : nstable::findForword;
    }
    if ((q || stmt) && t.stat())
        nstable::throwError("Query is inaccurate", &t);
    // find only reaches the first row, so the direction of the later steps is settled here. A
    // continued read has none of its own: after a backward read it uses findPrev again.
    if (dir == nstable::findContinue)
        backward = t.lastFindDirection() != nstable::findForword;
    else
        backward = dir != nstable::findForword;

    rs.m_imple->m_fds->setAliases(&m_obj->m_alias);
    allocatorBinding bind(t, rs.allocator(), *rs.m_imple);
    t.find(dir);
    if (!isReadEnd(t.stat()))
        nstable::throwError("tableIterator", t.stat());
    if (func)
    {
        // find already stands on the first row, so only the later calls step before asking the
        // callback.
        filteredStep(t, backward, *func, false);
        while (t.stat() == 0)
            filteredStep(t, backward, *func, true);
    }
    else
    {
        while (t.stat() == 0)
            stepOnce(t, backward);
    }
}

// --- joins

recordset& activeTable::join(recordset& rs, queryBase& q, const char* n1, const char* n2, const char* n3,
                             const char* n4, const char* n5, const char* n6, const char* n7, const char* n8)
{
    // doJoin counts the names up to the first null or empty one, so "a", NULL, "b" joins on "a"
    // alone.
    const char* names[8] = {n1, n2, n3, n4, n5, n6, n7, n8};
    doJoin(rs, &q, nullptr, false, names);
    return rs;
}

recordset& activeTable::outerJoin(recordset& rs, queryBase& q, const char* n1, const char* n2, const char* n3,
                                  const char* n4, const char* n5, const char* n6, const char* n7, const char* n8)
{
    const char* names[8] = {n1, n2, n3, n4, n5, n6, n7, n8};
    doJoin(rs, &q, nullptr, true, names);
    return rs;
}

recordset& activeTable::join(recordset& rs, pq_handle& stmt, const char* n1, const char* n2, const char* n3,
                             const char* n4, const char* n5, const char* n6, const char* n7, const char* n8)
{
    const char* names[8] = {n1, n2, n3, n4, n5, n6, n7, n8};
    doJoin(rs, nullptr, &stmt, false, names);
    return rs;
}

recordset& activeTable::outerJoin(recordset& rs, pq_handle& stmt, const char* n1, const char* n2, const char* n3,
                                  const char* n4, const char* n5, const char* n6, const char* n7, const char* n8)
{
    const char* names[8] = {n1, n2, n3, n4, n5, n6, n7, n8};
    doJoin(rs, nullptr, &stmt, true, names);
    return rs;
}

namespace {

/// Rows with equal key values form one group; groups in ascending key order.
void groupRows(const recordsetImple& rs, const std::vector<keySlot>& slots, std::vector<std::vector<int>>& groups)
{
    // Holds the first row of each group, parallel to groups and sorted by key, which allows the
    // binary search below. Key values 5, 3, 5 in rows 0 to 2 end as reps {1, 0} and groups {1},
    // {0, 2}: row 1 is inserted in front, and row 2 is found equal to row 0.
    std::vector<int> reps;
    auto compare = [&](int a, int b) {
        for (const keySlot& s : slots)
        {
            // A fixed value is the same for every row and cannot tell groups apart.
            if (s.fieldIndex < 0)
                continue;
            const short i = static_cast<short>(s.fieldIndex);
            const int c = (*rs.row(static_cast<std::size_t>(a)))[i].comp((*rs.row(static_cast<std::size_t>(b)))[i],
                                                                        CMPLOGICAL_VAR_COMP_ALL);
            if (c)
                return c;
        }
        return 0;
    };
    const int rows = static_cast<int>(rs.rowCount());
    for (int r = 0; r < rows; ++r)
    {
        int lo = 0, hi = static_cast<int>(reps.size());
        bool found = false;
        while (lo < hi)
        {
            const int mid = (lo + hi) / 2;
            const int c = compare(reps[static_cast<std::size_t>(mid)], r);
            if (c == 0)
            {
                groups[static_cast<std::size_t>(mid)].push_back(r);
                found = true;
                break;
            }
            if (c < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (!found)
        {
            // lo is the place that keeps the ascending order; both vectors insert there so that
            // their indexes go on matching.
            reps.insert(reps.begin() + lo, r);
            groups.insert(groups.begin() + lo, std::vector<int>(1, r));
        }
    }
}

}  // namespace

void activeTable::doJoin(recordset& rs, queryBase* q, pq_handle* stmt, bool outer, const char* const* names)
{
    client::table& t = tb();
    int count = 0;
    while (count < 8 && names[count] && names[count][0])
        ++count;
    const tabledef* td = t.tableDef();
    if (count == 0)
        throwText("Join key fields are not given.");
    if (!td || t.keyNum() < 0 || t.keyNum() >= td->keyCount)
        throwText("Join needs a key number below the key count.");

    pq_handle h;
    if (q)
    {
        m_obj->m_alias.reverseAliasNamesQuery(*q);
        // The number of key fields is set on the query before setQuery prepares it.
        q->joinKeySize(count);
        h = t.setQuery(q, false);
        if (!isReadEnd(t.stat()))
            nstable::throwError("setQuery", t.stat());
    }
    else
    {
        t.setPrepare(*stmt);
        h = *stmt;
    }
    if (!h)
        throwText("Invalid query or prepqredQuery.\n ");

    recordsetImple& imple = *rs.m_imple;
    // Without rows there are no key values to seek. The query has been prepared by now, so a bad
    // one throws even for an empty set.
    if (imple.rowCount() == 0)
        return;

    const keydef& kd = const_cast<tabledef*>(td)->keyDefs()[static_cast<unsigned char>(t.keyNum())];
    if (kd.segmentCount < count)
        throwText("Join key fields are too many.\n Check index number and field count.");
    // One key value can match several table rows when the names cover only part of the key, such
    // as 1 name for 2 segments, or when the first segment carries the duplicate flag.
    const bool oneToMany = kd.segmentCount > count || (kd.segments[0].flags.all & KEYFLAG_DUP) != 0;

    // Fixed and converted values are made in record images of the table.
    const unsigned int recLen = td->m_recordlen;
    // There are two images because fixed values must last for all rows, while converted ones are
    // overwritten row by row.
    std::vector<unsigned char> fixedRec(recLen + 1, 0), convRec(recLen + 1, 0);
    const fielddef* tfds = const_cast<tabledef*>(td)->fieldDefs();
    std::vector<keySlot> slots(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        const fielddef& kf = tfds[kd.segments[i].fieldNum];
        keySlot& s = slots[static_cast<std::size_t>(i)];
        const char* name = names[i];
        if (name[0] == '[')
        {
            if (kf.len > 256)
                throwText("Join fixed key field is too long field.\n This field can not use join.");
            const char* close = std::strchr(name + 1, ']');
            if (!close)
                throwText("Join fixed key field is invalid format.\n This field can not use join.");
            field f(fixedRec.data(), kf, t.fieldDefs());
            // A name of "[10]" stores the text 10 in the type of the key field; fixed then points
            // into fixedRec, which lives until doJoin returns.
            f.setFVA(std::string(name + 1, close).c_str());
            s.fixed = f.ptr();
            s.len = kf.len;
            continue;
        }
        const int index = imple.m_fds->indexByName(name);
        if (index < 0)
        {
            char msg[256];
            std::snprintf(msg, sizeof(msg), "groupQuery:Invalid key name '%s'.", name);
            throwText(msg);
        }
        s.fieldIndex = index;
        const fielddef& rf = (*imple.m_fds)[index];
        s.convert = typeClass(rf.type) != typeClass(kf.type);
        // The value is never taken longer than the field that holds it.
        s.len = s.convert ? kf.len : rf.len;
    }

    std::vector<std::vector<int>> groups;
    // Rows with equal keys share one seek only if the key is not one-to-many and the query does
    // not carry joinHasOneOrHasMany. The row map later tells the allocator which rows belong to
    // each seek.
    const bool grouped = !oneToMany && (h->optimize & queryBase::joinHasOneOrHasMany) == 0;
    if (grouped)
        groupRows(imple, slots, groups);
    // Five rows with two distinct keys make 2 sets when grouped and 5 otherwise; with two names
    // that is 4 or 10 seek values.
    const int sets = grouped ? static_cast<int>(groups.size()) : static_cast<int>(imple.rowCount());

    int perKey = count;
    unsigned int writePos = 0;
    if (!h->allocSeekValues(&kd, sets * count, perKey, writePos))
        throwText("Join key value(s) are invalid at supply values to prepared statement or query.\n Check prepared "
                  "statement or query.");
    m_obj->m_seekCount = 0;
    std::vector<const void*> values(static_cast<std::size_t>(count));
    std::vector<unsigned short> lens(static_cast<std::size_t>(count));
    for (int k = 0; k < sets; ++k)
    {
        const int r = grouped ? groups[static_cast<std::size_t>(k)][0] : k;
        const memoryRecord& row = *imple.row(static_cast<std::size_t>(r));
        for (int i = 0; i < count; ++i)
        {
            const keySlot& s = slots[static_cast<std::size_t>(i)];
            lens[static_cast<std::size_t>(i)] = s.len;
            if (s.fieldIndex < 0)
            {
                values[static_cast<std::size_t>(i)] = s.fixed;
                continue;
            }
            const field rf = row[static_cast<short>(s.fieldIndex)];
            // A null field is passed as a null pointer, while its length stays in lens.
            if (rf.isNull())
                values[static_cast<std::size_t>(i)] = nullptr;
            else if (!s.convert)
                values[static_cast<std::size_t>(i)] = rf.ptr();
            else
            {
                field f(convRec.data(), tfds[kd.segments[i].fieldNum], t.fieldDefs());
                // Clears what the previous row left, so that a shorter value has no old bytes
                // behind it. Converted bytes last only until the next row, which is why each row's
                // values are handed over within its own pass.
                std::memset(f.ptr(), 0, s.len);
                f.setFVA(rf.getFVAstr());
                values[static_cast<std::size_t>(i)] = f.ptr();
            }
        }
        h->addSeekValue(values.data(), lens.data(), count, m_obj->m_seekCount);
    }
    if (t.stat())
        nstable::throwError("activeObject Join Query", &t);

    {
        imple.m_fds->setAliases(&m_obj->m_alias);
        allocatorBinding bind(t, rs.allocator(), imple);
        multiRecordAlocator* mra = t.mra();
        mra->setJoinType(outer ? 4 : 2);
        // Without a map, value set k stands for row k, the order in which the loop above supplied
        // them.
        if (grouped)
            mra->setJoinRowMap(&groups);
        t.find(nstable::findForword);
        // A key value without a match gives STATUS_NOT_FOUND_TI, which must not stop the fetch for
        // the remaining values; STATUS_EOF ends it.
        while (t.stat() == 0 || t.stat() == STATUS_NOT_FOUND_TI)
            t.findNext(true);
        if (!isReadEnd(t.stat()))
            nstable::throwError("join", t.stat());
        mra->setJoinRowMap(nullptr);
    }
    // An inner join drops the rows marked invalid. Going from the end keeps the open indexes
    // right: with rows 1 and 3 of 4 invalid, erasing row 3 leaves row 1 in place.
    if (!outer)
        for (int i = static_cast<int>(rs.size()) - 1; i >= 0; --i)
            if (rs[static_cast<unsigned int>(i)].isInvalidRecord())
                rs.erase(static_cast<unsigned int>(i));
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

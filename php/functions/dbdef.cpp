// The schema store of a database object: its definitions read, validated,
// written, added, deleted and renumbered, their field and key lists, the
// backup copy and the length queries.
//
// Views of a definition (and of a field, key or segment inside it) point
// into the store's blocks.  An operation that may move or free a block
// detaches every view into what moved: such a view then holds no object,
// so using it is a type error instead of a read of freed memory.
#include "php/functions/units.h"
#include "php/runtime/resources.h"

#include "db/protocol/qorp/client/database.h"
#include "db/protocol/qorp/client/dbdef.h"
#include "db/protocol/qorp/tabledef.h"

#include <cstring>
#include <vector>

namespace {

namespace qorp = hvn::db::protocol::qorp;
namespace client = hvn::db::protocol::qorp::client;
using namespace hvn::php;

// Casts without a check of its own: it relies on the argument having been declared as self, whose
// typeId is that of client::dbdef. Use it only on that argument.
client::dbdef& dd(const argValue& v)
{
    return *static_cast<client::dbdef*>(v.p);
}

// Narrows to the short that the store's calls take. A larger number wraps, for example 65537
// becomes 1, so the checks and the store calls must both go through num to speak of the same
// table.
short num(const argValue& v)
{
    return static_cast<short>(v.i);
}

// The address range of one loaded definition at a given moment. It owns nothing.
struct block
{
    // After an operation this may point to freed memory, so it is only compared as an address and
    // never read through.
    const char* at;
    std::size_t size;
};

// Takes a snapshot of the loaded definitions. The loop includes slot TABLE_NUM_TMP itself, so a
// block held there is tracked like that of an ordinary table; slots without a definition are left
// out.
std::vector<block> blocksOf(const client::dbdef& d)
{
    std::vector<block> list;
    for (int i = 0; i <= client::TABLE_NUM_TMP; ++i)
        if (const qorp::tabledef* t = d.loadedTableDef(i))
            list.push_back({reinterpret_cast<const char*>(t), static_cast<std::size_t>(t->size())});
    return list;
}

// Clears the pointer of each view that lies in the half-open range from..to. With a block at 1000
// of 200 bytes, a view at 1199 is detached and one at 1200 is kept. It searches the request's
// whole resource list, so it finds views no matter which PHP variables hold them, at a cost that
// grows with the number of live resources.
void detachViews(const char* from, const char* to)
{
    zval* entry;
    ZEND_HASH_FOREACH_VAL(&EG(regular_list), entry)
    {
        // moduleWrapper wants a zval, so a temporary one is put around the resource. ZVAL_RES adds
        // no reference, so there is nothing to release afterwards.
        zval z;
        ZVAL_RES(&z, Z_RES_P(entry));
        resourceWrapper* w = moduleWrapper(&z);
        const char* p = w ? static_cast<const char*>(w->ptr) : nullptr;
        // A resource for which moduleWrapper gives null is passed over, and so is a wrapper
        // without an owner, whatever its address. A view detached earlier holds null and falls
        // outside the range.
        if (w && w->owner && p >= from && p < to)
            w->ptr = nullptr;
    }
    ZEND_HASH_FOREACH_END();
}

// A block that is gone loses all its views; one resized in place keeps the
// view of its header, whose place never changes.
template <class Op>
void moving(client::dbdef& d, Op op)
{
    // Has to be taken before op runs, because the addresses and sizes of blocks that op frees
    // cannot be found out later.
    const std::vector<block> before = blocksOf(d);
    op();
    const std::vector<block> after = blocksOf(d);
    for (const block& b : before)
    {
        // Blocks are matched by address alone, not by table number, so a definition that merely
        // changes its number without moving keeps its views.
        const block* same = nullptr;
        for (const block& a : after)
            if (a.at == b.at)
                same = &a;
        // Three outcomes: no block at the old address detaches everything; the same address with
        // another size detaches what lies behind the header; the same address and size leaves all
        // views alone. If a block grows from 300 to 400 bytes in place, the range ends at the old
        // 300, as no earlier view can lie beyond it.
        if (!same)
            detachViews(b.at, b.at + b.size);
        else if (same->size != b.size)
            detachViews(b.at + qorp::TABLEDEF_HEADER_SIZE, b.at + b.size);
    }
}

// Numbers the store needs to name an existing entry are refused before it
// sees them: it indexes its arrays with them unchecked.
bool knownTable(client::dbdef& d, int table)
{
    // The range test comes first, so tableDefs is never asked for a number outside
    // 0..TABLE_NUM_TMP. The upper end is included because the temporary slot counts as a table
    // here.
    return table >= 0 && table <= client::TABLE_NUM_TMP && d.tableDefs(table) != nullptr;
}
// A field or key of an existing table; a position may also be the count.
bool knownEntry(client::dbdef& d, short table, short index, bool key, bool orEnd)
{
    // Returning here for an unknown table is what makes the pointer fetched next non-null.
    if (!knownTable(d, table) || index < 0)
        return false;
    const qorp::tabledef* t = d.tableDefs(table);
    const int count = key ? t->keyCount : t->fieldCount;
    // With three fields, 0 to 2 name a field and pass in both modes. 3 passes only with orEnd,
    // where it means inserting after the last one.
    return index < count || (orEnd && index == count);
}
// A refusal raises no PHP error: it only leaves a status in the store, which scripts read through
// dbdef_stat. Handlers that return a view set r.p to null first, so a refused call yields no
// object.
void refuse(client::dbdef& d)
{
    d.setStat(qorp::STATUS_INVALID_TABLE_IDX);
}

// self checks and converts the first argument of a row, while isStore below only helps an overload
// choose its row.
constexpr rowArg self = in(arg::self, typeId::t_p_hvn_client_dbdef);
constexpr variantTest isStore = is(test::object, typeId::t_p_hvn_client_dbdef);

// One row serves both overloads. n counts the store as well, so n > 2 means that the boolean was
// given; without it, true is passed.
const row updateRow = fn(
    "dbdef_updateTableDef",
    [](const argValue* a, int n, resultValue&) {
        client::dbdef& d = dd(a[0]);
        if (!knownTable(d, num(a[1])))
            return refuse(d);
        d.updateTableDef(num(a[1]), n > 2 ? a[2].b : true);
    },
    res::null, typeId::count, self, in(arg::integer), opt(arg::boolean));
const row reopenRow = fn(
    "dbdef_reopen",
    [](const argValue* a, int n, resultValue&) {
        client::dbdef& d = dd(a[0]);
        // Reopening can replace any loaded definition, so it runs inside moving like the edits do.
        // Without a mode argument the store is opened with QV_OPEN_READONLY.
        moving(d, [&] { d.reopen(n > 1 ? static_cast<char>(a[1].i) : static_cast<char>(qorp::QV_OPEN_READONLY)); });
    },
    res::null, typeId::count, self, opt(arg::integer));

}  // namespace

// Detaches the views of all loaded definitions and then those of the store itself. It must be
// called while the store still exists, since blocksOf reads from it.
void hvn::php::detachStoreViews(void* store)
{
    if (!store)
        return;
    for (const block& b : blocksOf(*static_cast<client::dbdef*>(store)))
        detachViews(b.at, b.at + b.size);
    // A range of one byte matches just the views whose pointer is the store's own address.
    detachViews(static_cast<const char*>(store), static_cast<const char*>(store) + 1);
}

// The store lives as long as its database object, which its views keep.
QV_FUNCTION(database_dbdef, "database_dbdef",
            [](const argValue* a, int, resultValue& r) { r.p = static_cast<client::database*>(a[0].p)->dbDef(); },
            res::view, typeId::t_p_hvn_client_dbdef, in(arg::self, typeId::t_p_hvn_client_database))
QV_FUNCTION(dbdef_tablecount, "dbdef_tableCount",
            [](const argValue* a, int, resultValue& r) { r.i = dd(a[0]).tableCount(); },
            res::integer, typeId::count, self)
QV_FUNCTION(dbdef_openmode, "dbdef_openMode",
            [](const argValue* a, int, resultValue& r) { r.i = dd(a[0]).openMode(); },
            res::integer, typeId::count, self)
QV_FUNCTION(dbdef_mode, "dbdef_mode",
            [](const argValue* a, int, resultValue& r) { r.i = dd(a[0]).mode(); },
            res::integer, typeId::count, self)
QV_FUNCTION(dbdef_stat, "dbdef_stat",
            [](const argValue* a, int, resultValue& r) { r.i = dd(a[0]).stat(); },
            res::integer, typeId::count, self)
QV_FUNCTION(dbdef_statmsg, "dbdef_statMsg",
            [](const argValue* a, int, resultValue& r) {
                // The text must outlive this lambda, as r.s only points to it. Each thread has its
                // own buffer, and the next call on that thread overwrites it.
                static thread_local char buffer[1024];
                // Clearing first means that an earlier message cannot show through and that a
                // message left unwritten reads as an empty string.
                std::memset(buffer, 0, sizeof buffer);
                dd(a[0]).statMsg(buffer);
                buffer[sizeof buffer - 1] = 0;
                r.s = buffer;
            },
            res::text, typeId::count, self)
QV_FUNCTION(dbdef_version, "dbdef_version",
            [](const argValue* a, int, resultValue& r) { r.i = dd(a[0]).version(); },
            res::integer, typeId::count, self)
QV_FUNCTION(dbdef_setversion, "dbdef_setVersion",
            [](const argValue* a, int, resultValue&) { dd(a[0]).setVersion(static_cast<int>(a[1].i)); },
            res::null, typeId::count, self, in(arg::integer))
QV_FUNCTION(dbdef_tabledefs, "dbdef_tableDefs",
            [](const argValue* a, int, resultValue& r) {
                const int table = static_cast<int>(a[1].i);
                // A negative number gives null without asking the store, and the status is left as
                // it was.
                r.p = table < 0 ? nullptr : dd(a[0]).tableDefs(table);
            },
            res::view, typeId::t_p_hvn_tabledef, self, in(arg::integer))
QV_FUNCTION(dbdef_tablenumbyname, "dbdef_tableNumByName",
            [](const argValue* a, int, resultValue& r) { r.i = a[1].s ? dd(a[0]).tableNumByName(a[1].s) : -1; },
            res::integer, typeId::count, self, in(arg::text))
QV_FUNCTION(dbdef_fieldnumbyname, "dbdef_fieldNumByName",
            [](const argValue* a, int, resultValue& r) {
                client::dbdef& d = dd(a[0]);
                // A null name or an unknown table gives -1 and does not touch the store's status,
                // unlike the refused edits further down.
                r.i = a[2].s && knownTable(d, num(a[1])) ? d.fieldNumByName(num(a[1]), a[2].s) : -1;
            },
            res::integer, typeId::count, self, in(arg::integer), in(arg::text))
QV_FUNCTION(dbdef_findkeynumbyfieldnum, "dbdef_findKeynumByFieldNum",
            [](const argValue* a, int, resultValue& r) {
                client::dbdef& d = dd(a[0]);
                r.i = knownTable(d, num(a[1])) ? d.findKeynumByFieldNum(num(a[1]), num(a[2])) : -1;
            },
            res::integer, typeId::count, self, in(arg::integer), in(arg::integer))
QV_FUNCTION(dbdef_fieldvalidlength, "dbdef_fieldValidLength",
            [](const argValue* a, int, resultValue& r) {
                // A static function, so the store argument is required by the signature but has no
                // influence on the answer. The type is cut to one byte: 256 would be taken as 0.
                r.u = client::dbdef::fieldValidLength(static_cast<qorp::eFieldQuery>(a[1].i),
                                                      static_cast<unsigned char>(a[2].i));
            },
            res::uint32, typeId::count, self, in(arg::integer), in(arg::integer))
QV_FUNCTION(dbdef_validatetabledef, "dbdef_validateTableDef",
            [](const argValue* a, int, resultValue& r) {
                client::dbdef& d = dd(a[0]);
                if (!knownTable(d, num(a[1])))
                {
                    // The code is both stored and returned, so a script sees the same failure from
                    // the result and from dbdef_stat.
                    refuse(d);
                    r.i = qorp::STATUS_INVALID_TABLE_IDX;
                    return;
                }
                r.i = d.validateTableDef(num(a[1]));
            },
            res::integer, typeId::count, self, in(arg::integer))
QV_OVERLOAD(dbdef_updatetabledef, "dbdef_updateTableDef",
            when(updateRow, isStore, is(test::isLong)),
            when(updateRow, isStore, is(test::isLong), is(test::isBool)))
// Only the header is taken, so the store gets it without field and key
// counts that would describe arrays it does not have.
QV_FUNCTION(dbdef_inserttable, "dbdef_insertTable",
            [](const argValue* a, int, resultValue&) {
                qorp::tabledef header;
                // Copies no more than the header, so the fields and keys behind it are not read.
                // The counts are reset after this copy because it brings the source's counts
                // along.
                std::memcpy(static_cast<void*>(&header), a[1].p, qorp::TABLEDEF_HEADER_SIZE);
                header.fieldCount = 0;
                header.keyCount = 0;
                dd(a[0]).insertTable(&header);
            },
            res::null, typeId::count, self, in(arg::objectRef, typeId::t_p_hvn_tabledef))
QV_FUNCTION(dbdef_deletetable, "dbdef_deleteTable",
            [](const argValue* a, int, resultValue&) {
                client::dbdef& d = dd(a[0]);
                if (!knownTable(d, num(a[1])))
                    return refuse(d);
                // The deleted block is absent from the second snapshot, which is how its table,
                // field and key views all get detached.
                moving(d, [&] { d.deleteTable(num(a[1])); });
            },
            res::null, typeId::count, self, in(arg::integer))
QV_FUNCTION(dbdef_renumbertable, "dbdef_renumberTable",
            [](const argValue* a, int, resultValue&) {
                client::dbdef& d = dd(a[0]);
                // The old number must name a definition; the new one names a place that need not
                // have one yet, so only its sign is tested.
                if (!knownTable(d, num(a[1])) || num(a[2]) < 0)
                    return refuse(d);
                moving(d, [&] { d.renumberTable(num(a[1]), num(a[2])); });
            },
            res::null, typeId::count, self, in(arg::integer), in(arg::integer))
QV_FUNCTION(dbdef_insertfield, "dbdef_insertField",
            [](const argValue* a, int, resultValue& r) {
                client::dbdef& d = dd(a[0]);
                const short table = num(a[1]), pos = num(a[2]);
                r.p = nullptr;
                if (!knownEntry(d, table, pos, false, true))
                    return refuse(d);
                // The new field's pointer is set inside moving and cannot be cleared by it: only
                // registered resources are detached, and this result has not become one yet.
                moving(d, [&] { r.p = d.insertField(table, pos); });
            },
            res::view, typeId::t_p_hvn_fielddef, self, in(arg::integer), in(arg::integer))
QV_FUNCTION(dbdef_deletefield, "dbdef_deleteField",
            [](const argValue* a, int, resultValue&) {
                client::dbdef& d = dd(a[0]);
                const short table = num(a[1]), field = num(a[2]);
                // orEnd is false here, since the position after the last field holds nothing to
                // delete.
                if (!knownEntry(d, table, field, false, false))
                    return refuse(d);
                moving(d, [&] { d.deleteField(table, field); });
            },
            res::null, typeId::count, self, in(arg::integer), in(arg::integer))
QV_FUNCTION(dbdef_insertkey, "dbdef_insertKey",
            [](const argValue* a, int, resultValue& r) {
                client::dbdef& d = dd(a[0]);
                const short table = num(a[1]), pos = num(a[2]);
                r.p = nullptr;
                // The same test as for fields, but with key set, so the position is measured
                // against keyCount.
                if (!knownEntry(d, table, pos, true, true))
                    return refuse(d);
                moving(d, [&] { r.p = d.insertKey(table, pos); });
            },
            res::view, typeId::t_p_hvn_keydef, self, in(arg::integer), in(arg::integer))
QV_FUNCTION(dbdef_deletekey, "dbdef_deleteKey",
            [](const argValue* a, int, resultValue&) {
                client::dbdef& d = dd(a[0]);
                const short table = num(a[1]), key = num(a[2]);
                if (!knownEntry(d, table, key, true, false))
                    return refuse(d);
                moving(d, [&] { d.deleteKey(table, key); });
            },
            res::null, typeId::count, self, in(arg::integer), in(arg::integer))
QV_FUNCTION(dbdef_pushbackup, "dbdef_pushBackup",
            [](const argValue* a, int, resultValue&) {
                client::dbdef& d = dd(a[0]);
                if (!knownTable(d, num(a[1])))
                    return refuse(d);
                moving(d, [&] { d.pushBackup(num(a[1])); });
            },
            res::null, typeId::count, self, in(arg::integer))
QV_FUNCTION(dbdef_popbackup, "dbdef_popBackup",
            [](const argValue* a, int, resultValue&) {
                client::dbdef& d = dd(a[0]);
                // knownTable is not used, so a table that has no definition at the moment is
                // accepted too. TABLE_NUM_TMP itself is refused here, although pushBackup accepts
                // it when it holds a definition.
                if (num(a[1]) < 0 || num(a[1]) >= client::TABLE_NUM_TMP)
                    return refuse(d);
                moving(d, [&] { d.popBackup(num(a[1])); });
            },
            res::null, typeId::count, self, in(arg::integer))
QV_FUNCTION(dbdef_synchronizeseverschema, "dbdef_synchronizeSeverSchema",
            [](const argValue* a, int, resultValue&) {
                client::dbdef& d = dd(a[0]);
                // Only the range is tested, so a table without a definition passes, and
                // TABLE_NUM_TMP is included, unlike in popBackup.
                if (num(a[1]) < 0 || num(a[1]) > client::TABLE_NUM_TMP)
                    return refuse(d);
                moving(d, [&] { d.synchronizeSeverSchema(num(a[1])); });
            },
            res::null, typeId::count, self, in(arg::integer))
QV_OVERLOAD(dbdef_reopen, "dbdef_reopen",
            when(reopenRow, isStore), when(reopenRow, isStore, is(test::isLong)))

#include "php/functions/dbdef_arginfo.h"

const zend_function_entry* const hvn::php::dbdefFunctions = ext_functions;

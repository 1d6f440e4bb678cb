/*
 * Answers from one constant table how an owned object of a wrapped type ends and which other types
 * may stand in for it. Each row of g_types joins a type's mangled name, release kind, end function
 * and cast list; typeId is the index into it, so the rows must keep the enum's order. Objects
 * travel as void*, and the small templates below restore the static type before they delete,
 * release or adjust. castTo reads the row of the expected type, while an object's end is read from
 * the row of its own type. Nothing here changes at run time, so no lock is needed.
 */
#include "php/runtime/typeTable.h"

#include "db/protocol/qorp/bitset.h"
#include "db/protocol/qorp/bookmark.h"
#include "db/protocol/qorp/btrDate.h"
#include "db/protocol/qorp/btrTimeStamp.h"
#include "db/protocol/qorp/btrVersion.h"
#include "db/protocol/qorp/client/binlogPos.h"
#include "db/protocol/qorp/client/database.h"
#include "db/protocol/qorp/client/dbdef.h"
#include "db/protocol/qorp/client/field.h"
#include "db/protocol/qorp/client/fielddefs.h"
#include "db/protocol/qorp/client/fieldsBase.h"
#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/client/query.h"
#include "db/protocol/qorp/client/table.h"
#include "php/runtime/tableRegistry.h"
#include "db/protocol/qorp/fielddef.h"
#include "db/protocol/qorp/flags.h"
#include "db/protocol/qorp/keydef.h"
#include "db/protocol/qorp/tabledef.h"
#include "rtl/benchmark.h"

#include <cstring>
#include <iterator>

namespace hvn {
namespace php {
namespace {

namespace qorp = hvn::db::protocol::qorp;

// Gives delete the plain void(void*) shape that typeDescriptor::free needs. The pointer must have
// become void* from exactly a T*, since the cast back does no adjustment; a base or derived
// pointer stored under the wrong type id would be deleted at the wrong address or with the wrong
// destructor. NULL is harmless, as delete ignores it.
template <class T>
void deleteAs(void* p)
{
    delete static_cast<T*>(p);
}

// For classes that end through their own release() instead of delete. The same rule on the exact
// type holds, but here NULL must not come in, because a member function is called on it.
template <class T>
void releaseAs(void* p)
{
    static_cast<T*>(p)->release();
}

// Tables given to PHP end through the registry (newest registration, live table).
void releaseTableAs(void* p)
{
    // The inner cast restores the table pointer and the outer one moves it to its nstable part;
    // going from void* straight to nstable* would skip that move. The registry compares plain
    // addresses, so a table has to be registered by this same nstable address. Under another
    // address no entry is found, unregisterTablePtr returns true and the table is not released.
    releaseTable(static_cast<qorp::client::nstable*>(static_cast<qorp::client::table*>(p)));
}

// Makes the pointer adjustment for one pair of classes. If Base lies 8 bytes into Derived, an
// object at 0x1000 gives 0x1008; if it lies at the start, the address stays the same, and NULL
// stays NULL. Derived comes first in the argument list: static_cast also compiles from base to
// derived, so with the two swapped the compiler may accept the line and the offset goes the wrong
// way.
template <class Derived, class Base>
void* upcast(void* p)
{
    // Two casts are needed because void* carries no class layout: only the step from Derived* to
    // Base* can apply the offset.
    return static_cast<Base*>(static_cast<Derived*>(p));
}

// Accepted types.  An adjustment of NULL on a class that does not exist yet
// is a slot: the class's own layer puts its base-class adjustment here.
const typeCast castsp_hvn_client_nsdatabase[] = {
    {typeId::t_p_hvn_client_database, &upcast<qorp::client::database, qorp::client::nsdatabase>},
};

// A fielddefs resource may own its object, whereas fieldShare's row is wrapperOnly. Being accepted
// here changes nothing about ownership: the list only yields a pointer for the call, and the
// object still ends by the fielddefs row.
const typeCast castsp_hvn_client_fieldShare[] = {
    {typeId::t_p_hvn_client_fielddefs, &upcast<qorp::client::fielddefs, qorp::client::fieldShare>},
};

// castTo searches just the list of the expected type and doesn't follow the lists of the types it
// finds there. So indirect subtypes are written out too: avg stands here although it is also in
// the lists of query, recordsetQuery, groupFuncBase and sum. Leaving it out here would make an avg
// resource fail wherever a queryBase is expected.
const typeCast castsp_hvn_client_queryBase[] = {
    {typeId::t_p_hvn_client_query, &upcast<qorp::client::query, qorp::client::queryBase>},
    {typeId::t_p_hvn_client_recordsetQuery, nullptr},
    {typeId::t_p_hvn_client_groupFuncBase, nullptr},
    {typeId::t_p_hvn_client_sum, nullptr},
    {typeId::t_p_hvn_client_count, nullptr},
    {typeId::t_p_hvn_client_avg, nullptr},
    {typeId::t_p_hvn_client_min, nullptr},
    {typeId::t_p_hvn_client_max, nullptr},
    {typeId::t_p_hvn_client_first, nullptr},
    {typeId::t_p_hvn_client_last, nullptr},
};

// A dbdef resource holds a dbdef pointer, which upcast moves to its nstable part. The nstable row
// itself is wrapperOnly, so a resource of type nstable doesn't end its object, while an object
// accepted through this list still ends as its own row says.
const typeCast castsp_hvn_client_nstable[] = {
    {typeId::t_p_hvn_client_table, nullptr},
    {typeId::t_p_hvn_client_dbdef, &upcast<qorp::client::dbdef, qorp::client::nstable>},
    {typeId::t_p_hvn_client_connMgr, nullptr},
};

// Narrower than the list of groupFuncBase: avg, min and max pass as a sum, but count, first and
// last don't. With sum expected and count given, castTo runs through these three entries and
// returns false.
const typeCast castsp_hvn_client_sum[] = {
    {typeId::t_p_hvn_client_avg, nullptr},
    {typeId::t_p_hvn_client_min, nullptr},
    {typeId::t_p_hvn_client_max, nullptr},
};

// writableRecord is also named in the lists of fieldsBase and refarymem, because each expected
// type is looked up on its own.
const typeCast castsp_hvn_client_memoryRecord[] = {
    {typeId::t_p_hvn_client_writableRecord, nullptr},
};

// Equal to the list of query without recordsetQuery itself. A type never needs to be in its own
// list, since castTo accepts equal ids before it looks at any entry.
const typeCast castsp_hvn_client_recordsetQuery[] = {
    {typeId::t_p_hvn_client_groupFuncBase, nullptr},
    {typeId::t_p_hvn_client_sum, nullptr},
    {typeId::t_p_hvn_client_count, nullptr},
    {typeId::t_p_hvn_client_avg, nullptr},
    {typeId::t_p_hvn_client_min, nullptr},
    {typeId::t_p_hvn_client_max, nullptr},
    {typeId::t_p_hvn_client_first, nullptr},
    {typeId::t_p_hvn_client_last, nullptr},
};

// The lists shrink by one from type to type: queryBase has 10 entries, query 9, recordsetQuery 8
// and groupFuncBase 7. A further function type that all of them should accept needs an entry in
// each of the four.
const typeCast castsp_hvn_client_query[] = {
    {typeId::t_p_hvn_client_recordsetQuery, nullptr},
    {typeId::t_p_hvn_client_groupFuncBase, nullptr},
    {typeId::t_p_hvn_client_sum, nullptr},
    {typeId::t_p_hvn_client_count, nullptr},
    {typeId::t_p_hvn_client_avg, nullptr},
    {typeId::t_p_hvn_client_min, nullptr},
    {typeId::t_p_hvn_client_max, nullptr},
    {typeId::t_p_hvn_client_first, nullptr},
    {typeId::t_p_hvn_client_last, nullptr},
};

const typeCast castsp_hvn_fielddef_tT_64_t[] = {
    {typeId::t_p_hvn_fielddef, nullptr},
};

// The innermost of the four nested query lists. An adjustment put in here serves groupFuncBase
// only: the same source type needs another upcast instance in the list of query or queryBase,
// because the target class, and with it possibly the offset, is a different one.
const typeCast castsp_hvn_client_groupFuncBase[] = {
    {typeId::t_p_hvn_client_sum, nullptr},
    {typeId::t_p_hvn_client_count, nullptr},
    {typeId::t_p_hvn_client_avg, nullptr},
    {typeId::t_p_hvn_client_min, nullptr},
    {typeId::t_p_hvn_client_max, nullptr},
    {typeId::t_p_hvn_client_first, nullptr},
    {typeId::t_p_hvn_client_last, nullptr},
};

// The three types here are repeated in the list of refarymem, where the target is another class. A
// change to this list usually has to be made there too.
const typeCast castsp_hvn_client_fieldsBase[] = {
    {typeId::t_p_hvn_client_fields, nullptr},
    {typeId::t_p_hvn_client_memoryRecord, nullptr},
    {typeId::t_p_hvn_client_writableRecord, nullptr},
};

// idatabaseManager has no resource type of its own, so its row serves only as an expected type,
// and this list decides which resources can satisfy it.
const typeCast castsp_hvn_client_idatabaseManager[] = {
    {typeId::t_p_hvn_client_pooledDbManager, nullptr},
};

// Reaches one level above fieldsBase, so it names fieldsBase, its three accepted types and
// autoMemory. The first entry goes from fieldsBase to refarymem directly; nothing chains it to the
// entries of the fieldsBase list. Both refarymem and autoMemory are unregistered, so neither is
// the type of a resource.
const typeCast castsp_hvn_client_refarymem[] = {
    {typeId::t_p_hvn_client_fieldsBase, &upcast<qorp::client::fieldsBase, qorp::client::refarymem>},
    {typeId::t_p_hvn_client_fields, nullptr},
    {typeId::t_p_hvn_client_memoryRecord, nullptr},
    {typeId::t_p_hvn_client_writableRecord, nullptr},
    {typeId::t_p_hvn_client_autoMemory, nullptr},
};

// Release and delete kinds name their operation; "pending" marks the slot
// of a class that is not part of the library yet.  The guarded release of
// tables is tableRegistry.h's releaseTable.
const typeDescriptor g_types[] = {
    {typeId::t_p_iterator, "_p_iterator", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_boost_shared_ptrT_hvn_client_idatabaseManager_t, "_p_boost__shared_ptrT_hvn__client__idatabaseManager_t", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_boost_shared_ptrT_hvn_client_table_t, "_p_boost__shared_ptrT_hvn__client__table_t", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_boost_shared_ptrT_hvn_client_database_t, "_p_boost__shared_ptrT_hvn__client__database_t", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_boost_shared_ptrT_hvn_client_filter_t, "_p_boost__shared_ptrT_hvn__client__filter_t", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_hvn_client_nsdatabase, "_p_hvn__client__nsdatabase", releaseKind::release, &releaseAs<qorp::client::nsdatabase>, castsp_hvn_client_nsdatabase, std::size(castsp_hvn_client_nsdatabase)},
    {typeId::t_p_hvn_client_dbdef, "_p_hvn__client__dbdef", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_hvn_client_fieldShare, "_p_hvn__client__fieldShare", releaseKind::wrapperOnly, nullptr, castsp_hvn_client_fieldShare, std::size(castsp_hvn_client_fieldShare)},
    {typeId::t_p_hvn_fielddef_tT_20_t, "_p_hvn__fielddef_tT_20_t", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_unsigned_short, "_p_unsigned_short", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_short, "_p_short", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_boost_timer, "_p_boost__timer", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_p_hvn_client_fieldsBase, "_p_p_hvn__client__fieldsBase", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_void, "_p_void", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_p_void, "_p_p_void", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_int, "_p_int", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_hvn_client_queryBase, "_p_hvn__client__queryBase", releaseKind::wrapperOnly, nullptr, castsp_hvn_client_queryBase, std::size(castsp_hvn_client_queryBase)},
    {typeId::t_p_std_tstring, "_p_std___tstring", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_preparedQuery, "_p_preparedQuery", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_hvn_client_nstable, "_p_hvn__client__nstable", releaseKind::wrapperOnly, nullptr, castsp_hvn_client_nstable, std::size(castsp_hvn_client_nstable)},
    {typeId::t_p_hvn_client_filterdIteratorT_hvn_client_tableIteratorT_indexRvFindNavi_t_t, "_p_hvn__client__filterdIteratorT_hvn__client__tableIteratorT_indexRvFindNavi_t_t", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_hvn_client_filterdIteratorT_hvn_client_tableIteratorT_stepRvNavi_t_t, "_p_hvn__client__filterdIteratorT_hvn__client__tableIteratorT_stepRvNavi_t_t", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_hvn_client_filterdIteratorT_hvn_client_tableIteratorT_indexRvNavi_t_t, "_p_hvn__client__filterdIteratorT_hvn__client__tableIteratorT_indexRvNavi_t_t", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_hvn_client_filterdIteratorT_hvn_client_tableIteratorT_indexFindNavi_t_t, "_p_hvn__client__filterdIteratorT_hvn__client__tableIteratorT_indexFindNavi_t_t", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_hvn_client_filterdIteratorT_hvn_client_tableIteratorT_stepNavi_t_t, "_p_hvn__client__filterdIteratorT_hvn__client__tableIteratorT_stepNavi_t_t", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_hvn_client_filterdIteratorT_hvn_client_tableIteratorT_indexNavi_t_t, "_p_hvn__client__filterdIteratorT_hvn__client__tableIteratorT_indexNavi_t_t", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_int, "_int", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_char, "_p_char", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_hvn_client_writableRecord, "_p_hvn__client__writableRecord", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_hvn_client_tableIteratorT_stepRvNavi_t, "_p_hvn__client__tableIteratorT_stepRvNavi_t", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_hvn_client_tableIteratorT_indexRvFindNavi_t, "_p_hvn__client__tableIteratorT_indexRvFindNavi_t", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_hvn_client_tableIteratorT_indexRvNavi_t, "_p_hvn__client__tableIteratorT_indexRvNavi_t", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_hvn_client_tableIteratorT_stepNavi_t, "_p_hvn__client__tableIteratorT_stepNavi_t", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_hvn_client_tableIteratorT_indexFindNavi_t, "_p_hvn__client__tableIteratorT_indexFindNavi_t", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_hvn_client_tableIteratorT_indexNavi_t, "_p_hvn__client__tableIteratorT_indexNavi_t", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_hvn_client_snapshotT_hvn_client_idatabaseManager_p_t, "_p_hvn__client__snapshotT_hvn__client__idatabaseManager_p_t", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_f_unsigned_short_p_void_p_void_p_unsigned_int_p_void_unsigned_short_char_p_unsigned_char_short, "_p_f_unsigned_short_p_void_p_void_p_unsigned_int_p_void_unsigned_short_char_p_unsigned_char__short", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_HWND, "_p_HWND", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_hvn_client_snapshotT_boost_shared_ptrT_hvn_client_database_t_t, "_p_hvn__client__snapshotT_boost__shared_ptrT_hvn__client__database_t_t", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_bool, "_bool", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_boost_functionT_int_fhvn_client_fields_const_RF_t, "_p_boost__functionT_int_fhvn__client__fields_const_RF_t", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_unsigned_int, "_p_unsigned_int", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_unsigned_char, "_p_unsigned_char", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_hvn_client_fields, "_p_hvn__client__fields", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_std_vectorT_hvn_client_fieldsBase_p_t_iterator, "_p_std__vectorT_hvn__client__fieldsBase_p_t__iterator", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_hvn_client_transactionT_boost_shared_ptrT_hvn_client_idatabaseManager_t_t, "_p_hvn__client__transactionT_boost__shared_ptrT_hvn__client__idatabaseManager_t_t", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_hvn_client_transactionT_boost_shared_ptrT_hvn_client_database_t_t, "_p_hvn__client__transactionT_boost__shared_ptrT_hvn__client__database_t_t", releaseKind::wrapperOnly, nullptr, nullptr, 0},
    {typeId::t_p_hvn_client_table, "_p_hvn__client__table", releaseKind::release, &releaseTableAs, nullptr, 0},
    {typeId::t_p_hvn_client_database, "_p_hvn__client__database", releaseKind::release, &releaseAs<qorp::client::database>, nullptr, 0},
    {typeId::t_p_hvn_client_recordset, "_p_hvn__client__recordset", releaseKind::release, nullptr /* pending */, nullptr, 0},
    {typeId::t_p_hvn_client_groupQuery, "_p_hvn__client__groupQuery", releaseKind::release, nullptr /* pending */, nullptr, 0},
    {typeId::t_p_hvn_client_count, "_p_hvn__client__count", releaseKind::release, nullptr /* pending */, nullptr, 0},
    {typeId::t_p_hvn_client_sum, "_p_hvn__client__sum", releaseKind::release, nullptr /* pending */, castsp_hvn_client_sum, std::size(castsp_hvn_client_sum)},
    {typeId::t_p_hvn_client_first, "_p_hvn__client__first", releaseKind::release, nullptr /* pending */, nullptr, 0},
    {typeId::t_p_hvn_client_last, "_p_hvn__client__last", releaseKind::release, nullptr /* pending */, nullptr, 0},
    {typeId::t_p_hvn_client_avg, "_p_hvn__client__avg", releaseKind::release, nullptr /* pending */, nullptr, 0},
    {typeId::t_p_hvn_client_fieldNames, "_p_hvn__client__fieldNames", releaseKind::release, nullptr /* pending */, nullptr, 0},
    {typeId::t_p_hvn_client_fielddefs, "_p_hvn__client__fielddefs", releaseKind::release, &releaseAs<qorp::client::fielddefs>, nullptr, 0},
    {typeId::t_p_hvn_client_max, "_p_hvn__client__max", releaseKind::release, nullptr /* pending */, nullptr, 0},
    {typeId::t_p_hvn_client_memoryRecord, "_p_hvn__client__memoryRecord", releaseKind::release, nullptr /* pending */, castsp_hvn_client_memoryRecord, std::size(castsp_hvn_client_memoryRecord)},
    {typeId::t_p_hvn_client_min, "_p_hvn__client__min", releaseKind::release, nullptr /* pending */, nullptr, 0},
    {typeId::t_p_hvn_client_recordsetQuery, "_p_hvn__client__recordsetQuery", releaseKind::release, nullptr /* pending */, castsp_hvn_client_recordsetQuery, std::size(castsp_hvn_client_recordsetQuery)},
    {typeId::t_p_hvn_client_activeTable, "_p_hvn__client__activeTable", releaseKind::release, nullptr /* pending */, nullptr, 0},
    {typeId::t_p_hvn_client_query, "_p_hvn__client__query", releaseKind::release, &releaseAs<qorp::client::query>, castsp_hvn_client_query, std::size(castsp_hvn_client_query)},
    {typeId::t_p_hvn_client_connMgr, "_p_hvn__client__connMgr", releaseKind::release, nullptr /* pending */, nullptr, 0},
    {typeId::t_p_hvn_fielddef_tT_64_t, "_p_hvn__fielddef_tT_64_t", releaseKind::destroy, &deleteAs<qorp::fielddef_t_my>, castsp_hvn_fielddef_tT_64_t, std::size(castsp_hvn_fielddef_tT_64_t)},
    {typeId::t_p_hvn_client_pooledDbManager, "_p_hvn__client__pooledDbManager", releaseKind::destroy, nullptr /* pending */, nullptr, 0},
    {typeId::t_p_hvn_client_sortField, "_p_hvn__client__sortField", releaseKind::destroy, nullptr /* pending */, nullptr, 0},
    {typeId::t_p_hvn_tabledef, "_p_hvn__tabledef", releaseKind::destroy, &deleteAs<qorp::tabledef>, nullptr, 0},
    {typeId::t_p_hvn_client_groupFuncBase, "_p_hvn__client__groupFuncBase", releaseKind::destroy, nullptr /* pending */, castsp_hvn_client_groupFuncBase, std::size(castsp_hvn_client_groupFuncBase)},
    {typeId::t_p_hvn_bitset, "_p_hvn__bitset", releaseKind::destroy, &deleteAs<qorp::bitset>, nullptr, 0},
    {typeId::t_p_hvn_client_fieldsBase, "_p_hvn__client__fieldsBase", releaseKind::destroy, &deleteAs<qorp::client::fieldsBase>, castsp_hvn_client_fieldsBase, std::size(castsp_hvn_client_fieldsBase)},
    {typeId::t_p_hvn_FLAGS, "_p_hvn__FLAGS", releaseKind::destroy, &deleteAs<qorp::FLAGS>, nullptr, 0},
    {typeId::t_p_hvn_fielddef, "_p_hvn__fielddef", releaseKind::destroy, &deleteAs<qorp::fielddef>, nullptr, 0},
    {typeId::t_p_hvn_btrVersion, "_p_hvn__btrVersion", releaseKind::destroy, &deleteAs<qorp::btrVersion>, nullptr, 0},
    {typeId::t_p_hvn_btrDate, "_p_hvn__btrDate", releaseKind::destroy, &deleteAs<qorp::btrDate>, nullptr, 0},
    {typeId::t_p_hvn_client_preparedQuery, "_p_hvn__client__preparedQuery", releaseKind::destroy, nullptr /* pending */, nullptr, 0},
    {typeId::t_p_hvn_client_field, "_p_hvn__client__field", releaseKind::destroy, &deleteAs<qorp::client::field>, nullptr, 0},
    {typeId::t_p_hvn_btrTimeStamp, "_p_hvn__btrTimeStamp", releaseKind::destroy, &deleteAs<qorp::btrTimeStamp>, nullptr, 0},
    {typeId::t_p_hvn_keySegment, "_p_hvn__keySegment", releaseKind::destroy, &deleteAs<qorp::keySegment>, nullptr, 0},
    {typeId::t_p_hvn_client_connectParams, "_p_hvn__client__connectParams", releaseKind::destroy, nullptr /* pending */, nullptr, 0},
    {typeId::t_p_hvn_btrDateTime, "_p_hvn__btrDateTime", releaseKind::destroy, &deleteAs<qorp::btrDateTime>, nullptr, 0},
    {typeId::t_p_hvn_rtl_benchmark, "_p_hvn__rtl__benchmark", releaseKind::destroy, &deleteAs<hvn::rtl::benchmark>, nullptr, 0},
    {typeId::t_p_hvn_btrTime, "_p_hvn__btrTime", releaseKind::destroy, &deleteAs<qorp::btrTime>, nullptr, 0},
    {typeId::t_p_hvn_btrVersions, "_p_hvn__btrVersions", releaseKind::destroy, &deleteAs<qorp::btrVersions>, nullptr, 0},
    {typeId::t_p_hvn_client_sortFields, "_p_hvn__client__sortFields", releaseKind::destroy, nullptr /* pending */, nullptr, 0},
    {typeId::t_p_hvn_keydef, "_p_hvn__keydef", releaseKind::destroy, &deleteAs<qorp::keydef>, nullptr, 0},
    {typeId::t_p_BOOKMARK, "_p_BOOKMARK", releaseKind::destroy, &deleteAs<::BOOKMARK>, nullptr, 0},
    {typeId::t_p_hvn_client_binlogPos, "_p_hvn__client__binlogPos", releaseKind::destroy, &deleteAs<qorp::client::binlogPos>, nullptr, 0},
    {typeId::t_p_hvn_db_quorvella_connection_record, "_p_hvn__db__quorvella__connection__record", releaseKind::destroy, nullptr /* pending */, nullptr, 0},
    {typeId::t_p_hvn_client_connMgr_records, "_p_hvn__client__connMgr__records", releaseKind::destroy, nullptr /* pending */, nullptr, 0},
    {typeId::t_p_hvn_client_autoMemory, "_p_hvn__client__autoMemory", releaseKind::unregistered, nullptr, nullptr, 0},
    {typeId::t_p_hvn_client_idatabaseManager, "_p_hvn__client__idatabaseManager", releaseKind::unregistered, nullptr, castsp_hvn_client_idatabaseManager, std::size(castsp_hvn_client_idatabaseManager)},
    {typeId::t_p_hvn_client_refarymem, "_p_hvn__client__refarymem", releaseKind::unregistered, nullptr, castsp_hvn_client_refarymem, std::size(castsp_hvn_client_refarymem)},
    {typeId::t_p_p_hvn_client_fields, "_p_p_hvn__client__fields", releaseKind::unregistered, nullptr, nullptr, 0},
    {typeId::t_p_p_hvn_client_memoryRecord, "_p_p_hvn__client__memoryRecord", releaseKind::unregistered, nullptr, nullptr, 0},
    {typeId::t_p_p_hvn_client_writableRecord, "_p_p_hvn__client__writableRecord", releaseKind::unregistered, nullptr, nullptr, 0},
    {typeId::t_p_p_char, "_p_p_char", releaseKind::unregistered, nullptr, nullptr, 0},
    {typeId::t_p_qrvVersiton, "_p_qrvVersiton", releaseKind::unregistered, nullptr, nullptr, 0},
};
// Counts the rows but can't see their order. Two swapped rows still compile, and descriptor()
// would then hand out the wrong end function and cast list. A new type therefore goes to the same
// position in the enum and in the table; one with a resource type belongs before the eight
// unregistered rows, and registeredTypeCount grows with it.
static_assert(std::size(g_types) == typeCount, "one descriptor per type");

}  // namespace

// A plain array access without a range check: the id must be below typeId::count. nsdatabase, for
// example, has the value 5 and gets the sixth row, while count itself is 99, one past the last
// row. The reference stays valid for the whole run, as the table is static.
const typeDescriptor& descriptor(typeId id)
{
    return g_types[static_cast<std::size_t>(id)];
}

// Works in three steps: drop the pointer prefix, turn each double underscore into "::", then write
// the shortened namespace in full. "_p_hvn__client__database" becomes "hvn__client__database",
// then "hvn::client::database", and ends as "hvn::db::protocol::qorp::client::database". The
// string is built anew on each call and the descriptor stays untouched.
std::string qualifiedName(const typeDescriptor& d)
{
    std::string s = d.name;
    // Only one leading prefix goes. "_p_p_void" gives "p_void", and "_int", which has no such
    // prefix, keeps its underscore.
    if (s.compare(0, 3, "_p_") == 0)
        s.erase(0, 3);
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i)
    {
        // On the last character compare sees just one character, so it can't match and nothing is
        // read past the end. Single underscores are copied as they are. Of three in a row the
        // first two become "::" and the third stays, so "std___tstring" gives "std::_tstring".
        if (s.compare(i, 2, "__") == 0)
        {
            out += "::";
            // Skips the second underscore; the loop's own ++i passes the first.
            ++i;
        }
        else
            out += s[i];
    }
    // The mangled names shorten the library's two namespaces.
    if (out.compare(0, 13, "hvn::client::") == 0)
        return "hvn::db::protocol::qorp::client::" + out.substr(13);
    // Comes after the test for "hvn::client::", which this prefix would match as well, giving a
    // name without the full client namespace. Names under hvn::rtl and hvn::db are already
    // complete and stay as they are, such as "hvn::rtl::benchmark". The compared texts end in a
    // colon, so that a class whose name merely begins with "rtl" or "db" is still expanded.
    if (out.compare(0, 5, "hvn::") == 0 && out.compare(0, 9, "hvn::rtl:") != 0 &&
        out.compare(0, 8, "hvn::db:") != 0)
        return "hvn::db::protocol::qorp::" + out.substr(5);
    // Reached by names outside hvn, such as "BOOKMARK", and by those already complete.
    return out;
}

// Looks for `from` in the list of `expected`, so the order of the arguments matters: a database is
// accepted where nsdatabase is expected, but not the other way round, as the database row has no
// list. On entry *p must point to an object of type `from`, and p itself must not be NULL. When
// the answer is false, *p is unchanged.
bool castTo(typeId expected, typeId from, void** p)
{
    // The same type needs no adjustment, and this test also serves the types whose cast list is
    // NULL.
    if (expected == from)
        return true;
    const typeDescriptor& d = descriptor(expected);
    // With a castCount of 0 the loop doesn't run, so a NULL list is never read.
    for (std::size_t i = 0; i < d.castCount; ++i)
    {
        if (d.casts[i].from != from)
            continue;
        // Without a function the address is passed on as it is, which is right only where the
        // expected class starts at the same address as the object. The adjustment is applied once
        // per call; running castTo again on the adjusted pointer with the same `from` would shift
        // it twice.
        if (d.casts[i].adjust)
            *p = d.casts[i].adjust(*p);
        return true;
    }
    return false;
}

}  // namespace php
}  // namespace hvn

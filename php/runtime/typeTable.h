#pragma once
// The wrapped class-library types as the PHP extension knows them: each by
// its mangled name, the kind of release its resource type performs, the
// types whose objects are accepted where it is expected (with the pointer
// adjustment), and its place in the registration order.  The first 91 types
// become PHP resource types in this order; the last eight are known only as
// cast targets.  Constant data, free of the interpreter's headers.
#include <cstddef>
#include <string>

namespace hvn {
namespace php {

enum class releaseKind : unsigned char
{
    unregistered,  ///< no resource type of its own
    wrapperOnly,   ///< the resource frees its wrapper, never the object
    release,       ///< an owned object ends through its release operation
    destroy        ///< an owned object is deleted
};

enum class typeId : unsigned short
{
    t_p_iterator,
    t_p_boost_shared_ptrT_hvn_client_idatabaseManager_t,
    t_p_boost_shared_ptrT_hvn_client_table_t,
    t_p_boost_shared_ptrT_hvn_client_database_t,
    t_p_boost_shared_ptrT_hvn_client_filter_t,
    t_p_hvn_client_nsdatabase,
    t_p_hvn_client_dbdef,
    t_p_hvn_client_fieldShare,
    t_p_hvn_fielddef_tT_20_t,
    t_p_unsigned_short,
    t_p_short,
    t_p_boost_timer,
    t_p_p_hvn_client_fieldsBase,
    t_p_void,
    t_p_p_void,
    t_p_int,
    t_p_hvn_client_queryBase,
    t_p_std_tstring,
    t_p_preparedQuery,
    t_p_hvn_client_nstable,
    t_p_hvn_client_filterdIteratorT_hvn_client_tableIteratorT_indexRvFindNavi_t_t,
    t_p_hvn_client_filterdIteratorT_hvn_client_tableIteratorT_stepRvNavi_t_t,
    t_p_hvn_client_filterdIteratorT_hvn_client_tableIteratorT_indexRvNavi_t_t,
    t_p_hvn_client_filterdIteratorT_hvn_client_tableIteratorT_indexFindNavi_t_t,
    t_p_hvn_client_filterdIteratorT_hvn_client_tableIteratorT_stepNavi_t_t,
    t_p_hvn_client_filterdIteratorT_hvn_client_tableIteratorT_indexNavi_t_t,
    t_int,
    t_p_char,
    t_p_hvn_client_writableRecord,
    t_p_hvn_client_tableIteratorT_stepRvNavi_t,
    t_p_hvn_client_tableIteratorT_indexRvFindNavi_t,
    t_p_hvn_client_tableIteratorT_indexRvNavi_t,
    t_p_hvn_client_tableIteratorT_stepNavi_t,
    t_p_hvn_client_tableIteratorT_indexFindNavi_t,
    t_p_hvn_client_tableIteratorT_indexNavi_t,
    t_p_hvn_client_snapshotT_hvn_client_idatabaseManager_p_t,
    t_p_f_unsigned_short_p_void_p_void_p_unsigned_int_p_void_unsigned_short_char_p_unsigned_char_short,
    t_p_HWND,
    t_p_hvn_client_snapshotT_boost_shared_ptrT_hvn_client_database_t_t,
    t_bool,
    t_p_boost_functionT_int_fhvn_client_fields_const_RF_t,
    t_p_unsigned_int,
    t_p_unsigned_char,
    t_p_hvn_client_fields,
    t_p_std_vectorT_hvn_client_fieldsBase_p_t_iterator,
    t_p_hvn_client_transactionT_boost_shared_ptrT_hvn_client_idatabaseManager_t_t,
    t_p_hvn_client_transactionT_boost_shared_ptrT_hvn_client_database_t_t,
    t_p_hvn_client_table,
    t_p_hvn_client_database,
    t_p_hvn_client_recordset,
    t_p_hvn_client_groupQuery,
    t_p_hvn_client_count,
    t_p_hvn_client_sum,
    t_p_hvn_client_first,
    t_p_hvn_client_last,
    t_p_hvn_client_avg,
    t_p_hvn_client_fieldNames,
    t_p_hvn_client_fielddefs,
    t_p_hvn_client_max,
    t_p_hvn_client_memoryRecord,
    t_p_hvn_client_min,
    t_p_hvn_client_recordsetQuery,
    t_p_hvn_client_activeTable,
    t_p_hvn_client_query,
    t_p_hvn_client_connMgr,
    t_p_hvn_fielddef_tT_64_t,
    t_p_hvn_client_pooledDbManager,
    t_p_hvn_client_sortField,
    t_p_hvn_tabledef,
    t_p_hvn_client_groupFuncBase,
    t_p_hvn_bitset,
    t_p_hvn_client_fieldsBase,
    t_p_hvn_FLAGS,
    t_p_hvn_fielddef,
    t_p_hvn_btrVersion,
    t_p_hvn_btrDate,
    t_p_hvn_client_preparedQuery,
    t_p_hvn_client_field,
    t_p_hvn_btrTimeStamp,
    t_p_hvn_keySegment,
    t_p_hvn_client_connectParams,
    t_p_hvn_btrDateTime,
    t_p_hvn_rtl_benchmark,
    t_p_hvn_btrTime,
    t_p_hvn_btrVersions,
    t_p_hvn_client_sortFields,
    t_p_hvn_keydef,
    t_p_BOOKMARK,
    t_p_hvn_client_binlogPos,
    t_p_hvn_db_quorvella_connection_record,
    t_p_hvn_client_connMgr_records,
    t_p_hvn_client_autoMemory,
    t_p_hvn_client_idatabaseManager,
    t_p_hvn_client_refarymem,
    t_p_p_hvn_client_fields,
    t_p_p_hvn_client_memoryRecord,
    t_p_p_hvn_client_writableRecord,
    t_p_p_char,
    t_p_qrvVersiton,
    count
};

constexpr std::size_t typeCount = static_cast<std::size_t>(typeId::count);
constexpr std::size_t registeredTypeCount = 91;

/// An accepted type: a resource of `from` may stand where the owner of the
/// cast list is expected; `adjust` turns its pointer into the expected
/// class's (NULL: the pointer is used unchanged).
struct typeCast
{
    typeId from;
    void* (*adjust)(void*);
};

struct typeDescriptor
{
    typeId id;
    const char* name;  ///< mangled name, also the resource type's name
    releaseKind kind;
    /// Ends an owned object (release or delete kind).  NULL while the class
    /// does not exist yet: such a type cannot be handed out.
    void (*free)(void*);
    const typeCast* casts;
    std::size_t castCount;
};

const typeDescriptor& descriptor(typeId id);
inline const typeDescriptor& descriptor(std::size_t index)
{
    return descriptor(static_cast<typeId>(index));
}

/// The class name with "::" that messages about the type use, made from the
/// mangled name ("_p_hvn__btrDate" gives "hvn::db::protocol::qorp::btrDate").
std::string qualifiedName(const typeDescriptor& d);

/// True when a resource of type `from` may stand where `expected` is asked;
/// *p is adjusted to the expected class.
bool castTo(typeId expected, typeId from, void** p);

}  // namespace php
}  // namespace hvn

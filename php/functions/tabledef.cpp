// Table definitions: the header's operations and members, and views of its
// field and key definitions.
#include "php/functions/units.h"

#include "db/protocol/qorp/tabledef.h"

#include <stdexcept>
#include <string>

namespace {

namespace qorp = hvn::db::protocol::qorp;
using namespace hvn::php;

// Turns a row's first argument into the definition it stands for. There is no test for null or
// type here: every row that calls it declares that argument as arg::self of t_p_hvn_tabledef, and
// a new row has to do the same.
qorp::tabledef& def(const argValue& v)
{
    // The result refers to the caller's object and not to a copy, so setters called through it
    // change the definition the script holds.
    return *static_cast<qorp::tabledef*>(v.p);
}

// Elements exist only in a definition that carries its arrays, and only as
// many as its counter says.
void checkIndex(const char* function, const void* array, std::int64_t index, unsigned count)
{
    // Callers subscript with the same 32-bit conversion, so the number tested here is the number
    // used. Change the width in all three places together.
    std::int32_t i = static_cast<std::int32_t>(index);
    // This test comes before the count because the counters are plain members that a script can
    // set: a definition may have a count of 3 and still hold no array.
    if (!array)
        throw std::out_of_range(std::string(function) + ": the definition has no such array");
    // The sign is tested first, so the unsigned conversion sees only values from 0 up. With a
    // count of 3, index 2 passes and index 3 throws "index 3 outside 0 to 2". The count is made an
    // int before 1 is taken off, so a count of 0 prints "0 to -1" and not a huge unsigned number.
    if (i < 0 || static_cast<unsigned>(i) >= count)
        throw std::out_of_range(std::string(function) + ": index " + std::to_string(i) +
                                " outside 0 to " + std::to_string(static_cast<int>(count) - 1));
}

}  // namespace

// A row gives the C function name, the script-facing name, the body, the kind of result with its
// type, then one descriptor per argument. The lower-case C name has to match the stub, since the
// header included at the end lists it. This row allocates a new object and marks it res::owned,
// while the element rows below return addresses inside an existing definition and mark them
// res::view; keep that pairing when adding rows.
QV_FUNCTION(new_tabledef, "new_tabledef",
            [](const argValue*, int, resultValue& r) { r.p = new qorp::tabledef(); },
            res::owned, typeId::t_p_hvn_tabledef)
QV_FUNCTION(tabledef_cleanup, "tabledef_cleanup",
            [](const argValue* a, int, resultValue&) { def(a[0]).cleanup(); },
            res::null, typeId::count, in(arg::self, typeId::t_p_hvn_tabledef))
QV_FUNCTION(tabledef_filename, "tabledef_fileName",
            [](const argValue* a, int, resultValue& r) { r.s = def(a[0]).fileName(); },
            res::text, typeId::count, in(arg::self, typeId::t_p_hvn_tabledef))
QV_FUNCTION(tabledef_tablename, "tabledef_tableName",
            [](const argValue* a, int, resultValue& r) { r.s = def(a[0]).tableName(); },
            res::text, typeId::count, in(arg::self, typeId::t_p_hvn_tabledef))
QV_FUNCTION(tabledef_setfilename, "tabledef_setFileName",
            [](const argValue* a, int, resultValue&) { def(a[0]).setFileName(a[1].s); },
            res::null, typeId::count, in(arg::self, typeId::t_p_hvn_tabledef), in(arg::text))
QV_FUNCTION(tabledef_settablename, "tabledef_setTableName",
            [](const argValue* a, int, resultValue&) { def(a[0]).setTableName(a[1].s); },
            res::null, typeId::count, in(arg::self, typeId::t_p_hvn_tabledef), in(arg::text))
QV_FUNCTION(tabledef_nullfields, "tabledef_nullfields",
            [](const argValue* a, int, resultValue& r) { r.i = def(a[0]).nullfields(); },
            res::integer, typeId::count, in(arg::self, typeId::t_p_hvn_tabledef))
QV_FUNCTION(tabledef_inuse, "tabledef_inUse",
            [](const argValue* a, int, resultValue& r) { r.i = def(a[0]).inUse(); },
            res::integer, typeId::count, in(arg::self, typeId::t_p_hvn_tabledef))
QV_FUNCTION(tabledef_size, "tabledef_size",
            [](const argValue* a, int, resultValue& r) { r.i = def(a[0]).size(); },
            res::integer, typeId::count, in(arg::self, typeId::t_p_hvn_tabledef))
// The names are read only where the array is, and no further than it goes.
QV_FUNCTION(tabledef_fieldnumbyname, "tabledef_fieldNumByName",
            [](const argValue* a, int, resultValue& r) {
                // Bound as const because the lookup only reads; the element rows below need a
                // reference they can hand out for changes.
                const qorp::tabledef& d = def(a[0]);
                // Without a field array the answer is -1 and no search is made. A null name is
                // searched for as empty text, so the lookup is never given a null pointer.
                r.i = d.fieldDefs() ? d.fieldNumByName(a[1].s ? a[1].s : "") : -1;
            },
            res::integer, typeId::count, in(arg::self, typeId::t_p_hvn_tabledef), in(arg::text))
QV_FUNCTION(tabledef_recordlen, "tabledef_recordlen",
            [](const argValue* a, int, resultValue& r) { r.i = def(a[0]).recordlen(); },
            res::integer, typeId::count, in(arg::self, typeId::t_p_hvn_tabledef))
QV_FUNCTION(tabledef_setvalidationtarget, "tabledef_setValidationTarget",
            [](const argValue* a, int, resultValue&) {
                // The union member read must agree with the descriptor below: a[1] is declared
                // boolean and read as b, a[2] is declared integer and read as i. The minor version
                // is kept in eight bits, so it ranges from 0 to 255.
                def(a[0]).setValidationTarget(a[1].b, static_cast<std::uint8_t>(a[2].i));
            },
            res::null, typeId::count, in(arg::self, typeId::t_p_hvn_tabledef), in(arg::boolean),
            in(arg::integer))
QV_FUNCTION(tabledef_ismysqlnullmode, "tabledef_isMysqlNullMode",
            [](const argValue* a, int, resultValue& r) { r.b = def(a[0]).isMysqlNullMode(); },
            res::boolean, typeId::count, in(arg::self, typeId::t_p_hvn_tabledef))
QV_FUNCTION(tabledef_fielddef, "tabledef_fielddef",
            [](const argValue* a, int, resultValue& r) {
                // Not const, since the script receives a pointer to the element itself and can
                // change the field through it.
                qorp::tabledef& d = def(a[0]);
                // Must run before the subscript below, which has no check of its own. It throws on
                // a missing array or a bad index, so the next line is reached only with a usable
                // pair.
                checkIndex("tabledef_fielddef", d.fieldDefs(), a[1].i, d.fieldCount);
                // Points into the definition's own array, so nothing is allocated and the address
                // holds only while that array stays in place. With fieldCount 3, index 2 gives the
                // address of the third field.
                r.p = &d.fieldDefs()[static_cast<std::int32_t>(a[1].i)];
            },
            res::view, typeId::t_p_hvn_fielddef, in(arg::self, typeId::t_p_hvn_tabledef),
            in(arg::integer))
QV_FUNCTION(tabledef_keydef, "tabledef_keydef",
            [](const argValue* a, int, resultValue& r) {
                // Follows the same steps as tabledef_fielddef, but on the key array and its own
                // counter.
                qorp::tabledef& d = def(a[0]);
                // The array and the counter must belong together: keyDefs() goes with keyCount.
                // Fields and keys are checked apart, so a definition that has fields but no keys
                // still throws here for index 0.
                checkIndex("tabledef_keydef", d.keyDefs(), a[1].i, d.keyCount);
                // A view again: what the script writes through it lands in the definition, and the
                // element must not be freed on its own.
                r.p = &d.keyDefs()[static_cast<std::int32_t>(a[1].i)];
            },
            res::view, typeId::t_p_hvn_keydef, in(arg::self, typeId::t_p_hvn_tabledef),
            in(arg::integer))

QV_MEMBER(tabledef_id_get, tabledef_id_set, "tabledef_id", qorp::tabledef, t_p_hvn_tabledef, id, integer, integer)
QV_MEMBER(tabledef_pagesize_get, tabledef_pagesize_set, "tabledef_pageSize", qorp::tabledef, t_p_hvn_tabledef, pageSize, integer, integer)
QV_MEMBER(tabledef_varsize_get, tabledef_varsize_set, "tabledef_varSize", qorp::tabledef, t_p_hvn_tabledef, varSize, integer, integer)
QV_MEMBER(tabledef_prealloc_get, tabledef_prealloc_set, "tabledef_preAlloc", qorp::tabledef, t_p_hvn_tabledef, preAlloc, integer, integer)
QV_MEMBER(tabledef_fieldcount_get, tabledef_fieldcount_set, "tabledef_fieldCount", qorp::tabledef, t_p_hvn_tabledef, fieldCount, integer, integer)
QV_MEMBER(tabledef_keycount_get, tabledef_keycount_set, "tabledef_keyCount", qorp::tabledef, t_p_hvn_tabledef, keyCount, integer, integer)
QV_MEMBER(tabledef_version_get, tabledef_version_set, "tabledef_version", qorp::tabledef, t_p_hvn_tabledef, version, integer, integer)
QV_MEMBER(tabledef_charsetindex_get, tabledef_charsetindex_set, "tabledef_charsetIndex", qorp::tabledef, t_p_hvn_tabledef, charsetIndex, integer, integer)
QV_STRUCT_MEMBER(tabledef_flags_get, tabledef_flags_set, "tabledef_flags", qorp::tabledef, t_p_hvn_tabledef, flags, qorp::FLAGS, t_p_hvn_FLAGS)
QV_MEMBER(tabledef_primarykeynum_get, tabledef_primarykeynum_set, "tabledef_primaryKeyNum", qorp::tabledef, t_p_hvn_tabledef, primaryKeyNum, integer, integer)
QV_MEMBER(tabledef_ddfid_get, tabledef_ddfid_set, "tabledef_ddfid", qorp::tabledef, t_p_hvn_tabledef, ddfid, integer, integer)
QV_MEMBER(tabledef_fixedrecordlen_get, tabledef_fixedrecordlen_set, "tabledef_fixedRecordLen", qorp::tabledef, t_p_hvn_tabledef, fixedRecordLen, integer, integer)
QV_MEMBER(tabledef_schemacodepage_get, tabledef_schemacodepage_set, "tabledef_schemaCodePage", qorp::tabledef, t_p_hvn_tabledef, schemaCodePage, uint32, integer)

#include "php/functions/tabledef_arginfo.h"

const zend_function_entry* const hvn::php::tabledefFunctions = ext_functions;

// Field definitions: the members of the plain record and the operations of
// the definition.
#include "php/functions/units.h"

#include "db/protocol/qorp/bitset.h"
#include "db/protocol/qorp/fielddef.h"

namespace {

namespace qorp = hvn::db::protocol::qorp;
using namespace hvn::php;

// Turns the converted first argument into a reference to the definition itself, so the setters
// below change the object that the PHP caller holds, not a copy.
qorp::fielddef& fd(const argValue& v)
{
    // The cast from the untyped pointer checks nothing at run time. It holds only for arguments
    // declared with the type id t_p_hvn_fielddef, which is why the rows that call fd() declare
    // their first argument as self.
    return *static_cast<qorp::fielddef*>(v.p);
}

// The shared first argument of the operations on a definition. Its type id must stay in step with
// the cast in fd(); a row that uses fd() with another id would reinterpret a foreign object.
constexpr rowArg self = in(arg::self, typeId::t_p_hvn_fielddef);

// The default value's variants, chosen by the kind of the PHP value.
const row defaultFromDouble = fn(
    "fielddef_setDefaultValue",
    [](const argValue* a, int, resultValue&) { fd(a[0]).setDefaultValue(a[1].d); },
    res::null, typeId::count, self, in(arg::dbl));
// Uses arg::int64, where the lengths, digits and indexes in the other functions use arg::integer,
// because a default value may need the full width: 5000000000 does not fit in 32 bits. The member
// a[1].i also selects the integer overload of setDefaultValue.
const row defaultFromInteger = fn(
    "fielddef_setDefaultValue",
    [](const argValue* a, int, resultValue&) { fd(a[0]).setDefaultValue(a[1].i); },
    res::null, typeId::count, self, in(arg::int64));
// Chosen for a PHP object of whatever class, since the selection looks only at IS_OBJECT. The tie
// to a bit set comes from the type id in this row, and the cast in the lambda relies on it.
const row defaultFromBitset = fn(
    "fielddef_setDefaultValue",
    [](const argValue* a, int, resultValue&) {
        // The pointer is dereferenced so that the bit set overload is called. Nothing here deletes
        // the bit set or takes it over.
        fd(a[0]).setDefaultValue(*static_cast<qorp::bitset*>(a[1].p));
    },
    res::null, typeId::count, self, in(arg::objectRef, typeId::t_p_hvn_bitset));
// Also the row for values without a branch of their own in fielddef_setdefaultvalue, among them
// NULL, booleans and arrays. A null text pointer is replaced by a literal, so setDefaultValue is
// not handed a null pointer; fielddef_setname does the same for names.
const row defaultFromText = fn(
    "fielddef_setDefaultValue",
    [](const argValue* a, int, resultValue&) { fd(a[0]).setDefaultValue(a[1].s ? a[1].s : ""); },
    res::null, typeId::count, self, in(arg::text));

}  // namespace

// Each constructor function allocates with new and returns the object as res::owned, in contrast
// to a view into another object. The type id must name the type just allocated, because later
// calls cast the stored pointer back by that id. The record and the definition have separate ids:
// the fielddef_t_my_ accessors ask for the first, the fielddef_ operations for the second.
QV_FUNCTION(new_fielddef_t_my, "new_fielddef_t_my",
            [](const argValue*, int, resultValue& r) { r.p = new qorp::fielddef_t_my(); },
            res::owned, typeId::t_p_hvn_fielddef_tT_64_t)
QV_FUNCTION(new_fielddef, "new_fielddef",
            [](const argValue*, int, resultValue& r) { r.p = new qorp::fielddef(); },
            res::owned, typeId::t_p_hvn_fielddef)

QV_MEMBER(fielddef_t_my_type_get, fielddef_t_my_type_set, "fielddef_t_my_type", qorp::fielddef_t_my, t_p_hvn_fielddef_tT_64_t, type, integer, integer)
QV_MEMBER(fielddef_t_my_len_get, fielddef_t_my_len_set, "fielddef_t_my_len", qorp::fielddef_t_my, t_p_hvn_fielddef_tT_64_t, len, integer, integer)
QV_MEMBER(fielddef_t_my_decimals_get, fielddef_t_my_decimals_set, "fielddef_t_my_decimals", qorp::fielddef_t_my, t_p_hvn_fielddef_tT_64_t, decimals, integer, integer)
QV_MEMBER(fielddef_t_my_max_get, fielddef_t_my_max_set, "fielddef_t_my_max", qorp::fielddef_t_my, t_p_hvn_fielddef_tT_64_t, max, dbl, dbl)
QV_MEMBER(fielddef_t_my_min_get, fielddef_t_my_min_set, "fielddef_t_my_min", qorp::fielddef_t_my, t_p_hvn_fielddef_tT_64_t, min, dbl, dbl)
QV_MEMBER(fielddef_t_my_pos_get, fielddef_t_my_pos_set, "fielddef_t_my_pos", qorp::fielddef_t_my, t_p_hvn_fielddef_tT_64_t, pos, integer, integer)
QV_MEMBER(fielddef_t_my_ddfid_get, fielddef_t_my_ddfid_set, "fielddef_t_my_ddfid", qorp::fielddef_t_my, t_p_hvn_fielddef_tT_64_t, ddfid, integer, integer)
QV_MEMBER(fielddef_t_my_nullvalue_get, fielddef_t_my_nullvalue_set, "fielddef_t_my_nullValue", qorp::fielddef_t_my, t_p_hvn_fielddef_tT_64_t, nullValue, integer, integer)
QV_MEMBER(fielddef_t_my_keylen_get, fielddef_t_my_keylen_set, "fielddef_t_my_keylen", qorp::fielddef_t_my, t_p_hvn_fielddef_tT_64_t, keylen, integer, integer)

QV_FUNCTION(fielddef_name, "fielddef_name",
            [](const argValue* a, int, resultValue& r) { r.s = fd(a[0]).name(); },
            res::text, typeId::count, self)
QV_FUNCTION(fielddef_setname, "fielddef_setName",
            [](const argValue* a, int, resultValue&) { fd(a[0]).setName(a[1].s ? a[1].s : ""); },
            res::null, typeId::count, self, in(arg::text))
QV_FUNCTION(fielddef_typename, "fielddef_typeName",
            [](const argValue* a, int, resultValue& r) { r.s = fd(a[0]).typeName(); },
            res::text, typeId::count, self)
QV_FUNCTION(fielddef_align, "fielddef_align",
            [](const argValue* a, int, resultValue& r) { r.i = fd(a[0]).align(); },
            res::integer, typeId::count, self)
QV_FUNCTION(fielddef_defaultvalue, "fielddef_defaultValue",
            [](const argValue* a, int, resultValue& r) { r.s = fd(a[0]).defaultValue_str(); },
            res::text, typeId::count, self)
// Floats, integers, objects (as bit sets), NULL and strings in this order;
// any other kind as its string conversion.
ZEND_FUNCTION(fielddef_setdefaultvalue)
{
    // Text is the starting choice, so a kind that matches none of the tests below ends up here.
    // For example, true is neither a double, an integer nor an object and is therefore handled as
    // text.
    const row* chosen = &defaultFromText;
    // The second argument may be looked at only if it was passed. With another argument count the
    // text row stays chosen, and the call still goes through invoke with a row that declares two
    // required arguments.
    if (ZEND_NUM_ARGS() == 2)
    {
        // ZEND_CALL_ARG counts from 1, so argument 2 here is the value that the rows read as a[1].
        zval* v = ZEND_CALL_ARG(execute_data, 2);
        // A value can arrive wrapped in a PHP reference, whose type is IS_REFERENCE. Without
        // unwrapping, a referenced integer would match none of the tests and be taken as text.
        // Only the local pointer moves; the argument in the call frame stays as it was.
        ZVAL_DEREF(v);
        // The tests look at the value's actual type and convert nothing: 1.0 takes the double row,
        // 1 the integer row and the string "1" the text row.
        if (Z_TYPE_P(v) == IS_DOUBLE)
            chosen = &defaultFromDouble;
        else if (Z_TYPE_P(v) == IS_LONG)
            chosen = &defaultFromInteger;
        else if (Z_TYPE_P(v) == IS_OBJECT)
            chosen = &defaultFromBitset;
    }
    // The row gets the untouched call frame and does its own argument conversion, so the look at
    // the type above only decides which row runs. The rows have static storage, which keeps the
    // pointer valid.
    invoke(*chosen, execute_data, return_value);
}
QV_FUNCTION(fielddef_isdefaultnull, "fielddef_isDefaultNull",
            [](const argValue* a, int, resultValue& r) { r.b = fd(a[0]).isDefaultNull(); },
            res::boolean, typeId::count, self)
QV_FUNCTION(fielddef_setlenbycharnum, "fielddef_setLenByCharnum",
            [](const argValue* a, int, resultValue&) {
                // The count is cut to 16 bits: 70000 would arrive as 70000 - 65536 = 4464.
                fd(a[0]).setLenByCharnum(static_cast<std::uint16_t>(a[1].i));
            },
            res::null, typeId::count, self, in(arg::integer))
QV_FUNCTION(fielddef_charnum, "fielddef_charNum",
            [](const argValue* a, int, resultValue& r) { r.u = fd(a[0]).charNum(); },
            res::uint32, typeId::count, self)
QV_FUNCTION(fielddef_isvalidcharnum, "fielddef_isValidCharNum",
            [](const argValue* a, int, resultValue& r) { r.b = fd(a[0]).isValidCharNum(); },
            res::boolean, typeId::count, self)
QV_FUNCTION(fielddef_setdecimaldigits, "fielddef_setDecimalDigits",
            [](const argValue* a, int, resultValue&) {
                // Both values are plain integers, so swapping them would compile and run
                // unnoticed. The order is total digits first, then decimals, as the argument names
                // in the arginfo header give it.
                fd(a[0]).setDecimalDigits(static_cast<int>(a[1].i), static_cast<int>(a[2].i));
            },
            res::null, typeId::count, self, in(arg::integer), in(arg::integer))
QV_FUNCTION(fielddef_charsetindex, "fielddef_charsetIndex",
            [](const argValue* a, int, resultValue& r) { r.i = fd(a[0]).charsetIndex(); },
            res::integer, typeId::count, self)
QV_FUNCTION(fielddef_setcharsetindex, "fielddef_setCharsetIndex",
            [](const argValue* a, int, resultValue&) {
                // The index is cut to 8 bits: 300 would arrive as 300 - 256 = 44.
                fd(a[0]).setCharsetIndex(static_cast<std::uint8_t>(a[1].i));
            },
            res::null, typeId::count, self, in(arg::integer))
QV_FUNCTION(fielddef_codepage, "fielddef_codePage",
            [](const argValue* a, int, resultValue& r) { r.u = fd(a[0]).codePage(); },
            res::uint32, typeId::count, self)
QV_FUNCTION(fielddef_isstringtype, "fielddef_isStringType",
            [](const argValue* a, int, resultValue& r) { r.b = fd(a[0]).isStringType(); },
            res::boolean, typeId::count, self)
QV_FUNCTION(fielddef_ispadchartype, "fielddef_isPadCharType",
            [](const argValue* a, int, resultValue& r) { r.b = fd(a[0]).isPadCharType(); },
            res::boolean, typeId::count, self)
QV_FUNCTION(fielddef_isintegertype, "fielddef_isIntegerType",
            [](const argValue* a, int, resultValue& r) { r.b = fd(a[0]).isIntegerType(); },
            res::boolean, typeId::count, self)
QV_FUNCTION(fielddef_isnumerictype, "fielddef_isNumericType",
            [](const argValue* a, int, resultValue& r) { r.b = fd(a[0]).isNumericType(); },
            res::boolean, typeId::count, self)
QV_FUNCTION(fielddef_isdatetimetype, "fielddef_isDateTimeType",
            [](const argValue* a, int, resultValue& r) { r.b = fd(a[0]).isDateTimeType(); },
            res::boolean, typeId::count, self)
QV_FUNCTION(fielddef_isnullable, "fielddef_isNullable",
            [](const argValue* a, int, resultValue& r) { r.b = fd(a[0]).isNullable(); },
            res::boolean, typeId::count, self)
QV_FUNCTION(fielddef_setnullable, "fielddef_setNullable",
            [](const argValue* a, int n, resultValue&) {
                // n counts the definition too, so a call with only the nullable flag has n = 2 and
                // a[2] is not read; the second flag is then true, even when nullable is false.
                // With n = 3 the caller's value is used. The stub states the same default, so a
                // change here must be made there as well.
                fd(a[0]).setNullable(a[1].b, n > 2 ? a[2].b : true);
            },
            res::null, typeId::count, self, in(arg::boolean), opt(arg::boolean))
QV_FUNCTION(fielddef_istimestamponupdate, "fielddef_isTimeStampOnUpdate",
            [](const argValue* a, int, resultValue& r) { r.b = fd(a[0]).isTimeStampOnUpdate(); },
            res::boolean, typeId::count, self)
QV_FUNCTION(fielddef_settimestamponupdate, "fielddef_setTimeStampOnUpdate",
            [](const argValue* a, int, resultValue&) { fd(a[0]).setTimeStampOnUpdate(a[1].b); },
            res::null, typeId::count, self, in(arg::boolean))
QV_FUNCTION(fielddef_isusepadchar, "fielddef_isUsePadChar",
            [](const argValue* a, int, resultValue& r) { r.b = fd(a[0]).isUsePadChar(); },
            res::boolean, typeId::count, self)
QV_FUNCTION(fielddef_istrimpadchar, "fielddef_isTrimPadChar",
            [](const argValue* a, int, resultValue& r) { r.b = fd(a[0]).isTrimPadChar(); },
            res::boolean, typeId::count, self)
QV_FUNCTION(fielddef_setpadcharsettings, "fielddef_setPadCharSettings",
            [](const argValue* a, int, resultValue&) { fd(a[0]).setPadCharSettings(a[1].b, a[2].b); },
            res::null, typeId::count, self, in(arg::boolean), in(arg::boolean))

#include "php/functions/fielddef_arginfo.h"

const zend_function_entry* const hvn::php::fielddefFunctions = ext_functions;

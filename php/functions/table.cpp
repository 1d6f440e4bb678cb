// Typed tables: field values by number and by name, key values, the record
// buffer and the end of the table's resource.
#include "php/functions/units.h"

#include "php/runtime/resources.h"
#include "php/runtime/tableRegistry.h"

#include "db/protocol/qorp/bitset.h"
#include "db/protocol/qorp/fieldTypes.h"
#include "db/protocol/qorp/keydef.h"
#include "db/protocol/qorp/statusCodes.h"
#include "db/protocol/qorp/tabledef.h"
#include "db/protocol/qorp/client/field.h"
#include "db/protocol/qorp/client/fielddefs.h"
#include "db/protocol/qorp/client/fieldsBase.h"
#include "db/protocol/qorp/client/table.h"

#include <string>

namespace {

namespace qorp = hvn::db::protocol::qorp;
namespace client = hvn::db::protocol::qorp::client;
using namespace hvn::php;

// Gives the table behind a converted argument. The cast from void* checks nothing, so it is valid
// only for an argument declared with self, whose type id names client::table.
client::table& tb(const argValue& v)
{
    return *static_cast<client::table*>(v.p);
}

// The first argument of nearly all functions here. Values follow from index 1, and the count n in
// the lambdas includes the table, so n > 1 means that one value was passed.
constexpr rowArg self = in(arg::self, typeId::t_p_hvn_client_table);
// The test on the first argument when an overload is chosen; the chosen row then declares the same
// argument with self.
constexpr variantTest isTable = is(test::object, typeId::t_p_hvn_client_table);
constexpr unsigned char binaryCharset = 37;
constexpr int descriptionSize = 8192;

// Converts by PHP's own rules, so 12 becomes "12". The copy takes the length along and therefore
// keeps zero bytes.
std::string textOf(zval* v)
{
    // zval_get_string returns a reference that the caller must give back, even when the value
    // already was a string. The copy has to be made before the release, which may free the
    // characters.
    zend_string* s = zval_get_string(v);
    std::string text(ZSTR_VAL(s), ZSTR_LEN(s));
    zend_string_release(s);
    return text;
}

// A field by number (an integer, low 16 bits), by the table's field names
// (other kinds as text) or none (PHP NULL: -1).
short fieldNumber(const client::table& t, zval* v)
{
    // The cast keeps the low 16 bits: 65537 becomes field 1, and 65535 becomes -1, the same number
    // that stands for no field.
    if (Z_TYPE_P(v) == IS_LONG)
        return static_cast<short>(Z_LVAL_P(v));
    // Tested before the text conversion, which would turn NULL into an empty string and look that
    // up as a name.
    if (Z_TYPE_P(v) == IS_NULL)
        return -1;
    // A float is a name here, not a number: 1.5 is looked up as "1.5". The lookup gets a C string,
    // so a name ends at its first zero byte.
    return t.fieldNumByName(textOf(v).c_str());
}

// Tells whether a string without a size is stored with its full length. Both the field type and
// the character set must match; a field without a definition counts as text.
bool storesBinary(const client::field& f)
{
    unsigned char type = f.type();
    return (type == qorp::ft_string || type == qorp::ft_myvarbinary || type == qorp::ft_mywvarbinary ||
            type == qorp::ft_myblob) &&
           f.def() && f.def()->charsetIndex() == binaryCharset;
}

// A PHP value into a field of the current record (an index outside the
// record raises its index error): NULL, integers, floats, bitset objects and
// strings (binary with a size or for binary fields, else text); other kinds
// leave the field as it is.  A size beyond the string is cut to it.
void storeValue(client::table& t, short index, zval* v, unsigned int size)
{
    // Read before the switch so that the index check covers every kind of value, also those that
    // never use f.
    const client::field f = t.fields()[index];
    switch (Z_TYPE_P(v))
    {
    case IS_NULL:
        t.setFVNull(index, true);
        break;
    // The cast to a fixed 64-bit type selects the same setFV overload whatever type PHP uses for
    // integers on the platform.
    case IS_LONG:
        t.setFV(index, static_cast<std::int64_t>(Z_LVAL_P(v)));
        break;
    case IS_DOUBLE:
        t.setFV(index, Z_DVAL_P(v));
        break;
    case IS_OBJECT:
    {
        // A failed conversion and a null pointer end in the same error, so the dereference below
        // always has an object.
        void* p = nullptr;
        if (!zvalToPtr(v, typeId::t_p_hvn_bitset, &p) || !p)
            throw fatalError("Type error in argument . Expected SWIGTYPE_p_hvn__bitset");
        t.setFV(index, *static_cast<qorp::bitset*>(p));
        break;
    }
    case IS_STRING:
    {
        // With "abc", size 2 stores 2 bytes and size 10 is cut to 3. Size 0 means none was given:
        // a binary field then gets all 3 bytes, and another field gets the text without a length,
        // which ends at the first zero byte.
        unsigned int length = static_cast<unsigned int>(Z_STRLEN_P(v));
        if (size)
            t.setFV(index, Z_STRVAL_P(v), size < length ? size : length);
        else if (storesBinary(f))
            t.setFV(index, Z_STRVAL_P(v), length);
        else
            t.setFV(index, Z_STRVAL_P(v));
        break;
    }
    // Booleans end up here too, because PHP gives them types of their own: true is not stored as
    // 1.
    default:
        break;
    }
}

// Resolves the table for table_release, which takes its argument as a raw PHP value because it
// also needs the resource wrapper behind it.
client::table& tableArg(zval* v)
{
    void* p = nullptr;
    if (!zvalToPtr(v, typeId::t_p_hvn_client_table, &p))
        throw fatalError("Type error in argument 1 of table_release. Expected SWIGTYPE_p_hvn__client__table");
    // The conversion can succeed and still leave a null pointer, which gets its own message.
    if (!p)
        throw fatalError("this pointer is NULL");
    return *static_cast<client::table*>(p);
}

// The getters come in pairs of rows, by number and by name, and the overload tables further down
// choose between them. The number is cut to 16 bits as in fieldNumber.
const row getIntByNumber = fn(
    "table_getFVint", [](const argValue* a, int, resultValue& r) { r.i = tb(a[0]).getFVint(static_cast<short>(a[1].i)); },
    res::integer, typeId::count, self, in(arg::integer));
const row getIntByName = fn(
    "table_getFVint", [](const argValue* a, int, resultValue& r) { r.i = tb(a[0]).getFVint(a[1].s ? a[1].s : ""); },
    res::integer, typeId::count, self, in(arg::text));
const row get64ByNumber = fn(
    "table_getFV64", [](const argValue* a, int, resultValue& r) { r.i = tb(a[0]).getFV64(static_cast<short>(a[1].i)); },
    res::integer, typeId::count, self, in(arg::integer));
// Resolves the name to a number first and reads by that. table_getfv64 picks this row only for a
// PHP string.
const row get64ByName = fn(
    "table_getFV64",
    [](const argValue* a, int, resultValue& r) { r.i = tb(a[0]).getFV64(tb(a[0]).fieldNumByName(a[1].s)); },
    res::integer, typeId::count, self, in(arg::text));
const row getDblByNumber = fn(
    "table_getFVdbl", [](const argValue* a, int, resultValue& r) { r.d = tb(a[0]).getFVdbl(static_cast<short>(a[1].i)); },
    res::dbl, typeId::count, self, in(arg::integer));
const row getDblByName = fn(
    "table_getFVdbl", [](const argValue* a, int, resultValue& r) { r.d = tb(a[0]).getFVdbl(a[1].s ? a[1].s : ""); },
    res::dbl, typeId::count, self, in(arg::text));
const row getStrByNumber = fn(
    "table_getFVstr", [](const argValue* a, int, resultValue& r) { r.s = tb(a[0]).getFVAstr(static_cast<short>(a[1].i)); },
    res::text, typeId::count, self, in(arg::integer));
const row getStrByName = fn(
    "table_getFVstr", [](const argValue* a, int, resultValue& r) { r.s = tb(a[0]).getFVAstr(a[1].s); },
    res::text, typeId::count, self, in(arg::text));
// No data (a bad field) gives PHP NULL, never bytes of an unset size.
const row getBinByNumber = fn(
    "table_getFVbin",
    [](const argValue* a, int, resultValue& r) {
        // getFVbin reports the length through r.size, which the binary result needs because the
        // data may contain zero bytes.
        r.s = static_cast<const char*>(tb(a[0]).getFVbin(static_cast<short>(a[1].i), r.size));
    },
    res::binary, typeId::count, self, in(arg::integer));
const row getBinByName = fn(
    "table_getFVbin",
    [](const argValue* a, int, resultValue& r) {
        r.s = static_cast<const char*>(tb(a[0]).getFVbin(a[1].s ? a[1].s : "", r.size));
    },
    res::binary, typeId::count, self, in(arg::text));

}  // namespace

// The definition belongs to the table, so PHP gets a view and not an object to free.
QV_FUNCTION(table_tabledef, "table_tableDef",
            [](const argValue* a, int, resultValue& r) { r.p = tb(a[0]).tableDef(); },
            res::view, typeId::t_p_hvn_tabledef, self)
QV_FUNCTION(table_fieldnumbyname, "table_fieldNumByName",
            [](const argValue* a, int, resultValue& r) { r.i = tb(a[0]).fieldNumByName(a[1].s ? a[1].s : ""); },
            res::integer, typeId::count, self, in(arg::text))
QV_OVERLOAD(table_getfvint, "table_getFVint",
            when(getIntByNumber, isTable, is(test::isLong)), when(getIntByName, isTable, is(test::any)))
QV_OVERLOAD(table_getfvdbl, "table_getFVdbl",
            when(getDblByNumber, isTable, is(test::isLong)), when(getDblByName, isTable, is(test::any)))
QV_OVERLOAD(table_getfvstr, "table_getFVstr",
            when(getStrByNumber, isTable, is(test::isLong)), when(getStrByName, isTable, is(test::isString)))
QV_OVERLOAD(table_getfvbin, "table_getFVbin",
            when(getBinByNumber, isTable, is(test::isLong)), when(getBinByName, isTable, is(test::any)))

ZEND_FUNCTION(table_getfv64)
{
    resetGlobals();
    // The count is checked before the second argument is read, since that slot holds no argument
    // when fewer were passed.
    if (ZEND_NUM_ARGS() != 2)
    {
        wrongParamCount();
        return;
    }
    zval* v = ZEND_CALL_ARG(execute_data, 2);
    // A variable passed as a reference would otherwise show the type IS_REFERENCE and match
    // neither branch.
    ZVAL_DEREF(v);
    // Integers select by number and strings by name. Any other kind, such as 1.5 or NULL, is a
    // fatal error, whereas table_getFVint sends such values to its by-name row.
    if (Z_TYPE_P(v) == IS_LONG)
        invoke(get64ByNumber, execute_data, return_value);
    else if (Z_TYPE_P(v) == IS_STRING)
        invoke(get64ByName, execute_data, return_value);
    else
        finish(setFatal("No matching function overloaded table_getFV64"));
}

QV_FUNCTION(table_getfvbits, "table_getFVBits",
            [](const argValue* a, int, resultValue& r) {
                client::table& t = tb(a[0]);
                // The bitset is a new object built from the field's 64-bit value, not a window on
                // the record: changing it does not change the field until it is stored with
                // table_setFV. The result is declared as owned, so PHP frees it.
                r.p = new qorp::bitset(t.getFV64(fieldNumber(t, a[1].z)));
            },
            res::owned, typeId::t_p_hvn_bitset, self, in(arg::value))
// PHP NULL names no field: status -14, as for a field that does not exist.
QV_FUNCTION(table_getfvnull, "table_getFVNull",
            [](const argValue* a, int, resultValue& r) {
                client::table& t = tb(a[0]);
                r.b = t.getFVNull(fieldNumber(t, a[1].z));
            },
            res::boolean, typeId::count, self, in(arg::value))
QV_FUNCTION(table_setfvnull, "table_setFVNull",
            [](const argValue* a, int, resultValue&) {
                client::table& t = tb(a[0]);
                t.setFVNull(fieldNumber(t, a[1].z), a[2].b);
            },
            res::null, typeId::count, self, in(arg::value), in(arg::boolean))

QV_FUNCTION(table_setfv, "table_setFV",
            [](const argValue* a, int n, resultValue&) {
                client::table& t = tb(a[0]);
                client::fields& record = t.fields();
                zval* f = a[1].z;
                // Stays -1 for anything but an integer or a string, so unlike in fieldNumber a
                // float is not tried as a name.
                short index = -1;
                if (Z_TYPE_P(f) == IS_LONG)
                    index = static_cast<short>(Z_LVAL_P(f));
                else if (Z_TYPE_P(f) == IS_STRING)
                    index = static_cast<short>(record.fieldDefs()->indexByName(std::string(Z_STRVAL_P(f), Z_STRLEN_P(f))));
                if (index == -1)
                {
                    // Reported through the table's status, not as a PHP error, and the record
                    // stays as it was. The integers -1 and 65535 end here too, as both are -1 in
                    // 16 bits.
                    t.setStat(qorp::STATUS_INVARID_FIELD_IDX);
                    return;
                }
                // Without a fourth argument the size is 0, which storeValue takes as not given. A
                // size of -1 becomes the largest unsigned value and is then cut to the string's
                // length.
                storeValue(t, index, a[2].z, n > 3 ? static_cast<unsigned int>(a[3].i) : 0);
            },
            res::null, typeId::count, self, in(arg::value), in(arg::value), opt(arg::integer))

QV_FUNCTION(table_seekKeyValue, "table_seekKeyValue",
            [](const argValue* a, int n, resultValue& r) {
                client::table& t = tb(a[0]);
                const qorp::tabledef* def = t.tableDef();
                int keyNum = t.keyNum();
                // The key number is checked against keyCount before it is used as an index, and
                // def before it is followed, so the order of these tests matters.
                if (!def || keyNum < 0 || keyNum >= def->keyCount || !def->keyDefs())
                    throw fatalError("Key number error. Invalid key number.");
                const qorp::keydef& key = def->keyDefs()[keyNum];
                // Clears the record first, so that key segments without a value do not keep data
                // from the previous record. Values set earlier and not yet saved are lost.
                t.clearBuffer(client::table::defaultNull);
                // Argument i fills segment i - 1. For a key of three segments and a call with the
                // table and two values, n is 3: segments 0 and 1 are stored and the third keeps
                // its cleared value. Values beyond the segment count are ignored.
                for (int i = 1; i <= key.segmentCount && i < n; ++i)
                    storeValue(t, static_cast<short>(key.segments[i - 1].fieldNum), a[i].z, 0);
                t.seek(0);
                // The caller gets the status of the seek, not a boolean.
                r.i = static_cast<short>(t.stat());
            },
            res::integer, typeId::count, self, opt(arg::value), opt(arg::value), opt(arg::value), opt(arg::value),
            opt(arg::value), opt(arg::value), opt(arg::value), opt(arg::value))

QV_FUNCTION(table_keyvaluedescription, "table_keyValueDescription",
            [](const argValue* a, int, resultValue& r) {
                // The result points into this buffer, so it must outlive the lambda. Each thread
                // has its own, and the next call on the same thread overwrites it.
                thread_local char buffer[descriptionSize];
                // Emptied first, so that a call that writes nothing gives an empty text and not
                // the previous description.
                buffer[0] = 0;
                tb(a[0]).keyValueDescription(buffer, descriptionSize);
                // Ends the text inside the buffer even if it was filled to the brim, which limits
                // a description to 8191 bytes.
                buffer[descriptionSize - 1] = 0;
                r.s = buffer;
            },
            res::text, typeId::count, self)
QV_FUNCTION(table_clearbuffer, "table_clearBuffer",
            [](const argValue* a, int n, resultValue&) {
                tb(a[0]).clearBuffer(n > 1 ? static_cast<client::table::eNullReset>(a[1].i)
                                           : client::table::defaultNull);
            },
            res::null, typeId::count, self, opt(arg::integer))
QV_FUNCTION(table_getrecordhash, "table_getRecordHash",
            [](const argValue* a, int, resultValue& r) { r.u = tb(a[0]).getRecordHash(); },
            res::uint32, typeId::count, self)
QV_FUNCTION(table_setalias, "table_setAlias",
            [](const argValue* a, int, resultValue&) { tb(a[0]).setAlias(a[1].s ? a[1].s : "", a[2].s ? a[2].s : ""); },
            res::null, typeId::count, self, in(arg::text), in(arg::text))

// Only an owned resource releases its table, once: it gives up its
// ownership, so its own end later leaves the table alone.  A borrowed table
// belongs to its active table or pool.
QV_FUNCTION(table_release, "table_release",
            [](const argValue* a, int, resultValue&) {
                // Comes first, so a value of the wrong type or a null table is a fatal error,
                // while a borrowed or already released table just returns below.
                client::table& t = tableArg(a[0].z);
                resourceWrapper* w = moduleWrapper(a[0].z);
                if (!w || !w->newobject)
                    return;
                // Cleared before the table goes, so a second call with the same resource stops at
                // the test above.
                w->newobject = 0;
                releaseTable(&t);
            },
            res::null, typeId::count, in(arg::value))

#include "php/functions/table_arginfo.h"

const zend_function_entry* const hvn::php::tableFunctions = ext_functions;

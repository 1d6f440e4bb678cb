// Character-set lookups by index, code page and name.
#include "php/functions/units.h"

#include "db/protocol/qorp/mysql/characterset.h"

namespace {

namespace mysql = hvn::db::protocol::qorp::mysql;
using namespace hvn::php;

// The cast to unsigned short both picks the code page overload of charsetIndex and keeps the low
// 16 bits: 65001 passes unchanged, while 66468 would become 932.
const row charsetIndexByCodePage = fn(
    "charsetIndex", [](const argValue* a, int, resultValue& r) { r.u = mysql::charsetIndex(static_cast<unsigned short>(a[0].i)); },
    res::uint32, typeId::count, in(arg::integer));
// This row passes the text pointer, which picks the name overload. The overload table below
// chooses by the PHP type, so the string "932" is looked up as a name and the integer 932 as a
// code page.
const row charsetIndexByName = fn(
    "charsetIndex", [](const argValue* a, int, resultValue& r) { r.u = mysql::charsetIndex(a[0].s); },
    res::uint32, typeId::count, in(arg::text));

}  // namespace

// The result member has to match the declared kind: r.u goes with res::uint32 here, as r.s goes
// with res::text in charsetname.
QV_FUNCTION(charsize, "charsize",
            [](const argValue* a, int, resultValue& r) { r.u = mysql::charsize(static_cast<int>(a[0].i)); },
            res::uint32, typeId::count, in(arg::integer))
QV_FUNCTION(charsetname, "charsetName",
            [](const argValue* a, int, resultValue& r) { r.s = mysql::charsetName(static_cast<int>(a[0].i)); },
            res::text, typeId::count, in(arg::integer))
QV_OVERLOAD(charsetindex, "charsetIndex",
            when(charsetIndexByCodePage, is(test::isLong)),
            when(charsetIndexByName, is(test::isString)))
QV_FUNCTION(codepage, "codePage",
            [](const argValue* a, int, resultValue& r) { r.u = mysql::codePage(static_cast<unsigned short>(a[0].i)); },
            res::uint32, typeId::count, in(arg::integer))

#include "php/functions/charset_arginfo.h"

const zend_function_entry* const hvn::php::charsetFunctions = ext_functions;

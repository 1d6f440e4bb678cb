// Field type codes.
#include "php/functions/units.h"

#include "db/protocol/qorp/fieldTypes.h"

namespace {
namespace qorp = hvn::db::protocol::qorp;
using namespace hvn::php;
}  // namespace

// The type code is narrowed to short before the lookup. The cast keeps the low 16 bits, so a value
// of 65537 reaching it would be looked up as 1. getTypeAlign below narrows its code the same way.
QV_FUNCTION(gettypename, "getTypeName",
            [](const argValue* a, int, resultValue& r) { r.s = qorp::getTypeName(static_cast<short>(a[0].i)); },
            res::text, typeId::count, in(arg::integer))
QV_FUNCTION(gettypealign, "getTypeAlign",
            [](const argValue* a, int, resultValue& r) { r.i = qorp::getTypeAlign(static_cast<short>(a[0].i)); },
            res::integer, typeId::count, in(arg::integer))
QV_FUNCTION(lenbycharnum, "lenByCharnum",
            [](const argValue* a, int, resultValue& r) {
                // The arguments arrive in the order type, charset index, character count. The
                // first two are cut to 8 bits and the count to 16, so a count of -1 would become
                // 65535.
                r.i = qorp::lenByCharnum(static_cast<std::uint8_t>(a[0].i), static_cast<std::uint8_t>(a[1].i),
                                         static_cast<std::uint16_t>(a[2].i));
            },
            res::integer, typeId::count, in(arg::integer), in(arg::integer), in(arg::integer))
QV_FUNCTION(isstringtype, "isStringType",
            [](const argValue* a, int, resultValue& r) { r.b = qorp::isStringType(static_cast<std::uint8_t>(a[0].i)); },
            res::boolean, typeId::count, in(arg::integer))

#include "php/functions/fieldType_arginfo.h"

const zend_function_entry* const hvn::php::fieldTypeFunctions = ext_functions;

// Sets of 64 bits.
#include "php/functions/units.h"

#include "db/protocol/qorp/bitset.h"

namespace {

using hvn::db::protocol::qorp::bitset;
using namespace hvn::php;

// The cast checks nothing itself: it relies on the row declaring that argument as t_p_hvn_bitset,
// as the rows below do for self and for the other operand.
bitset& bits(const argValue& v)
{
    return *static_cast<bitset*>(v.p);
}

}  // namespace

// The new object is returned as res::owned under its type id, so the script's resource becomes
// responsible for ending it.
QV_FUNCTION(new_bitset, "new_bitset",
            [](const argValue*, int, resultValue& r) { r.p = new bitset(); },
            res::owned, typeId::t_p_hvn_bitset)
// The index keeps its 32 bits, taken as unsigned: negative ones select no bit.
QV_FUNCTION(bitset_set, "bitset_setBit",
            [](const argValue* a, int, resultValue&) {
                std::uint32_t index = static_cast<std::uint32_t>(a[1].i);
                // Index -1 has become 4294967295 here and fails this one comparison, so no
                // separate test for negatives is needed. An index out of range leaves the set
                // unchanged and reports nothing.
                if (index < 64)
                    bits(a[0]).setBit(static_cast<int>(index), a[2].b);
            },
            res::null, typeId::count, in(arg::self, typeId::t_p_hvn_bitset), in(arg::integer),
            in(arg::boolean))
QV_FUNCTION(bitset_get, "bitset_getBit",
            [](const argValue* a, int, resultValue& r) {
                std::uint32_t index = static_cast<std::uint32_t>(a[1].i);
                // The && stops before getBit for an index of 64 or more, so such a bit reads as
                // false.
                r.b = index < 64 && bits(a[0]).getBit(static_cast<int>(index));
            },
            res::boolean, typeId::count, in(arg::self, typeId::t_p_hvn_bitset), in(arg::integer))
QV_FUNCTION(bitset_equals, "bitset_equals",
            [](const argValue* a, int, resultValue& r) { r.b = bits(a[0]).equals(bits(a[1])); },
            res::boolean, typeId::count, in(arg::self, typeId::t_p_hvn_bitset),
            in(arg::objectRef, typeId::t_p_hvn_bitset))
QV_FUNCTION(bitset_contains, "bitset_contains",
            [](const argValue* a, int n, resultValue& r) {
                // n counts the arguments passed, self included, so a[2] is read only when a third
                // one was given. Otherwise the flag is true, matching the default in the arginfo.
                r.b = bits(a[0]).contains(bits(a[1]), n > 2 ? a[2].b : true);
            },
            res::boolean, typeId::count, in(arg::self, typeId::t_p_hvn_bitset),
            in(arg::objectRef, typeId::t_p_hvn_bitset), opt(arg::boolean))

#include "php/functions/bitset_arginfo.h"

const zend_function_entry* const hvn::php::bitsetFunctions = ext_functions;

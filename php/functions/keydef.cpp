// Flag words, key segments and key definitions: members and views.
#include "php/functions/arrayViews.h"

#include "db/protocol/qorp/keydef.h"

#include <string>

namespace {

namespace qorp = hvn::db::protocol::qorp;
using namespace hvn::php;

// Gives the key definition itself, not a copy, so assignments through it reach the object that PHP
// holds.
qorp::keydef& key(const argValue& v)
{
    // An unchecked cast, valid only for arguments declared with t_p_hvn_keydef.
    return *static_cast<qorp::keydef*>(v.p);
}

// Replaces the whole segment array of a key definition. MAX_KEY_SEGMENT elements are copied
// whatever segmentCount says, and segmentCount itself is left alone, so the caller has to set it
// separately. Assigning a definition's own segments to itself merely copies each element onto
// itself.
const row copySegments = fn(
    "keydef_segments_set",
    [](const argValue* a, int, resultValue&) {
        // This stands before the loop because the type id cannot tell a whole array from a single
        // segment: a new keySegment, one element from keydef_segment and the view from
        // keydef_segments_get all carry t_p_hvn_keySegment.
        requireWholeArraySource("keydef_segments_set", "segments of a key definition");
        // Treated as the first of MAX_KEY_SEGMENT consecutive segments; the loop reads that many
        // elements from here on.
        const qorp::keySegment* from = static_cast<const qorp::keySegment*>(a[1].p);
        for (int i = 0; i < qorp::MAX_KEY_SEGMENT; ++i)
            key(a[0]).segments[i] = from[i];
    },
    res::null, typeId::count, in(arg::self, typeId::t_p_hvn_keydef),
    in(arg::objectRef, typeId::t_p_hvn_keySegment));

}  // namespace

/// One bit of a flag word: read as 0 or 1, set from the value's lowest bit.
#define QV_FLAG_BIT(getName, setName, message, bit)                                       \
    QV_FUNCTION(getName, "FLAGS_" message "_get",                                         \
                [](const argValue* a, int, resultValue& r) {                              \
                    r.i = static_cast<qorp::FLAGS*>(a[0].p)->bit;                         \
                },                                                                        \
                res::integer, typeId::count, in(arg::self, typeId::t_p_hvn_FLAGS))         \
    QV_FUNCTION(setName, "FLAGS_" message "_set",                                         \
                [](const argValue* a, int, resultValue&) {                                \
                    static_cast<qorp::FLAGS*>(a[0].p)->bit = a[1].i & 1;                  \
                },                                                                        \
                res::null, typeId::count, in(arg::self, typeId::t_p_hvn_FLAGS), in(arg::integer))

// The three constructor functions hand out fresh objects as res::owned. The segments and segment
// functions further down return res::view instead, pointers into a key definition that must not be
// freed on their own.
QV_FUNCTION(new_flags, "new_FLAGS",
            [](const argValue*, int, resultValue& r) { r.p = new qorp::FLAGS(); },
            res::owned, typeId::t_p_hvn_FLAGS)
QV_FUNCTION(new_keysegment, "new_keySegment",
            [](const argValue*, int, resultValue& r) { r.p = new qorp::keySegment(); },
            res::owned, typeId::t_p_hvn_keySegment)
QV_FUNCTION(new_keydef, "new_keydef",
            [](const argValue*, int, resultValue& r) { r.p = new qorp::keydef(); },
            res::owned, typeId::t_p_hvn_keydef)

QV_MEMBER(flags_all_get, flags_all_set, "FLAGS_all", qorp::FLAGS, t_p_hvn_FLAGS, all, integer, integer)
QV_FLAG_BIT(flags_bit0_get, flags_bit0_set, "bit0", bit0)
QV_FLAG_BIT(flags_bit1_get, flags_bit1_set, "bit1", bit1)
QV_FLAG_BIT(flags_bit2_get, flags_bit2_set, "bit2", bit2)
QV_FLAG_BIT(flags_bit3_get, flags_bit3_set, "bit3", bit3)
QV_FLAG_BIT(flags_bit4_get, flags_bit4_set, "bit4", bit4)
QV_FLAG_BIT(flags_bit5_get, flags_bit5_set, "bit5", bit5)
QV_FLAG_BIT(flags_bit6_get, flags_bit6_set, "bit6", bit6)
QV_FLAG_BIT(flags_bit7_get, flags_bit7_set, "bit7", bit7)
QV_FLAG_BIT(flags_bit8_get, flags_bit8_set, "bit8", bit8)
QV_FLAG_BIT(flags_bit9_get, flags_bit9_set, "bit9", bit9)
QV_FLAG_BIT(flags_bita_get, flags_bita_set, "bitA", bitA)
QV_FLAG_BIT(flags_bitb_get, flags_bitb_set, "bitB", bitB)
QV_FLAG_BIT(flags_bitc_get, flags_bitc_set, "bitC", bitC)
QV_FLAG_BIT(flags_bitd_get, flags_bitd_set, "bitD", bitD)
QV_FLAG_BIT(flags_bite_get, flags_bite_set, "bitE", bitE)
QV_FLAG_BIT(flags_bitf_get, flags_bitf_set, "bitF", bitF)

QV_MEMBER(keysegment_fieldnum_get, keysegment_fieldnum_set, "keySegment_fieldNum", qorp::keySegment, t_p_hvn_keySegment, fieldNum, integer, integer)
QV_STRUCT_MEMBER(keysegment_flags_get, keysegment_flags_set, "keySegment_flags", qorp::keySegment, t_p_hvn_keySegment, flags, qorp::FLAGS, t_p_hvn_FLAGS)
QV_MEMBER(keydef_segmentcount_get, keydef_segmentcount_set, "keydef_segmentCount", qorp::keydef, t_p_hvn_keydef, segmentCount, integer, integer)
QV_MEMBER(keydef_keynumber_get, keydef_keynumber_set, "keydef_keyNumber", qorp::keydef, t_p_hvn_keydef, keyNumber, integer, integer)
QV_FUNCTION(keydef_segments_get, "keydef_segments_get",
            [](const argValue* a, int, resultValue& r) { r.p = key(a[0]).segments; },
            res::view, typeId::t_p_hvn_keySegment, in(arg::self, typeId::t_p_hvn_keydef))
QV_WHOLE_ARRAY_SETTER(keydef_segments_set, copySegments, qorp::keydef, segments)
QV_FUNCTION(keydef_segment, "keydef_segment",
            [](const argValue* a, int, resultValue& r) {
                // Narrowed once and kept, so the value that is checked, reported and used as index
                // is the same one.
                std::int32_t i = static_cast<std::int32_t>(a[1].i);
                // The index is signed, so -1 has to be refused explicitly. The limit is the
                // capacity of the array, not segmentCount, which lets a caller fill segments
                // before raising the count. The range in the message is fixed text and must follow
                // any change of MAX_KEY_SEGMENT.
                if (i < 0 || i >= qorp::MAX_KEY_SEGMENT)
                    throw std::out_of_range("keydef_segment: index " + std::to_string(i) +
                                            " outside 0 to 7");
                // Points into the key definition's own array, so changes made through the result
                // alter the definition. The pointer is valid only as long as that definition
                // exists.
                r.p = &key(a[0]).segments[i];
            },
            res::view, typeId::t_p_hvn_keySegment, in(arg::self, typeId::t_p_hvn_keydef),
            in(arg::integer))

#include "php/functions/keydef_arginfo.h"

const zend_function_entry* const hvn::php::keydefFunctions = ext_functions;

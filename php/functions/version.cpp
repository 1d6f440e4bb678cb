// Module versions and the four versions of a version reply.
#include "php/functions/arrayViews.h"

#include "db/protocol/qorp/btrVersion.h"

#include <cstring>
#include <string>

namespace {

namespace qorp = hvn::db::protocol::qorp;
using namespace hvn::php;

// Bounds both the copy loop and the index check, so it must not exceed the length of the versions
// array. The error text of btrVersions_version spells the upper limit as 3 and has to change with
// it.
constexpr int versionCount = 4;

qorp::btrVersions& versions(const argValue& v)
{
    return *static_cast<qorp::btrVersions*>(v.p);
}

// Built as a separate row because QV_WHOLE_ARRAY_SETTER below takes it by name, together with the
// list type and the member it fills.
const row copyVersions = fn(
    "btrVersions_versions_set",
    [](const argValue* a, int, resultValue&) {
        // Has to come before the copy: the argument is typed as one btrVersion, but the loop reads
        // four in a row starting from it.
        requireWholeArraySource("btrVersions_versions_set", "versions of a version list");
        const qorp::btrVersion* from = static_cast<const qorp::btrVersion*>(a[1].p);
        // Copies element by element into the list's own storage, so the list keeps no pointer to
        // the source afterwards.
        for (int i = 0; i < versionCount; ++i)
            versions(a[0]).versions[i] = from[i];
    },
    res::null, typeId::count, in(arg::self, typeId::t_p_hvn_btrVersions),
    in(arg::objectRef, typeId::t_p_hvn_btrVersion));

}  // namespace

QV_FUNCTION(new_btrversion, "new_btrVersion",
            [](const argValue*, int, resultValue& r) { r.p = new qorp::btrVersion(); },
            res::owned, typeId::t_p_hvn_btrVersion)
QV_MEMBER(btrversion_majorversion_get, btrversion_majorversion_set, "btrVersion_majorVersion", qorp::btrVersion, t_p_hvn_btrVersion, majorVersion, integer, integer)
QV_MEMBER(btrversion_minorversion_get, btrversion_minorversion_set, "btrVersion_minorVersion", qorp::btrVersion, t_p_hvn_btrVersion, minorVersion, integer, integer)
// The letter reads as its code, zero-extended.
QV_FUNCTION(btrversion_type_get, "btrVersion_type_get",
            [](const argValue* a, int, resultValue& r) {
                // Where char is signed, a stored byte 0xE9 would widen to -23; going through
                // unsigned char gives 233.
                r.i = static_cast<unsigned char>(static_cast<qorp::btrVersion*>(a[0].p)->type);
            },
            res::integer, typeId::count, in(arg::self, typeId::t_p_hvn_btrVersion))
QV_FUNCTION(btrversion_type_set, "btrVersion_type_set",
            [](const argValue* a, int, resultValue&) {
                // The inverse of the getter for codes 0 to 255: setting 65 stores 'A' and reading
                // gives 65 again.
                static_cast<qorp::btrVersion*>(a[0].p)->type = static_cast<char>(a[1].i);
            },
            res::null, typeId::count, in(arg::self, typeId::t_p_hvn_btrVersion), in(arg::integer))
QV_FUNCTION(btrversion_moduleversionshortstring, "btrVersion_moduleVersionShortString",
            [](const argValue* a, int, resultValue& r) {
                // Clears the whole buffer first, so any bytes the call below leaves unwritten are
                // zero.
                std::memset(r.text, 0, sizeof r.text);
                // The buffer is part of the result and not a local of the lambda, so a pointer
                // into it is still good after the lambda returns.
                r.s = static_cast<qorp::btrVersion*>(a[0].p)->moduleVersionShortString(r.text);
            },
            res::text, typeId::count, in(arg::self, typeId::t_p_hvn_btrVersion))
QV_FUNCTION(btrversion_moduletypestring, "btrVersion_moduleTypeString",
            [](const argValue* a, int, resultValue& r) {
                // No buffer is passed here, so the returned pointer itself must outlive the call.
                r.s = static_cast<qorp::btrVersion*>(a[0].p)->moduleTypeString();
            },
            res::text, typeId::count, in(arg::self, typeId::t_p_hvn_btrVersion))
QV_FUNCTION(new_btrversions, "new_btrVersions",
            [](const argValue*, int, resultValue& r) { r.p = new qorp::btrVersions(); },
            res::owned, typeId::t_p_hvn_btrVersions)
QV_FUNCTION(btrversions_versions_get, "btrVersions_versions_get",
            [](const argValue* a, int, resultValue& r) { r.p = versions(a[0]).versions; },
            res::view, typeId::t_p_hvn_btrVersion, in(arg::self, typeId::t_p_hvn_btrVersions))
QV_WHOLE_ARRAY_SETTER(btrversions_versions_set, copyVersions, qorp::btrVersions, versions)
QV_FUNCTION(btrversions_version, "btrVersions_version",
            [](const argValue* a, int, resultValue& r) {
                // Converted once, so the check and the lookup below use the same value.
                std::int32_t i = static_cast<std::int32_t>(a[1].i);
                // Indexes 0 to 3 pass; 4 throws with "index 4 outside 0 to 3", and -1 throws as
                // well.
                if (i < 0 || i >= versionCount)
                    throw std::out_of_range("btrVersions_version: index " + std::to_string(i) +
                                            " outside 0 to 3");
                // Hands out an element of the list as a view, so it is usable only as long as the
                // list exists.
                r.p = versions(a[0]).version(i);
            },
            res::view, typeId::t_p_hvn_btrVersion, in(arg::self, typeId::t_p_hvn_btrVersions),
            in(arg::integer))

#include "php/functions/version_arginfo.h"

const zend_function_entry* const hvn::php::versionFunctions = ext_functions;

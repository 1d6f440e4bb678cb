// Connection parameters: the URI, schema kind and open mode a database
// manager opens with.
#include "php/functions/units.h"

#include "db/protocol/qorp/client/connectParams.h"

namespace {

namespace client = hvn::db::protocol::qorp::client;
using namespace hvn::php;

// Gives the rows below a typed reference to the object behind their first argument. The type is
// not checked here: it is the self entry of each row that demands a connectParams.
client::connectParams& cp(const argValue& v)
{
    return *static_cast<client::connectParams*>(v.p);
}

// Shared first argument of the setters and getters, so the type they require is stated once.
constexpr rowArg self = in(arg::self, typeId::t_p_hvn_client_connectParams);
// Accepts a value of any type, which leaves the number of arguments as the only thing that tells
// the constructor overloads apart.
constexpr variantTest anyArg = is(test::any);

// A NULL URI gives an empty one: opening with it fails.
const row fromUri = fn(
    "new_connectParams", [](const argValue* a, int, resultValue& r) { r.p = new client::connectParams(a[0].s); },
    res::owned, typeId::t_p_hvn_client_connectParams, in(arg::text));
// One row serves calls with four, five or six arguments. The first four texts are required and the
// last two optional.
const row fromParts = fn(
    "new_connectParams",
    [](const argValue* a, int n, resultValue& r) {
        // Trailing texts that were not passed become nullptr. With five arguments n is 5, so
        // a[4].s is used and the sixth text is nullptr; reading a[5] then would go past what was
        // passed.
        r.p = new client::connectParams(a[0].s, a[1].s, a[2].s, a[3].s, n > 4 ? a[4].s : nullptr,
                                        n > 5 ? a[5].s : nullptr);
    },
    res::owned, typeId::t_p_hvn_client_connectParams, in(arg::text), in(arg::text), in(arg::text), in(arg::text),
    opt(arg::text), opt(arg::text));

}  // namespace

// One argument selects fromUri, and four to six select fromParts. Calls with two or three
// arguments match no entry, so a new form with such a count needs its own when line.
QV_OVERLOAD(new_connectparams, "new_connectParams", when(fromUri, anyArg),
            when(fromParts, anyArg, anyArg, anyArg, anyArg), when(fromParts, anyArg, anyArg, anyArg, anyArg, anyArg),
            when(fromParts, anyArg, anyArg, anyArg, anyArg, anyArg, anyArg))
QV_FUNCTION(connectparams_setmode, "connectParams_setMode",
            [](const argValue* a, int, resultValue&) { cp(a[0]).setMode(static_cast<char>(a[1].i)); },
            res::null, typeId::count, self, in(arg::integer))
QV_FUNCTION(connectparams_settype, "connectParams_setType",
            [](const argValue* a, int, resultValue&) { cp(a[0]).setType(static_cast<short>(a[1].i)); },
            res::null, typeId::count, self, in(arg::integer))
QV_FUNCTION(connectparams_uri, "connectParams_uri",
            [](const argValue* a, int, resultValue& r) { r.s = cp(a[0]).uri(); },
            res::text, typeId::count, self)
QV_FUNCTION(connectparams_mode, "connectParams_mode",
            [](const argValue* a, int, resultValue& r) { r.i = static_cast<signed char>(cp(a[0]).mode()); },
            res::integer, typeId::count, self)
QV_FUNCTION(connectparams_type, "connectParams_type",
            [](const argValue* a, int, resultValue& r) { r.i = cp(a[0]).type(); },
            res::integer, typeId::count, self)

#include "php/functions/connectParams_arginfo.h"

const zend_function_entry* const hvn::php::connectParamsFunctions = ext_functions;

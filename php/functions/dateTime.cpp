// The engine's date and time values.
#include "php/functions/units.h"

#include "db/protocol/qorp/btrTimeStamp.h"

namespace {

namespace qorp = hvn::db::protocol::qorp;
using namespace hvn::php;

// Three rows share the name new_btrTimeStamp, and the QV_OVERLOAD below picks one by argument
// type. This one runs for a PHP integer and reads it as unsigned ticks. The object made by new is
// declared res::owned, and nothing in this file deletes it.
const row timeStampFromTicks = fn(
    "new_btrTimeStamp",
    [](const argValue* a, int, resultValue& r) { r.p = new qorp::btrTimeStamp(a[0].u); },
    res::owned, typeId::t_p_hvn_btrTimeStamp, in(arg::uint64));
// Runs only after the overload's isString test has matched, so the text goes straight to the
// constructor. btrtimestamp_fromstring has no such test in front of it and checks for a null
// pointer itself.
const row timeStampFromText = fn(
    "new_btrTimeStamp",
    [](const argValue* a, int, resultValue& r) { r.p = new qorp::btrTimeStamp(a[0].s); },
    res::owned, typeId::t_p_hvn_btrTimeStamp, in(arg::text));
// The order is fixed, date first and then time, and it must stay the same here, in the two in()
// entries and in the overload's tests.
const row timeStampFromDateAndTime = fn(
    "new_btrTimeStamp",
    [](const argValue* a, int, resultValue& r) {
        // The pointers arrive untyped, so these casts are only right while the typeId given for
        // each position in the in() entries names the same class. Change the two together.
        r.p = new qorp::btrTimeStamp(*static_cast<qorp::btrDate*>(a[0].p),
                                     *static_cast<qorp::btrTime*>(a[1].p));
    },
    res::owned, typeId::t_p_hvn_btrTimeStamp, in(arg::objectRef, typeId::t_p_hvn_btrDate),
    in(arg::objectRef, typeId::t_p_hvn_btrTime));

}  // namespace

// Each call allocates a new default-constructed object, and the same holds for the time and
// date-time functions that follow. Their fields are then filled in through the set functions
// further down.
QV_FUNCTION(new_btrdate, "new_btrDate",
            [](const argValue*, int, resultValue& r) { r.p = new qorp::btrDate(); },
            res::owned, typeId::t_p_hvn_btrDate)
QV_FUNCTION(new_btrtime, "new_btrTime",
            [](const argValue*, int, resultValue& r) { r.p = new qorp::btrTime(); },
            res::owned, typeId::t_p_hvn_btrTime)
QV_FUNCTION(new_btrdatetime, "new_btrDateTime",
            [](const argValue*, int, resultValue& r) { r.p = new qorp::btrDateTime(); },
            res::owned, typeId::t_p_hvn_btrDateTime)
QV_OVERLOAD(new_btrtimestamp, "new_btrTimeStamp",
            when(timeStampFromTicks, is(test::isLong)),
            when(timeStampFromText, is(test::isString)),
            when(timeStampFromDateAndTime, is(test::object, typeId::t_p_hvn_btrDate),
                 is(test::object, typeId::t_p_hvn_btrTime)))
QV_FUNCTION(btrtimestamp_tostring, "btrTimeStamp_toString",
            [](const argValue* a, int, resultValue& r) {
                // The result's own r.text is passed to toString and r.s takes the pointer that
                // comes back, so this function needs no static buffer that a later call would
                // overwrite.
                r.s = static_cast<qorp::btrTimeStamp*>(a[0].p)->toString(r.text);
            },
            res::text, typeId::count, in(arg::self, typeId::t_p_hvn_btrTimeStamp))
// A NULL text is refused by the parser: it stores the zero timestamp.
QV_FUNCTION(btrtimestamp_fromstring, "btrTimeStamp_fromString",
            [](const argValue* a, int, resultValue&) {
                // The object is changed in place and the function itself returns null, so a script
                // reads the outcome from the same timestamp, for instance through
                // btrTimeStamp_i64.
                qorp::btrTimeStamp* ts = static_cast<qorp::btrTimeStamp*>(a[0].p);
                if (a[1].s)
                    ts->fromString(a[1].s);
                else
                    ts->i64 = 0;
            },
            res::null, typeId::count, in(arg::self, typeId::t_p_hvn_btrTimeStamp), in(arg::text))

QV_MEMBER(btrdate_dd_get, btrdate_dd_set, "btrDate_dd", qorp::btrDate, t_p_hvn_btrDate, dd, charByte, charText)
QV_MEMBER(btrdate_mm_get, btrdate_mm_set, "btrDate_mm", qorp::btrDate, t_p_hvn_btrDate, mm, charByte, charText)
QV_MEMBER(btrdate_yy_get, btrdate_yy_set, "btrDate_yy", qorp::btrDate, t_p_hvn_btrDate, yy, integer, integer)
QV_MEMBER(btrdate_i_get, btrdate_i_set, "btrDate_i", qorp::btrDate, t_p_hvn_btrDate, i, integer, integer)
QV_MEMBER(btrtime_uu_get, btrtime_uu_set, "btrTime_uu", qorp::btrTime, t_p_hvn_btrTime, uu, charByte, charText)
QV_MEMBER(btrtime_ss_get, btrtime_ss_set, "btrTime_ss", qorp::btrTime, t_p_hvn_btrTime, ss, charByte, charText)
QV_MEMBER(btrtime_nn_get, btrtime_nn_set, "btrTime_nn", qorp::btrTime, t_p_hvn_btrTime, nn, charByte, charText)
QV_MEMBER(btrtime_hh_get, btrtime_hh_set, "btrTime_hh", qorp::btrTime, t_p_hvn_btrTime, hh, charByte, charText)
QV_MEMBER(btrtime_i_get, btrtime_i_set, "btrTime_i", qorp::btrTime, t_p_hvn_btrTime, i, integer, integer)
QV_STRUCT_MEMBER(btrdatetime_time_get, btrdatetime_time_set, "btrDateTime_time", qorp::btrDateTime,
                 t_p_hvn_btrDateTime, time, qorp::btrTime, t_p_hvn_btrTime)
QV_STRUCT_MEMBER(btrdatetime_date_get, btrdatetime_date_set, "btrDateTime_date", qorp::btrDateTime,
                 t_p_hvn_btrDateTime, date, qorp::btrDate, t_p_hvn_btrDate)
QV_MEMBER(btrdatetime_i64_get, btrdatetime_i64_set, "btrDateTime_i64", qorp::btrDateTime, t_p_hvn_btrDateTime, i64, int64, int64)
QV_MEMBER(btrtimestamp_i64_get, btrtimestamp_i64_set, "btrTimeStamp_i64", qorp::btrTimeStamp, t_p_hvn_btrTimeStamp, i64, uint64, uint64)

#include "php/functions/dateTime_arginfo.h"

const zend_function_entry* const hvn::php::dateTimeFunctions = ext_functions;

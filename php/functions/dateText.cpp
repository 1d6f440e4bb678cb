// Date and time values as text, and the current date and time.
#include "php/functions/units.h"

#include "db/protocol/qorp/btrDate.h"

namespace {

namespace qorp = hvn::db::protocol::qorp;
using namespace hvn::php;

// Used for rows whose first argument is declared as a btrDate object. The cast itself does not
// verify the type.
const qorp::btrDate& date(const argValue& v)
{
    return *static_cast<const qorp::btrDate*>(v.p);
}

const qorp::btrDateTime& dateTime(const argValue& v)
{
    return *static_cast<const qorp::btrDateTime*>(v.p);
}

// Turns the integer form of a date into the btrDate that btrdtoa expects, so the object and
// integer rows end in the same formatter.
qorp::btrDate dateOf(std::int64_t i)
{
    qorp::btrDate d;
    // The integer form is an int, so only the low 32 bits of the PHP integer are kept.
    d.i = static_cast<int>(i);
    return d;
}

qorp::btrDateTime dateTimeOf(std::int64_t i64)
{
    qorp::btrDateTime dt;
    // The date-time form fills all 64 bits, so unlike dateOf nothing is cut off here.
    dt.i64 = i64;
    return dt;
}

// The formatter is given r.text to write into, a buffer that belongs to the result and so outlives
// the lambda. A missing flag counts as false.
const row dateText = fn(
    "btrdtoa", [](const argValue* a, int n, resultValue& r) { r.s = qorp::btrdtoa(date(a[0]), r.text, n > 1 && a[1].b); },
    res::text, typeId::count, in(arg::objectRef, typeId::t_p_hvn_btrDate), opt(arg::boolean));
// The btrDate made by dateOf is a temporary that ends with this statement, so the text has to be
// in r.text and not depend on the date.
const row dateIntegerText = fn(
    "btrdtoa", [](const argValue* a, int n, resultValue& r) { r.s = qorp::btrdtoa(dateOf(a[0].i), r.text, n > 1 && a[1].b); },
    res::text, typeId::count, in(arg::integer), opt(arg::boolean));
const row timeText = fn(
    "btrttoa", [](const argValue* a, int, resultValue& r) { r.s = qorp::btrttoa(*static_cast<const qorp::btrTime*>(a[0].p), r.text); },
    res::text, typeId::count, in(arg::objectRef, typeId::t_p_hvn_btrTime));
// Times have no optional flag, so this row and timeText take one argument, and btrttoa has two
// overloads where the other two formatters have four.
const row timeIntegerText = fn(
    "btrttoa", [](const argValue* a, int, resultValue& r) {
        qorp::btrTime t;
        t.i = static_cast<int>(a[0].i);
        r.s = qorp::btrttoa(t, r.text);
    },
    res::text, typeId::count, in(arg::integer));
const row dateTimeText = fn(
    "btrstoa", [](const argValue* a, int n, resultValue& r) { r.s = qorp::btrstoa(dateTime(a[0]), r.text, n > 1 && a[1].b); },
    res::text, typeId::count, in(arg::objectRef, typeId::t_p_hvn_btrDateTime), opt(arg::boolean));
// Declared as arg::int64 where the date and time rows use arg::integer, because a date-time needs
// the full 64-bit value.
const row dateTimeIntegerText = fn(
    "btrstoa", [](const argValue* a, int n, resultValue& r) { r.s = qorp::btrstoa(dateTimeOf(a[0].i), r.text, n > 1 && a[1].b); },
    res::text, typeId::count, in(arg::int64), opt(arg::boolean));

}  // namespace

// The parsers are never handed a NULL text: it reads as the empty one.
QV_FUNCTION(atobtrd, "atobtrd",
            [](const argValue* a, int, resultValue& r) { r.p = new qorp::btrDate(qorp::atobtrd(a[0].s ? a[0].s : "")); },
            res::owned, typeId::t_p_hvn_btrDate, in(arg::text))
QV_FUNCTION(atobtrt, "atobtrt",
            [](const argValue* a, int, resultValue& r) { r.p = new qorp::btrTime(qorp::atobtrt(a[0].s ? a[0].s : "")); },
            res::owned, typeId::t_p_hvn_btrTime, in(arg::text))
QV_FUNCTION(atobtrs, "atobtrs",
            [](const argValue* a, int, resultValue& r) { r.p = new qorp::btrDateTime(qorp::atobtrs(a[0].s ? a[0].s : "")); },
            res::owned, typeId::t_p_hvn_btrDateTime, in(arg::text))
QV_OVERLOAD(btrdtoa, "btrdtoa",
            when(dateText, is(test::object, typeId::t_p_hvn_btrDate)),
            when(dateIntegerText, is(test::isLong)),
            when(dateText, is(test::object, typeId::t_p_hvn_btrDate), is(test::isBool)),
            when(dateIntegerText, is(test::isLong), is(test::isBool)))
QV_OVERLOAD(btrttoa, "btrttoa",
            when(timeText, is(test::object, typeId::t_p_hvn_btrTime)),
            when(timeIntegerText, is(test::isLong)))
QV_OVERLOAD(btrstoa, "btrstoa",
            when(dateTimeText, is(test::object, typeId::t_p_hvn_btrDateTime)),
            when(dateTimeIntegerText, is(test::isLong)),
            when(dateTimeText, is(test::object, typeId::t_p_hvn_btrDateTime), is(test::isBool)),
            when(dateTimeIntegerText, is(test::isLong), is(test::isBool)))
QV_FUNCTION(getnowdate, "getNowDate",
            [](const argValue*, int, resultValue& r) { r.i = qorp::getNowDate(); },
            res::integer, typeId::count)
QV_FUNCTION(getnowtime, "getNowTime",
            [](const argValue*, int, resultValue& r) { r.i = qorp::getNowTime(); },
            res::integer, typeId::count)

#include "php/functions/dateText_arginfo.h"

const zend_function_entry* const hvn::php::dateTextFunctions = ext_functions;

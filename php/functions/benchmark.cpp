// The process-wide benchmark timer.
#include "php/functions/units.h"

#include "rtl/benchmark.h"

namespace {

using hvn::rtl::benchmark;
using namespace hvn::php;

// Reads before any start measure from the load of the module.
[[maybe_unused]] const int timerStarted = benchmark::stop();

}  // namespace

// The row keeps no pointer to the new object, so the result marked res::owned is what holds it.
// The start, stop and show rows below call static members and read no object argument, so two
// objects made here still share one timer.
QV_FUNCTION(new_benchmark, "new_benchmark",
            [](const argValue*, int, resultValue& r) { r.p = new benchmark(); },
            res::owned, typeId::t_p_hvn_rtl_benchmark)
QV_FUNCTION(benchmark_start, "benchmark_start",
            [](const argValue*, int, resultValue&) { benchmark::start(); },
            res::null, typeId::count)
QV_FUNCTION(benchmark_stop, "benchmark_stop",
            [](const argValue*, int, resultValue& r) { r.i = benchmark::stop(); },
            res::integer, typeId::count)
QV_FUNCTION(benchmark_showtimes, "benchmark_showTimes",
            [](const argValue* a, int, resultValue&) {
                // The indexes follow the in(...) list at the end of the row: a[0] is the integer,
                // a[1] the text, so reordering one means reordering the other. The cast makes the
                // narrowing to the int passed here explicit.
                benchmark::showTimes(static_cast<int>(a[0].i), a[1].s);
            },
            res::null, typeId::count, in(arg::integer), in(arg::text))
QV_FUNCTION(benchmark_showtimesec, "benchmark_showTimeSec",
            [](const argValue* a, int, resultValue&) { benchmark::showTimeSec(a[0].b, a[1].s); },
            res::null, typeId::count, in(arg::boolean), in(arg::text))

#include "php/functions/benchmark_arginfo.h"

const zend_function_entry* const hvn::php::benchmarkFunctions = ext_functions;

<?php

/** @generate-function-entries */

// The engine's date and time values: dates, times, date-times and
// timestamps, their members and the timestamp's text.

function new_btrdate(): mixed {}

function new_btrtime(): mixed {}

function new_btrdatetime(): mixed {}

/** Overloaded: ticks (integer), a text (string), or a date and a time. */
function new_btrtimestamp(mixed $ticks = UNKNOWN, mixed $time = UNKNOWN): mixed {}

function btrtimestamp_tostring(mixed $ts): mixed {}

function btrtimestamp_fromstring(mixed $ts, mixed $text): mixed {}

function btrdate_dd_get(mixed $date): mixed {}

function btrdate_dd_set(mixed $date, mixed $value): mixed {}

function btrdate_mm_get(mixed $date): mixed {}

function btrdate_mm_set(mixed $date, mixed $value): mixed {}

function btrdate_yy_get(mixed $date): mixed {}

function btrdate_yy_set(mixed $date, mixed $value): mixed {}

function btrdate_i_get(mixed $date): mixed {}

function btrdate_i_set(mixed $date, mixed $value): mixed {}

function btrtime_uu_get(mixed $time): mixed {}

function btrtime_uu_set(mixed $time, mixed $value): mixed {}

function btrtime_ss_get(mixed $time): mixed {}

function btrtime_ss_set(mixed $time, mixed $value): mixed {}

function btrtime_nn_get(mixed $time): mixed {}

function btrtime_nn_set(mixed $time, mixed $value): mixed {}

function btrtime_hh_get(mixed $time): mixed {}

function btrtime_hh_set(mixed $time, mixed $value): mixed {}

function btrtime_i_get(mixed $time): mixed {}

function btrtime_i_set(mixed $time, mixed $value): mixed {}

function btrdatetime_time_get(mixed $dateTime): mixed {}

function btrdatetime_time_set(mixed $dateTime, mixed $value): mixed {}

function btrdatetime_date_get(mixed $dateTime): mixed {}

function btrdatetime_date_set(mixed $dateTime, mixed $value): mixed {}

function btrdatetime_i64_get(mixed $dateTime): mixed {}

function btrdatetime_i64_set(mixed $dateTime, mixed $value): mixed {}

function btrtimestamp_i64_get(mixed $ts): mixed {}

function btrtimestamp_i64_set(mixed $ts, mixed $value): mixed {}

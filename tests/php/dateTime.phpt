--TEST--
Engine date and time values: members, views into a date-time, 64-bit members, timestamps
--EXTENSIONS--
quorvella
--FILE--
<?php
$d = new_btrdate();
// One-byte members are text: the byte itself, not its digits.
btrdate_dd_set($d, chr(31));
var_dump(btrdate_dd_get($d) === chr(31));
btrdate_dd_set($d, 7);
var_dump(bin2hex(btrdate_dd_get($d)));
btrdate_mm_set($d, '');
var_dump(bin2hex(btrdate_mm_get($d)));
btrdate_mm_set($d, 'xyz');
var_dump(btrdate_mm_get($d));
foreach ([70000 => 4464, 40000 => 40000 - 65536, -1 => -1, 2024 => 2024] as $in => $want) {
    btrdate_yy_set($d, $in);
    if (btrdate_yy_get($d) !== $want) {
        echo "yy $in: ", btrdate_yy_get($d), "\n";
    }
}
// The whole 4 bytes as one integer: year * 65536 + month * 256 + day.
btrdate_i_set($d, 2024 * 65536 + 12 * 256 + 26);
var_dump(btrdate_yy_get($d), ord(btrdate_mm_get($d)), ord(btrdate_dd_get($d)));
btrdate_i_set($d, 0);
var_dump(btrdate_dd_get($d) === "\0", btrdate_mm_get($d) === "\0", btrdate_yy_get($d), btrdate_i_get($d));
btrdate_i_set($d, 4294967295);
var_dump(btrdate_i_get($d));

$t = new_btrtime();
foreach (['uu' => 99, 'ss' => 59, 'nn' => 30, 'hh' => 23] as $m => $v) {
    ("btrtime_{$m}_set")($t, chr($v));
}
var_dump(btrtime_i_get($t) === ((23 << 24) | (30 << 16) | (59 << 8) | 99));
var_dump(ord(btrtime_hh_get($t)), ord(btrtime_nn_get($t)), ord(btrtime_ss_get($t)), ord(btrtime_uu_get($t)));

// Views into a date-time change it; the setters copy.
$dt = new_btrdatetime();
var_dump(btrdatetime_i64_get($dt));
btrdate_i_set(btrdatetime_date_get($dt), 1);
var_dump(btrdatetime_i64_get($dt));
btrtime_i_set(btrdatetime_time_get($dt), 5);
var_dump(btrdatetime_i64_get($dt));
$src = new_btrdate();
btrdate_i_set($src, 2);
btrdatetime_date_set($dt, $src);
btrdate_i_set($src, 3);
var_dump(btrdatetime_i64_get($dt));
$time = new_btrtime();
btrtime_i_set($time, 7);
btrdatetime_time_set($dt, $time);
var_dump(btrdate_i_get(btrdatetime_date_get($dt)), btrtime_i_get(btrdatetime_time_get($dt)));
$date = btrdatetime_date_get($dt);
var_dump(swig_quorvella_get_newobject($date));
unset($date);
var_dump(btrdatetime_i64_get($dt));

// int64 member: integers within 32 bits, else decimal text.
$cases = [
    [-5, -5],
    [4294967296, '4294967296'],
    ['9000000000', '9000000000'],
    ['-9000000000', '-9000000000'],
    ['9000000000x', '9000000000'],
    ['12abc', 12],
    [2.9, 2],
    [-2.9, -2],
    ['9223372036854775808', '9223372036854775807'],
    [null, 0],
    [true, 1],
];
foreach ($cases as [$in, $want]) {
    btrdatetime_i64_set($dt, $in);
    $got = @btrdatetime_i64_get($dt);
    if ($got !== $want) {
        echo "i64 ", var_export($in, true), ": ", var_export($got, true), "\n";
    }
}

// uint64 member of the timestamp.
$ts = new_btrtimestamp(5);
var_dump(btrtimestamp_i64_get($ts));
$cases = [
    [-1, '18446744073709551615'],
    ['9223372036854775808', '9223372036854775808'],
    ['18446744073709551615', '18446744073709551615'],
    ['18446744073709551616', '9223372036854775807'],
    ['123abc', 123],
    [2147483647, 2147483647],
    [2147483648, '2147483648'],
    [9223372036854775808.0, '9223372036854775808'],
    [1.5, 1],
];
foreach ($cases as [$in, $want]) {
    btrtimestamp_i64_set($ts, $in);
    $got = @btrtimestamp_i64_get($ts);
    if ($got !== $want) {
        echo "ts ", var_export($in, true), ": ", var_export($got, true), "\n";
    }
}
// Ticks: the integer sign-extended.
var_dump(btrtimestamp_i64_get(new_btrtimestamp(-1)));

// Text forms of the timestamp round-trip.
$ts = new_btrtimestamp('2024/01/02 03:04:05');
var_dump(btrtimestamp_tostring($ts));
btrtimestamp_fromstring($ts, '1999/12/31 23:59:58');
var_dump(btrtimestamp_tostring($ts));
var_dump(btrtimestamp_tostring(new_btrtimestamp(btrtimestamp_tostring($ts))) === btrtimestamp_tostring($ts));
// A NULL text stores the zero timestamp.
btrtimestamp_fromstring($ts, null);
var_dump(btrtimestamp_i64_get($ts));
// Date and time.
$date = new_btrdate();
btrdate_yy_set($date, 2000);
btrdate_mm_set($date, chr(2));
btrdate_dd_set($date, chr(29));
$time = new_btrtime();
btrtime_hh_set($time, chr(12));
var_dump(btrtimestamp_tostring(new_btrtimestamp($date, $time)));
// Text of an object without __toString throws Error; nothing is changed.
btrtimestamp_i64_set($ts, 5);
try {
    btrtimestamp_fromstring($ts, new stdClass);
} catch (Error $e) {
    echo get_class($e), ': ', $e->getMessage(), "\n";
}
var_dump(btrtimestamp_i64_get($ts));
?>
--EXPECT--
bool(true)
string(2) "37"
string(2) "00"
string(1) "x"
int(2024)
int(12)
int(26)
bool(true)
bool(true)
int(0)
int(0)
int(-1)
bool(true)
int(23)
int(30)
int(59)
int(99)
int(0)
string(10) "4294967296"
string(10) "4294967301"
string(10) "8589934597"
int(2)
int(7)
int(0)
string(10) "8589934599"
int(5)
string(20) "18446744073709551615"
string(19) "2024/01/02 03:04:05"
string(19) "1999/12/31 23:59:58"
bool(true)
int(0)
string(19) "2000/02/29 12:00:00"
Error: Object of class stdClass could not be converted to string
int(5)

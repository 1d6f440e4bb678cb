--TEST--
Date and time texts: parsing into owned values, formatting values and integer forms, the clock
--EXTENSIONS--
quorvella
--FILE--
<?php
$d = new_btrdate();
btrdate_yy_set($d, 2016);
btrdate_mm_set($d, chr(1));
btrdate_dd_set($d, chr(2));
$i = btrdate_i_get($d);
$cases = [
    [[$d], '2016/01/02'],
    [[$d, true], '2016-01-02'],
    [[$d, false], '2016/01/02'],
    [[$i], '2016/01/02'],
    [[$i, true], '2016-01-02'],
    [[0], '0000/00/00'],
];
foreach ($cases as [$args, $want]) {
    if (btrdtoa(...$args) !== $want) {
        echo "btrdtoa: ", btrdtoa(...$args), "\n";
    }
}
$t = atobtrt('13:45:07');
var_dump(btrttoa($t), btrttoa(btrtime_i_get($t)), swig_quorvella_get_newobject($t));
$dt = atobtrs('2016-01-02T13:45:07');
// The 64-bit form reads as text beyond 32 bits: the integer form wants an integer.
var_dump(btrstoa($dt), btrstoa($dt, true), btrstoa((int)btrdatetime_i64_get($dt)));
var_dump(btrstoa((int)btrdatetime_i64_get(atobtrs('1999/12/31 23:59:58')), true));

// Parsing by length and separators; NULL and other kinds.
$cases = [
    ['atobtrd', '2016/01/02', '2016/01/02'],
    ['atobtrd', '2016-01-02T10:00:00', '2016/01/02'],
    ['atobtrd', '2016-01-02 10:00:00', '2016/01/02'],
    ['atobtrd', '2016-01-0', '0000/00/00'],
    ['atobtrd', '2016-01-02X', '0000/00/00'],
    ['atobtrd', null, '0000/00/00'],
    ['atobtrd', 20160102, '0000/00/00'],
    ['atobtrt', '1:2:3', '00:00:00'],
    ['atobtrt', null, '00:00:00'],
    ['atobtrs', null, '0000/00/00 00:00:00'],
    ['atobtrs', '2016/01/02', '2016/01/02 00:00:00'],
];
foreach ($cases as [$fn, $in, $want]) {
    $v = $fn($in);
    $got = $fn === 'atobtrd' ? btrdtoa($v) : ($fn === 'atobtrt' ? btrttoa($v) : btrstoa($v));
    if ($got !== $want) {
        echo "$fn(", var_export($in, true), "): $got\n";
    }
}
var_dump(btrdate_i_get(atobtrd('2016/01/0')), btrdatetime_i64_get(atobtrs(null)));

// The clock: today's date and the time of day in their integer forms.
$now = getnowdate();
var_dump(btrdtoa($now) === date('Y/m/d') || btrdtoa($now) === date('Y/m/d', time() - 5));
$time = getnowtime();
var_dump($time >= 0 && ($time >> 24) < 24);
var_dump(getnowdate(1), atobtrd());
?>
--EXPECTF--
string(8) "13:45:07"
string(8) "13:45:07"
int(1)
string(19) "2016/01/02 13:45:07"
string(19) "2016-01-02T13:45:07"
string(19) "2016/01/02 13:45:07"
string(19) "1999-12-31T23:59:58"
int(0)
int(0)
bool(true)
bool(true)

Warning: Wrong parameter count for getnowdate() in %s on line %d

Warning: Wrong parameter count for atobtrd() in %s on line %d
NULL
NULL

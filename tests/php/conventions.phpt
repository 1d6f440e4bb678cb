--TEST--
Conventions: argument counts, conversions of copies, objects with cPtr, resources per result
--EXTENSIONS--
quorvella
--FILE--
<?php
$d = new_btrdate();
$b = new_bitset();
// Wrong counts warn, return NULL and do nothing.
$calls = [
    ['charsize', []],
    ['charsize', [1, 2]],
    ['new_bitset', [1]],
    ['bitset_contains', [$b]],
    ['bitset_contains', [$b, $b, true, 1]],
    ['btrdate_yy_get', []],
    ['btrdate_yy_set', [$d]],
    ['btrdate_yy_set', [$d, 5, 6]],
    ['btrtimestamp_tostring', []],
    ['swig_quorvella_get_newobject', []],
    ['swig_quorvella_alter_newobject', [$b]],
];
foreach ($calls as [$f, $args]) {
    var_dump($f(...$args));
}
var_dump(btrdate_yy_get($d), swig_quorvella_get_newobject($b));

// A long keeps the low bits of its parameter; other kinds convert by PHP's casts.
$cases = [[70000, 4464], ['12abc', 12], [2.9, 2], [null, 0], [true, 1], [[], 0], [[7], 1], ['-3', -3]];
foreach ($cases as [$in, $want]) {
    btrdate_yy_set($d, $in);
    if (btrdate_yy_get($d) !== $want) {
        echo "yy ", var_export($in, true), ": ", btrdate_yy_get($d), "\n";
    }
}
// The caller's variables are not changed by the conversion.
$text = '1999';
btrdate_yy_set($d, $text);
var_dump($text);
// A dispatcher does not convert: digits in a string take the name variant.
var_dump(charsetindex('65001'), charsetindex(65001));

// An object whose cPtr holds a resource stands for it.
$o = new stdClass;
$o->cPtr = $b;
bitset_set($o, 3, true);
var_dump(bitset_get($b, 3), bitset_equals($o, $b), swig_quorvella_get_newobject($o));
class bitset { public $cPtr; }
$w = new bitset;
$w->cPtr = new_bitset();
bitset_set($w, 4, true);
var_dump(bitset_contains($w, $o, false), bitset_get($w->cPtr, 4));

// Each call makes a new resource; dropping a borrowed one leaves the object.
$dt = new_btrdatetime();
$v1 = btrdatetime_date_get($dt);
$v2 = btrdatetime_date_get($dt);
var_dump($v1 === $v2, get_resource_type($v1), get_resource_type($v2));
btrdate_i_set($v1, 9);
unset($v1);
var_dump(btrdate_i_get($v2), btrdatetime_i64_get($dt));

// Script code run by a conversion: an exception stops the call before the operation.
set_error_handler(function ($no, $msg) { throw new ErrorException($msg); });
btrdate_yy_set($d, 10);
try {
    btrdate_yy_set($d, new stdClass);
} catch (ErrorException $e) {
    echo $e->getMessage(), "\n";
}
restore_error_handler();
var_dump(btrdate_yy_get($d));
class text { function __toString(): string { return '2001/02/03 04:05:06'; } }
$ts = new_btrtimestamp(0);
btrtimestamp_fromstring($ts, new text);
var_dump(btrtimestamp_tostring($ts));
class failing { function __toString(): string { throw new RuntimeException('no text'); } }
try {
    btrtimestamp_fromstring($ts, new failing);
} catch (RuntimeException $e) {
    echo $e->getMessage(), "\n";
}
var_dump(btrtimestamp_tostring($ts));
?>
--EXPECTF--
Warning: Wrong parameter count for charsize() in %s on line %d
NULL

Warning: Wrong parameter count for charsize() in %s on line %d
NULL

Warning: Wrong parameter count for new_bitset() in %s on line %d
NULL

Warning: Wrong parameter count for bitset_contains() in %s on line %d
NULL

Warning: Wrong parameter count for bitset_contains() in %s on line %d
NULL

Warning: Wrong parameter count for btrdate_yy_get() in %s on line %d
NULL

Warning: Wrong parameter count for btrdate_yy_set() in %s on line %d
NULL

Warning: Wrong parameter count for btrdate_yy_set() in %s on line %d
NULL

Warning: Wrong parameter count for btrtimestamp_tostring() in %s on line %d
NULL

Warning: Wrong parameter count for swig_quorvella_get_newobject() in %s on line %d
NULL

Warning: Wrong parameter count for swig_quorvella_alter_newobject() in %s on line %d
NULL
int(0)
int(1)
string(4) "1999"
int(-1)
int(22)
bool(true)
bool(true)
int(1)
bool(false)
bool(true)
bool(false)
string(15) "_p_hvn__btrDate"
string(15) "_p_hvn__btrDate"
int(9)
string(11) "38654705664"
Object of class stdClass could not be converted to int
int(10)
string(19) "2001/02/03 04:05:06"
no text
string(19) "2001/02/03 04:05:06"

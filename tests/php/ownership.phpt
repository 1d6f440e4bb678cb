--TEST--
Ownership: the flag of a resource read and switched, foreign resources refused
--EXTENSIONS--
quorvella
--FILE--
<?php
$owned = new_btrdate();
$dt = new_btrdatetime();
$borrowed = btrdatetime_date_get($dt);
var_dump(swig_quorvella_get_newobject($owned), swig_quorvella_get_newobject($borrowed));
foreach ([false, 0, '', true, 'yes', 1] as $flag) {
    swig_quorvella_alter_newobject($owned, $flag);
    echo var_export($flag, true), ' -> ', swig_quorvella_get_newobject($owned), "\n";
}
// Through an object's cPtr.
$o = new stdClass;
$o->cPtr = $borrowed;
var_dump(swig_quorvella_get_newobject($o));
// Foreign resources and other values are refused and left alone.
$f = fopen('php://memory', 'r');
foreach ([$f, 5, null, new stdClass] as $v) {
    var_dump(swig_quorvella_get_newobject($v));
    var_dump(swig_quorvella_alter_newobject($v, true));
}
var_dump(get_resource_type($f));
fclose($f);
var_dump(swig_quorvella_get_newobject($f));
// A borrowed resource dropped leaves its owner whole; the owned one ends it.
unset($borrowed, $o);
var_dump(btrdatetime_i64_get($dt));
unset($owned, $dt);
echo "done\n";
?>
--EXPECTF--
int(1)
int(0)
false -> 0
0 -> 0
'' -> 0
true -> 1
'yes' -> 1
1 -> 1
int(0)

Warning: swig_quorvella_get_newobject(): supplied argument is not a valid quorvella resource in %s on line %d
NULL

Warning: swig_quorvella_alter_newobject(): supplied argument is not a valid quorvella resource in %s on line %d
NULL

Warning: swig_quorvella_get_newobject(): supplied argument is not a valid quorvella resource in %s on line %d
NULL

Warning: swig_quorvella_alter_newobject(): supplied argument is not a valid quorvella resource in %s on line %d
NULL

Warning: swig_quorvella_get_newobject(): supplied argument is not a valid quorvella resource in %s on line %d
NULL

Warning: swig_quorvella_alter_newobject(): supplied argument is not a valid quorvella resource in %s on line %d
NULL

Warning: swig_quorvella_get_newobject(): supplied argument is not a valid quorvella resource in %s on line %d
NULL

Warning: swig_quorvella_alter_newobject(): supplied argument is not a valid quorvella resource in %s on line %d
NULL
string(6) "stream"

Warning: swig_quorvella_get_newobject(): supplied argument is not a valid quorvella resource in %s on line %d
NULL
int(0)
done

--TEST--
Typed tables: field values by number and by name from every PHP kind, key values, buffer, release
--EXTENSIONS--
quorvella
--FILE--
<?php
require __DIR__ . '/server.inc';
$server = startServer();
$db = new_database();
database_create($db, serverUri($server, 'shop'));
database_open($db, serverUri($server, 'shop'), 0, 0);
var_dump(database_createtable($db, 'CREATE TABLE items (id INT NOT NULL, name VARCHAR(20), price DOUBLE,'
    . ' big BIGINT, flags BIGINT, note VARCHAR(10) NULL, data VARBINARY(16), PRIMARY KEY (id))'));
$tb = database_opentable($db, 'items');
var_dump(table_fieldnumbyname($tb, 'price'), table_fieldnumbyname($tb, 'nope'), get_resource_type(table_tabledef($tb)));

// Each value written by number and by name, read back by every getter.
$bits = new_bitset();
bitset_set($bits, 0, true);
bitset_set($bits, 63, true);
$bitsObject = new stdClass();
$bitsObject->cPtr = $bits;
$writes = [
    // field by name, field number, PHP value, size
    ['id', 0, 7, 0],
    ['name', 1, 'pear', 0],
    ['price', 2, 2.5, 0],
    ['big', 3, 2147483648, 0],
    ['flags', 4, $bitsObject, 0],
    ['note', 5, null, 0],
    ['data', 6, "a\0b\0c", 0],
];
foreach (['name', 'number'] as $by) {
    table_clearbuffer($tb);
    foreach ($writes as [$name, $number, $value, $size]) {
        table_setfv($tb, $by === 'name' ? $name : $number, $value, $size);
    }
    var_dump([table_getfvint($tb, 0), table_getfvint($tb, 'id'), table_getfv64($tb, 0), table_getfvdbl($tb, 'id')]);
    var_dump([table_getfvstr($tb, 1), table_getfvstr($tb, 'name'), table_getfvbin($tb, 'name')]);
    var_dump([table_getfvdbl($tb, 2), table_getfvdbl($tb, 'price'), table_getfvint($tb, 2), table_getfvstr($tb, 2)]);
    var_dump([table_getfv64($tb, 3), table_getfv64($tb, 'big'), table_getfvstr($tb, 'big')]);
    var_dump(table_getfv64($tb, 4) === PHP_INT_MIN + 1);
    var_dump([table_getfvnull($tb, 5), table_getfvnull($tb, 'note'), table_getfvnull($tb, 1)]);
    var_dump(table_getfvbin($tb, 6) === "a\0b\0c", table_getfvbin($tb, 'data') === "a\0b\0c");
}
// A size cuts the string; a string as the size converts.
table_setfv($tb, 'data', "xyz\0w", 4);
var_dump(bin2hex(table_getfvbin($tb, 6)));
table_setfv($tb, 6, "long", "2");
var_dump(table_getfvbin($tb, 6));
// A size beyond the string stores the string only.
table_setfv($tb, 6, "ab", 16);
var_dump(table_getfvbin($tb, 6));
// Booleans, arrays and bare resources leave the field unchanged.
foreach ([true, [1], $bits] as $kept) {
    table_setfv($tb, 'name', $kept);
}
var_dump(table_getfvstr($tb, 'name'));
// Null flags by number and by name.
table_setfvnull($tb, 'note', false);
var_dump(table_getfvnull($tb, 5));
table_setfvnull($tb, 5, true);
var_dump(table_getfvnull($tb, 'note'));

// Bits of a field: a new owned bitset.
$got = table_getfvbits($tb, 'flags');
var_dump(get_resource_type($got), swig_quorvella_get_newobject($got), bitset_get($got, 0), bitset_get($got, 63), bitset_get($got, 1));
$got = table_getfvbits($tb, 4);
var_dump(bitset_get($got, 63));

// 64-bit values keep the whole range as integers.
foreach ([2147483648, -2147483648, PHP_INT_MAX, PHP_INT_MIN, 0] as $v) {
    table_setfv($tb, 'big', $v);
    var_dump(table_getfv64($tb, 'big') === $v);
}
table_setfv($tb, 'big', 1.9e3);
var_dump(table_getfv64($tb, 3));

// Inserts, then reads by key values.
foreach ([[1, 'apple', 1.25], [2, 'plum', 0.5], [3, 'fig', 3.0]] as [$id, $name, $price]) {
    table_clearbuffer($tb);
    table_setfv($tb, 'id', $id);
    table_setfv($tb, 'name', $name);
    table_setfv($tb, 'price', $price);
    nstable_insert($tb);
}
var_dump(nstable_stat($tb));
var_dump(table_seekKeyValue($tb, 2), table_getfvstr($tb, 'name'), table_getfvdbl($tb, 'price'));
// Values beyond the key's segments are ignored; a text converts.
var_dump(table_seekKeyValue($tb, '3', 'ignored', 1, 2, 3, 4, 5, 6), table_getfvstr($tb, 'name'));
var_dump(table_seekKeyValue($tb, 9), table_seekKeyValue($tb));
var_dump(table_keyvaluedescription($tb));
// Fields that do not exist: status -14 and zero results, no exception.
$missing = [
    'getfvint' => fn() => table_getfvint($tb, 99),
    'getfvint name' => fn() => table_getfvint($tb, 'nope'),
    'getfvint float' => fn() => table_getfvint($tb, 1.0),
    'getfv64' => fn() => table_getfv64($tb, 'nope'),
    'getfvdbl' => fn() => table_getfvdbl($tb, -1),
    'getfvstr' => fn() => table_getfvstr($tb, 99),
    'getfvbin' => fn() => table_getfvbin($tb, 99),
    'getfvbin name' => fn() => table_getfvbin($tb, 'nope'),
    'getfvnull' => fn() => table_getfvnull($tb, null),
    'getfvbits' => fn() => bitset_get(table_getfvbits($tb, null), 0),
    'setfv name' => fn() => table_setfv($tb, 'nope', 1),
    'setfv float' => fn() => table_setfv($tb, 1.5, 1),
    'setfvnull' => fn() => table_setfvnull($tb, 99, true),
];
foreach ($missing as $what => $call) {
    table_seekKeyValue($tb, 1);
    echo $what, ': ', var_export($call(), true), ' ', nstable_stat($tb), "\n";
}
// A field number outside the record in setfv is the record's index error.
try {
    table_setfv($tb, 50, 1);
} catch (Exception $e) {
    var_dump(str_starts_with($e->getMessage(), '[field access]'), $e->getCode(), nstable_stat($tb));
}

table_seekKeyValue($tb, 1);
$hash = table_getrecordhash($tb);
table_seekKeyValue($tb, 2);
var_dump(is_int($hash), $hash !== table_getrecordhash($tb));
// An alias names a field too.
table_setalias($tb, 'name', 'title');
table_setfv($tb, 'title', 'kiwi');
var_dump(table_getfvstr($tb, 'name'));

// The default image against cleared null flags.
table_clearbuffer($tb);
var_dump(table_getfvnull($tb, 'note'), table_getfvint($tb, 'id'));
table_clearbuffer($tb, 0);
var_dump(table_getfvnull($tb, 'note'));

// An owned table is released once; a second release and the resource's end do nothing.
$second = database_opentable($db, 'items');
table_release($second);
var_dump(swig_quorvella_get_newobject($second));
table_release($second);
unset($second);
var_dump(table_seekKeyValue($tb, 1), table_getfvstr($tb, 'name'));
table_release($tb);
echo "done\n";
?>
--EXPECT--
bool(true)
int(2)
int(-1)
string(16) "_p_hvn__tabledef"
array(4) {
  [0]=>
  int(7)
  [1]=>
  int(7)
  [2]=>
  int(7)
  [3]=>
  float(7)
}
array(3) {
  [0]=>
  string(4) "pear"
  [1]=>
  string(4) "pear"
  [2]=>
  string(4) "pear"
}
array(4) {
  [0]=>
  float(2.5)
  [1]=>
  float(2.5)
  [2]=>
  int(2)
  [3]=>
  string(1) "2"
}
array(3) {
  [0]=>
  int(2147483648)
  [1]=>
  int(2147483648)
  [2]=>
  string(10) "2147483648"
}
bool(true)
array(3) {
  [0]=>
  bool(true)
  [1]=>
  bool(true)
  [2]=>
  bool(false)
}
bool(true)
bool(true)
array(4) {
  [0]=>
  int(7)
  [1]=>
  int(7)
  [2]=>
  int(7)
  [3]=>
  float(7)
}
array(3) {
  [0]=>
  string(4) "pear"
  [1]=>
  string(4) "pear"
  [2]=>
  string(4) "pear"
}
array(4) {
  [0]=>
  float(2.5)
  [1]=>
  float(2.5)
  [2]=>
  int(2)
  [3]=>
  string(1) "2"
}
array(3) {
  [0]=>
  int(2147483648)
  [1]=>
  int(2147483648)
  [2]=>
  string(10) "2147483648"
}
bool(true)
array(3) {
  [0]=>
  bool(true)
  [1]=>
  bool(true)
  [2]=>
  bool(false)
}
bool(true)
bool(true)
string(8) "78797a00"
string(2) "lo"
string(2) "ab"
string(4) "pear"
bool(false)
bool(true)
string(14) "_p_hvn__bitset"
int(1)
bool(true)
bool(true)
bool(false)
bool(true)
bool(true)
bool(true)
bool(true)
bool(true)
bool(true)
int(1900)
int(0)
int(0)
string(4) "plum"
float(0.5)
int(0)
string(3) "fig"
int(4)
int(4)
string(26) "table:items
stat:4
id = 0
"
getfvint: 0 -14
getfvint name: 0 -14
getfvint float: 0 -14
getfv64: 0 -14
getfvdbl: 0.0 -14
getfvstr: NULL -14
getfvbin: NULL -14
getfvbin name: NULL -14
getfvnull: false -14
getfvbits: false -14
setfv name: NULL -14
setfv float: NULL -14
setfvnull: NULL -14
bool(true)
int(-3)
int(-14)
bool(true)
bool(true)
string(4) "kiwi"
bool(true)
int(0)
bool(false)
int(0)
int(0)
string(5) "apple"
done

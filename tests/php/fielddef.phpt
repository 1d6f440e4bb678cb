--TEST--
Field definitions: member widths, the base record's accessors, names, default values by kind, options
--EXTENSIONS--
quorvella
--FILE--
<?php
// The record's accessors take both classes; members keep their width.
$cases = [
    ['type', 300, 44],
    ['type', -1, 255],
    ['len', 70000, 4464],
    ['decimals', 256 + 3, 3],
    ['max', 1.5, 1.5],
    ['max', '2.25', 2.25],
    ['min', -1e300, -1e300],
    ['min', 7, 7.0],
    ['pos', 65536 + 9, 9],
    ['ddfid', -2, 65534],
    ['nullvalue', 511, 255],
    ['keylen', 12, 12],
];
foreach ([new_fielddef_t_my(), new_fielddef()] as $def) {
    foreach ($cases as [$member, $in, $want]) {
        if (("fielddef_t_my_{$member}_get")($def) !== (in_array($member, ['max', 'min']) ? 0.0 : 0)) {
            echo "$member not zero\n";
        }
    }
    foreach ($cases as [$member, $in, $want]) {
        ("fielddef_t_my_{$member}_set")($def, $in);
        $got = ("fielddef_t_my_{$member}_get")($def);
        if ($got !== $want) {
            echo "$member ", var_export($in, true), ": ", var_export($got, true), "\n";
        }
    }
}

// A new definition.
$fd = new_fielddef();
var_dump([fielddef_name($fd), fielddef_typename($fd), fielddef_align($fd), fielddef_isstringtype($fd),
          fielddef_ispadchartype($fd), fielddef_isnullable($fd), fielddef_charsetindex($fd),
          fielddef_codepage($fd), fielddef_defaultvalue($fd), fielddef_isdefaultnull($fd)]
         === ['', 'String', 0, true, true, false, 0, 0, '', false]);

// Names cut in bytes; NULL empties.
foreach ([[str_repeat('n', 70), str_repeat('n', 63)], ['Id', 'Id'], [null, ''], [5, '5']] as [$in, $want]) {
    fielddef_setname($fd, 'before');
    fielddef_setname($fd, $in);
    if (fielddef_name($fd) !== $want) {
        echo "name ", var_export($in, true), ": ", fielddef_name($fd), "\n";
    }
}

// The type predicates by type code.
$predicates = ['isstringtype', 'ispadchartype', 'isintegertype', 'isnumerictype', 'isdatetimetype'];
$sets = [
    [0, 10, 11, 12, 25, 26, 40, 41, 42, 43, 44, 45, 50, 51, 60, 61],
    [0, 25, 44, 45],
    [1, 7, 14, 15, 16, 52, 54, 55, 59],
    [1, 2, 5, 6, 7, 8, 9, 14, 15, 16, 17, 18, 19, 52, 54, 55, 59, 62],
    [3, 4, 20, 30, 46, 47, 48, 49],
];
for ($type = 0; $type < 256; ++$type) {
    fielddef_t_my_type_set($fd, $type);
    foreach ($predicates as $i => $p) {
        if (("fielddef_$p")($fd) !== in_array($type, $sets[$i], true)) {
            echo "$p($type)\n";
        }
    }
}

// Character sets: wide types always take utf16le.
$cases = [[25, 22, 33], [44, 22, 22], [44, 256 + 8, 8], [0, 0, 0]];
foreach ($cases as [$type, $index, $want]) {
    fielddef_t_my_type_set($fd, $type);
    fielddef_setcharsetindex($fd, $index);
    if (fielddef_charsetindex($fd) !== $want) {
        echo "charset $type $index: ", fielddef_charsetindex($fd), "\n";
    }
}
fielddef_t_my_type_set($fd, 44);
fielddef_setcharsetindex($fd, 22);
var_dump(fielddef_codepage($fd));
fielddef_setlenbycharnum($fd, 10);
var_dump(fielddef_t_my_len_get($fd), fielddef_charnum($fd), fielddef_isvalidcharnum($fd));
fielddef_t_my_len_set($fd, 31);
var_dump(fielddef_isvalidcharnum($fd));
fielddef_setcharsetindex($fd, 0);
var_dump(fielddef_codepage($fd));

// Decimal digits only for the decimal type; other types keep what they had.
fielddef_t_my_type_set($fd, 62);
fielddef_setdecimaldigits($fd, 10, 2);
var_dump(fielddef_t_my_ddfid_get($fd), fielddef_t_my_decimals_get($fd), fielddef_t_my_len_get($fd) > 0);
fielddef_t_my_type_set($fd, 1);
fielddef_t_my_len_set($fd, 4);
fielddef_setdecimaldigits($fd, 20, 5);
var_dump(fielddef_t_my_ddfid_get($fd), fielddef_t_my_len_get($fd));

// Default values by the kind of the PHP value, on an integer field.
$int = new_fielddef();
fielddef_t_my_type_set($int, 1);
fielddef_t_my_len_set($int, 4);
$bits = new_bitset();
bitset_set($bits, 2, true);
$holder = new stdClass;
$holder->cPtr = $bits;
$cases = [
    [5, '5'],
    ['5', '5'],
    [-7, '-7'],
    [2.9, '3'],
    [true, '1'],
    [null, ''],
    [$holder, '4'],
];
foreach ($cases as [$in, $want]) {
    fielddef_setdefaultvalue($int, 99);
    fielddef_setdefaultvalue($int, $in);
    if (fielddef_defaultvalue($int) !== $want) {
        echo "default ", var_export($in, true), ": ", var_export(fielddef_defaultvalue($int), true), "\n";
    }
}
// A bit set resource given directly is a resource: its string conversion,
// no number, is not the set's value.
fielddef_setdefaultvalue($int, $bits);
var_dump(fielddef_defaultvalue($int));
// On a text field the text is kept.
fielddef_setdefaultvalue($fd = new_fielddef(), 'abc');
var_dump(fielddef_defaultvalue($fd));

// Nullable and default-null bits.
$cases = [[[true], true, true], [[true, false], true, false], [[false], false, false], [[false, true], false, false]];
foreach ($cases as [$args, $nullable, $defaultNull]) {
    fielddef_setnullable($int, true, true);
    fielddef_setnullable($int, ...$args);
    if (fielddef_isnullable($int) !== $nullable || fielddef_isdefaultnull($int) !== $defaultNull) {
        echo "nullable ", json_encode($args), "\n";
    }
}

// Timestamp on update: only date-time and timestamp fields.
foreach ([48 => true, 49 => true, 1 => false, 0 => false] as $type => $want) {
    $f = new_fielddef();
    fielddef_t_my_type_set($f, $type);
    fielddef_settimestamponupdate($f, true);
    if (fielddef_istimestamponupdate($f) !== $want) {
        echo "on update $type\n";
    }
}

// Pad character settings by type.
$cases = [
    [0, false, true, false, true], [0, true, false, true, false], [25, true, true, true, true],
    [44, false, true, true, true], [44, false, false, true, false], [45, false, false, true, false],
    [1, true, true, false, false],
];
foreach ($cases as [$type, $use, $trim, $wantUse, $wantTrim]) {
    $f = new_fielddef();
    fielddef_t_my_type_set($f, $type);
    fielddef_setpadcharsettings($f, $use, $trim);
    if (fielddef_isusepadchar($f) !== $wantUse || fielddef_istrimpadchar($f) !== $wantTrim) {
        echo "pad $type ", json_encode([$use, $trim]), "\n";
    }
}

// Wrong counts warn and do nothing.
var_dump(fielddef_setdefaultvalue($int), fielddef_setnullable($int), fielddef_setnullable($int, true, true, 1));
?>
--EXPECTF--
bool(true)
int(65001)
int(30)
int(10)
bool(true)
bool(false)
int(0)
int(10)
int(2)
bool(true)
int(10)
int(4)
string(0) ""
string(3) "abc"

Warning: Wrong parameter count for fielddef_setdefaultvalue() in %s on line %d

Warning: Wrong parameter count for fielddef_setnullable() in %s on line %d

Warning: Wrong parameter count for fielddef_setnullable() in %s on line %d
NULL
NULL
NULL

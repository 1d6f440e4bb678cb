--TEST--
Table definitions: a new header, member widths, names, the flag word view and copy, cleanup, elements
--EXTENSIONS--
quorvella
--FILE--
<?php
$def = new_tabledef();
$fresh = fn($d) => [
    tabledef_id_get($d), tabledef_pagesize_get($d), tabledef_varsize_get($d), tabledef_prealloc_get($d),
    tabledef_fieldcount_get($d), tabledef_keycount_get($d), tabledef_version_get($d),
    tabledef_charsetindex_get($d), flags_all_get(tabledef_flags_get($d)), tabledef_primarykeynum_get($d),
    tabledef_ddfid_get($d), tabledef_fixedrecordlen_get($d), tabledef_schemacodepage_get($d),
    tabledef_filename($d), tabledef_tablename($d), tabledef_nullfields($d), tabledef_inuse($d),
    tabledef_recordlen($d), tabledef_ismysqlnullmode($d), tabledef_size($d), tabledef_fieldnumbyname($d, 'id'),
];
$new = [0, 2048, 2048, 0, 0, 0, 0, 0, 0, 255, 0, 0, 65001, '', '', 0, 0, 0, false, 388, -1];
var_dump($fresh($def) === $new);

// Each member keeps the low bits of its width and reads back by its sign.
$cases = [
    ['id', -1, 65535],
    ['id', 70000, 4464],
    ['pagesize', 4096, 4096],
    ['prealloc', 65536, 0],
    ['fieldcount', 3, 3],
    ['keycount', 300, 44],
    ['version', 65535, -1],
    ['version', 32768, -32768],
    ['charsetindex', 256 + 22, 22],
    ['primarykeynum', -1, 255],
    ['ddfid', '12abc', 12],
    ['fixedrecordlen', 1.9, 1],
    ['schemacodepage', 4294967295, -1],
    ['schemacodepage', 932, 932],
];
foreach ($cases as [$member, $in, $want]) {
    $d = new_tabledef();
    @("tabledef_{$member}_set")($d, $in);
    $got = ("tabledef_{$member}_get")($d);
    if ($got !== $want) {
        echo "$member ", var_export($in, true), ": ", var_export($got, true), "\n";
    }
}
// pageSize and varSize are the same two bytes.
tabledef_pagesize_set($def, 4096);
var_dump(tabledef_varsize_get($def));
tabledef_varsize_set($def, 1024);
var_dump(tabledef_pagesize_get($def));
// Counters change only the counters: the size follows them.
tabledef_fieldcount_set($def, 2);
tabledef_keycount_set($def, 1);
var_dump(tabledef_size($def));

// Names are cut in bytes; NULL empties them.
$cases = [
    ['filename', str_repeat('f', 300), str_repeat('f', 265)],
    ['filename', 'data/t1.dat', 'data/t1.dat'],
    ['filename', null, ''],
    ['tablename', str_repeat('t', 40), str_repeat('t', 31)],
    ['tablename', "abc\0def", 'abc'],
    ['tablename', 12, '12'],
    ['tablename', null, ''],
];
foreach ($cases as [$which, $in, $want]) {
    ("tabledef_set$which")($def, 'before');
    ("tabledef_set$which")($def, $in);
    $got = ("tabledef_$which")($def);
    if ($got !== $want) {
        echo "$which ", var_export($in, true), ": ", var_export($got, true), "\n";
    }
}

// The flag word: a view shows the definition's own word; the setter copies,
// so a later change of the source does not reach the definition.
$view = tabledef_flags_get($def);
flags_bit3_set($view, 1);
var_dump(flags_all_get(tabledef_flags_get($def)));
$f = new_flags();
flags_all_set($f, 0x101);
tabledef_flags_set($def, $f);
flags_bitf_set($f, 1);
var_dump(flags_all_get(tabledef_flags_get($def)), flags_all_get($view));
// The view keeps its definition alive.
unset($def);
flags_bit0_set($view, 0);
var_dump(flags_all_get($view));

// The validation target takes the minor version's low 8 bits; nothing to read.
$def = new_tabledef();
tabledef_setvalidationtarget($def, true, 258);
var_dump(tabledef_ismysqlnullmode($def));

// Cleanup gives back a new definition.
tabledef_settablename($def, 'x');
tabledef_id_set($def, 7);
tabledef_version_set($def, 3);
flags_all_set(tabledef_flags_get($def), 5);
tabledef_cleanup($def);
var_dump($fresh($def) === $new);

// A free-standing header carries no field or key definitions: every index
// is refused, and names are not looked up even when the counter says so.
tabledef_fieldcount_set($def, 3);
tabledef_keycount_set($def, 2);
var_dump(tabledef_fieldnumbyname($def, ''), tabledef_fieldnumbyname($def, null));
foreach ([['tabledef_fielddef', 0], ['tabledef_fielddef', 2], ['tabledef_fielddef', -1],
          ['tabledef_keydef', 0], ['tabledef_keydef', 4294967296]] as [$fn, $index]) {
    try {
        var_dump($fn($def, $index));
    } catch (Exception $e) {
        echo $fn, ' ', $index, ': ', $e->getCode(), ' ', $e->getMessage(), "\n";
    }
}
?>
--EXPECT--
bool(true)
int(4096)
int(1024)
int(662)
int(8)
int(257)
int(257)
int(256)
bool(false)
bool(true)
int(-1)
int(-1)
tabledef_fielddef 0: -3 tabledef_fielddef: the definition has no such array
tabledef_fielddef 2: -3 tabledef_fielddef: the definition has no such array
tabledef_fielddef -1: -3 tabledef_fielddef: the definition has no such array
tabledef_keydef 0: -3 tabledef_keydef: the definition has no such array
tabledef_keydef 4294967296: -3 tabledef_keydef: the definition has no such array

--TEST--
Schema store: a schema file edited, validated, renumbered, backed up and reopened; views of moved definitions refused
--EXTENSIONS--
quorvella
--FILE--
<?php
require __DIR__ . '/child.inc';

// A store with table 1 "items": id (integer, keyed) and name (text).
$setup = <<<'PHP'
function openStore(string $schema, bool $create) {
    $db = new_database();
    if ($create) {
        database_create($db, $schema);
    }
    database_open($db, $schema, 0, 0);
    return [$db, database_dbdef($db)];
}
function addItems($d) {
    $t = new_tabledef();
    tabledef_settablename($t, 'items');
    tabledef_setfilename($t, 'items');
    tabledef_id_set($t, 1);
    dbdef_inserttable($d, $t);
    $f = dbdef_insertfield($d, 1, 0);
    fielddef_setname($f, 'id');
    fielddef_t_my_type_set($f, 1);
    fielddef_t_my_len_set($f, 4);
    $f = dbdef_insertfield($d, 1, 1);
    fielddef_setname($f, 'name');
    fielddef_t_my_type_set($f, 0);
    fielddef_t_my_len_set($f, 20);
    $k = dbdef_insertkey($d, 1, 0);
    keydef_segmentcount_set($k, 1);
    keysegment_fieldnum_set(keydef_segment($k, 0), 0);
    dbdef_updatetabledef($d, 1);
}
PHP;
eval($setup);

$dir = sys_get_temp_dir() . '/qvphp_dbdef_' . getmypid();
mkdir($dir);
register_shutdown_function(function () use ($dir) {
    foreach (glob("$dir/*") as $f) {
        unlink($f);
    }
    rmdir($dir);
});
$schema = "$dir/shop.bdf";
[$db, $d] = openStore($schema, true);

echo "-- empty store\n";
var_dump(dbdef_tablecount($d), dbdef_version($d), dbdef_stat($d) === nstable_stat($d));
dbdef_setversion($d, 3);
var_dump(dbdef_version($d));
foreach ([1, 512, 513, -1, 70000] as $n) {
    echo $n, ' ', var_export(dbdef_tabledefs($d, $n), true), "\n";
}

echo "-- table added and written\n";
addItems($d);
var_dump(dbdef_stat($d), dbdef_statmsg($d), dbdef_tablecount($d), dbdef_validatetabledef($d, 1));
$t = dbdef_tabledefs($d, 1);
var_dump(tabledef_tablename($t), tabledef_fieldcount_get($t), tabledef_keycount_get($t));
var_dump(dbdef_tablenumbyname($d, 'items'), dbdef_tablenumbyname($d, 'none'), dbdef_tablenumbyname($d, null));
var_dump(dbdef_fieldnumbyname($d, 1, 'name'), dbdef_fieldnumbyname($d, 1, null), dbdef_fieldnumbyname($d, 9, 'name'));
var_dump(dbdef_findkeynumbyfieldnum($d, 1, 0), dbdef_findkeynumbyfieldnum($d, 1, 1), dbdef_findkeynumbyfieldnum($d, -3, 0));

echo "-- a keyed field stays\n";
dbdef_deletefield($d, 1, 0);
var_dump(dbdef_stat($d) === STATUS_USE_KEYFIELD, tabledef_fieldcount_get(dbdef_tabledefs($d, 1)));

echo "-- numbers outside the store\n";
// [operation, expected status]
$outside = [
    'insertfield pos past count' => [fn() => dbdef_insertfield($d, 1, 3), -21],
    'insertfield negative table' => [fn() => dbdef_insertfield($d, -1, 0), -21],
    'insertfield table 600' => [fn() => dbdef_insertfield($d, 600, 0), -21],
    'insertkey pos negative' => [fn() => dbdef_insertkey($d, 1, -1), -21],
    'deletefield past count' => [fn() => dbdef_deletefield($d, 1, 2), -21],
    'deletekey past count' => [fn() => dbdef_deletekey($d, 1, 1), -21],
    'deletetable missing' => [fn() => dbdef_deletetable($d, 99), -21],
    'renumber missing' => [fn() => dbdef_renumbertable($d, 7, 8), -21],
    'renumber above 512' => [fn() => dbdef_renumbertable($d, 1, 600), -10],
    'popbackup 600' => [fn() => dbdef_popbackup($d, 600), -21],
    'validate missing' => [fn() => dbdef_validatetabledef($d, 44), -21],
    'update missing' => [fn() => dbdef_updatetabledef($d, -5, false), -21],
];
foreach ($outside as $name => [$op, $status]) {
    $r = $op();
    $t = dbdef_tabledefs($d, 1);
    if (dbdef_stat($d) !== $status || ($r !== null && !is_int($r))
        || tabledef_fieldcount_get($t) !== 2 || tabledef_keycount_get($t) !== 1) {
        echo "$name: ", dbdef_stat($d), "\n";
    }
}
var_dump(dbdef_tablenumbyname($d, 'items'));

echo "-- backup\n";
dbdef_pushbackup($d, 1);
var_dump(dbdef_stat($d), tabledef_keycount_get(dbdef_tabledefs($d, 512)));
dbdef_deletekey($d, 1, 0);
var_dump(tabledef_keycount_get(dbdef_tabledefs($d, 1)));
dbdef_popbackup($d, 1);
var_dump(tabledef_keycount_get(dbdef_tabledefs($d, 1)), dbdef_findkeynumbyfieldnum($d, 1, 0));

echo "-- renumbered, seen by a second database\n";
dbdef_renumbertable($d, 1, 5);
var_dump(dbdef_stat($d), dbdef_tablenumbyname($d, 'items'), dbdef_tabledefs($d, 1));
[$db2, $d2] = openStore($schema, false);
var_dump(dbdef_tablenumbyname($d2, 'items'), dbdef_fieldnumbyname($d2, 5, 'name'), dbdef_validatetabledef($d2, 5));
database_close($db2);

echo "-- length queries\n";
// [query, type, result]
foreach ([[eDecimals, 1, -1], [eMinlen, 200, 0], [eMaxlen, 200, 0], [eDefaultlen, 200, 0],
          [eDecimals, 200, -1], [4, 1, 0], [eDefaultlen, 1, 2], [eMaxlen, 1, 8]] as [$q, $type, $want]) {
    $got = dbdef_fieldvalidlength($d, $q, $type);
    if ($got !== $want) {
        echo "$q $type: $got\n";
    }
}

echo "-- deleted and reopened\n";
dbdef_deletetable($d, 5);
var_dump(dbdef_stat($d), dbdef_tabledefs($d, 5), dbdef_tablenumbyname($d, 'items'));
dbdef_reopen($d);
var_dump(dbdef_openmode($d), dbdef_mode($d));
dbdef_reopen($d, 0);
var_dump(dbdef_openmode($d));

echo "-- views of moved or freed definitions\n";
$moved = [
    // the first field's view after the block grew
    '$f = dbdef_insertfield($d, 1, 0); dbdef_insertfield($d, 1, 1); fielddef_name($f);',
    // a view taken after the move is good
    'dbdef_insertfield($d, 1, 0); $f = dbdef_insertfield($d, 1, 1); fielddef_setname($f, "x"); echo fielddef_name($f), "\n";',
    // a field view goes when its block grows, moved or not
    '$f = tabledef_fielddef(dbdef_tabledefs($d, 1), 1); dbdef_insertkey($d, 1, 1); fielddef_name($f);',
    '$t = dbdef_tabledefs($d, 1); dbdef_deletetable($d, 1); tabledef_tablename($t);',
    '$k = tabledef_keydef(dbdef_tabledefs($d, 1), 0); dbdef_popbackup($d, 1); dbdef_pushbackup($d, 1); dbdef_deletekey($d, 1, 0); keydef_segmentcount_get($k);',
    // reopening keeps the definitions where they are
    '$t = dbdef_tabledefs($d, 1); dbdef_reopen($d, 0); echo tabledef_tablename($t), "\n";',
    '$s = keydef_segment(tabledef_keydef(dbdef_tabledefs($d, 1), 0), 0); dbdef_deletefield($d, 1, 1); keysegment_fieldnum_get($s);',
    // the store and its views after its database closed it
    '$t = dbdef_tabledefs($d, 1); database_close($db); tabledef_tablename($t);',
    'database_close($db); dbdef_tablecount($d);',
    '$t = dbdef_tabledefs($d, 1); database_open($db, ' . var_export($schema, true) . ', 0, 0); tabledef_tablename($t);',
    'dbdef_updatetabledef($d, "1");',
    'dbdef_updatetabledef($d, 1, 1);',
    'dbdef_reopen($d, "-2");',
    'dbdef_inserttable($d, null);',
    'dbdef_tablecount(null);',
];
$n = 0;
foreach ($moved as $code) {
    $file = "$dir/child" . $n++ . ".bdf";
    [$rc, $out] = runChild($setup . '[$db, $d] = openStore(' . var_export($file, true) . ', true); addItems($d);' . $code);
    echo $rc === 255 ? 'fatal: ' : "rc $rc: ", $out, "\n";
}
database_close($db);
echo "done\n";
?>
--EXPECT--
-- empty store
int(0)
int(0)
bool(true)
int(3)
1 NULL
512 NULL
513 NULL
-1 NULL
70000 NULL
-- table added and written
int(0)
string(0) ""
int(1)
int(0)
string(5) "items"
int(2)
int(1)
int(1)
int(-1)
int(-1)
int(1)
int(-1)
int(-1)
int(0)
int(-1)
int(-1)
-- a keyed field stays
bool(true)
int(2)
-- numbers outside the store
int(1)
-- backup
int(0)
int(1)
int(0)
int(1)
int(0)
-- renumbered, seen by a second database
int(0)
int(5)
NULL
int(5)
int(1)
int(0)
-- length queries
-- deleted and reopened
int(0)
NULL
int(-1)
int(-2)
int(-2)
int(0)
-- views of moved or freed definitions
fatal: Fatal error: Type error in argument 1 of fielddef_name. Expected SWIGTYPE_p_hvn__fielddef
rc 0: x
fatal: Fatal error: Type error in argument 1 of fielddef_name. Expected SWIGTYPE_p_hvn__fielddef
fatal: Fatal error: Type error in argument 1 of tabledef_tableName. Expected SWIGTYPE_p_hvn__tabledef
fatal: Fatal error: Type error in argument 1 of keydef_segmentCount_get. Expected SWIGTYPE_p_hvn__keydef
rc 0: items
fatal: Fatal error: Type error in argument 1 of keySegment_fieldNum_get. Expected SWIGTYPE_p_hvn__keySegment
fatal: Fatal error: Type error in argument 1 of tabledef_tableName. Expected SWIGTYPE_p_hvn__tabledef
fatal: Fatal error: Type error in argument 1 of dbdef_tableCount. Expected SWIGTYPE_p_hvn__client__dbdef
fatal: Fatal error: Type error in argument 1 of tabledef_tableName. Expected SWIGTYPE_p_hvn__tabledef
fatal: Fatal error: No matching function for overloaded 'dbdef_updateTableDef'
fatal: Fatal error: No matching function for overloaded 'dbdef_updateTableDef'
fatal: Fatal error: No matching function for overloaded 'dbdef_reopen'
fatal: Fatal error: Type error in argument 2 of dbdef_insertTable. Expected SWIGTYPE_p_hvn__tabledef
fatal: Fatal error: this pointer is NULL
done

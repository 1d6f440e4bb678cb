--TEST--
Fatal errors of typed tables and connection parameters: overloads, key numbers, refused values
--EXTENSIONS--
quorvella
--FILE--
<?php
require __DIR__ . '/child.inc';
// A child's table on a server of its own.
$onTable = 'require "' . __DIR__ . '/server.inc"; $s = startServer(); $db = new_database();'
    . ' database_create($db, serverUri($s, "k")); database_open($db, serverUri($s, "k"), 0, 0);'
    . ' database_createtable($db, "CREATE TABLE t (id INT NOT NULL, PRIMARY KEY (id))");'
    . ' $tb = database_opentable($db, "t"); ';
$cases = [
    // Typed tables: the table is tested first; field kinds choose the variant.
    ['table_getfvint(null, 1);', 'this pointer is NULL'],
    ['table_getfvint(new_nsdatabase(), 1);', "No matching function for overloaded 'table_getFVint'"],
    ['table_getfvstr(null, 1.0);', "No matching function for overloaded 'table_getFVstr'"],
    ['table_getfvstr(null, null);', "No matching function for overloaded 'table_getFVstr'"],
    ['table_getfvbin(null, "a");', 'this pointer is NULL'],
    ['table_getfv64(null, 1.0);', 'No matching function overloaded table_getFV64'],
    ['table_getfv64(null, 1);', 'this pointer is NULL'],
    ['table_tabledef(new_bitset());', 'Type error in argument 1 of table_tableDef. Expected SWIGTYPE_p_hvn__client__table'],
    ['table_setfv(null, 1, 1);', 'this pointer is NULL'],
    ['table_seekKeyValue(null, 1);', 'this pointer is NULL'],
    ['table_release(null);', 'this pointer is NULL'],
    ['table_release(new_tabledef());', 'Type error in argument 1 of table_release. Expected SWIGTYPE_p_hvn__client__table'],
    // Connection parameters: the count chooses the form.
    ['new_connectparams();', "No matching function for overloaded 'new_connectParams'"],
    ['new_connectparams("a", "b");', "No matching function for overloaded 'new_connectParams'"],
    ['new_connectparams("a", "b", "c");', "No matching function for overloaded 'new_connectParams'"],
    ['new_connectparams(1, 2, 3, 4, 5, 6, 7);', "No matching function for overloaded 'new_connectParams'"],
    ['connectparams_settype(new_bitset(), 1);', 'Type error in argument 1 of connectParams_setType. Expected SWIGTYPE_p_hvn__client__connectParams'],
    ['connectparams_uri(null);', 'this pointer is NULL'],
    // On a real table: a key number beyond the keys, a value the field cannot take.
    [$onTable . 'nstable_setkeynum($tb, 3); table_seekKeyValue($tb, 1);', 'Key number error. Invalid key number.'],
    [$onTable . 'table_seekKeyValue($tb, new stdClass());', 'Type error in argument . Expected SWIGTYPE_p_hvn__bitset'],
    [$onTable . '$o = new stdClass(); $o->cPtr = new_tabledef(); table_setfv($tb, 0, $o);', 'Type error in argument . Expected SWIGTYPE_p_hvn__bitset'],
];
foreach ($cases as [$code, $message]) {
    [$rc, $out] = runChild($code . ' echo "not reached\n";');
    if ($rc !== 255 || $out !== "PHP Fatal error:  $message" && $out !== "Fatal error: $message") {
        echo "$code\n  exit $rc: $out\n";
    }
}
echo "done\n";
?>
--EXPECT--
done

--TEST--
Database clones and associates: owned by the script, freed in either order with nothing left or released twice
--EXTENSIONS--
quorvella
--FILE--
<?php
require __DIR__ . '/server.inc';
$dir = sys_get_temp_dir() . '/qvphp_siblings_' . getmypid();
mkdir($dir);
register_shutdown_function(function () use ($dir) {
    foreach (glob("$dir/*") as $f) {
        unlink($f);
    }
    rmdir($dir);
});
$schema = "$dir/shop.bdf";
$db = new_database();
database_create($db, $schema);
database_open($db, $schema, 0, 0);
$t = new_tabledef();
tabledef_settablename($t, 'items');
tabledef_setfilename($t, 'items');
tabledef_id_set($t, 1);
dbdef_inserttable(database_dbdef($db), $t);
var_dump(dbdef_stat(database_dbdef($db)));

echo "-- not open\n";
$closed = new_database();
var_dump(database_createassociate($closed));
$c = database___clone($closed);
var_dump(is_resource($c), database_isopened($c));
unset($c, $closed);

echo "-- clone shares the store\n";
foreach (['original first', 'clone first'] as $order) {
    $a = new_database();
    database_open($a, $schema, 0, 0);
    $b = database___clone($a);
    var_dump(database_isopened($b), dbdef_tablenumbyname(database_dbdef($b), 'items'));
    if ($order === 'original first') {
        unset($a);
        var_dump(dbdef_tablecount(database_dbdef($b)));
        unset($b);
    } else {
        unset($b);
        var_dump(database_isopened($a));
        unset($a);
    }
}

echo "-- associate on the same connection\n";
// The local engine has no connections to share.
$server = startServer();
$remote = new_database();
database_create($remote, serverUri($server, 'shop'));
$uris = ['local' => $schema, 'server' => serverUri($server, 'shop')];
foreach (['local' => 'original first', 'server' => 'original first', 'server ' => 'associate first'] as $where => $order) {
    $a = new_database();
    database_open($a, $uris[trim($where)], 0, 0);
    $b = database_createassociate($a);
    var_dump(is_resource($b), nsdatabase_stat($a));
    if (!$b) {
        continue;
    }
    var_dump(database_isopened($b));
    if ($order === 'original first') {
        unset($a);
        unset($b);
    } else {
        unset($b);
        var_dump(database_isopened($a));
        unset($a);
    }
}
echo "-- an associate dropped at once\n";
database_open($remote, $uris['server'], 0, 0);
var_dump(is_resource(database_createassociate($remote)));
database_close($db);
database_close($remote);
unset($remote);
stopServer($server);
echo "done\n";
?>
--EXPECT--
int(0)
-- not open
NULL
bool(true)
bool(false)
-- clone shares the store
bool(true)
int(1)
int(1)
bool(true)
int(1)
bool(true)
-- associate on the same connection
bool(false)
int(41)
bool(true)
int(0)
bool(false)
bool(true)
int(0)
bool(false)
bool(true)
-- an associate dropped at once
bool(true)
done

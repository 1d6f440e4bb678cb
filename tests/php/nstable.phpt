--TEST--
Table handles on a server table: state, inserts, counts, reads, bookmarks, positions, locks, texts, release
--EXTENSIONS--
quorvella
--FILE--
<?php
require __DIR__ . '/server.inc';
$server = startServer();
$db = new_database();
database_create($db, serverUri($server, 'shop'));
database_open($db, serverUri($server, 'shop'), 0, 0);
var_dump(database_createtable($db, 'CREATE TABLE items (id INT NOT NULL, name VARCHAR(20), PRIMARY KEY (id))'));
$tb = database_opentable($db, 'items');
var_dump(get_resource_type($tb), swig_quorvella_get_newobject($tb));
var_dump([nstable_stat($tb), nstable_isopen($tb), nstable_isusequorvella($tb), nstable_keynum($tb),
          nstable_recordcount($tb), nstable_canread($tb), nstable_canwrite($tb), nstable_caninsert($tb),
          nstable_candelete($tb)] === [0, true, true, 0, 0, true, true, true, true]);
var_dump(nstable_nsdb($tb) !== null, nsdatabase_uri(nstable_nsdb($tb)) === nsdatabase_uri($db));

// An empty table: the end at once, and no text for it.
nstable_seekfirst($tb);
var_dump(nstable_stat($tb), nstable_statmsg($tb));
$empty = nstable_bookmark($tb);
var_dump(bookmark_isempty($empty), nstable_stat($tb) !== 0);

// Inserts of the current record: the second is a duplicate.
var_dump(nstable_insert($tb), nstable_stat($tb), nstable_insert($tb), nstable_stat($tb));
var_dump(nstable_statmsg($tb));
var_dump(nstable_recordcount($tb, false), nstable_recordcount($tb, true, false));
var_dump(nstable_getcreatesql($tb));

// Reads and bookmarks; lock biases keep their low 16 bits.
nstable_seekfirst($tb, 65536);
var_dump(nstable_stat($tb));
$bm = nstable_bookmark($tb);
var_dump(bookmark_isempty($bm), nstable_bookmarklen($tb) > 0, nstable_getpercentage($tb), nstable_getpercentage($tb, $bm));
nstable_seeknext($tb);
var_dump(nstable_stat($tb), nstable_statmsg($tb));
nstable_seekbybookmark($tb, $bm);
var_dump(nstable_stat($tb));
nstable_seeknext($tb);
nstable_seekbybookmark($tb);
var_dump(nstable_stat($tb));
nstable_stepfirst($tb);
var_dump(nstable_stat($tb));
nstable_seekbypercentage($tb, 20000);
var_dump(nstable_stat($tb));
nstable_seekbypercentage($tb, -5);
var_dump(nstable_stat($tb));
nstable_seekgreater($tb, true);
var_dump(nstable_stat($tb));

// State with widths.
nstable_settableid($tb, 70000);
var_dump(nstable_tableid($tb));
nstable_setkeynum($tb, 255);
var_dump(nstable_keynum($tb));
nstable_setkeynum($tb, 0);
nstable_setaccessrights($tb, 5);
var_dump([nstable_canread($tb), nstable_canwrite($tb), nstable_caninsert($tb), nstable_candelete($tb)]);
// Without the write and delete rights the changes are refused.
nstable_seekfirst($tb);
nstable_update($tb);
var_dump(nstable_stat($tb));
nstable_del($tb, '0');
var_dump(nstable_stat($tb));
nstable_setaccessrights($tb, 15);
nstable_del($tb);
var_dump(nstable_stat($tb), nstable_recordcount($tb, false));

// Two database objects see each other's locks: a record locked inside a
// transaction is refused after the lock-wait retries, then free again.
nstable_insert($tb);
$other = new_database();
database_open($other, serverUri($server, 'shop'), 0, 0);
$theirs = database_opentable($other, 'items');
nsdatabase_setlockwaitcount($other, 2);
nsdatabase_setlockwaittime($other, 10);
nsdatabase_begintrn($db, 1200);
nstable_seekfirst($tb, 200);
nstable_seekfirst($theirs, 200);
$locked = nstable_stat($theirs);
nstable_seekfirst($theirs);
$unlocked_read = nstable_stat($theirs);
nsdatabase_endtrn($db);
nstable_seekfirst($theirs, 200);
var_dump([nstable_stat($tb), $locked, $unlocked_read, nstable_stat($theirs)]);
nstable_unlock($theirs);
var_dump(nstable_stat($theirs));
unset($theirs);

// A table opened twice: two resources, freed in either order, one release.
$again = database_opentable($db, 'items');
var_dump(is_resource($again), nstable_stat($again));
unset($tb);
var_dump(nstable_isopen($again));
$third = database_opentable($db, 'items');
unset($third, $again);
// Tables still held when their database closes are released with it.
$held = database_opentable($db, 'items');
database_close($db);
unset($held);
echo "released\n";
?>
--EXPECT--
bool(true)
string(21) "_p_hvn__client__table"
int(1)
bool(true)
bool(true)
bool(true)
int(9)
string(0) ""
bool(true)
bool(true)
int(1)
int(0)
int(0)
int(5)
string(45) "table_name:items 
Illegal duplicate key value"
int(1)
int(1)
string(122) "CREATE TABLE `items` (`id` INT NOT NULL, `name` VARCHAR(20) NULL DEFAULT NULL, PRIMARY KEY (`id`)) DEFAULT CHARSET=utf8mb4"
int(0)
bool(false)
bool(true)
int(0)
int(0)
int(9)
string(0) ""
int(0)
int(0)
int(0)
int(0)
int(0)
int(0)
int(4464)
int(-1)
array(4) {
  [0]=>
  bool(true)
  [1]=>
  bool(false)
  [2]=>
  bool(true)
  [3]=>
  bool(false)
}
int(-5)
int(-5)
int(0)
int(0)
array(4) {
  [0]=>
  int(0)
  [1]=>
  int(84)
  [2]=>
  int(0)
  [3]=>
  int(0)
}
int(0)
bool(true)
int(0)
bool(true)
released

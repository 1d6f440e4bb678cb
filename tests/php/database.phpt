--TEST--
Database objects: local and server databases opened by URI, versions of both, transactions, snapshots, SQL tables
--EXTENSIONS--
quorvella
--FILE--
<?php
require __DIR__ . '/server.inc';

// Making a database object sets the UTF-8 code page every time.
nsdatabase_setexeccodepage(932);
$local = new_database();
var_dump(nsdatabase_execcodepage(), database_mode($local), database_isopened($local));
// Before the first open nothing is open and no status is set.
var_dump(nsdatabase_stat($local), database_getsqlstringforcreatetable($local, 'items'), nsdatabase_stat($local));

$dir = sys_get_temp_dir() . '/qvphp_db_' . getmypid();
mkdir($dir);
register_shutdown_function(fn() => removeTree($dir));
$schema = "$dir/shop.bdf";
database_create($local, $schema);
var_dump(nsdatabase_stat($local));
// Two arguments open the schema read-only.
var_dump(database_open($local, $schema), nsdatabase_stat($local), database_mode($local), database_isopened($local));
var_dump(database_rootdir($local) === $dir, nsdatabase_isusequorvella($local));
database_close($local);
var_dump(database_isopened($local));
var_dump(database_open($local, $schema, 0, 0), database_mode($local));
// Only the database "mysql" reloads access rights.
var_dump(database_aclReload($local));

// Settings.
foreach (['tablereadonly', 'autoschemausenullkey'] as $s) {
    foreach ([true, false] as $v) {
        ("database_set$s")($local, $v);
        if (("database_$s")($local) !== $v) {
            echo "$s\n";
        }
    }
}
$mode = database_compatiblemode();
database_setcompatiblemode(1);
var_dump(database_compatiblemode());
database_setcompatiblemode($mode);

// Versions: the client and the local engine.
$versions = new_btrversions();
database_getbtrversion($local, $versions);
$texts = fn($vs) => array_map(fn($i) => btrversion_moduleversionshortstring(btrversions_version($vs, $i)), range(0, 3));
$local_versions = $texts($versions);
var_dump($local_versions[0] !== 'Unknown Type', $local_versions[1] !== 'Unknown Type', $local_versions[3]);

// Transactions on the local engine: nesting counts, commit and abort.
$trn = function ($db, $where) {
    nsdatabase_begintrn($db, 1200);
    $begun = [nsdatabase_stat($db), nsdatabase_enabletrn($db)];
    nsdatabase_begintrn($db, 1200);
    $nested = nsdatabase_enabletrn($db);
    nsdatabase_endtrn($db);
    nsdatabase_endtrn($db);
    $ended = [nsdatabase_stat($db), nsdatabase_enabletrn($db)];
    nsdatabase_begintrn($db, 1200);
    nsdatabase_aborttrn($db);
    $aborted = [nsdatabase_stat($db), nsdatabase_enabletrn($db)];
    echo "$where: ", json_encode([$begun, $nested, $ended, $aborted]), "\n";
};
$trn($local, 'local');

// A server.
$server = startServer();
$remote = new_database();
database_create($remote, serverUri($server, 'shop'));
var_dump(nsdatabase_stat($remote));
var_dump(database_open($remote, serverUri($server, 'shop'), 0, 0), nsdatabase_stat($remote), nsdatabase_isusequorvella($remote));
database_getbtrversion($remote, $versions);
$remote_versions = $texts($versions);
var_dump($remote_versions[0] !== 'Unknown Type', $remote_versions[2] !== 'Unknown Type');
var_dump(btrversion_type_get(btrversions_version($versions, 1)));
$trn($remote, 'server');
// A table from SQL text.
var_dump(database_createtable($remote, 'CREATE TABLE items (id INT NOT NULL, name VARCHAR(20), PRIMARY KEY (id))'),
         nsdatabase_stat($remote));
// Snapshots (of a database with a table): 4000 gives the record as made,
// 4200 fills it on the server.
$plain = nsdatabase_beginsnapshot($remote);
var_dump(nsdatabase_stat($remote), binlogpos_gtid_get($plain));
nsdatabase_endsnapshot($remote);
$pos = nsdatabase_beginsnapshot($remote, 4200);
var_dump(nsdatabase_stat($remote), binlogpos_type_get($pos) !== 0, binlogpos_filename_get($pos) !== '');
nsdatabase_endsnapshot($remote);
var_dump(nsdatabase_stat($remote));
var_dump(database_aclReload($remote));
$mysql = new_database();
database_create($mysql, serverUri($server, 'mysql'));
var_dump(database_open($mysql, serverUri($server, 'mysql'), 0, 0), database_aclReload($mysql));
// Continuous operation starts and ends.
var_dump(database_continuous($remote), database_continuous($remote, 2), database_continuous($remote, 0, false),
         database_continuous($remote, 2, false));
database_close($remote, false);
var_dump(database_isopened($remote), database_getsqlstringforcreatetable($remote, 'items'), nsdatabase_stat($remote));

// A database resource stands for a handle; a bare handle is not a database.
$o = new stdClass;
$o->cPtr = $local;
var_dump(nsdatabase_stat($o), database_isopened($o));
var_dump(database_drop(), database_open($local));
?>
--EXPECTF--
int(65001)
int(0)
bool(false)
int(0)
string(0) ""
int(-17)
int(0)
bool(true)
int(0)
int(-2)
bool(true)
bool(true)
bool(false)
bool(false)
bool(true)
int(0)
int(-17)
int(1)
bool(true)
bool(true)
string(12) "Unknown Type"
local: [[0,1],2,[0,0],[0,0]]
int(0)
bool(true)
int(0)
bool(true)
bool(true)
bool(true)
int(77)
server: [[0,1],2,[0,0],[0,0]]
bool(true)
int(0)
int(0)
string(0) ""
int(0)
bool(true)
bool(true)
int(0)
int(-17)
bool(true)
int(0)
int(0)
int(0)
int(0)
int(0)
bool(false)
string(0) ""
int(-17)
int(0)
bool(true)

Warning: Wrong parameter count for database_drop() in %s on line %d

Warning: Wrong parameter count for database_open() in %s on line %d
NULL
NULL

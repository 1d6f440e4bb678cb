--TEST--
Database handles: settings, process-wide settings, the local engine and a server, snapshots, positions, release
--EXTENSIONS--
quorvella
--FILE--
<?php
require __DIR__ . '/server.inc';
require __DIR__ . '/child.inc';

// A handle on the local engine.
$db = new_nsdatabase();
var_dump(nsdatabase_stat($db), nsdatabase_statmsg($db), nsdatabase_isusequorvella($db), nsdatabase_uri($db));
var_dump(nsdatabase_trxIsolationServer($db), nsdatabase_trxLockWaitTimeoutServer($db));
var_dump(nsdatabase_getcreateviewsql($db, 'v'), nsdatabase_stat($db));
var_dump(nsdatabase_opentablecount($db), nsdatabase_enabletrn($db), nsdatabase_isassociate($db));
$id = nsdatabase_clientid($db);
var_dump(get_resource_type($id), swig_quorvella_get_newobject($id));
var_dump(is_string(nsdatabase_readdatabasedirectory($db)));

// Settings keep their widths.
$cases = [
    ['lockwaitcount', 70000, 4464],
    ['lockwaitcount', 5, 5],
    ['lockwaittime', 40000, 40000 - 65536],
    ['lockwaittime', 100, 100],
];
foreach ($cases as [$setting, $in, $want]) {
    ("nsdatabase_set$setting")($db, $in);
    if (("nsdatabase_$setting")($db) !== $want) {
        echo "$setting $in: ", ("nsdatabase_$setting")($db), "\n";
    }
}
foreach ([true, false] as $v) {
    nsdatabase_setuselongfilename($db, $v);
    var_dump(nsdatabase_uselongfilename($db) === $v);
}
nsdatabase_setlocalsharing($db, true);
foreach (['qorp://127.0.0.1/shop' => true, 'data/t.dat' => false, '' => false] as $uri => $want) {
    if (nsdatabase_isquorvellauri($db, $uri) !== $want) {
        echo "isquorvellauri $uri\n";
    }
}
var_dump(nsdatabase_isquorvellauri($db, null));

// Process-wide settings.
$cp = nsdatabase_execcodepage();
nsdatabase_setexeccodepage(932);
var_dump(nsdatabase_execcodepage());
nsdatabase_setexeccodepage($cp);
$auto = nsdatabase_enableautoreconnect();
nsdatabase_setenableautoreconnect(!$auto);
var_dump(nsdatabase_enableautoreconnect() === !$auto);
nsdatabase_setenableautoreconnect($auto);
nsdatabase_setchecktableptr(true);
var_dump(is_bool(nsdatabase_trnsactionflushwaitstatus()));

// Network statuses after which a handle reconnects.
foreach ([3102 => false, 3103 => true, 3801 => true, 3802 => false, 3899 => true, 3900 => false,
          0 => false, 3110 => true, 65536 + 3106 => true] as $code => $want) {
    if (canrecoverneterror($code) !== $want) {
        echo "canrecoverneterror($code)\n";
    }
}

// Replication positions.
$p = new_binlogpos();
var_dump(binlogpos_gtid_get($p));
foreach (['3-1-7', str_repeat('g', 64), str_repeat('x', 300), ''] as $gtid) {
    binlogpos_gtid_set($p, $gtid);
    if (binlogpos_gtid_get($p) !== $gtid) {
        echo "gtid ", strlen($gtid), ": ", binlogpos_gtid_get($p), "\n";
    }
}
binlogpos_gtid_set($p, 'abc');
binlogpos_gtid_set($p, null);
var_dump(binlogpos_gtid_get($p));
// Kind 4000 gives a record as constructed, with an empty GTID.
$snap = nsdatabase_beginsnapshot($db);
var_dump(get_resource_type($snap), swig_quorvella_get_newobject($snap), binlogpos_gtid_get($snap));
nsdatabase_endsnapshot($db);

// A server.
$server = startServer();
$remote = new_nsdatabase();
var_dump(nsdatabase_connect($remote, serverUri($server, 'shop')), nsdatabase_stat($remote),
         nsdatabase_isusequorvella($remote), nsdatabase_statmsg($remote));
$iso = nsdatabase_trxIsolationServer($remote);
var_dump($iso !== 65535, nsdatabase_trxLockWaitTimeoutServer($remote) !== 65535);
// Connecting again with a new connection, then disconnecting both forms.
var_dump(nsdatabase_connect($remote, serverUri($server, 'shop'), true));
var_dump(nsdatabase_disconnect($remote, serverUri($server, 'shop')), nsdatabase_disconnect($remote, null));
// A server that is gone: a failure, and a status the handle may reconnect after.
stopServer($server);
$gone = new_nsdatabase();
var_dump(nsdatabase_connect($gone, serverUri($server, 'shop')), canrecoverneterror(nsdatabase_stat($gone)));
// The status text never carries the URI's password.
$secret = new_nsdatabase();
nsdatabase_connect($secret, "qorp://127.0.0.1:{$server['port']}/shop?dbfile=x&PWD=Sesame42");
var_dump(nsdatabase_stat($secret) !== 0, stripos(nsdatabase_statmsg($secret), 'Sesame42'));

// Owned handles end with their resources: many more than the process has slots.
for ($i = 0; $i < 2100; ++$i) {
    $h = new_nsdatabase();
    nsdatabase_setlockwaitcount($h, 1);
    unset($h);
}
echo "handles released\n";

// Without an engine library on the loader path the constructor throws.
putenv('LD_LIBRARY_PATH=');
[$rc, $out] = runChild('try { new_nsdatabase(); } catch (Exception $e) { echo $e->getCode(), " ", strtok($e->getMessage(), "\n"); }',
                       ['-d', 'extension=' . getenv('QV_PHP_EXTENSION_NO_ENGINE')]);
echo $rc, ' ', preg_replace('/^.*Module .* already loaded.*\n/m', '', $out), "\n";
?>
--EXPECT--
int(0)
string(0) ""
bool(false)
string(0) ""
int(65535)
int(65535)
string(0) ""
int(41)
int(0)
int(0)
bool(false)
string(16) "_p_unsigned_char"
int(0)
bool(true)
bool(true)
bool(true)
bool(false)
int(932)
bool(true)
bool(true)
string(0) ""
string(0) ""
string(25) "_p_hvn__client__binlogPos"
int(1)
string(0) ""
bool(true)
int(0)
bool(true)
string(0) ""
bool(true)
bool(true)
bool(true)
bool(true)
bool(true)
bool(false)
bool(true)
bool(true)
bool(false)
handles released
0 -3 Can't load C Interface library

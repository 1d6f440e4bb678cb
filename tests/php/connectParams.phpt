--TEST--
Connection parameters: URIs from parts and from a ready URI, schema kinds, modes, refused user parts
--EXTENSIONS--
quorvella
--FILE--
<?php
// protocol, host, database, schema table [, user, password] => URI, type
$parts = [
    [['qorp', 'host1', 'db1', 'quorvella_schema'], 'qorp://host1/db1?dbfile=quorvella_schema', 0],
    [['qorp', 'host1', 'db1', 'myschema'], 'qorp://host1/db1?dbfile=myschema.zdf', 0],
    [['qorp', 'host1', 'db1', 'FILE'], 'qorp://host1/db1?dbfile=FILE.zdf', 0],
    [['qorp', 'host1', 'db1', ''], 'qorp://host1/db1?', 0],
    [['qorp', 'host1', 'db1', null], 'qorp://host1/db1?', 0],
    [['btrv', 'host1', 'db1', 'file'], 'btrv://host1/db1?dbfile=file.ddf', 1],
    [['btrv', 'host1', 'db1', 'FILE'], 'btrv://host1/db1?dbfile=FILE.ddf', 1],
    [['btrv', 'host1', 'db1', 'x.ddf'], 'btrv://host1/db1?dbfile=x.ddf', 1],
    [['btrv', 'host1', 'db1', 'file.DDF'], 'btrv://host1/db1?dbfile=file.DDF', 1],
    [['btrv', 'host1', 'db1', 'File'], 'btrv://host1/db1?dbfile=File.zdf', 0],
    [['btrv', 'host1', 'db1', 'quorvella_schema'], 'btrv://host1/db1?dbfile=quorvella_schema', 0],
    [['qorp', 'h', 'd', 's', 'alice', 'secret'], 'qorp://alice@h/d?dbfile=s.zdf&pwd=secret', 0],
    [['qorp', 'h', 'd', 's', 'alice'], 'qorp://alice@h/d?dbfile=s.zdf&pwd=', 0],
    [['qorp', 'h', 'd', 's', '', 'secret'], 'qorp://h/d?dbfile=s.zdf', 0],
    // A user part that would change what the URI names gives no URI.
    [['qorp', 'h', 'd', 's', 'alice', 'a&b'], '', 0],
    [['qorp', 'h', 'd', 's', 'alice', 'x@evil/'], '', 0],
    [['qorp', 'h', 'd', 's', 'al?ce', 'pw'], '', 0],
    // No URI without protocol, host or database.
    [[null, 'h', 'd', 's'], '', 0],
    [['qorp', null, 'd', 's'], '', 0],
    [['qorp', 'h', null, 's'], '', 0],
    // Too long for the URI.
    [['qorp', 'h', 'd', str_repeat('s', 300)], '', 0],
];
foreach ($parts as [$args, $uri, $type]) {
    $p = new_connectparams(...$args);
    if (connectparams_uri($p) !== $uri || connectparams_type($p) !== $type || connectparams_mode($p) !== -2) {
        echo json_encode($args), ': ', connectparams_uri($p), ' ', connectparams_type($p), "\n";
    }
}
var_dump(get_resource_type($p), swig_quorvella_get_newobject($p));

// A ready URI: ".DDF" at the end in any case, from 6 characters on.
foreach ([['btrv:///c:/data/test.DDF', 1], ['btrv:///c:/data/test.ddf', 1], ['a.ddf', 0], ['ab.ddf', 1],
          ['qorp://h/d?dbfile=s.zdf', 0], ['', 0], [null, 0]] as [$uri, $type]) {
    $p = new_connectparams($uri);
    var_dump(connectparams_uri($p) === (string)$uri && connectparams_type($p) === $type);
}
var_dump(connectparams_uri(new_connectparams(str_repeat('u', 260))));

// The type rewrites the ending; the same type or no ending leaves the URI.
$p = new_connectparams('btrv', 'h', 'd', 's');
connectparams_settype($p, 1);
var_dump(connectparams_uri($p), connectparams_type($p));
connectparams_settype($p, 1);
var_dump(connectparams_uri($p));
connectparams_settype($p, 65536);
var_dump(connectparams_uri($p), connectparams_type($p));
$p = new_connectparams('qorp://h/d?');
connectparams_settype($p, 1);
var_dump(connectparams_uri($p), connectparams_type($p));
// A password's ending is not a schema ending.
$p = new_connectparams('qorp', 'h', 'd', 's', 'u', 'p.zdf');
connectparams_settype($p, 1);
var_dump(connectparams_uri($p), connectparams_type($p));

// Modes keep their low 8 bits, sign-extended.
foreach ([[254, -2], [0, 0], [1, 1], [-1, -1], [383, 127], [384, -128]] as [$in, $want]) {
    connectparams_setmode($p, $in);
    var_dump(connectparams_mode($p) === $want);
}
?>
--EXPECT--
string(29) "_p_hvn__client__connectParams"
int(1)
bool(true)
bool(true)
bool(true)
bool(true)
bool(true)
bool(true)
bool(true)
string(0) ""
string(23) "btrv://h/d?dbfile=s.ddf"
int(1)
string(23) "btrv://h/d?dbfile=s.ddf"
string(23) "btrv://h/d?dbfile=s.zdf"
int(0)
string(11) "qorp://h/d?"
int(1)
string(35) "qorp://u@h/d?dbfile=s.zdf&pwd=p.zdf"
int(1)
bool(true)
bool(true)
bool(true)
bool(true)
bool(true)
bool(true)

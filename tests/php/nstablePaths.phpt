--TEST--
Table paths: file names and directory URIs of table URIs, existing files; texts too long are refused
--EXTENSIONS--
quorvella
--FILE--
<?php
$cases = [
    ['C:\\data\\user.dat', 'user.dat'],
    ['qorp://h/db?dbfile=schema.zdf', 'schema.zdf'],
    ['a/b/c.dat', 'c.dat'],
    ['ends in a backslash\\', ''],
    ['ends in =', ''],
    ['plain', 'plain'],
    ['', ''],
    [12, '12'],
];
foreach ($cases as [$in, $want]) {
    if (nstable_getfilename($in) !== $want) {
        echo "getfilename ", var_export($in, true), ": ", var_export(nstable_getfilename($in), true), "\n";
    }
}
$cases = [
    ['qorp://user@127.0.0.1/shop?dbfile=schema.zdf&pwd=Sesame', 'qorp://127.0.0.1/shop?dbfile='],
    ['qorp://127.0.0.1/shop', 'qorp://127.0.0.1/shop?dbfile='],
    ['qorp://127.0.0.1/shop?pwd=Sesame', 'qorp://127.0.0.1/shop?dbfile='],
    ['btrv:///data/x?dbfile=t.dat', 'btrv:///data/x?dbfile='],
    ['/tmp/data/t.dat', '/tmp/data'],
];
foreach ($cases as [$in, $want]) {
    if (nstable_getdiruri($in) !== $want) {
        echo "getdiruri $in: ", var_export(nstable_getdiruri($in), true), "\n";
    }
}
// Directory forms are kept within their 260 bytes.
var_dump(strlen(nstable_getdiruri('qorp://h/' . str_repeat('d', 2000))) < 260);
var_dump(nstable_existsfile(__FILE__), nstable_existsfile(__DIR__ . '/no such file'), nstable_existsfile(''),
         nstable_existsfile(null));
// A file-name part is written without a bound of its own: long texts are
// refused before the call.
foreach ([1024, 5000] as $n) {
    try {
        nstable_getfilename(str_repeat('a', $n));
        echo "$n accepted\n";
    } catch (Exception $e) {
        echo $n, ' ', $e->getCode(), ' ', $e->getMessage(), "\n";
    }
}
var_dump(nstable_getfilename(), nstable_existsfile('a', 'b'));
?>
--EXPECTF--
bool(true)
bool(true)
bool(false)
bool(false)
bool(false)
1024 -3 nstable_getFileName: the text is too long
5000 -3 nstable_getFileName: the text is too long

Warning: Wrong parameter count for nstable_getfilename() in %s on line %d

Warning: Wrong parameter count for nstable_existsfile() in %s on line %d
NULL
NULL

--TEST--
Module information: the two rows, no version of its own
--EXTENSIONS--
quorvella
--FILE--
<?php
require __DIR__ . '/child.inc';
[$rc, $out] = runChild('', ['--ri', 'quorvella']);
echo $out, "\n";
var_dump($rc, phpversion('quorvella'));
$r = new ReflectionExtension('quorvella');
var_dump($r->getVersion());
?>
--EXPECT--
quorvella

Version => 3.8.4
Required Module => libqvcall_32_3_8.so
int(0)
bool(false)
NULL

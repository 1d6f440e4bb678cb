--TEST--
Functions: every loaded function is one of the 666 listed, in its exact case
--EXTENSIONS--
quorvella
--FILE--
<?php
$listed = file(__DIR__ . '/lists/functionNames.txt', FILE_IGNORE_NEW_LINES);
var_dump(count($listed), count(array_unique($listed)));
var_dump(count(array_filter($listed, fn($n) => $n !== strtolower($n))));
$loaded = get_extension_funcs('quorvella');
var_dump(array_values(array_diff($loaded, $listed)));
var_dump(count($loaded) === count(array_unique($loaded)));
// Scripts call them in any case.
var_dump(CharSize(22), function_exists('NEW_BITSET'));
?>
--EXPECT--
int(666)
int(666)
int(29)
array(0) {
}
bool(true)
int(3)
bool(true)

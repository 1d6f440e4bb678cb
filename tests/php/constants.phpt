--TEST--
Constants: the 260 of the list, in order, with their kinds and values
--EXTENSIONS--
quorvella
--FILE--
<?php
$expected = [];
foreach (file(__DIR__ . '/lists/constants.txt', FILE_IGNORE_NEW_LINES) as $line) {
    [$name, $kind, $value] = explode(' ', $line, 3);
    $expected[$name] = match ($kind) {
        'int' => (int)$value,
        'double' => (float)$value,
        'string' => $value,
    };
}
$actual = get_defined_constants(true)['quorvella'];
var_dump(count($expected), count($actual));
var_dump(array_keys($actual) === array_keys($expected));
foreach ($expected as $name => $value) {
    if ($actual[$name] !== $value) {
        echo "$name: ", var_export($actual[$name], true), " expected ", var_export($value, true), "\n";
    }
}
// No process address is published for other modules.
var_dump(defined('swig_runtime_data_type_pointer'));
var_dump(QUORVELLA_SCHEMANAME, strlen(QUORVELLA_SCHEMANAME), DFV_TIMESTAMP_DEFAULT,
         CPP_INTERFACE_VER_MINOR, QUORVELLA_VER_MINOR, NIS_FILED_NAME);
$keys = array_keys($actual);
var_dump(array_search('ft_myjson', $keys) < array_search('ft_mygeometry', $keys),
         array_search('ft_mygeometry', $keys) < array_search('ft_myyear', $keys), ft_myyear);
// Constant names are case-sensitive.
var_dump(defined('STATUS_EOF'), defined('status_eof'));
?>
--EXPECT--
int(260)
int(260)
bool(true)
bool(false)
string(16) "quorvella_schema"
int(16)
float(1)
string(1) "8"
int(8)
string(3) "$nf"
bool(true)
bool(true)
int(59)
bool(true)
bool(false)

--TEST--
Bit sets: single bits, halves, equality and containment
--EXTENSIONS--
quorvella
--FILE--
<?php
function withBits(array $bits) {
    $s = new_bitset();
    foreach ($bits as $b) {
        bitset_set($s, $b, true);
    }
    return $s;
}
$s = withBits([63]);
var_dump(bitset_get($s, 63), bitset_get($s, 64), bitset_get($s, 62));
foreach ([64, 100, -1] as $index) {
    $t = new_bitset();
    bitset_set($t, $index, true);
    echo $index, ': ', var_export(bitset_equals($t, new_bitset()), true), ' ', var_export(bitset_get($t, $index), true), "\n";
}
// An index keeps the low 32 bits of the integer.
$t = new_bitset();
bitset_set($t, 4294967296 + 3, true);
var_dump(bitset_equals($t, withBits([3])), bitset_get($t, 4294967296 + 3));
// Bit 32 is the lowest bit of the high half.
var_dump(bitset_equals(withBits([32]), withBits([0])));
// Clearing a clear bit changes nothing; clearing a set bit clears it.
$t = withBits([5]);
bitset_set($t, 6, false);
var_dump(bitset_equals($t, withBits([5])));
bitset_set($t, 5, false);
var_dump(bitset_equals($t, new_bitset()));
// The value is converted like a boolean.
$t = new_bitset();
bitset_set($t, 1, "yes");
bitset_set($t, 2, 0);
var_dump(bitset_get($t, 1), bitset_get($t, 2));

$cases = [
    // bits, other, all (null: absent), expected
    [[], [], null, true],
    [[], [], false, false],
    [[1, 2], [2], null, true],
    [[1, 2], [2], true, true],
    [[1], [1, 3], null, false],
    [[1], [1, 3], false, true],
    [[0, 63], [63], false, true],
    [[7], [8], false, false],
];
foreach ($cases as [$a, $b, $all, $want]) {
    $got = $all === null ? bitset_contains(withBits($a), withBits($b))
                         : bitset_contains(withBits($a), withBits($b), $all);
    if ($got !== $want) {
        echo "contains(", json_encode($a), ", ", json_encode($b), ", ", var_export($all, true), ") = ", var_export($got, true), "\n";
    }
}
// Named arguments use the stub's parameter names.
var_dump(bitset_contains(withBits([1]), withBits([1, 3]), all: false));
var_dump(bitset_equals(new_bitset(), new_bitset()));
?>
--EXPECT--
bool(true)
bool(false)
bool(false)
64: true false
100: true false
-1: true false
bool(true)
bool(true)
bool(false)
bool(true)
bool(true)
bool(true)
bool(false)
bool(true)
bool(true)

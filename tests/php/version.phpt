--TEST--
Module versions: member widths, texts, views into a version list, copies of the whole list
--EXTENSIONS--
quorvella
--FILE--
<?php
$v = new_btrversion();
var_dump([btrversion_majorversion_get($v), btrversion_minorversion_get($v), btrversion_type_get($v),
          btrversion_moduletypestring($v), btrversion_moduleversionshortstring($v)]
         === [0, 0, 0, 'Unknown Type', 'Unknown Type']);
$cases = [['majorversion', 70000, 4464], ['minorversion', -1, 65535], ['type', 321, 65], ['type', -1, 255]];
foreach ($cases as [$m, $in, $want]) {
    ("btrversion_{$m}_set")($v, $in);
    if (("btrversion_{$m}_get")($v) !== $want) {
        echo "$m $in: ", ("btrversion_{$m}_get")($v), "\n";
    }
}
// Known letters name their module; a short text, where the letter has one,
// ends in major.minor; letters without a name have no short text either.
$known = 0;
foreach (range(32, 126) as $letter) {
    btrversion_type_set($v, $letter);
    btrversion_majorversion_set($v, 8);
    btrversion_minorversion_set($v, 4);
    $name = btrversion_moduletypestring($v);
    $short = btrversion_moduleversionshortstring($v);
    if ($short !== 'Unknown Type') {
        ++$known;
        if (!str_ends_with($short, ' 8.4') || $name === 'Unknown Type') {
            echo chr($letter), ": $name / $short\n";
        }
    }
}
var_dump($known > 0);

// Views into a list show each other's changes; the list outlives its resource.
$list = new_btrversions();
for ($i = 0; $i < 4; ++$i) {
    btrversion_majorversion_set(btrversions_version($list, $i), 10 + $i);
    btrversion_type_set(btrversions_version($list, $i), 77);
}
$a = btrversions_version($list, 2);
$b = btrversions_version($list, 2);
btrversion_minorversion_set($a, 9);
var_dump(btrversion_minorversion_get($b));
var_dump(btrversion_majorversion_get(btrversions_versions_get($list)));
// The whole list copied from element 0 of another.
$target = new_btrversions();
btrversions_versions_set($target, btrversions_versions_get($list));
btrversion_majorversion_set(btrversions_version($list, 3), 99);
$copied = [];
for ($i = 0; $i < 4; ++$i) {
    $copied[] = btrversion_majorversion_get(btrversions_version($target, $i)) . '.' .
                btrversion_minorversion_get(btrversions_version($target, $i));
}
echo implode(' ', $copied), "\n";
// Sources that are not a whole list and indexes outside it are refused.
$refused = [
    'lone version' => fn() => btrversions_versions_set($target, new_btrversion()),
    'element 1' => fn() => btrversions_versions_set($target, btrversions_version($list, 1)),
    'index 4' => fn() => btrversions_version($list, 4),
    'index -1' => fn() => btrversions_version($list, -1),
];
foreach ($refused as $what => $call) {
    try {
        $call();
        echo "$what: accepted\n";
    } catch (Exception $e) {
        echo "$what: ", $e->getCode(), ' ', $e->getMessage(), "\n";
    }
}
var_dump(btrversion_majorversion_get(btrversions_version($target, 0)));
unset($list, $b);
btrversion_minorversion_set($a, 1);
var_dump(btrversion_minorversion_get($a), btrversion_majorversion_get($a));
?>
--EXPECT--
bool(true)
bool(true)
int(9)
int(10)
10.0 11.0 12.9 13.0
lone version: -3 btrVersions_versions_set: the value must be the versions of a version list
element 1: -3 btrVersions_versions_set: the value must be the versions of a version list
index 4: -3 btrVersions_version: index 4 outside 0 to 3
index -1: -3 btrVersions_version: index -1 outside 0 to 3
int(10)
int(1)
int(12)

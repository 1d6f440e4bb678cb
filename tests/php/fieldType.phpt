--TEST--
Bookmarks and field type codes: the empty flag, names, alignment, byte lengths, text types
--EXTENSIONS--
quorvella
--FILE--
<?php
var_dump(bookmark_isempty(new_bookmark()));
$o = new stdClass;
$o->cPtr = new_bookmark();
var_dump(bookmark_isempty($o));

$text = [0, 10, 11, 12, 25, 26, 40, 41, 42, 43, 44, 45, 50, 51, 60, 61];
$left = [0, 3, 4, 10, 11, 12, 20, 25, 26, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 53, 59, 60, 61];
for ($t = -300; $t < 600; ++$t) {
    if (isstringtype($t) !== in_array($t & 0xFF, $text, true)) {
        echo "isstringtype($t)\n";
    }
    $short = (($t & 0xFFFF) ^ 0x8000) - 0x8000;
    if (gettypealign($t) !== (in_array($short, $left, true) ? 0 : 1)) {
        echo "gettypealign($t)\n";
    }
}
$cases = [[0, 'String'], [1, 'Integer'], [61, 'myJson'], [255, 'Nullindicator'], [65536, 'String'],
          [22, 'Unknown'], [-1, 'Unknown'], [65536 + 255, 'Nullindicator']];
foreach ($cases as [$type, $want]) {
    if (gettypename($type) !== $want) {
        echo "gettypename($type): ", gettypename($type), "\n";
    }
}
$cases = [
    [[25, 0, 10], 40],
    [[44, 22, 10], 30],
    [[44, 22, 100], 255],
    [[40, 22, 100], 302],
    [[40, 0, 10], 11],
    [[1, 0, 4], 4],
    [[40, 0, 255], 256],
    [[40, 0, 256], 258],
    [[0, 22, 65536 + 2], 6],
    [[256 + 25, 0, 1], 4],
];
foreach ($cases as [$args, $want]) {
    if (lenbycharnum(...$args) !== $want) {
        echo "lenbycharnum(", implode(', ', $args), "): ", lenbycharnum(...$args), "\n";
    }
}
var_dump(new_bookmark(1), gettypename());
echo "done\n";
?>
--EXPECTF--
bool(true)
bool(true)

Warning: Wrong parameter count for new_bookmark() in %s on line %d

Warning: Wrong parameter count for gettypename() in %s on line %d
NULL
NULL
done

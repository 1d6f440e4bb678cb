--TEST--
Character sets: sizes, names, code pages and index lookups
--EXTENSIONS--
quorvella
--FILE--
<?php
$cases = [
    ['charsetname', 22, 'utf8'],
    ['charsetname', 11, 'sjis'],
    ['charsetname', 0, ''],
    ['charsetname', 41, ''],
    ['charsetname', -1, ''],
    ['codepage', 22, 65001],
    ['codepage', 0, 0],
    ['codepage', 41, 0],
    ['codepage', 22 + 65536, 65001],
    ['charsize', 22, 3],
    ['charsize', 30, 4],
    ['charsize', 1, 1],
    ['charsize', 41, 1],
    ['charsize', -1, 1],
    ['charsetindex', 65001, 22],
    ['charsetindex', 932, 38],
    ['charsetindex', 932 + 65536, 38],
    ['charsetindex', 12345, -1],
    ['charsetindex', 'sjis', 11],
    ['charsetindex', 'utf8mb4', 30],
    ['charsetindex', 'UTF8', -1],
    ['charsetindex', '', -1],
    // Integer conversion of other kinds for plain functions.
    ['charsetname', '22', 'utf8'],
    ['charsetname', 22.9, 'utf8'],
    ['charsize', true, 1],
];
foreach ($cases as [$f, $arg, $want]) {
    $got = $f($arg);
    if ($got !== $want) {
        echo "$f(", var_export($arg, true), ") = ", var_export($got, true), ", expected ", var_export($want, true), "\n";
    }
}
foreach (range(1, 40) as $i) {
    $name = charsetname($i);
    if ($name === '' || charsetindex($name) > $i || charsize($i) < 1 || charsize($i) > 4) {
        echo "entry $i: ", var_export($name, true), "\n";
    }
}
echo "done\n";
?>
--EXPECT--
done

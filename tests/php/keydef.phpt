--TEST--
Flag words, key segments and key definitions: bits, widths, views into a key, copies of all slots
--EXTENSIONS--
quorvella
--FILE--
<?php
// Each bit setter takes the value's lowest bit and leaves the others.
$bits = ['0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'];
foreach ($bits as $n => $b) {
    foreach ([[1, 1], [2, 0], [3, 1], [-1, 1], ['1x', 1], [true, 1]] as [$in, $want]) {
        foreach ([0, 0xFFFF] as $start) {
            $f = new_flags();
            flags_all_set($f, $start);
            @("flags_bit{$b}_set")($f, $in);
            $other = $start & ~(1 << $n);
            if (("flags_bit{$b}_get")($f) !== $want || flags_all_get($f) !== ($other | ($want << $n))) {
                echo "bit$b ", var_export($in, true), " from $start: ", flags_all_get($f), "\n";
            }
        }
    }
}
$f = new_flags();
flags_all_set($f, 65537);
var_dump(flags_all_get($f), flags_bit0_get($f));
flags_all_set($f, -1);
var_dump(flags_all_get($f));

// Segments and keys: unsigned char members.
$s = new_keysegment();
var_dump(keysegment_fieldnum_get($s), flags_all_get(keysegment_flags_get($s)));
foreach ([[256, 0], [255, 255], [-1, 255], [257, 1]] as [$in, $want]) {
    keysegment_fieldnum_set($s, $in);
    if (keysegment_fieldnum_get($s) !== $want) {
        echo "fieldnum $in: ", keysegment_fieldnum_get($s), "\n";
    }
}
$key = new_keydef();
$all = [keydef_segmentcount_get($key), keydef_keynumber_get($key)];
for ($i = 0; $i < 8; ++$i) {
    $all[] = keysegment_fieldnum_get(keydef_segment($key, $i));
    $all[] = flags_all_get(keysegment_flags_get(keydef_segment($key, $i)));
}
var_dump($all === array_fill(0, 18, 0));
keydef_segmentcount_set($key, 300);
keydef_keynumber_set($key, 511);
var_dump(keydef_segmentcount_get($key), keydef_keynumber_get($key));

// Views: slot 0 and the segments member are one slot; a flag view of a slot
// changes the key.
keysegment_fieldnum_set(keydef_segment($key, 0), 4);
var_dump(keysegment_fieldnum_get(keydef_segments_get($key)));
keysegment_fieldnum_set(keydef_segments_get($key), 6);
var_dump(keysegment_fieldnum_get(keydef_segment($key, 0)));
flags_bit5_set(keysegment_flags_get(keydef_segment($key, 2)), 1);
var_dump(flags_all_get(keysegment_flags_get(keydef_segment($key, 2))));
// The setter of a segment's flags copies.
$src = new_flags();
flags_all_set($src, 0x300);
keysegment_flags_set(keydef_segment($key, 2), $src);
flags_all_set($src, 1);
var_dump(flags_all_get(keysegment_flags_get(keydef_segment($key, 2))));

// All 8 slots copied, whatever the counts; later changes of the source stay out.
$source = new_keydef();
keydef_segmentcount_set($source, 1);
for ($i = 0; $i < 8; ++$i) {
    keysegment_fieldnum_set(keydef_segment($source, $i), 10 + $i);
    flags_all_set(keysegment_flags_get(keydef_segment($source, $i)), 100 + $i);
}
$target = new_keydef();
keydef_segmentcount_set($target, 5);
keydef_segments_set($target, keydef_segments_get($source));
keysegment_fieldnum_set(keydef_segment($source, 7), 99);
$copied = [];
for ($i = 0; $i < 8; ++$i) {
    $copied[] = keysegment_fieldnum_get(keydef_segment($target, $i)) . '/' .
                flags_all_get(keysegment_flags_get(keydef_segment($target, $i)));
}
echo implode(' ', $copied), "\n";
var_dump(keydef_segmentcount_get($target));
keydef_segments_set($target, keydef_segment($key, 0));
var_dump(keysegment_fieldnum_get(keydef_segment($target, 0)));

// Sources that are not 8 slots of a key, and indexes outside the slots, are
// refused with the target unchanged.
$refused = [
    'lone segment' => fn() => keydef_segments_set($target, new_keysegment()),
    'slot 1' => fn() => keydef_segments_set($target, keydef_segment($source, 1)),
    'slot 7' => fn() => keydef_segments_set($target, keydef_segment($source, 7)),
    'object holding a lone segment' => function () use ($target) {
        $o = new stdClass;
        $o->cPtr = new_keysegment();
        keydef_segments_set($target, $o);
    },
    'index 8' => fn() => keydef_segment($key, 8),
    'index -1' => fn() => keydef_segment($key, -1),
];
foreach ($refused as $what => $call) {
    try {
        $call();
        echo "$what: accepted\n";
    } catch (Exception $e) {
        echo "$what: ", $e->getCode(), ' ', $e->getMessage(), "\n";
    }
}
var_dump(keysegment_fieldnum_get(keydef_segment($target, 0)), keysegment_fieldnum_get(keydef_segment($target, 1)));
// 2^32 + 1 is index 1 (the low 32 bits).
var_dump(keysegment_fieldnum_get(keydef_segment($source, 4294967297)));

// Views keep their key alive after the key's own resource is gone.
$slot = keydef_segment($source, 3);
$flags = keysegment_flags_get($slot);
unset($source, $slot);
flags_bit0_set($flags, 0);
var_dump(flags_all_get($flags));
$view = keydef_segments_get(new_keydef());
// A view never becomes the owner of what it points into.
swig_quorvella_alter_newobject($view, 1);
var_dump(swig_quorvella_get_newobject($view));
keysegment_fieldnum_set($view, 3);
var_dump(keysegment_fieldnum_get($view));
$copy = new_keydef();
keydef_segments_set($copy, $view);
var_dump(keysegment_fieldnum_get(keydef_segments_get($copy)));
?>
--EXPECTF--
int(1)
int(1)
int(65535)
int(0)
int(0)
bool(true)
int(44)
int(255)
int(4)
int(6)
int(32)
int(768)
10/100 11/101 12/102 13/103 14/104 15/105 16/106 17/107
int(5)
int(6)
lone segment: -3 keydef_segments_set: the value must be the segments of a key definition
slot 1: -3 keydef_segments_set: the value must be the segments of a key definition
slot 7: -3 keydef_segments_set: the value must be the segments of a key definition
object holding a lone segment: -3 keydef_segments_set: the value must be the segments of a key definition
index 8: -3 keydef_segment: index 8 outside 0 to 7
index -1: -3 keydef_segment: index -1 outside 0 to 7
int(6)
int(0)
int(11)
int(102)

Warning: swig_quorvella_alter_newobject(): a view into another object cannot own it in %s on line %d
int(0)
int(3)
int(3)

--TEST--
Fatal errors: type errors, NULL objects and unmatched overloads end the script with their texts
--EXTENSIONS--
quorvella
--FILE--
<?php
require __DIR__ . '/child.inc';
$cases = [
    // A member function's object.
    ['bitset_get(null, 1);', 'this pointer is NULL'],
    ['bitset_get(new_btrdate(), 1);', 'Type error in argument 1 of bitset_getBit. Expected SWIGTYPE_p_hvn__bitset'],
    ['bitset_set(new_btrtime(), 1, true);', 'Type error in argument 1 of bitset_setBit. Expected SWIGTYPE_p_hvn__bitset'],
    ['bitset_set(fopen("php://memory", "r"), 1, true);', 'Type error in argument 1 of bitset_setBit. Expected SWIGTYPE_p_hvn__bitset'],
    ['bitset_get(5, 1);', 'Type error in argument 1 of bitset_getBit. Expected SWIGTYPE_p_hvn__bitset'],
    ['bitset_get(new stdClass, 1);', 'Type error in argument 1 of bitset_getBit. Expected SWIGTYPE_p_hvn__bitset'],
    ['$o = new stdClass; $o->cPtr = new_btrdate(); bitset_get($o, 1);', 'Type error in argument 1 of bitset_getBit. Expected SWIGTYPE_p_hvn__bitset'],
    ['btrtimestamp_tostring(null);', 'this pointer is NULL'],
    ['btrtimestamp_tostring(new_btrdate());', 'Type error in argument 1 of btrTimeStamp_toString. Expected SWIGTYPE_p_hvn__btrTimeStamp'],
    ['btrdate_dd_get(new_btrdatetime());', 'Type error in argument 1 of btrDate_dd_get. Expected SWIGTYPE_p_hvn__btrDate'],
    ['btrdatetime_i64_set(new_btrdate(), 1);', 'Type error in argument 1 of btrDateTime_i64_set. Expected SWIGTYPE_p_hvn__btrDateTime'],
    ['btrtime_hh_set(null, "a");', 'this pointer is NULL'],
    // The NULL test comes before later arguments are converted.
    ['bitset_equals(null, 5);', 'this pointer is NULL'],
    // Objects taken by reference refuse PHP NULL like a wrong object.
    ['bitset_equals(new_bitset(), null);', 'Type error in argument 2 of bitset_equals. Expected SWIGTYPE_p_hvn__bitset'],
    ['bitset_contains(new_bitset(), new_btrdate());', 'Type error in argument 2 of bitset_contains. Expected SWIGTYPE_p_hvn__bitset'],
    ['bitset_contains(new_bitset(), null, false);', 'Type error in argument 2 of bitset_contains. Expected SWIGTYPE_p_hvn__bitset'],
    ['btrdatetime_time_set(new_btrdatetime(), null);', 'Type error in argument 2 of btrDateTime_time_set. Expected SWIGTYPE_p_hvn__btrTime'],
    ['btrdatetime_date_set(new_btrdatetime(), new_btrtime());', 'Type error in argument 2 of btrDateTime_date_set. Expected SWIGTYPE_p_hvn__btrDate'],
    ['btrdatetime_time_set(new_btrdatetime(), btrdatetime_date_get(new_btrdatetime()));', 'Type error in argument 2 of btrDateTime_time_set. Expected SWIGTYPE_p_hvn__btrTime'],
    // Overloads: counts no variant has, kinds no variant tests.
    ['charsetindex();', "No matching function for overloaded 'charsetIndex'"],
    ['charsetindex(1, 2);', "No matching function for overloaded 'charsetIndex'"],
    ['charsetindex(null);', "No matching function for overloaded 'charsetIndex'"],
    ['charsetindex(1.5);', "No matching function for overloaded 'charsetIndex'"],
    ['charsetindex(true);', "No matching function for overloaded 'charsetIndex'"],
    ['charsetindex([]);', "No matching function for overloaded 'charsetIndex'"],
    ['new_btrtimestamp();', "No matching function for overloaded 'new_btrTimeStamp'"],
    ['new_btrtimestamp(1.5);', "No matching function for overloaded 'new_btrTimeStamp'"],
    ['new_btrtimestamp(null);', "No matching function for overloaded 'new_btrTimeStamp'"],
    ['new_btrtimestamp(false);', "No matching function for overloaded 'new_btrTimeStamp'"],
    ['new_btrtimestamp(new_btrdate(), new_btrtime(), 1);', "No matching function for overloaded 'new_btrTimeStamp'"],
    ['new_btrtimestamp(new_btrtime(), new_btrdate());', "No matching function for overloaded 'new_btrTimeStamp'"],
    ['new_btrtimestamp(1, 2);', "No matching function for overloaded 'new_btrTimeStamp'"],
    // PHP NULL passes a variant's test, then fails the by-reference argument.
    ['new_btrtimestamp(null, new_btrtime());', 'Type error in argument 1 of new_btrTimeStamp. Expected SWIGTYPE_p_hvn__btrDate'],
    ['new_btrtimestamp(new_btrdate(), null);', 'Type error in argument 2 of new_btrTimeStamp. Expected SWIGTYPE_p_hvn__btrTime'],
];
foreach ($cases as [$code, $message]) {
    [$rc, $out] = runChild($code . ' echo "not reached\n";');
    if ($rc !== 255 || $out !== "PHP Fatal error:  $message" && $out !== "Fatal error: $message") {
        echo "$code\n  exit $rc: $out\n";
    }
}
// Warnings are not fatal: the script goes on.
[$rc, $out] = runChild('var_dump(charsize()); echo "reached\n";');
echo $rc, "\n", $out, "\n";
echo "done\n";
?>
--EXPECT--
0
Warning: Wrong parameter count for charsize()
NULL
reached
done

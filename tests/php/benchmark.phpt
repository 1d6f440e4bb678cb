--TEST--
Benchmark timer: restart and reads, timing lines on standard output in order with the script's
--EXTENSIONS--
quorvella
--FILE--
<?php
$first = benchmark_stop();
usleep(20000);
$second = benchmark_stop();
var_dump($first >= 0, $second >= $first + 20);
benchmark_start();
$again = benchmark_stop();
var_dump($again >= 0 && $again < $second);
echo "before\n";
benchmark_showtimes(1234, 'Insert');
benchmark_showtimes(-5, 'x');
benchmark_showtimesec(false, 'load');
// The report ends in its own line feed, then "\r\n" (an empty line here).
benchmark_showtimesec(true, 'read');
benchmark_showtimes(0, null);
benchmark_showtimesec(false, null);
echo "after\n";
$b = new_benchmark();
var_dump(is_resource($b), swig_quorvella_get_newobject($b));
unset($b);
var_dump(new_benchmark(1), benchmark_stop(1), benchmark_showtimes(1));
?>
--EXPECTF--
bool(true)
bool(true)
bool(true)
before
------------------------------
Insert1.2340(sec)
------------------------------
x-0.0050(sec)
Erorr load
%d msec read
 %fs wall, %fs user + %fs system = %fs CPU (%s)

------------------------------
0.0000(sec)
Erorr 
after
bool(true)
int(1)

Warning: Wrong parameter count for new_benchmark() in %s on line %d

Warning: Wrong parameter count for benchmark_stop() in %s on line %d

Warning: Wrong parameter count for benchmark_showtimes() in %s on line %d
NULL
NULL
NULL

/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: 195507db42fcd6c0a519efa7c2b66dcc83678f7e */

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_new_benchmark, 0, 0, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_benchmark_start arginfo_new_benchmark

#define arginfo_benchmark_stop arginfo_new_benchmark

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_benchmark_showtimes, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, msec, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, name, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_benchmark_showtimesec, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, result, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, name, IS_MIXED, 0)
ZEND_END_ARG_INFO()


ZEND_FUNCTION(new_benchmark);
/* Start and stop borrow the empty argument list of new_benchmark, so a parameter added there would
   show up in the signature of all three functions. */
ZEND_FUNCTION(benchmark_start);
ZEND_FUNCTION(benchmark_stop);
ZEND_FUNCTION(benchmark_showtimes);
ZEND_FUNCTION(benchmark_showtimesec);


/* ZEND_FE ties a PHP-visible name to its handler and arginfo. ZEND_FE_END is the empty entry at
   which the engine stops walking the table, so new rows must go above it. */
static const zend_function_entry ext_functions[] = {
	ZEND_FE(new_benchmark, arginfo_new_benchmark)
	ZEND_FE(benchmark_start, arginfo_benchmark_start)
	ZEND_FE(benchmark_stop, arginfo_benchmark_stop)
	ZEND_FE(benchmark_showtimes, arginfo_benchmark_showtimes)
	ZEND_FE(benchmark_showtimesec, arginfo_benchmark_showtimesec)
	ZEND_FE_END
};

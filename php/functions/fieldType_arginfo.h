/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: 3c37288a48a53c82a68c423ccffeb8e34cfe4393 */

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_gettypename, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, type, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_gettypealign arginfo_gettypename

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_lenbycharnum, 0, 3, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, type, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, charsetIndex, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, charCount, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_isstringtype arginfo_gettypename


ZEND_FUNCTION(gettypename);
/* Shares gettypename's argument description through a #define, so renaming that parameter changes
   both functions. */
ZEND_FUNCTION(gettypealign);
/* Has its own description because all three of its arguments are required. */
ZEND_FUNCTION(lenbycharnum);
ZEND_FUNCTION(isstringtype);


/* Static, so each unit can have its own ext_functions; fieldTypeFunctions is what makes this one
   reachable. ZEND_FE_END marks the end. */
static const zend_function_entry ext_functions[] = {
	ZEND_FE(gettypename, arginfo_gettypename)
	ZEND_FE(gettypealign, arginfo_gettypealign)
	ZEND_FE(lenbycharnum, arginfo_lenbycharnum)
	ZEND_FE(isstringtype, arginfo_isstringtype)
	ZEND_FE_END
};

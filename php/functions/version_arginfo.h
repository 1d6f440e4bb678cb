/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: f7163f71661d9f689452806e4d0133c7defbacf1 */

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_new_btrversion, 0, 0, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_btrversion_majorversion_get, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, v, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_btrversion_majorversion_set, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, v, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_btrversion_minorversion_get arginfo_btrversion_majorversion_get

#define arginfo_btrversion_minorversion_set arginfo_btrversion_majorversion_set

#define arginfo_btrversion_type_get arginfo_btrversion_majorversion_get

#define arginfo_btrversion_type_set arginfo_btrversion_majorversion_set

#define arginfo_btrversion_moduleversionshortstring arginfo_btrversion_majorversion_get

#define arginfo_btrversion_moduletypestring arginfo_btrversion_majorversion_get

#define arginfo_new_btrversions arginfo_new_btrversion

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_btrversions_versions_get, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, vs, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_btrversions_versions_set, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, vs, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, first, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_btrversions_version, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, vs, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, index, IS_MIXED, 0)
ZEND_END_ARG_INFO()


ZEND_FUNCTION(new_btrversion);
/* One required parameter, v, describes this getter and, through #define, the other functions that
   read a single version, including the two that return text. */
ZEND_FUNCTION(btrversion_majorversion_get);
/* Its signature of v and value also covers the minor version and type setters. */
ZEND_FUNCTION(btrversion_majorversion_set);
ZEND_FUNCTION(btrversion_minorversion_get);
ZEND_FUNCTION(btrversion_minorversion_set);
ZEND_FUNCTION(btrversion_type_get);
/* The value is the letter's integer code and not a one-letter string, which the mixed type does
   not reveal. */
ZEND_FUNCTION(btrversion_type_set);
ZEND_FUNCTION(btrversion_moduleversionshortstring);
ZEND_FUNCTION(btrversion_moduletypestring);
/* Takes no arguments and so borrows the empty signature of new_btrversion. */
ZEND_FUNCTION(new_btrversions);
ZEND_FUNCTION(btrversions_versions_get);
/* The second parameter is called first because it stands for the first of four consecutive
   versions, all of which are copied into vs. */
ZEND_FUNCTION(btrversions_versions_set);
/* The index is required; the row accepts 0 to 3 and throws for anything else. */
ZEND_FUNCTION(btrversions_version);


/* Has the same name as the table in the other generated headers, which works because it is static
   and version.cpp includes just this one of them. Including two in one source file would define
   ext_functions twice. version.cpp publishes the table as versionFunctions. */
static const zend_function_entry ext_functions[] = {
	ZEND_FE(new_btrversion, arginfo_new_btrversion)
	ZEND_FE(btrversion_majorversion_get, arginfo_btrversion_majorversion_get)
	ZEND_FE(btrversion_majorversion_set, arginfo_btrversion_majorversion_set)
	ZEND_FE(btrversion_minorversion_get, arginfo_btrversion_minorversion_get)
	ZEND_FE(btrversion_minorversion_set, arginfo_btrversion_minorversion_set)
	ZEND_FE(btrversion_type_get, arginfo_btrversion_type_get)
	ZEND_FE(btrversion_type_set, arginfo_btrversion_type_set)
	ZEND_FE(btrversion_moduleversionshortstring, arginfo_btrversion_moduleversionshortstring)
	ZEND_FE(btrversion_moduletypestring, arginfo_btrversion_moduletypestring)
	ZEND_FE(new_btrversions, arginfo_new_btrversions)
	ZEND_FE(btrversions_versions_get, arginfo_btrversions_versions_get)
	ZEND_FE(btrversions_versions_set, arginfo_btrversions_versions_set)
	ZEND_FE(btrversions_version, arginfo_btrversions_version)
	ZEND_FE_END
};

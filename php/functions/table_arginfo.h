/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: 9bfcbc5ebaa4fa0b51e832389f4cc07fca9c68e2 */

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_table_tabledef, 0, 0, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, t, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_table_fieldnumbyname, 0, 0, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, t, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, name, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_table_getfvint, 0, 0, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, t, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, field, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_table_getfv64 arginfo_table_getfvint

#define arginfo_table_getfvdbl arginfo_table_getfvint

#define arginfo_table_getfvstr arginfo_table_getfvint

#define arginfo_table_getfvbin arginfo_table_getfvint

#define arginfo_table_getfvbits arginfo_table_getfvint

#define arginfo_table_getfvnull arginfo_table_getfvint

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_table_setfvnull, 0, 0, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, t, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, field, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, isNull, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_table_setfv, 0, 0, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, t, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, field, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, size, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_table_seekKeyValue, 0, 0, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, t, IS_MIXED, 0)
	ZEND_ARG_VARIADIC_TYPE_INFO(0, values, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_table_keyvaluedescription arginfo_table_tabledef

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_table_clearbuffer, 0, 0, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, t, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, mode, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_table_getrecordhash arginfo_table_tabledef

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_table_setalias, 0, 0, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, t, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, orgName, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, aliasName, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_table_release arginfo_table_tabledef


ZEND_FUNCTION(table_tabledef);
/* Each signature in this header gives 0 as its required count, so reflection lists even t and name
   as optional. The engine does not reject a short call to an internal function from this data, so
   any minimum has to come from the handler. */
ZEND_FUNCTION(table_fieldnumbyname);
/* The t and field signature of this function also serves the six other getfv functions through
   #define. PHP takes named arguments from it, so renaming field here renames it for all seven. */
ZEND_FUNCTION(table_getfvint);
ZEND_FUNCTION(table_getfv64);
ZEND_FUNCTION(table_getfvdbl);
ZEND_FUNCTION(table_getfvstr);
ZEND_FUNCTION(table_getfvbin);
ZEND_FUNCTION(table_getfvbits);
ZEND_FUNCTION(table_getfvnull);
ZEND_FUNCTION(table_setfvnull);
/* The order t, field, value, size is what positional calls depend on. Each is typed mixed, so the
   signature puts no limit on the kind of value or size. */
ZEND_FUNCTION(table_setfv);
/* This is the one variadic signature here: t comes first and whatever follows is collected under
   values, so a call may carry one key value or several. */
ZEND_FUNCTION(table_seekKeyValue);
/* Shares the one-parameter signature of table_tabledef, as table_getrecordhash and table_release
   do. A parameter added to that signature would appear on all four. */
ZEND_FUNCTION(table_keyvaluedescription);
ZEND_FUNCTION(table_clearbuffer);
ZEND_FUNCTION(table_getrecordhash);
ZEND_FUNCTION(table_setalias);
ZEND_FUNCTION(table_release);


/* Each ZEND_FE pairs a PHP name with its handler and signature, and ZEND_FE_END closes the list
   because registration walks it until it meets an empty name. The array is static, so every source
   file that includes the header gets its own copy. */
static const zend_function_entry ext_functions[] = {
	ZEND_FE(table_tabledef, arginfo_table_tabledef)
	ZEND_FE(table_fieldnumbyname, arginfo_table_fieldnumbyname)
	ZEND_FE(table_getfvint, arginfo_table_getfvint)
	ZEND_FE(table_getfv64, arginfo_table_getfv64)
	ZEND_FE(table_getfvdbl, arginfo_table_getfvdbl)
	ZEND_FE(table_getfvstr, arginfo_table_getfvstr)
	ZEND_FE(table_getfvbin, arginfo_table_getfvbin)
	ZEND_FE(table_getfvbits, arginfo_table_getfvbits)
	ZEND_FE(table_getfvnull, arginfo_table_getfvnull)
	ZEND_FE(table_setfvnull, arginfo_table_setfvnull)
	ZEND_FE(table_setfv, arginfo_table_setfv)
	ZEND_FE(table_seekKeyValue, arginfo_table_seekKeyValue)
	ZEND_FE(table_keyvaluedescription, arginfo_table_keyvaluedescription)
	ZEND_FE(table_clearbuffer, arginfo_table_clearbuffer)
	ZEND_FE(table_getrecordhash, arginfo_table_getrecordhash)
	ZEND_FE(table_setalias, arginfo_table_setalias)
	ZEND_FE(table_release, arginfo_table_release)
	ZEND_FE_END
};

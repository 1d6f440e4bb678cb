/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: 39a1f1ec53ad2843f466bc552577b0020b193f46 */

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_new_connectparams, 0, 0, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, protocolOrUri, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, host, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, dbname, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, schemaTable, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, userName, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, passwd, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_connectparams_setmode, 0, 0, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, params, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, mode, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_connectparams_settype, 0, 0, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, params, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, type, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_connectparams_uri, 0, 0, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, params, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_connectparams_mode arginfo_connectparams_uri

#define arginfo_connectparams_type arginfo_connectparams_uri


ZEND_FUNCTION(new_connectparams);
/* The handler narrows the mode to a char, so only the low 8 bits of the PHP integer reach the
   object. */
ZEND_FUNCTION(connectparams_setmode);
/* The type is narrowed to a short: 65537 would arrive as 1. */
ZEND_FUNCTION(connectparams_settype);
ZEND_FUNCTION(connectparams_uri);
/* The mode goes through signed char on its way out, so a byte of 0xFE reads as -2 whether or not
   plain char is signed on the platform. */
ZEND_FUNCTION(connectparams_mode);
ZEND_FUNCTION(connectparams_type);


/* The setters and getters have a required count of 0 in their arginfo, while their rows declare
   self, and the setters a value too, as plain in arguments. Reflection therefore shows looser
   signatures than the rows describe. */
static const zend_function_entry ext_functions[] = {
	ZEND_FE(new_connectparams, arginfo_new_connectparams)
	ZEND_FE(connectparams_setmode, arginfo_connectparams_setmode)
	ZEND_FE(connectparams_settype, arginfo_connectparams_settype)
	ZEND_FE(connectparams_uri, arginfo_connectparams_uri)
	ZEND_FE(connectparams_mode, arginfo_connectparams_mode)
	ZEND_FE(connectparams_type, arginfo_connectparams_type)
	ZEND_FE_END
};

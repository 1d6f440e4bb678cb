/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: 32cbe8fe5e43dbb3e73c5f083cc2e66d22b7e507 */

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_new_bitset, 0, 0, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_bitset_set, 0, 3, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, bits, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, index, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_bitset_get, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, bits, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, index, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_bitset_equals, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, bits, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, other, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_bitset_contains, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, bits, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, other, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, all, IS_MIXED, 0, "true")
ZEND_END_ARG_INFO()


ZEND_FUNCTION(new_bitset);
/* The PHP name is bitset_set, while the row behind it carries the label "bitset_setBit". Renaming
   one does not rename the other. */
ZEND_FUNCTION(bitset_set);
ZEND_FUNCTION(bitset_get);
/* Both operands are bitset objects. The arginfo types them as mixed, so the type requirement lives
   in the row in bitset.cpp. */
ZEND_FUNCTION(bitset_equals);
/* The "true" given for the parameter all is only what reflection shows. The value used comes from
   the n > 2 test in bitset.cpp, so the two have to change together. */
ZEND_FUNCTION(bitset_contains);


/* The array is static, so its name does not clash with the ext_functions of the other headers.
   bitset.cpp exports it through the pointer bitsetFunctions. */
static const zend_function_entry ext_functions[] = {
	ZEND_FE(new_bitset, arginfo_new_bitset)
	ZEND_FE(bitset_set, arginfo_bitset_set)
	ZEND_FE(bitset_get, arginfo_bitset_get)
	ZEND_FE(bitset_equals, arginfo_bitset_equals)
	ZEND_FE(bitset_contains, arginfo_bitset_contains)
	ZEND_FE_END
};

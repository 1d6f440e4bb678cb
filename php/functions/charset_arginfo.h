/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: 37c5d32ab78cf9493ac637340976b1499892b387 */

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_charsize, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, index, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_charsetname arginfo_charsize

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_charsetindex, 0, 0, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, codePage, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_codepage arginfo_charsize


ZEND_FUNCTION(charsize);
ZEND_FUNCTION(charsetname);
/* No parameter is marked as required, although both overloads take exactly one. The choice between
   integer and string is made in the handler, not by this arginfo. */
ZEND_FUNCTION(charsetindex);
/* Shares the arginfo of charsize, so reflection names its parameter index, and a change there also
   reaches charsetname. */
ZEND_FUNCTION(codepage);


static const zend_function_entry ext_functions[] = {
	ZEND_FE(charsize, arginfo_charsize)
	ZEND_FE(charsetname, arginfo_charsetname)
	ZEND_FE(charsetindex, arginfo_charsetindex)
	ZEND_FE(codepage, arginfo_codepage)
	ZEND_FE_END
};

/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: ed70a19bf23404f84e8c7c7bc4f364762132772d */

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_new_bookmark, 0, 0, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_bookmark_isempty, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, bookmark, IS_MIXED, 0)
ZEND_END_ARG_INFO()


ZEND_FUNCTION(new_bookmark);
ZEND_FUNCTION(bookmark_isempty);


static const zend_function_entry ext_functions[] = {
	ZEND_FE(new_bookmark, arginfo_new_bookmark)
	ZEND_FE(bookmark_isempty, arginfo_bookmark_isempty)
	ZEND_FE_END
};

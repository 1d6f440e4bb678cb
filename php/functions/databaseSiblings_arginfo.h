/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: 9ac90eb19bf1e4cbc41a7623b948e7a9365895a5 */

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_database___clone, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, db, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_database_createassociate arginfo_database___clone


ZEND_FUNCTION(database___clone);
ZEND_FUNCTION(database_createassociate);


static const zend_function_entry ext_functions[] = {
	ZEND_FE(database___clone, arginfo_database___clone)
	ZEND_FE(database_createassociate, arginfo_database_createassociate)
	ZEND_FE_END
};

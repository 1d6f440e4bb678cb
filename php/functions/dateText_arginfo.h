/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: fdc9bb757fea50af3f1c3a13eeee1c7cf65d9af9 */

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_atobtrd, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, text, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_atobtrt arginfo_atobtrd

#define arginfo_atobtrs arginfo_atobtrd

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_btrdtoa, 0, 0, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, d, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, isoForm, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_btrttoa, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, t, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_btrstoa, 0, 0, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, dt, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, isoForm, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_getnowdate, 0, 0, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_getnowtime arginfo_getnowdate


ZEND_FUNCTION(atobtrd);
/* Shares its argument info with atobtrd through a #define, as does atobtrs, so an edit to that one
   block changes the reflected signature of three functions. */
ZEND_FUNCTION(atobtrt);
ZEND_FUNCTION(atobtrs);
/* Zero arguments are marked as required, so reflection shows both d and isoForm as optional. */
ZEND_FUNCTION(btrdtoa);
/* Unlike btrdtoa and btrstoa it has no isoForm parameter, and its single argument is required. */
ZEND_FUNCTION(btrttoa);
ZEND_FUNCTION(btrstoa);
ZEND_FUNCTION(getnowdate);
ZEND_FUNCTION(getnowtime);


/* Being static, the table may carry the same name in each arginfo header, as long as one source
   file includes only one of them. */
static const zend_function_entry ext_functions[] = {
	ZEND_FE(atobtrd, arginfo_atobtrd)
	ZEND_FE(atobtrt, arginfo_atobtrt)
	ZEND_FE(atobtrs, arginfo_atobtrs)
	ZEND_FE(btrdtoa, arginfo_btrdtoa)
	ZEND_FE(btrttoa, arginfo_btrttoa)
	ZEND_FE(btrstoa, arginfo_btrstoa)
	ZEND_FE(getnowdate, arginfo_getnowdate)
	ZEND_FE(getnowtime, arginfo_getnowtime)
	ZEND_FE_END
};

/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: ef8094139fa4d69b7edddf47666e552ca7903548 */

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_new_tabledef, 0, 0, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_tabledef_cleanup, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, def, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_tabledef_filename arginfo_tabledef_cleanup

#define arginfo_tabledef_tablename arginfo_tabledef_cleanup

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_tabledef_setfilename, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, def, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, name, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_tabledef_settablename arginfo_tabledef_setfilename

#define arginfo_tabledef_nullfields arginfo_tabledef_cleanup

#define arginfo_tabledef_inuse arginfo_tabledef_cleanup

#define arginfo_tabledef_size arginfo_tabledef_cleanup

#define arginfo_tabledef_fieldnumbyname arginfo_tabledef_setfilename

#define arginfo_tabledef_recordlen arginfo_tabledef_cleanup

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_tabledef_setvalidationtarget, 0, 3, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, def, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, isMariaDb, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, minorVersion, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_tabledef_ismysqlnullmode arginfo_tabledef_cleanup

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_tabledef_fielddef, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, def, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, index, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_tabledef_keydef arginfo_tabledef_fielddef

#define arginfo_tabledef_id_get arginfo_tabledef_cleanup

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_tabledef_id_set, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, def, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_tabledef_pagesize_get arginfo_tabledef_cleanup

#define arginfo_tabledef_pagesize_set arginfo_tabledef_id_set

#define arginfo_tabledef_varsize_get arginfo_tabledef_cleanup

#define arginfo_tabledef_varsize_set arginfo_tabledef_id_set

#define arginfo_tabledef_prealloc_get arginfo_tabledef_cleanup

#define arginfo_tabledef_prealloc_set arginfo_tabledef_id_set

#define arginfo_tabledef_fieldcount_get arginfo_tabledef_cleanup

#define arginfo_tabledef_fieldcount_set arginfo_tabledef_id_set

#define arginfo_tabledef_keycount_get arginfo_tabledef_cleanup

#define arginfo_tabledef_keycount_set arginfo_tabledef_id_set

#define arginfo_tabledef_version_get arginfo_tabledef_cleanup

#define arginfo_tabledef_version_set arginfo_tabledef_id_set

#define arginfo_tabledef_charsetindex_get arginfo_tabledef_cleanup

#define arginfo_tabledef_charsetindex_set arginfo_tabledef_id_set

#define arginfo_tabledef_flags_get arginfo_tabledef_cleanup

#define arginfo_tabledef_flags_set arginfo_tabledef_id_set

#define arginfo_tabledef_primarykeynum_get arginfo_tabledef_cleanup

#define arginfo_tabledef_primarykeynum_set arginfo_tabledef_id_set

#define arginfo_tabledef_ddfid_get arginfo_tabledef_cleanup

#define arginfo_tabledef_ddfid_set arginfo_tabledef_id_set

#define arginfo_tabledef_fixedrecordlen_get arginfo_tabledef_cleanup

#define arginfo_tabledef_fixedrecordlen_set arginfo_tabledef_id_set

#define arginfo_tabledef_schemacodepage_get arginfo_tabledef_cleanup

#define arginfo_tabledef_schemacodepage_set arginfo_tabledef_id_set


ZEND_FUNCTION(new_tabledef);
/* Its signature, one required parameter named def, is reused by every getter below and by the
   other functions that take only the definition. Renaming def there changes the named argument for
   all of them. */
ZEND_FUNCTION(tabledef_cleanup);
/* The name is in lower case while the row in tabledef.cpp spells it tabledef_fileName. PHP ignores
   case when it looks up functions, so a script can use either spelling. */
ZEND_FUNCTION(tabledef_filename);
ZEND_FUNCTION(tabledef_tablename);
/* Takes two required parameters, def and name, and lends this signature to tabledef_settablename
   and tabledef_fieldnumbyname. */
ZEND_FUNCTION(tabledef_setfilename);
ZEND_FUNCTION(tabledef_settablename);
ZEND_FUNCTION(tabledef_nullfields);
ZEND_FUNCTION(tabledef_inuse);
ZEND_FUNCTION(tabledef_size);
/* Although it searches and changes nothing, it shares the signature of the name setters, because
   only the parameters count: a definition, then a text. The mixed return type hides that this one
   yields an integer and the setters yield null. */
ZEND_FUNCTION(tabledef_fieldnumbyname);
ZEND_FUNCTION(tabledef_recordlen);
/* The only signature here with three parameters. Their order def, isMariaDb, minorVersion is the
   order in which the row reads a[0], a[1] and a[2], so the stub and the row have to change
   together. */
ZEND_FUNCTION(tabledef_setvalidationtarget);
ZEND_FUNCTION(tabledef_ismysqlnullmode);
/* The index is required and counts from 0. The signature accepts any type; the row's descriptor
   asks for an integer, and checkIndex then applies the range. */
ZEND_FUNCTION(tabledef_fielddef);
ZEND_FUNCTION(tabledef_keydef);
/* From here on the functions come in pairs, one _get and one _set per member, each pair made by a
   single QV_MEMBER or QV_STRUCT_MEMBER line in tabledef.cpp. A new member needs that line and both
   stub entries. */
ZEND_FUNCTION(tabledef_id_get);
/* Its signature of def and value is reused by every other setter below, so the second named
   argument is value whichever member is set. */
ZEND_FUNCTION(tabledef_id_set);
ZEND_FUNCTION(tabledef_pagesize_get);
ZEND_FUNCTION(tabledef_pagesize_set);
ZEND_FUNCTION(tabledef_varsize_get);
ZEND_FUNCTION(tabledef_varsize_set);
ZEND_FUNCTION(tabledef_prealloc_get);
ZEND_FUNCTION(tabledef_prealloc_set);
/* This is the counter that tabledef_fielddef checks its index against. */
ZEND_FUNCTION(tabledef_fieldcount_get);
/* Writing the counter also moves the limit used by tabledef_fielddef: set to 2, it makes index 2
   throw. As a plain member write, it is separate from the field array. */
ZEND_FUNCTION(tabledef_fieldcount_set);
/* Plays the same part for tabledef_keydef as the field counter does for tabledef_fielddef, and the
   two are independent. */
ZEND_FUNCTION(tabledef_keycount_get);
ZEND_FUNCTION(tabledef_keycount_set);
ZEND_FUNCTION(tabledef_version_get);
ZEND_FUNCTION(tabledef_version_set);
ZEND_FUNCTION(tabledef_charsetindex_get);
ZEND_FUNCTION(tabledef_charsetindex_set);
ZEND_FUNCTION(tabledef_flags_get);
/* Shares the signature of the number setters, yet its value is an object of type t_p_hvn_FLAGS,
   because the row is a QV_STRUCT_MEMBER. The mixed type does not show this difference. */
ZEND_FUNCTION(tabledef_flags_set);
ZEND_FUNCTION(tabledef_primarykeynum_get);
ZEND_FUNCTION(tabledef_primarykeynum_set);
ZEND_FUNCTION(tabledef_ddfid_get);
ZEND_FUNCTION(tabledef_ddfid_set);
ZEND_FUNCTION(tabledef_fixedrecordlen_get);
ZEND_FUNCTION(tabledef_fixedrecordlen_set);
/* The row declares this member uint32 for reading and integer for writing, unlike the other
   numeric members, which use integer for both. */
ZEND_FUNCTION(tabledef_schemacodepage_get);
ZEND_FUNCTION(tabledef_schemacodepage_set);


/* tabledef.cpp exports this static array through the pointer tabledefFunctions, which is why the
   header is included there after the rows and just before that pointer is set. A handler that is
   declared above but left out of the list cannot be called from PHP. Entries are registered by
   name, so their order is free, but ZEND_FE_END must stay last. */
static const zend_function_entry ext_functions[] = {
	ZEND_FE(new_tabledef, arginfo_new_tabledef)
	ZEND_FE(tabledef_cleanup, arginfo_tabledef_cleanup)
	ZEND_FE(tabledef_filename, arginfo_tabledef_filename)
	ZEND_FE(tabledef_tablename, arginfo_tabledef_tablename)
	ZEND_FE(tabledef_setfilename, arginfo_tabledef_setfilename)
	ZEND_FE(tabledef_settablename, arginfo_tabledef_settablename)
	ZEND_FE(tabledef_nullfields, arginfo_tabledef_nullfields)
	ZEND_FE(tabledef_inuse, arginfo_tabledef_inuse)
	ZEND_FE(tabledef_size, arginfo_tabledef_size)
	ZEND_FE(tabledef_fieldnumbyname, arginfo_tabledef_fieldnumbyname)
	ZEND_FE(tabledef_recordlen, arginfo_tabledef_recordlen)
	ZEND_FE(tabledef_setvalidationtarget, arginfo_tabledef_setvalidationtarget)
	ZEND_FE(tabledef_ismysqlnullmode, arginfo_tabledef_ismysqlnullmode)
	ZEND_FE(tabledef_fielddef, arginfo_tabledef_fielddef)
	ZEND_FE(tabledef_keydef, arginfo_tabledef_keydef)
	ZEND_FE(tabledef_id_get, arginfo_tabledef_id_get)
	ZEND_FE(tabledef_id_set, arginfo_tabledef_id_set)
	ZEND_FE(tabledef_pagesize_get, arginfo_tabledef_pagesize_get)
	ZEND_FE(tabledef_pagesize_set, arginfo_tabledef_pagesize_set)
	ZEND_FE(tabledef_varsize_get, arginfo_tabledef_varsize_get)
	ZEND_FE(tabledef_varsize_set, arginfo_tabledef_varsize_set)
	ZEND_FE(tabledef_prealloc_get, arginfo_tabledef_prealloc_get)
	ZEND_FE(tabledef_prealloc_set, arginfo_tabledef_prealloc_set)
	ZEND_FE(tabledef_fieldcount_get, arginfo_tabledef_fieldcount_get)
	ZEND_FE(tabledef_fieldcount_set, arginfo_tabledef_fieldcount_set)
	ZEND_FE(tabledef_keycount_get, arginfo_tabledef_keycount_get)
	ZEND_FE(tabledef_keycount_set, arginfo_tabledef_keycount_set)
	ZEND_FE(tabledef_version_get, arginfo_tabledef_version_get)
	ZEND_FE(tabledef_version_set, arginfo_tabledef_version_set)
	ZEND_FE(tabledef_charsetindex_get, arginfo_tabledef_charsetindex_get)
	ZEND_FE(tabledef_charsetindex_set, arginfo_tabledef_charsetindex_set)
	ZEND_FE(tabledef_flags_get, arginfo_tabledef_flags_get)
	ZEND_FE(tabledef_flags_set, arginfo_tabledef_flags_set)
	ZEND_FE(tabledef_primarykeynum_get, arginfo_tabledef_primarykeynum_get)
	ZEND_FE(tabledef_primarykeynum_set, arginfo_tabledef_primarykeynum_set)
	ZEND_FE(tabledef_ddfid_get, arginfo_tabledef_ddfid_get)
	ZEND_FE(tabledef_ddfid_set, arginfo_tabledef_ddfid_set)
	ZEND_FE(tabledef_fixedrecordlen_get, arginfo_tabledef_fixedrecordlen_get)
	ZEND_FE(tabledef_fixedrecordlen_set, arginfo_tabledef_fixedrecordlen_set)
	ZEND_FE(tabledef_schemacodepage_get, arginfo_tabledef_schemacodepage_get)
	ZEND_FE(tabledef_schemacodepage_set, arginfo_tabledef_schemacodepage_set)
	ZEND_FE_END
};

/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: 0b751781e0425a9dd2e8a8f7591cdc8f5138728e */

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_new_database, 0, 0, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_database_rootdir, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, db, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_database_setrootdir, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, db, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, dir, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_database_tablereadonly arginfo_database_rootdir

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_database_settablereadonly, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, db, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_database_autoschemausenullkey arginfo_database_rootdir

#define arginfo_database_setautoschemausenullkey arginfo_database_settablereadonly

#define arginfo_database_isopened arginfo_database_rootdir

#define arginfo_database_mode arginfo_database_rootdir

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_database_getbtrversion, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, db, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, versions, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_database_aclReload arginfo_database_rootdir

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_database_setcompatiblemode, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, mode, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_database_compatiblemode arginfo_new_database

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_database_open, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, db, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, uri, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, schemaType, IS_MIXED, 0, "0")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, mode, IS_MIXED, 0, "-2")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, dir, IS_MIXED, 0, "null")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, ownerName, IS_MIXED, 0, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_database_create, 0, 0, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, db, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, uri, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, schemaType, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_database_drop, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, db, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, uri, IS_MIXED, 0, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_database_droptable, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, db, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, tableName, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_database_close, 0, 0, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, db, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, dropSchema, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_database_continuous, 0, 0, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, db, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, op, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, listOption, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_database_opentable, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, db, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, table, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, mode, IS_MIXED, 0, "0")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, autoCreate, IS_MIXED, 0, "true")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, ownerName, IS_MIXED, 0, "null")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, uri, IS_MIXED, 0, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_database_createtable, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, db, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, table, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, uri, IS_MIXED, 0, "null")
ZEND_END_ARG_INFO()

#define arginfo_database_getsqlstringforcreatetable arginfo_database_droptable

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_database_existstablefile, 0, 0, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, db, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, tableNumber, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, ownerName, IS_MIXED, 0)
ZEND_END_ARG_INFO()


ZEND_FUNCTION(new_database);
/* The arginfo of this function also serves the other calls that take just the database:
   tablereadonly, autoschemausenullkey, isopened, mode and aclReload. A change to it alters all of
   their signatures. */
ZEND_FUNCTION(database_rootdir);
ZEND_FUNCTION(database_setrootdir);
ZEND_FUNCTION(database_tablereadonly);
/* setautoschemausenullkey uses the same arginfo, since both take a database and one value. */
ZEND_FUNCTION(database_settablereadonly);
ZEND_FUNCTION(database_autoschemausenullkey);
ZEND_FUNCTION(database_setautoschemausenullkey);
ZEND_FUNCTION(database_isopened);
/* The handler returns the mode through signed char, so negative modes such as -2 keep their sign. */
ZEND_FUNCTION(database_mode);
/* The answer comes back through the versions object passed as the second argument. The call itself
   returns null. */
ZEND_FUNCTION(database_getbtrversion);
/* This name keeps a capital letter. PHP ignores case in function names, but the handler and
   arginfo symbols are C++ names, so the spelling must agree between this declaration, the
   definition and the table. */
ZEND_FUNCTION(database_aclReload);
/* Takes no database: the mode is set by a static function of the class, not on one object. */
ZEND_FUNCTION(database_setcompatiblemode);
/* Reuses the empty argument list of new_database, so that list cannot gain a parameter without
   affecting this getter. */
ZEND_FUNCTION(database_compatiblemode);
/* The defaults "0" and "-2" only describe the function to reflection. The handler in database.cpp
   supplies the real ones from the argument count, so a new default has to be written in both
   places. */
ZEND_FUNCTION(database_open);
/* The required count is 0, yet both overloads need a database and a URI. The handler does the
   matching, and a third argument must be an integer. */
ZEND_FUNCTION(database_create);
ZEND_FUNCTION(database_drop);
ZEND_FUNCTION(database_droptable);
/* dropSchema has no default listed here. The handler treats a missing flag as false. */
ZEND_FUNCTION(database_close);
/* op and listOption can be left out only from the end: the overloads accept the database alone,
   with op, or with op and listOption. */
ZEND_FUNCTION(database_continuous);
/* table may be a number or a name, which is why it is a single mixed parameter. The handler looks
   at its PHP type to decide. */
ZEND_FUNCTION(database_opentable);
/* The parameter table holds either a table number from the schema or SQL text, depending on its
   PHP type. */
ZEND_FUNCTION(database_createtable);
/* Shares the arginfo of droptable, as both take a database and a table name. */
ZEND_FUNCTION(database_getsqlstringforcreatetable);
/* ownerName is optional in practice: one overload ends at the table number and the other adds the
   name. The number has to be a PHP integer in both. */
ZEND_FUNCTION(database_existstablefile);


/* A function needs a row here to be visible to PHP; its declaration above is not enough. The row
   order does not matter, apart from the closing ZEND_FE_END. */
static const zend_function_entry ext_functions[] = {
	ZEND_FE(new_database, arginfo_new_database)
	ZEND_FE(database_rootdir, arginfo_database_rootdir)
	ZEND_FE(database_setrootdir, arginfo_database_setrootdir)
	ZEND_FE(database_tablereadonly, arginfo_database_tablereadonly)
	ZEND_FE(database_settablereadonly, arginfo_database_settablereadonly)
	ZEND_FE(database_autoschemausenullkey, arginfo_database_autoschemausenullkey)
	ZEND_FE(database_setautoschemausenullkey, arginfo_database_setautoschemausenullkey)
	ZEND_FE(database_isopened, arginfo_database_isopened)
	ZEND_FE(database_mode, arginfo_database_mode)
	ZEND_FE(database_getbtrversion, arginfo_database_getbtrversion)
	ZEND_FE(database_aclReload, arginfo_database_aclReload)
	ZEND_FE(database_setcompatiblemode, arginfo_database_setcompatiblemode)
	ZEND_FE(database_compatiblemode, arginfo_database_compatiblemode)
	ZEND_FE(database_open, arginfo_database_open)
	ZEND_FE(database_create, arginfo_database_create)
	ZEND_FE(database_drop, arginfo_database_drop)
	ZEND_FE(database_droptable, arginfo_database_droptable)
	ZEND_FE(database_close, arginfo_database_close)
	ZEND_FE(database_continuous, arginfo_database_continuous)
	ZEND_FE(database_opentable, arginfo_database_opentable)
	ZEND_FE(database_createtable, arginfo_database_createtable)
	ZEND_FE(database_getsqlstringforcreatetable, arginfo_database_getsqlstringforcreatetable)
	ZEND_FE(database_existstablefile, arginfo_database_existstablefile)
	ZEND_FE_END
};

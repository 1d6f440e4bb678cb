/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: b2671afd3a661b5b8af54ee316244e206febf956 */

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_database_dbdef, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, db, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_dbdef_tablecount, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, d, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_dbdef_openmode arginfo_dbdef_tablecount

#define arginfo_dbdef_mode arginfo_dbdef_tablecount

#define arginfo_dbdef_stat arginfo_dbdef_tablecount

#define arginfo_dbdef_statmsg arginfo_dbdef_tablecount

#define arginfo_dbdef_version arginfo_dbdef_tablecount

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_dbdef_setversion, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, d, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, version, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_dbdef_tabledefs, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, d, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, table, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_dbdef_tablenumbyname, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, d, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, name, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_dbdef_fieldnumbyname, 0, 3, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, d, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, table, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, name, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_dbdef_findkeynumbyfieldnum, 0, 3, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, d, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, table, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, field, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_dbdef_fieldvalidlength, 0, 3, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, d, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, query, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, type, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_dbdef_validatetabledef arginfo_dbdef_tabledefs

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_dbdef_updatetabledef, 0, 0, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, d, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, table, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, ddfCompatible, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_dbdef_inserttable, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, d, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, def, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_dbdef_deletetable arginfo_dbdef_tabledefs

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_dbdef_renumbertable, 0, 3, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, d, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, oldNumber, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, newNumber, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_dbdef_insertfield, 0, 3, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, d, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, table, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, position, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_dbdef_deletefield arginfo_dbdef_findkeynumbyfieldnum

#define arginfo_dbdef_insertkey arginfo_dbdef_insertfield

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_dbdef_deletekey, 0, 3, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, d, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, table, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_dbdef_pushbackup arginfo_dbdef_tabledefs

#define arginfo_dbdef_popbackup arginfo_dbdef_tabledefs

#define arginfo_dbdef_synchronizeseverschema arginfo_dbdef_tabledefs

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_dbdef_reopen, 0, 0, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, d, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, mode, IS_MIXED, 0)
ZEND_END_ARG_INFO()


ZEND_FUNCTION(database_dbdef);
/* Takes just the store. Its argument info also serves openmode, mode, stat, statmsg and version,
   so a parameter added there would appear on all six. */
ZEND_FUNCTION(dbdef_tablecount);
ZEND_FUNCTION(dbdef_openmode);
ZEND_FUNCTION(dbdef_mode);
/* The place to look after a call that returns null: a refused edit reports itself only by the
   status it leaves in the store. */
ZEND_FUNCTION(dbdef_stat);
/* Returns the message as text built in a buffer that the next call on the same thread reuses. */
ZEND_FUNCTION(dbdef_statmsg);
ZEND_FUNCTION(dbdef_version);
/* Both arguments are required; the handler returns null, so the new value is read back with
   dbdef_version. */
ZEND_FUNCTION(dbdef_setversion);
/* The pair d and table is reused by validatetabledef, deletetable, pushbackup, popbackup and
   synchronizeseverschema. If one of them needs a different parameter, it has to get a block of its
   own. */
ZEND_FUNCTION(dbdef_tabledefs);
/* A null name is answered with -1 by the handler, without a search. */
ZEND_FUNCTION(dbdef_tablenumbyname);
ZEND_FUNCTION(dbdef_fieldnumbyname);
/* Its argument info, with d, table and field, is borrowed by deletefield. */
ZEND_FUNCTION(dbdef_findkeynumbyfieldnum);
/* The store has to be passed although the handler asks a static function and does not use it. */
ZEND_FUNCTION(dbdef_fieldvalidlength);
/* Returns a status code, and for an unknown table that code is also left in the store. */
ZEND_FUNCTION(dbdef_validatetabledef);
/* Marked as having no required arguments because it is an overload; the rows in dbdef.cpp expect
   the store and a table number, with ddfCompatible as an optional third that defaults to true. */
ZEND_FUNCTION(dbdef_updatetabledef);
/* def is a tabledef object of which only the header is taken, so fields and keys have to be added
   afterwards with insertfield and insertkey. */
ZEND_FUNCTION(dbdef_inserttable);
ZEND_FUNCTION(dbdef_deletetable);
ZEND_FUNCTION(dbdef_renumbertable);
/* Shares d, table and position with insertkey. The position may equal the current number of
   entries, which adds at the end, and the result is a view of the new entry, or null if the call
   was refused. */
ZEND_FUNCTION(dbdef_insertfield);
ZEND_FUNCTION(dbdef_deletefield);
ZEND_FUNCTION(dbdef_insertkey);
/* Has its own argument info, as its third parameter is named key and not field. */
ZEND_FUNCTION(dbdef_deletekey);
ZEND_FUNCTION(dbdef_pushbackup);
ZEND_FUNCTION(dbdef_popbackup);
ZEND_FUNCTION(dbdef_synchronizeseverschema);
/* An overload too, so nothing is marked as required: the store is expected, and mode may be left
   out for read-only. */
ZEND_FUNCTION(dbdef_reopen);


/* dbdef.cpp exports this table as dbdefFunctions. The order of the entries does not matter apart
   from ZEND_FE_END, which ends the list and must come last. Each entry pairs a handler with its
   argument info by name, so a renamed function has to change in the stub and in its QV_FUNCTION or
   QV_OVERLOAD together. */
static const zend_function_entry ext_functions[] = {
	ZEND_FE(database_dbdef, arginfo_database_dbdef)
	ZEND_FE(dbdef_tablecount, arginfo_dbdef_tablecount)
	ZEND_FE(dbdef_openmode, arginfo_dbdef_openmode)
	ZEND_FE(dbdef_mode, arginfo_dbdef_mode)
	ZEND_FE(dbdef_stat, arginfo_dbdef_stat)
	ZEND_FE(dbdef_statmsg, arginfo_dbdef_statmsg)
	ZEND_FE(dbdef_version, arginfo_dbdef_version)
	ZEND_FE(dbdef_setversion, arginfo_dbdef_setversion)
	ZEND_FE(dbdef_tabledefs, arginfo_dbdef_tabledefs)
	ZEND_FE(dbdef_tablenumbyname, arginfo_dbdef_tablenumbyname)
	ZEND_FE(dbdef_fieldnumbyname, arginfo_dbdef_fieldnumbyname)
	ZEND_FE(dbdef_findkeynumbyfieldnum, arginfo_dbdef_findkeynumbyfieldnum)
	ZEND_FE(dbdef_fieldvalidlength, arginfo_dbdef_fieldvalidlength)
	ZEND_FE(dbdef_validatetabledef, arginfo_dbdef_validatetabledef)
	ZEND_FE(dbdef_updatetabledef, arginfo_dbdef_updatetabledef)
	ZEND_FE(dbdef_inserttable, arginfo_dbdef_inserttable)
	ZEND_FE(dbdef_deletetable, arginfo_dbdef_deletetable)
	ZEND_FE(dbdef_renumbertable, arginfo_dbdef_renumbertable)
	ZEND_FE(dbdef_insertfield, arginfo_dbdef_insertfield)
	ZEND_FE(dbdef_deletefield, arginfo_dbdef_deletefield)
	ZEND_FE(dbdef_insertkey, arginfo_dbdef_insertkey)
	ZEND_FE(dbdef_deletekey, arginfo_dbdef_deletekey)
	ZEND_FE(dbdef_pushbackup, arginfo_dbdef_pushbackup)
	ZEND_FE(dbdef_popbackup, arginfo_dbdef_popbackup)
	ZEND_FE(dbdef_synchronizeseverschema, arginfo_dbdef_synchronizeseverschema)
	ZEND_FE(dbdef_reopen, arginfo_dbdef_reopen)
	ZEND_FE_END
};

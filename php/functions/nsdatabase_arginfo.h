/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: 02723e9b3c3b8d4ec4fb06ba9d7dd298d393f5c1 */

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_new_nsdatabase, 0, 0, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nsdatabase_stat, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, db, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_nsdatabase_statmsg arginfo_nsdatabase_stat

#define arginfo_nsdatabase_clientid arginfo_nsdatabase_stat

#define arginfo_nsdatabase_uri arginfo_nsdatabase_stat

#define arginfo_nsdatabase_urimode arginfo_nsdatabase_stat

#define arginfo_nsdatabase_opentablecount arginfo_nsdatabase_stat

#define arginfo_nsdatabase_lockwaitcount arginfo_nsdatabase_stat

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nsdatabase_setlockwaitcount, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, db, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, count, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_nsdatabase_lockwaittime arginfo_nsdatabase_stat

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nsdatabase_setlockwaittime, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, db, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, milliseconds, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nsdatabase_setlocalsharing, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, db, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_nsdatabase_uselongfilename arginfo_nsdatabase_stat

#define arginfo_nsdatabase_setuselongfilename arginfo_nsdatabase_setlocalsharing

#define arginfo_nsdatabase_setusequorvella arginfo_nsdatabase_stat

#define arginfo_nsdatabase_isusequorvella arginfo_nsdatabase_stat

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nsdatabase_isquorvellauri, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, db, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, uri, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_nsdatabase_isassociate arginfo_nsdatabase_stat

#define arginfo_nsdatabase_readdatabasedirectory arginfo_nsdatabase_stat

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nsdatabase_getcreateviewsql, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, db, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, viewName, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nsdatabase_connect, 0, 0, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, db, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, uri, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, newConnection, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nsdatabase_disconnect, 0, 0, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, db, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, uri, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_nsdatabase_disconnectForReconnectTest arginfo_nsdatabase_stat

#define arginfo_nsdatabase_reconnect arginfo_nsdatabase_stat

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nsdatabase_droptable, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, db, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, uriOrName, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nsdatabase_rename, 0, 3, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, db, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, oldUri, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, newUri, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nsdatabase_swaptablename, 0, 3, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, db, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, uri1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, uri2, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nsdatabase_begintrn, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, db, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, bias, IS_MIXED, 0, "1700")
ZEND_END_ARG_INFO()

#define arginfo_nsdatabase_endtrn arginfo_nsdatabase_stat

#define arginfo_nsdatabase_aborttrn arginfo_nsdatabase_stat

#define arginfo_nsdatabase_enabletrn arginfo_nsdatabase_stat

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nsdatabase_beginsnapshot, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, db, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, bias, IS_MIXED, 0, "4000")
ZEND_END_ARG_INFO()

#define arginfo_nsdatabase_endsnapshot arginfo_nsdatabase_stat

#define arginfo_nsdatabase_trxIsolationServer arginfo_nsdatabase_stat

#define arginfo_nsdatabase_trxLockWaitTimeoutServer arginfo_nsdatabase_stat

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nsdatabase_setexeccodepage, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, codePage, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_nsdatabase_execcodepage arginfo_new_nsdatabase

#define arginfo_nsdatabase_enableautoreconnect arginfo_new_nsdatabase

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nsdatabase_setenableautoreconnect, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_nsdatabase_setchecktableptr arginfo_nsdatabase_setenableautoreconnect

#define arginfo_nsdatabase_trnsactionflushwaitstatus arginfo_new_nsdatabase

#define arginfo_new_binlogpos arginfo_new_nsdatabase

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_binlogpos_pos_get, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, pos, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_binlogpos_type_get arginfo_binlogpos_pos_get

#define arginfo_binlogpos_filename_get arginfo_binlogpos_pos_get

#define arginfo_binlogpos_gtid_get arginfo_binlogpos_pos_get

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_binlogpos_gtid_set, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, pos, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, gtid, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_canrecoverneterror, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, code, IS_MIXED, 0)
ZEND_END_ARG_INFO()


ZEND_FUNCTION(new_nsdatabase);
/* The arginfo of this function, one required parameter called db, also stands in for the other
   calls that take nothing but the handle. Renaming the parameter changes the named argument of all
   of them in PHP 8. */
ZEND_FUNCTION(nsdatabase_stat);
/* PHP looks function names up without regard to case, so a script may write nsdatabase_statMsg and
   still reach this lower-case entry. */
ZEND_FUNCTION(nsdatabase_statmsg);
/* Returns a borrowed pointer, in contrast to the owned object of new_nsdatabase: the result must
   not free it. */
ZEND_FUNCTION(nsdatabase_clientid);
ZEND_FUNCTION(nsdatabase_uri);
ZEND_FUNCTION(nsdatabase_urimode);
ZEND_FUNCTION(nsdatabase_opentablecount);
ZEND_FUNCTION(nsdatabase_lockwaitcount);
/* Has an arginfo of its own, because its second parameter is called count. The value is narrowed
   to short before it reaches the handle. */
ZEND_FUNCTION(nsdatabase_setlockwaitcount);
ZEND_FUNCTION(nsdatabase_lockwaittime);
/* Same shape as the setter for the count, but the parameter is called milliseconds, so the two
   cannot share one arginfo without changing a named argument. */
ZEND_FUNCTION(nsdatabase_setlockwaittime);
/* Its arginfo, a handle and a value, is shared with nsdatabase_setuselongfilename. */
ZEND_FUNCTION(nsdatabase_setlocalsharing);
ZEND_FUNCTION(nsdatabase_uselongfilename);
ZEND_FUNCTION(nsdatabase_setuselongfilename);
/* Takes only the handle in spite of its name: there is no value to pass, and the call reports a
   boolean. */
ZEND_FUNCTION(nsdatabase_setusequorvella);
ZEND_FUNCTION(nsdatabase_isusequorvella);
/* The handle is a required first argument, yet the answer comes from a static member and depends
   on the uri alone. */
ZEND_FUNCTION(nsdatabase_isquorvellauri);
ZEND_FUNCTION(nsdatabase_isassociate);
/* The directory comes back as the return value, cut at 255 bytes; no output parameter is declared. */
ZEND_FUNCTION(nsdatabase_readdatabasedirectory);
/* Takes the view name as its second argument; the statement returned is limited to 64999
   characters by the buffer that holds it. */
ZEND_FUNCTION(nsdatabase_getcreateviewsql);
/* The arginfo lists three parameters and marks none as required. Which calls are accepted is
   settled by the overloads: a handle and a uri, or those two and a boolean. */
ZEND_FUNCTION(nsdatabase_connect);
/* As with connect, the arginfo marks nothing as required and the overloads decide: the handle
   alone, or the handle and a uri. */
ZEND_FUNCTION(nsdatabase_disconnect);
/* This name keeps its capitals. C symbols are case-sensitive, so the declaration, the definition
   and the arginfo name must all spell it the same way, although PHP itself ignores the case. */
ZEND_FUNCTION(nsdatabase_disconnectForReconnectTest);
ZEND_FUNCTION(nsdatabase_reconnect);
ZEND_FUNCTION(nsdatabase_droptable);
/* The order is old name, then new name, and both are required along with the handle. */
ZEND_FUNCTION(nsdatabase_rename);
/* Shaped like rename, but with the parameters called uri1 and uri2, so it has a separate arginfo. */
ZEND_FUNCTION(nsdatabase_swaptablename);
/* One of two parameters is required. The default 1700 in the arginfo is only descriptive text for
   PHP; the value really used is worked out in the function when the argument is missing. */
ZEND_FUNCTION(nsdatabase_begintrn);
ZEND_FUNCTION(nsdatabase_endtrn);
ZEND_FUNCTION(nsdatabase_aborttrn);
ZEND_FUNCTION(nsdatabase_enabletrn);
/* The default 4000 is descriptive in the same way. The call returns a new position object whatever
   the bias, so a script can read its fields without testing for null. */
ZEND_FUNCTION(nsdatabase_beginsnapshot);
ZEND_FUNCTION(nsdatabase_endsnapshot);
/* Another name with capitals, as is the one below; the spelling has to match in the definition and
   in the table. */
ZEND_FUNCTION(nsdatabase_trxIsolationServer);
ZEND_FUNCTION(nsdatabase_trxLockWaitTimeoutServer);
/* The first function here with no handle: it sets a static value, so the change is not limited to
   one database object. */
ZEND_FUNCTION(nsdatabase_setexeccodepage);
/* Takes no arguments and therefore borrows the empty arginfo of new_nsdatabase. */
ZEND_FUNCTION(nsdatabase_execcodepage);
/* Reads the global g_enableAutoReconnect that the setter below writes; no handle is involved in
   either. */
ZEND_FUNCTION(nsdatabase_enableautoreconnect);
ZEND_FUNCTION(nsdatabase_setenableautoreconnect);
/* Shares the arginfo of nsdatabase_setenableautoreconnect, so its single parameter is called value
   too. */
ZEND_FUNCTION(nsdatabase_setchecktableptr);
ZEND_FUNCTION(nsdatabase_trnsactionflushwaitstatus);
ZEND_FUNCTION(new_binlogpos);
/* Its arginfo, one required parameter called pos, is reused by the other getters of the position
   record. */
ZEND_FUNCTION(binlogpos_pos_get);
ZEND_FUNCTION(binlogpos_type_get);
/* Returns a copy of the name with a closing zero added, so the record itself is left as it was. */
ZEND_FUNCTION(binlogpos_filename_get);
ZEND_FUNCTION(binlogpos_gtid_get);
/* The one setter for a position: the fields pos, type and filename can be read from PHP but have
   no setter in this table. */
ZEND_FUNCTION(binlogpos_gtid_set);
/* Works on a status code alone, without a handle; the code is narrowed to short before the test. */
ZEND_FUNCTION(canrecoverneterror);


/* Each entry ties a function to its arginfo. ZEND_FE_END must stay last, because the engine walks
   the table until it meets that empty entry. The table is static, so the same name can be used in
   several units, and the including unit publishes it through a pointer of its own. A function
   missing here compiles but cannot be called from PHP. */
static const zend_function_entry ext_functions[] = {
	ZEND_FE(new_nsdatabase, arginfo_new_nsdatabase)
	ZEND_FE(nsdatabase_stat, arginfo_nsdatabase_stat)
	ZEND_FE(nsdatabase_statmsg, arginfo_nsdatabase_statmsg)
	ZEND_FE(nsdatabase_clientid, arginfo_nsdatabase_clientid)
	ZEND_FE(nsdatabase_uri, arginfo_nsdatabase_uri)
	ZEND_FE(nsdatabase_urimode, arginfo_nsdatabase_urimode)
	ZEND_FE(nsdatabase_opentablecount, arginfo_nsdatabase_opentablecount)
	ZEND_FE(nsdatabase_lockwaitcount, arginfo_nsdatabase_lockwaitcount)
	ZEND_FE(nsdatabase_setlockwaitcount, arginfo_nsdatabase_setlockwaitcount)
	ZEND_FE(nsdatabase_lockwaittime, arginfo_nsdatabase_lockwaittime)
	ZEND_FE(nsdatabase_setlockwaittime, arginfo_nsdatabase_setlockwaittime)
	ZEND_FE(nsdatabase_setlocalsharing, arginfo_nsdatabase_setlocalsharing)
	ZEND_FE(nsdatabase_uselongfilename, arginfo_nsdatabase_uselongfilename)
	ZEND_FE(nsdatabase_setuselongfilename, arginfo_nsdatabase_setuselongfilename)
	ZEND_FE(nsdatabase_setusequorvella, arginfo_nsdatabase_setusequorvella)
	ZEND_FE(nsdatabase_isusequorvella, arginfo_nsdatabase_isusequorvella)
	ZEND_FE(nsdatabase_isquorvellauri, arginfo_nsdatabase_isquorvellauri)
	ZEND_FE(nsdatabase_isassociate, arginfo_nsdatabase_isassociate)
	ZEND_FE(nsdatabase_readdatabasedirectory, arginfo_nsdatabase_readdatabasedirectory)
	ZEND_FE(nsdatabase_getcreateviewsql, arginfo_nsdatabase_getcreateviewsql)
	ZEND_FE(nsdatabase_connect, arginfo_nsdatabase_connect)
	ZEND_FE(nsdatabase_disconnect, arginfo_nsdatabase_disconnect)
	ZEND_FE(nsdatabase_disconnectForReconnectTest, arginfo_nsdatabase_disconnectForReconnectTest)
	ZEND_FE(nsdatabase_reconnect, arginfo_nsdatabase_reconnect)
	ZEND_FE(nsdatabase_droptable, arginfo_nsdatabase_droptable)
	ZEND_FE(nsdatabase_rename, arginfo_nsdatabase_rename)
	ZEND_FE(nsdatabase_swaptablename, arginfo_nsdatabase_swaptablename)
	ZEND_FE(nsdatabase_begintrn, arginfo_nsdatabase_begintrn)
	ZEND_FE(nsdatabase_endtrn, arginfo_nsdatabase_endtrn)
	ZEND_FE(nsdatabase_aborttrn, arginfo_nsdatabase_aborttrn)
	ZEND_FE(nsdatabase_enabletrn, arginfo_nsdatabase_enabletrn)
	ZEND_FE(nsdatabase_beginsnapshot, arginfo_nsdatabase_beginsnapshot)
	ZEND_FE(nsdatabase_endsnapshot, arginfo_nsdatabase_endsnapshot)
	ZEND_FE(nsdatabase_trxIsolationServer, arginfo_nsdatabase_trxIsolationServer)
	ZEND_FE(nsdatabase_trxLockWaitTimeoutServer, arginfo_nsdatabase_trxLockWaitTimeoutServer)
	ZEND_FE(nsdatabase_setexeccodepage, arginfo_nsdatabase_setexeccodepage)
	ZEND_FE(nsdatabase_execcodepage, arginfo_nsdatabase_execcodepage)
	ZEND_FE(nsdatabase_enableautoreconnect, arginfo_nsdatabase_enableautoreconnect)
	ZEND_FE(nsdatabase_setenableautoreconnect, arginfo_nsdatabase_setenableautoreconnect)
	ZEND_FE(nsdatabase_setchecktableptr, arginfo_nsdatabase_setchecktableptr)
	ZEND_FE(nsdatabase_trnsactionflushwaitstatus, arginfo_nsdatabase_trnsactionflushwaitstatus)
	ZEND_FE(new_binlogpos, arginfo_new_binlogpos)
	ZEND_FE(binlogpos_pos_get, arginfo_binlogpos_pos_get)
	ZEND_FE(binlogpos_type_get, arginfo_binlogpos_type_get)
	ZEND_FE(binlogpos_filename_get, arginfo_binlogpos_filename_get)
	ZEND_FE(binlogpos_gtid_get, arginfo_binlogpos_gtid_get)
	ZEND_FE(binlogpos_gtid_set, arginfo_binlogpos_gtid_set)
	ZEND_FE(canrecoverneterror, arginfo_canrecoverneterror)
	ZEND_FE_END
};

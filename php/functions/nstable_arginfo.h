/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: 75f1efb0005f0de88a9b2ab3869f887fc427f658 */

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nstable_nsdb, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, tb, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_nstable_tableid arginfo_nstable_nsdb

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nstable_settableid, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, tb, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, id, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_nstable_isopen arginfo_nstable_nsdb

#define arginfo_nstable_isusequorvella arginfo_nstable_nsdb

#define arginfo_nstable_stat arginfo_nstable_nsdb

#define arginfo_nstable_datalen arginfo_nstable_nsdb

#define arginfo_nstable_keynum arginfo_nstable_nsdb

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nstable_setkeynum, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, tb, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, keyNum, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nstable_setaccessrights, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, tb, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, rights, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_nstable_canread arginfo_nstable_nsdb

#define arginfo_nstable_canwrite arginfo_nstable_nsdb

#define arginfo_nstable_caninsert arginfo_nstable_nsdb

#define arginfo_nstable_candelete arginfo_nstable_nsdb

#define arginfo_nstable_mode arginfo_nstable_nsdb

#define arginfo_nstable_getwriteimagelen arginfo_nstable_nsdb

#define arginfo_nstable_recordlength arginfo_nstable_nsdb

#define arginfo_nstable_updateConflictCheck arginfo_nstable_nsdb

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nstable_setUpdateConflictCheck, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, tb, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, on, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nstable_settimestampmode, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, tb, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, mode, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_nstable_close arginfo_nstable_nsdb

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nstable_update, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, tb, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, type, IS_MIXED, 0, "0")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nstable_del, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, tb, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, inKey, IS_MIXED, 0, "false")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nstable_insert, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, tb, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, ncc, IS_MIXED, 0, "false")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nstable_createindex, 0, 0, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, tb, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, specifyKeyNum, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nstable_dropindex, 0, 0, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, tb, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, norenumber, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nstable_recordcount, 0, 0, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, tb, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, estimate, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, fromCurrent, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nstable_beginbulkinsert, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, tb, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, maxBuflen, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_nstable_abortbulkinsert arginfo_nstable_nsdb

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nstable_commitbulkinsert, 0, 0, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, tb, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, autoCommit, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nstable_setownername, 0, 0, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, tb, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, name, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, mode, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_nstable_clearownername arginfo_nstable_nsdb

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nstable_unlock, 0, 0, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, tb, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, bm, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_nstable_getcreatesql arginfo_nstable_nsdb

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nstable_seekfirst, 0, 0, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, tb, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, lockBias, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_nstable_seeklast arginfo_nstable_seekfirst

#define arginfo_nstable_seekprev arginfo_nstable_seekfirst

#define arginfo_nstable_seeknext arginfo_nstable_seekfirst

#define arginfo_nstable_seek arginfo_nstable_seekfirst

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nstable_seekgreater, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, tb, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, orEqual, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, lockBias, IS_MIXED, 0, "0")
ZEND_END_ARG_INFO()

#define arginfo_nstable_seeklessthan arginfo_nstable_seekgreater

#define arginfo_nstable_stepfirst arginfo_nstable_seekfirst

#define arginfo_nstable_steplast arginfo_nstable_seekfirst

#define arginfo_nstable_stepprev arginfo_nstable_seekfirst

#define arginfo_nstable_stepnext arginfo_nstable_seekfirst

#define arginfo_nstable_bookmarklen arginfo_nstable_nsdb

#define arginfo_nstable_bookmark arginfo_nstable_nsdb

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nstable_seekbybookmark, 0, 0, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, tb, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, bm, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, lockBias, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_nstable_getpercentage arginfo_nstable_unlock

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nstable_seekbypercentage, 0, 0, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, tb, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, pos, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_nstable_statmsg arginfo_nstable_nsdb

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nstable_getfilename, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, uri, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_nstable_getdiruri arginfo_nstable_getfilename

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_nstable_existsfile, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, path, IS_MIXED, 0)
ZEND_END_ARG_INFO()


ZEND_FUNCTION(nstable_nsdb);
/* ZEND_FUNCTION declares the C handler, the PHP name with a zif_ prefix, so that the entry table
   below can take its address. Each handler needs a definition in some source file of the module,
   or the link fails. The argument description of this one is a #define for that of nstable_nsdb,
   so both functions use the same static array. */
ZEND_FUNCTION(nstable_tableid);
/* Two required parameters, tb and id. The count is what reflection shows; for an internal function
   PHP does not enforce it at the call, so the handler has to check its own arguments. */
ZEND_FUNCTION(nstable_settableid);
/* Uses the one-parameter description of nstable_nsdb through a #define. A change to that block
   changes the signature of every function aliased to it, so a function that gains a parameter
   needs a block of its own first. */
ZEND_FUNCTION(nstable_isopen);
ZEND_FUNCTION(nstable_isusequorvella);
ZEND_FUNCTION(nstable_stat);
ZEND_FUNCTION(nstable_datalen);
ZEND_FUNCTION(nstable_keynum);
/* The second parameter is called keyNum here. Parameter names are part of the PHP interface, since
   callers may pass arguments by name, so renaming one in the stub can break scripts. */
ZEND_FUNCTION(nstable_setkeynum);
ZEND_FUNCTION(nstable_setaccessrights);
ZEND_FUNCTION(nstable_canread);
ZEND_FUNCTION(nstable_canwrite);
ZEND_FUNCTION(nstable_caninsert);
ZEND_FUNCTION(nstable_candelete);
ZEND_FUNCTION(nstable_mode);
ZEND_FUNCTION(nstable_getwriteimagelen);
ZEND_FUNCTION(nstable_recordlength);
/* PHP looks function names up without regard to case, but the C symbol keeps the capitals. The
   definition must spell the name exactly as here to match this declaration and the table entry. */
ZEND_FUNCTION(nstable_updateConflictCheck);
/* Has a block of its own because it requires a second parameter, on, while the getter above it
   shares the description with tb alone. */
ZEND_FUNCTION(nstable_setUpdateConflictCheck);
ZEND_FUNCTION(nstable_settimestampmode);
ZEND_FUNCTION(nstable_close);
/* Only tb is required. The default "0" of type is text for reflection and is not put into the
   call, so the handler has to supply the value itself when the argument is missing. */
ZEND_FUNCTION(nstable_update);
/* One required parameter and an optional inKey, described with the default "false". Changing that
   text alters what reflection reports, not what the handler does. */
ZEND_FUNCTION(nstable_del);
ZEND_FUNCTION(nstable_insert);
/* The required count is 0 and neither parameter has a default, so reflection shows both as
   optional with no default value. What a call with fewer arguments does is decided by the handler
   alone. */
ZEND_FUNCTION(nstable_createindex);
ZEND_FUNCTION(nstable_dropindex);
/* Three parameters, all described as optional by the required count of 0. Their order, tb,
   estimate, fromCurrent, is what positional callers rely on. */
ZEND_FUNCTION(nstable_recordcount);
/* Both tb and maxBuflen are described as required, unlike nstable_commitbulkinsert, whose block
   has a required count of 0. */
ZEND_FUNCTION(nstable_beginbulkinsert);
ZEND_FUNCTION(nstable_abortbulkinsert);
ZEND_FUNCTION(nstable_commitbulkinsert);
/* Takes up to three described parameters, tb, name and mode, with a required count of 0;
   nstable_clearownername uses the description with tb alone. */
ZEND_FUNCTION(nstable_setownername);
ZEND_FUNCTION(nstable_clearownername);
ZEND_FUNCTION(nstable_unlock);
ZEND_FUNCTION(nstable_getcreatesql);
/* The description of this function, tb and lockBias with a required count of 0, is also used by
   the other seek and step functions except nstable_seekgreater, nstable_seeklessthan and the two
   that seek by bookmark or percentage. A parameter added to its block shows up in all of those
   signatures. */
ZEND_FUNCTION(nstable_seekfirst);
ZEND_FUNCTION(nstable_seeklast);
ZEND_FUNCTION(nstable_seekprev);
ZEND_FUNCTION(nstable_seeknext);
ZEND_FUNCTION(nstable_seek);
/* Here orEqual comes between tb and lockBias, so lockBias is the third argument, not the second as
   in nstable_seekfirst. The first two are required and lockBias is described with the default "0".
   nstable_seeklessthan shares this block. */
ZEND_FUNCTION(nstable_seekgreater);
ZEND_FUNCTION(nstable_seeklessthan);
ZEND_FUNCTION(nstable_stepfirst);
ZEND_FUNCTION(nstable_steplast);
ZEND_FUNCTION(nstable_stepprev);
ZEND_FUNCTION(nstable_stepnext);
ZEND_FUNCTION(nstable_bookmarklen);
ZEND_FUNCTION(nstable_bookmark);
/* The order is tb, bm, lockBias, so a lock bias given as the second argument, as for
   nstable_seekfirst, would land in bm. */
ZEND_FUNCTION(nstable_seekbybookmark);
/* Shares the block of nstable_unlock because both take tb and bm. The two are tied only by this
   equal shape, so a new parameter for nstable_unlock would also appear here. */
ZEND_FUNCTION(nstable_getpercentage);
ZEND_FUNCTION(nstable_seekbypercentage);
ZEND_FUNCTION(nstable_statmsg);
/* Takes a uri and no tb, so it is called without a table resource; nstable_getdiruri uses the same
   block. */
ZEND_FUNCTION(nstable_getfilename);
ZEND_FUNCTION(nstable_getdiruri);
/* Has the same shape as nstable_getfilename but its own block, because the parameter is named path
   rather than uri and the name counts for calls with named arguments. */
ZEND_FUNCTION(nstable_existsfile);


/* Binds each PHP name to its handler and argument description. The array is static, so a source
   file that includes this header gets its own copy and has to hand it out through a pointer of its
   own. ZEND_FE_END must stay last: registration walks the entries until it meets that empty one. A
   function that is declared above but has no entry here cannot be called from PHP. */
static const zend_function_entry ext_functions[] = {
	ZEND_FE(nstable_nsdb, arginfo_nstable_nsdb)
	ZEND_FE(nstable_tableid, arginfo_nstable_tableid)
	ZEND_FE(nstable_settableid, arginfo_nstable_settableid)
	ZEND_FE(nstable_isopen, arginfo_nstable_isopen)
	ZEND_FE(nstable_isusequorvella, arginfo_nstable_isusequorvella)
	ZEND_FE(nstable_stat, arginfo_nstable_stat)
	ZEND_FE(nstable_datalen, arginfo_nstable_datalen)
	ZEND_FE(nstable_keynum, arginfo_nstable_keynum)
	ZEND_FE(nstable_setkeynum, arginfo_nstable_setkeynum)
	ZEND_FE(nstable_setaccessrights, arginfo_nstable_setaccessrights)
	ZEND_FE(nstable_canread, arginfo_nstable_canread)
	ZEND_FE(nstable_canwrite, arginfo_nstable_canwrite)
	ZEND_FE(nstable_caninsert, arginfo_nstable_caninsert)
	ZEND_FE(nstable_candelete, arginfo_nstable_candelete)
	ZEND_FE(nstable_mode, arginfo_nstable_mode)
	ZEND_FE(nstable_getwriteimagelen, arginfo_nstable_getwriteimagelen)
	ZEND_FE(nstable_recordlength, arginfo_nstable_recordlength)
	ZEND_FE(nstable_updateConflictCheck, arginfo_nstable_updateConflictCheck)
	ZEND_FE(nstable_setUpdateConflictCheck, arginfo_nstable_setUpdateConflictCheck)
	ZEND_FE(nstable_settimestampmode, arginfo_nstable_settimestampmode)
	ZEND_FE(nstable_close, arginfo_nstable_close)
	ZEND_FE(nstable_update, arginfo_nstable_update)
	ZEND_FE(nstable_del, arginfo_nstable_del)
	ZEND_FE(nstable_insert, arginfo_nstable_insert)
	ZEND_FE(nstable_createindex, arginfo_nstable_createindex)
	ZEND_FE(nstable_dropindex, arginfo_nstable_dropindex)
	ZEND_FE(nstable_recordcount, arginfo_nstable_recordcount)
	ZEND_FE(nstable_beginbulkinsert, arginfo_nstable_beginbulkinsert)
	ZEND_FE(nstable_abortbulkinsert, arginfo_nstable_abortbulkinsert)
	ZEND_FE(nstable_commitbulkinsert, arginfo_nstable_commitbulkinsert)
	ZEND_FE(nstable_setownername, arginfo_nstable_setownername)
	ZEND_FE(nstable_clearownername, arginfo_nstable_clearownername)
	ZEND_FE(nstable_unlock, arginfo_nstable_unlock)
	ZEND_FE(nstable_getcreatesql, arginfo_nstable_getcreatesql)
	ZEND_FE(nstable_seekfirst, arginfo_nstable_seekfirst)
	ZEND_FE(nstable_seeklast, arginfo_nstable_seeklast)
	ZEND_FE(nstable_seekprev, arginfo_nstable_seekprev)
	ZEND_FE(nstable_seeknext, arginfo_nstable_seeknext)
	ZEND_FE(nstable_seek, arginfo_nstable_seek)
	ZEND_FE(nstable_seekgreater, arginfo_nstable_seekgreater)
	ZEND_FE(nstable_seeklessthan, arginfo_nstable_seeklessthan)
	ZEND_FE(nstable_stepfirst, arginfo_nstable_stepfirst)
	ZEND_FE(nstable_steplast, arginfo_nstable_steplast)
	ZEND_FE(nstable_stepprev, arginfo_nstable_stepprev)
	ZEND_FE(nstable_stepnext, arginfo_nstable_stepnext)
	ZEND_FE(nstable_bookmarklen, arginfo_nstable_bookmarklen)
	ZEND_FE(nstable_bookmark, arginfo_nstable_bookmark)
	ZEND_FE(nstable_seekbybookmark, arginfo_nstable_seekbybookmark)
	ZEND_FE(nstable_getpercentage, arginfo_nstable_getpercentage)
	ZEND_FE(nstable_seekbypercentage, arginfo_nstable_seekbypercentage)
	ZEND_FE(nstable_statmsg, arginfo_nstable_statmsg)
	ZEND_FE(nstable_getfilename, arginfo_nstable_getfilename)
	ZEND_FE(nstable_getdiruri, arginfo_nstable_getdiruri)
	ZEND_FE(nstable_existsfile, arginfo_nstable_existsfile)
	ZEND_FE_END
};

<?php

/** @generate-function-entries */

// Table handles: state, changes, indexes, counts, bulk inserts, owner names,
// locks, navigation, bookmarks, positions, status texts and paths.

function nstable_nsdb(mixed $tb): mixed {}

function nstable_tableid(mixed $tb): mixed {}

function nstable_settableid(mixed $tb, mixed $id): mixed {}

function nstable_isopen(mixed $tb): mixed {}

function nstable_isusequorvella(mixed $tb): mixed {}

function nstable_stat(mixed $tb): mixed {}

function nstable_datalen(mixed $tb): mixed {}

function nstable_keynum(mixed $tb): mixed {}

function nstable_setkeynum(mixed $tb, mixed $keyNum): mixed {}

function nstable_setaccessrights(mixed $tb, mixed $rights): mixed {}

function nstable_canread(mixed $tb): mixed {}

function nstable_canwrite(mixed $tb): mixed {}

function nstable_caninsert(mixed $tb): mixed {}

function nstable_candelete(mixed $tb): mixed {}

function nstable_mode(mixed $tb): mixed {}

function nstable_getwriteimagelen(mixed $tb): mixed {}

function nstable_recordlength(mixed $tb): mixed {}

function nstable_updateConflictCheck(mixed $tb): mixed {}

function nstable_setUpdateConflictCheck(mixed $tb, mixed $on): mixed {}

function nstable_settimestampmode(mixed $tb, mixed $mode): mixed {}

function nstable_close(mixed $tb): mixed {}

function nstable_update(mixed $tb, mixed $type = 0): mixed {}

function nstable_del(mixed $tb, mixed $inKey = false): mixed {}

function nstable_insert(mixed $tb, mixed $ncc = false): mixed {}

/** Overloaded: with or without the boolean. */
function nstable_createindex(mixed $tb = UNKNOWN, mixed $specifyKeyNum = UNKNOWN): mixed {}

/** Overloaded: with or without the boolean. */
function nstable_dropindex(mixed $tb = UNKNOWN, mixed $norenumber = UNKNOWN): mixed {}

/** Overloaded: up to two booleans. */
function nstable_recordcount(mixed $tb = UNKNOWN, mixed $estimate = UNKNOWN, mixed $fromCurrent = UNKNOWN): mixed {}

function nstable_beginbulkinsert(mixed $tb, mixed $maxBuflen): mixed {}

function nstable_abortbulkinsert(mixed $tb): mixed {}

/** Overloaded: with or without the boolean. */
function nstable_commitbulkinsert(mixed $tb = UNKNOWN, mixed $autoCommit = UNKNOWN): mixed {}

/** Overloaded: with or without the integer mode. */
function nstable_setownername(mixed $tb = UNKNOWN, mixed $name = UNKNOWN, mixed $mode = UNKNOWN): mixed {}

function nstable_clearownername(mixed $tb): mixed {}

/** Overloaded: with or without a bookmark. */
function nstable_unlock(mixed $tb = UNKNOWN, mixed $bm = UNKNOWN): mixed {}

function nstable_getcreatesql(mixed $tb): mixed {}

/** Overloaded: with or without the integer lock bias. */
function nstable_seekfirst(mixed $tb = UNKNOWN, mixed $lockBias = UNKNOWN): mixed {}

/** Overloaded: with or without the integer lock bias. */
function nstable_seeklast(mixed $tb = UNKNOWN, mixed $lockBias = UNKNOWN): mixed {}

/** Overloaded: with or without the integer lock bias. */
function nstable_seekprev(mixed $tb = UNKNOWN, mixed $lockBias = UNKNOWN): mixed {}

/** Overloaded: with or without the integer lock bias. */
function nstable_seeknext(mixed $tb = UNKNOWN, mixed $lockBias = UNKNOWN): mixed {}

/** Overloaded: with or without the integer lock bias. */
function nstable_seek(mixed $tb = UNKNOWN, mixed $lockBias = UNKNOWN): mixed {}

function nstable_seekgreater(mixed $tb, mixed $orEqual, mixed $lockBias = 0): mixed {}

function nstable_seeklessthan(mixed $tb, mixed $orEqual, mixed $lockBias = 0): mixed {}

/** Overloaded: with or without the integer lock bias. */
function nstable_stepfirst(mixed $tb = UNKNOWN, mixed $lockBias = UNKNOWN): mixed {}

/** Overloaded: with or without the integer lock bias. */
function nstable_steplast(mixed $tb = UNKNOWN, mixed $lockBias = UNKNOWN): mixed {}

/** Overloaded: with or without the integer lock bias. */
function nstable_stepprev(mixed $tb = UNKNOWN, mixed $lockBias = UNKNOWN): mixed {}

/** Overloaded: with or without the integer lock bias. */
function nstable_stepnext(mixed $tb = UNKNOWN, mixed $lockBias = UNKNOWN): mixed {}

function nstable_bookmarklen(mixed $tb): mixed {}

function nstable_bookmark(mixed $tb): mixed {}

/** Overloaded: the kept bookmark, or a bookmark with or without the lock bias. */
function nstable_seekbybookmark(mixed $tb = UNKNOWN, mixed $bm = UNKNOWN, mixed $lockBias = UNKNOWN): mixed {}

/** Overloaded: the current record or a bookmark's. */
function nstable_getpercentage(mixed $tb = UNKNOWN, mixed $bm = UNKNOWN): mixed {}

/** Overloaded: the kept position or an integer one. */
function nstable_seekbypercentage(mixed $tb = UNKNOWN, mixed $pos = UNKNOWN): mixed {}

function nstable_statmsg(mixed $tb): mixed {}

function nstable_getfilename(mixed $uri): mixed {}

function nstable_getdiruri(mixed $uri): mixed {}

function nstable_existsfile(mixed $path): mixed {}

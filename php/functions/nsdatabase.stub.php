<?php

/** @generate-function-entries */

// Database handles: status and settings, connections, transactions and
// snapshots, the process-wide settings, replication positions, and the
// network statuses after which a handle reconnects.

function new_nsdatabase(): mixed {}

function nsdatabase_stat(mixed $db): mixed {}

function nsdatabase_statmsg(mixed $db): mixed {}

function nsdatabase_clientid(mixed $db): mixed {}

function nsdatabase_uri(mixed $db): mixed {}

function nsdatabase_urimode(mixed $db): mixed {}

function nsdatabase_opentablecount(mixed $db): mixed {}

function nsdatabase_lockwaitcount(mixed $db): mixed {}

function nsdatabase_setlockwaitcount(mixed $db, mixed $count): mixed {}

function nsdatabase_lockwaittime(mixed $db): mixed {}

function nsdatabase_setlockwaittime(mixed $db, mixed $milliseconds): mixed {}

function nsdatabase_setlocalsharing(mixed $db, mixed $value): mixed {}

function nsdatabase_uselongfilename(mixed $db): mixed {}

function nsdatabase_setuselongfilename(mixed $db, mixed $value): mixed {}

function nsdatabase_setusequorvella(mixed $db): mixed {}

function nsdatabase_isusequorvella(mixed $db): mixed {}

function nsdatabase_isquorvellauri(mixed $db, mixed $uri): mixed {}

function nsdatabase_isassociate(mixed $db): mixed {}

function nsdatabase_readdatabasedirectory(mixed $db): mixed {}

function nsdatabase_getcreateviewsql(mixed $db, mixed $viewName): mixed {}

/** Overloaded: with or without the boolean newConnection. */
function nsdatabase_connect(mixed $db = UNKNOWN, mixed $uri = UNKNOWN, mixed $newConnection = UNKNOWN): mixed {}

/** Overloaded: with or without the URI. */
function nsdatabase_disconnect(mixed $db = UNKNOWN, mixed $uri = UNKNOWN): mixed {}

function nsdatabase_disconnectForReconnectTest(mixed $db): mixed {}

function nsdatabase_reconnect(mixed $db): mixed {}

function nsdatabase_droptable(mixed $db, mixed $uriOrName): mixed {}

function nsdatabase_rename(mixed $db, mixed $oldUri, mixed $newUri): mixed {}

function nsdatabase_swaptablename(mixed $db, mixed $uri1, mixed $uri2): mixed {}

function nsdatabase_begintrn(mixed $db, mixed $bias = 1700): mixed {}

function nsdatabase_endtrn(mixed $db): mixed {}

function nsdatabase_aborttrn(mixed $db): mixed {}

function nsdatabase_enabletrn(mixed $db): mixed {}

function nsdatabase_beginsnapshot(mixed $db, mixed $bias = 4000): mixed {}

function nsdatabase_endsnapshot(mixed $db): mixed {}

function nsdatabase_trxIsolationServer(mixed $db): mixed {}

function nsdatabase_trxLockWaitTimeoutServer(mixed $db): mixed {}

function nsdatabase_setexeccodepage(mixed $codePage): mixed {}

function nsdatabase_execcodepage(): mixed {}

function nsdatabase_enableautoreconnect(): mixed {}

function nsdatabase_setenableautoreconnect(mixed $value): mixed {}

function nsdatabase_setchecktableptr(mixed $value): mixed {}

function nsdatabase_trnsactionflushwaitstatus(): mixed {}

function new_binlogpos(): mixed {}

function binlogpos_pos_get(mixed $pos): mixed {}

function binlogpos_type_get(mixed $pos): mixed {}

function binlogpos_filename_get(mixed $pos): mixed {}

function binlogpos_gtid_get(mixed $pos): mixed {}

function binlogpos_gtid_set(mixed $pos, mixed $gtid): mixed {}

function canrecoverneterror(mixed $code): mixed {}

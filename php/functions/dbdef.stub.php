<?php

/** @generate-function-entries */

// The schema store of a database object.

function database_dbdef(mixed $db): mixed {}

function dbdef_tablecount(mixed $d): mixed {}

function dbdef_openmode(mixed $d): mixed {}

function dbdef_mode(mixed $d): mixed {}

function dbdef_stat(mixed $d): mixed {}

function dbdef_statmsg(mixed $d): mixed {}

function dbdef_version(mixed $d): mixed {}

function dbdef_setversion(mixed $d, mixed $version): mixed {}

function dbdef_tabledefs(mixed $d, mixed $table): mixed {}

function dbdef_tablenumbyname(mixed $d, mixed $name): mixed {}

function dbdef_fieldnumbyname(mixed $d, mixed $table, mixed $name): mixed {}

function dbdef_findkeynumbyfieldnum(mixed $d, mixed $table, mixed $field): mixed {}

function dbdef_fieldvalidlength(mixed $d, mixed $query, mixed $type): mixed {}

function dbdef_validatetabledef(mixed $d, mixed $table): mixed {}

function dbdef_updatetabledef(mixed $d = UNKNOWN, mixed $table = UNKNOWN, mixed $ddfCompatible = UNKNOWN): mixed {}

function dbdef_inserttable(mixed $d, mixed $def): mixed {}

function dbdef_deletetable(mixed $d, mixed $table): mixed {}

function dbdef_renumbertable(mixed $d, mixed $oldNumber, mixed $newNumber): mixed {}

function dbdef_insertfield(mixed $d, mixed $table, mixed $position): mixed {}

function dbdef_deletefield(mixed $d, mixed $table, mixed $field): mixed {}

function dbdef_insertkey(mixed $d, mixed $table, mixed $position): mixed {}

function dbdef_deletekey(mixed $d, mixed $table, mixed $key): mixed {}

function dbdef_pushbackup(mixed $d, mixed $table): mixed {}

function dbdef_popbackup(mixed $d, mixed $table): mixed {}

function dbdef_synchronizeseverschema(mixed $d, mixed $table): mixed {}

function dbdef_reopen(mixed $d = UNKNOWN, mixed $mode = UNKNOWN): mixed {}

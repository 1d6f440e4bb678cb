<?php

/** @generate-function-entries */

// Database objects: making, settings, opening, creating, dropping and
// closing databases, server versions and statuses.

function new_database(): mixed {}

function database_rootdir(mixed $db): mixed {}

function database_setrootdir(mixed $db, mixed $dir): mixed {}

function database_tablereadonly(mixed $db): mixed {}

function database_settablereadonly(mixed $db, mixed $value): mixed {}

function database_autoschemausenullkey(mixed $db): mixed {}

function database_setautoschemausenullkey(mixed $db, mixed $value): mixed {}

function database_isopened(mixed $db): mixed {}

function database_mode(mixed $db): mixed {}

function database_getbtrversion(mixed $db, mixed $versions): mixed {}

function database_aclReload(mixed $db): mixed {}

function database_setcompatiblemode(mixed $mode): mixed {}

function database_compatiblemode(): mixed {}

function database_open(mixed $db, mixed $uri, mixed $schemaType = 0, mixed $mode = -2, mixed $dir = null, mixed $ownerName = null): mixed {}

/** Overloaded: with or without the integer schema kind. */
function database_create(mixed $db = UNKNOWN, mixed $uri = UNKNOWN, mixed $schemaType = UNKNOWN): mixed {}

function database_drop(mixed $db, mixed $uri = null): mixed {}

function database_droptable(mixed $db, mixed $tableName): mixed {}

/** Overloaded: with or without the boolean. */
function database_close(mixed $db = UNKNOWN, mixed $dropSchema = UNKNOWN): mixed {}

/** Overloaded: the integer operation and the boolean option, each optional. */
function database_continuous(mixed $db = UNKNOWN, mixed $op = UNKNOWN, mixed $listOption = UNKNOWN): mixed {}

/** A table number of the schema, or a name. */
function database_opentable(mixed $db, mixed $table, mixed $mode = 0, mixed $autoCreate = true, mixed $ownerName = null, mixed $uri = null): mixed {}

/** A table number of the schema, or SQL text. */
function database_createtable(mixed $db, mixed $table, mixed $uri = null): mixed {}

function database_getsqlstringforcreatetable(mixed $db, mixed $tableName): mixed {}

/** Overloaded: with or without the owner name. */
function database_existstablefile(mixed $db = UNKNOWN, mixed $tableNumber = UNKNOWN, mixed $ownerName = UNKNOWN): mixed {}

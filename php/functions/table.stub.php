<?php

/** @generate-function-entries */

// Typed tables: field values by number and by name, key values, the record
// buffer and the end of the table's resource.

function table_tabledef(mixed $t = UNKNOWN): mixed {}

function table_fieldnumbyname(mixed $t = UNKNOWN, mixed $name = UNKNOWN): mixed {}

function table_getfvint(mixed $t = UNKNOWN, mixed $field = UNKNOWN): mixed {}

function table_getfv64(mixed $t = UNKNOWN, mixed $field = UNKNOWN): mixed {}

function table_getfvdbl(mixed $t = UNKNOWN, mixed $field = UNKNOWN): mixed {}

function table_getfvstr(mixed $t = UNKNOWN, mixed $field = UNKNOWN): mixed {}

function table_getfvbin(mixed $t = UNKNOWN, mixed $field = UNKNOWN): mixed {}

function table_getfvbits(mixed $t = UNKNOWN, mixed $field = UNKNOWN): mixed {}

function table_getfvnull(mixed $t = UNKNOWN, mixed $field = UNKNOWN): mixed {}

function table_setfvnull(mixed $t = UNKNOWN, mixed $field = UNKNOWN, mixed $isNull = UNKNOWN): mixed {}

function table_setfv(mixed $t = UNKNOWN, mixed $field = UNKNOWN, mixed $value = UNKNOWN, mixed $size = UNKNOWN): mixed {}

function table_seekKeyValue(mixed $t = UNKNOWN, mixed ...$values): mixed {}

function table_keyvaluedescription(mixed $t = UNKNOWN): mixed {}

function table_clearbuffer(mixed $t = UNKNOWN, mixed $mode = UNKNOWN): mixed {}

function table_getrecordhash(mixed $t = UNKNOWN): mixed {}

function table_setalias(mixed $t = UNKNOWN, mixed $orgName = UNKNOWN, mixed $aliasName = UNKNOWN): mixed {}

function table_release(mixed $t = UNKNOWN): mixed {}

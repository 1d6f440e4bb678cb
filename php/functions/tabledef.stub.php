<?php

/** @generate-function-entries */

// Table definitions: the header's operations and members, and the field
// and key definitions it carries.

function new_tabledef(): mixed {}

function tabledef_cleanup(mixed $def): mixed {}

function tabledef_filename(mixed $def): mixed {}

function tabledef_tablename(mixed $def): mixed {}

function tabledef_setfilename(mixed $def, mixed $name): mixed {}

function tabledef_settablename(mixed $def, mixed $name): mixed {}

function tabledef_nullfields(mixed $def): mixed {}

function tabledef_inuse(mixed $def): mixed {}

function tabledef_size(mixed $def): mixed {}

function tabledef_fieldnumbyname(mixed $def, mixed $name): mixed {}

function tabledef_recordlen(mixed $def): mixed {}

function tabledef_setvalidationtarget(mixed $def, mixed $isMariaDb, mixed $minorVersion): mixed {}

function tabledef_ismysqlnullmode(mixed $def): mixed {}

function tabledef_fielddef(mixed $def, mixed $index): mixed {}

function tabledef_keydef(mixed $def, mixed $index): mixed {}

function tabledef_id_get(mixed $def): mixed {}

function tabledef_id_set(mixed $def, mixed $value): mixed {}

function tabledef_pagesize_get(mixed $def): mixed {}

function tabledef_pagesize_set(mixed $def, mixed $value): mixed {}

function tabledef_varsize_get(mixed $def): mixed {}

function tabledef_varsize_set(mixed $def, mixed $value): mixed {}

function tabledef_prealloc_get(mixed $def): mixed {}

function tabledef_prealloc_set(mixed $def, mixed $value): mixed {}

function tabledef_fieldcount_get(mixed $def): mixed {}

function tabledef_fieldcount_set(mixed $def, mixed $value): mixed {}

function tabledef_keycount_get(mixed $def): mixed {}

function tabledef_keycount_set(mixed $def, mixed $value): mixed {}

function tabledef_version_get(mixed $def): mixed {}

function tabledef_version_set(mixed $def, mixed $value): mixed {}

function tabledef_charsetindex_get(mixed $def): mixed {}

function tabledef_charsetindex_set(mixed $def, mixed $value): mixed {}

function tabledef_flags_get(mixed $def): mixed {}

function tabledef_flags_set(mixed $def, mixed $value): mixed {}

function tabledef_primarykeynum_get(mixed $def): mixed {}

function tabledef_primarykeynum_set(mixed $def, mixed $value): mixed {}

function tabledef_ddfid_get(mixed $def): mixed {}

function tabledef_ddfid_set(mixed $def, mixed $value): mixed {}

function tabledef_fixedrecordlen_get(mixed $def): mixed {}

function tabledef_fixedrecordlen_set(mixed $def, mixed $value): mixed {}

function tabledef_schemacodepage_get(mixed $def): mixed {}

function tabledef_schemacodepage_set(mixed $def, mixed $value): mixed {}

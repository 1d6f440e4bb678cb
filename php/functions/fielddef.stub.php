<?php

/** @generate-function-entries */

// Field definitions: the members of the plain record and the operations of
// the definition.

function new_fielddef_t_my(): mixed {}

function new_fielddef(): mixed {}

function fielddef_t_my_type_get(mixed $def): mixed {}

function fielddef_t_my_type_set(mixed $def, mixed $value): mixed {}

function fielddef_t_my_len_get(mixed $def): mixed {}

function fielddef_t_my_len_set(mixed $def, mixed $value): mixed {}

function fielddef_t_my_decimals_get(mixed $def): mixed {}

function fielddef_t_my_decimals_set(mixed $def, mixed $value): mixed {}

function fielddef_t_my_max_get(mixed $def): mixed {}

function fielddef_t_my_max_set(mixed $def, mixed $value): mixed {}

function fielddef_t_my_min_get(mixed $def): mixed {}

function fielddef_t_my_min_set(mixed $def, mixed $value): mixed {}

function fielddef_t_my_pos_get(mixed $def): mixed {}

function fielddef_t_my_pos_set(mixed $def, mixed $value): mixed {}

function fielddef_t_my_ddfid_get(mixed $def): mixed {}

function fielddef_t_my_ddfid_set(mixed $def, mixed $value): mixed {}

function fielddef_t_my_nullvalue_get(mixed $def): mixed {}

function fielddef_t_my_nullvalue_set(mixed $def, mixed $value): mixed {}

function fielddef_t_my_keylen_get(mixed $def): mixed {}

function fielddef_t_my_keylen_set(mixed $def, mixed $value): mixed {}

function fielddef_name(mixed $def): mixed {}

function fielddef_setname(mixed $def, mixed $name): mixed {}

function fielddef_typename(mixed $def): mixed {}

function fielddef_align(mixed $def): mixed {}

function fielddef_defaultvalue(mixed $def): mixed {}

/** Chosen by the kind of the value: float, integer, bit set object, NULL, text. */
function fielddef_setdefaultvalue(mixed $def, mixed $v): mixed {}

function fielddef_isdefaultnull(mixed $def): mixed {}

function fielddef_setlenbycharnum(mixed $def, mixed $charCount): mixed {}

function fielddef_charnum(mixed $def): mixed {}

function fielddef_isvalidcharnum(mixed $def): mixed {}

function fielddef_setdecimaldigits(mixed $def, mixed $digits, mixed $decimals): mixed {}

function fielddef_charsetindex(mixed $def): mixed {}

function fielddef_setcharsetindex(mixed $def, mixed $index): mixed {}

function fielddef_codepage(mixed $def): mixed {}

function fielddef_isstringtype(mixed $def): mixed {}

function fielddef_ispadchartype(mixed $def): mixed {}

function fielddef_isintegertype(mixed $def): mixed {}

function fielddef_isnumerictype(mixed $def): mixed {}

function fielddef_isdatetimetype(mixed $def): mixed {}

function fielddef_isnullable(mixed $def): mixed {}

function fielddef_setnullable(mixed $def, mixed $nullable, mixed $defaultNull = true): mixed {}

function fielddef_istimestamponupdate(mixed $def): mixed {}

function fielddef_settimestamponupdate(mixed $def, mixed $onUpdate): mixed {}

function fielddef_isusepadchar(mixed $def): mixed {}

function fielddef_istrimpadchar(mixed $def): mixed {}

function fielddef_setpadcharsettings(mixed $def, mixed $usePadChar, mixed $trimPadChar): mixed {}

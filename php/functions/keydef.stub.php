<?php

/** @generate-function-entries */

// Flag words, key segments and key definitions: their members and the views
// into a key definition.

function new_flags(): mixed {}

function new_keysegment(): mixed {}

function new_keydef(): mixed {}

function flags_all_get(mixed $flags): mixed {}

function flags_all_set(mixed $flags, mixed $value): mixed {}

function flags_bit0_get(mixed $flags): mixed {}

function flags_bit0_set(mixed $flags, mixed $value): mixed {}

function flags_bit1_get(mixed $flags): mixed {}

function flags_bit1_set(mixed $flags, mixed $value): mixed {}

function flags_bit2_get(mixed $flags): mixed {}

function flags_bit2_set(mixed $flags, mixed $value): mixed {}

function flags_bit3_get(mixed $flags): mixed {}

function flags_bit3_set(mixed $flags, mixed $value): mixed {}

function flags_bit4_get(mixed $flags): mixed {}

function flags_bit4_set(mixed $flags, mixed $value): mixed {}

function flags_bit5_get(mixed $flags): mixed {}

function flags_bit5_set(mixed $flags, mixed $value): mixed {}

function flags_bit6_get(mixed $flags): mixed {}

function flags_bit6_set(mixed $flags, mixed $value): mixed {}

function flags_bit7_get(mixed $flags): mixed {}

function flags_bit7_set(mixed $flags, mixed $value): mixed {}

function flags_bit8_get(mixed $flags): mixed {}

function flags_bit8_set(mixed $flags, mixed $value): mixed {}

function flags_bit9_get(mixed $flags): mixed {}

function flags_bit9_set(mixed $flags, mixed $value): mixed {}

function flags_bita_get(mixed $flags): mixed {}

function flags_bita_set(mixed $flags, mixed $value): mixed {}

function flags_bitb_get(mixed $flags): mixed {}

function flags_bitb_set(mixed $flags, mixed $value): mixed {}

function flags_bitc_get(mixed $flags): mixed {}

function flags_bitc_set(mixed $flags, mixed $value): mixed {}

function flags_bitd_get(mixed $flags): mixed {}

function flags_bitd_set(mixed $flags, mixed $value): mixed {}

function flags_bite_get(mixed $flags): mixed {}

function flags_bite_set(mixed $flags, mixed $value): mixed {}

function flags_bitf_get(mixed $flags): mixed {}

function flags_bitf_set(mixed $flags, mixed $value): mixed {}

function keysegment_fieldnum_get(mixed $segment): mixed {}

function keysegment_fieldnum_set(mixed $segment, mixed $value): mixed {}

function keysegment_flags_get(mixed $segment): mixed {}

function keysegment_flags_set(mixed $segment, mixed $value): mixed {}

function keydef_segmentcount_get(mixed $key): mixed {}

function keydef_segmentcount_set(mixed $key, mixed $value): mixed {}

function keydef_keynumber_get(mixed $key): mixed {}

function keydef_keynumber_set(mixed $key, mixed $value): mixed {}

function keydef_segments_get(mixed $key): mixed {}

function keydef_segments_set(mixed $key, mixed $value): mixed {}

function keydef_segment(mixed $key, mixed $index): mixed {}

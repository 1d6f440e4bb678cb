<?php

/** @generate-function-entries */

// Sets of 64 bits: the values and defaults of bit fields.

function new_bitset(): mixed {}

function bitset_set(mixed $bits, mixed $index, mixed $value): mixed {}

function bitset_get(mixed $bits, mixed $index): mixed {}

function bitset_equals(mixed $bits, mixed $other): mixed {}

function bitset_contains(mixed $bits, mixed $other, mixed $all = true): mixed {}

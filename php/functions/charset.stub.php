<?php

/** @generate-function-entries */

// The character sets that field and table definitions name by index.

function charsize(mixed $index): mixed {}

function charsetname(mixed $index): mixed {}

/** Overloaded: a code page (integer) or a character-set name (string). */
function charsetindex(mixed $codePage = UNKNOWN): mixed {}

function codepage(mixed $index): mixed {}

<?php

/** @generate-function-entries */

// Date and time values as text, and the current date and time.

function atobtrd(mixed $text): mixed {}

function atobtrt(mixed $text): mixed {}

function atobtrs(mixed $text): mixed {}

/** Overloaded: a date or its integer form, and the ISO flag. */
function btrdtoa(mixed $d = UNKNOWN, mixed $isoForm = UNKNOWN): mixed {}

/** Overloaded: a time or its integer form. */
function btrttoa(mixed $t): mixed {}

/** Overloaded: a date-time or its integer form, and the ISO flag. */
function btrstoa(mixed $dt = UNKNOWN, mixed $isoForm = UNKNOWN): mixed {}

function getnowdate(): mixed {}

function getnowtime(): mixed {}

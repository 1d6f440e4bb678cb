<?php

/** @generate-function-entries */

// Field type codes: names, alignment, byte lengths and text types.

function gettypename(mixed $type): mixed {}

function gettypealign(mixed $type): mixed {}

function lenbycharnum(mixed $type, mixed $charsetIndex, mixed $charCount): mixed {}

function isstringtype(mixed $type): mixed {}

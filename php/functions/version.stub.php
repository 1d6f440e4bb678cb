<?php

/** @generate-function-entries */

// Module versions and the four versions of a version reply.

function new_btrversion(): mixed {}

function btrversion_majorversion_get(mixed $v): mixed {}

function btrversion_majorversion_set(mixed $v, mixed $value): mixed {}

function btrversion_minorversion_get(mixed $v): mixed {}

function btrversion_minorversion_set(mixed $v, mixed $value): mixed {}

function btrversion_type_get(mixed $v): mixed {}

function btrversion_type_set(mixed $v, mixed $value): mixed {}

function btrversion_moduleversionshortstring(mixed $v): mixed {}

function btrversion_moduletypestring(mixed $v): mixed {}

function new_btrversions(): mixed {}

function btrversions_versions_get(mixed $vs): mixed {}

function btrversions_versions_set(mixed $vs, mixed $first): mixed {}

function btrversions_version(mixed $vs, mixed $index): mixed {}

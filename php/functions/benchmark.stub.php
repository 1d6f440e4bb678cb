<?php

/** @generate-function-entries */

// The process-wide benchmark timer: restart, read, and timing lines on
// standard output.

function new_benchmark(): mixed {}

function benchmark_start(): mixed {}

function benchmark_stop(): mixed {}

function benchmark_showtimes(mixed $msec, mixed $name): mixed {}

function benchmark_showtimesec(mixed $result, mixed $name): mixed {}

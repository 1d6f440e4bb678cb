<?php

/** @generate-function-entries */

// Record positions: an empty bookmark and its empty flag.

function new_bookmark(): mixed {}

function bookmark_isempty(mixed $bookmark): mixed {}

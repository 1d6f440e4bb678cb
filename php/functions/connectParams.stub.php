<?php

/** @generate-function-entries */

// Connection parameters: the URI, schema kind and open mode a database
// manager opens with.

function new_connectparams(mixed $protocolOrUri = UNKNOWN, mixed $host = UNKNOWN, mixed $dbname = UNKNOWN, mixed $schemaTable = UNKNOWN, mixed $userName = UNKNOWN, mixed $passwd = UNKNOWN): mixed {}

function connectparams_setmode(mixed $params = UNKNOWN, mixed $mode = UNKNOWN): mixed {}

function connectparams_settype(mixed $params = UNKNOWN, mixed $type = UNKNOWN): mixed {}

function connectparams_uri(mixed $params = UNKNOWN): mixed {}

function connectparams_mode(mixed $params = UNKNOWN): mixed {}

function connectparams_type(mixed $params = UNKNOWN): mixed {}

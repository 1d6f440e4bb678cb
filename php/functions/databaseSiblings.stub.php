<?php

/** @generate-function-entries */

// Database objects made from another.

function database___clone(mixed $db): mixed {}

function database_createassociate(mixed $db): mixed {}

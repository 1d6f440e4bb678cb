#pragma once
// The interpreter's headers, included in one place: they define macros
// (and need settings) that the rest of the extension should not repeat.
#include <php.h>
#include <ext/standard/info.h>
#include <zend_exceptions.h>
#include <zend_interfaces.h>

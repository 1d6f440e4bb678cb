#pragma once
// The function units of the module: each defines its rows and exports the
// function entries that gen_stub.php made from its stub.
#include "php/runtime/binding.h"

namespace hvn {
namespace php {

extern const zend_function_entry* const runtimeFunctions;
extern const zend_function_entry* const charsetFunctions;
extern const zend_function_entry* const bitsetFunctions;
extern const zend_function_entry* const dateTimeFunctions;

/// Registers the module's constants (from the runtime unit's stub).
void registerConstants(int moduleNumber);

}  // namespace php
}  // namespace hvn

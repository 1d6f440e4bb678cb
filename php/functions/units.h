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
extern const zend_function_entry* const benchmarkFunctions;
extern const zend_function_entry* const tabledefFunctions;
extern const zend_function_entry* const fielddefFunctions;
extern const zend_function_entry* const keydefFunctions;
extern const zend_function_entry* const bookmarkFunctions;
extern const zend_function_entry* const fieldTypeFunctions;
extern const zend_function_entry* const dateTextFunctions;
extern const zend_function_entry* const versionFunctions;
extern const zend_function_entry* const nsdatabaseFunctions;
extern const zend_function_entry* const nstableFunctions;
extern const zend_function_entry* const databaseFunctions;

/// Registers the module's constants (from the runtime unit's stub).
void registerConstants(int moduleNumber);

}  // namespace php
}  // namespace hvn

// The module entry of the extension: start-up registers the resource types
// and the constants; the information rows name the version and the call
// library the class library loads.
#include "php/functions/units.h"
#include "php/runtime/moduleVersion.h"
#include "php/runtime/resources.h"

#include "db/protocol/qorp/client/nsdatabase.h"

#include <vector>

namespace {

using namespace hvn::php;

PHP_MINIT_FUNCTION(quorvella)
{
    (void)type;
    // Table pointers handed to PHP are checked before a release.
    hvn::db::protocol::qorp::client::nsdatabase::setCheckTablePtr(true);
    resetGlobals();
    registerResourceTypes(module_number);
    registerConstants(module_number);
    return SUCCESS;
}

PHP_MSHUTDOWN_FUNCTION(quorvella)
{
    (void)type;
    (void)module_number;
    // The connection pool's reset(2) goes here once the pool exists.
    return SUCCESS;
}

PHP_RINIT_FUNCTION(quorvella)
{
    (void)type;
    (void)module_number;
    return SUCCESS;
}

PHP_RSHUTDOWN_FUNCTION(quorvella)
{
    (void)type;
    (void)module_number;
    return SUCCESS;
}

PHP_MINFO_FUNCTION(quorvella)
{
    (void)zend_module;
    php_info_print_table_start();
    php_info_print_table_row(2, "Version", version::moduleVersion);
    php_info_print_table_row(2, "Required Module", version::requiredModule);
    php_info_print_table_end();
}

// One table of every unit's functions.
const zend_function_entry* allFunctions()
{
    static std::vector<zend_function_entry> table;
    if (table.empty())
    {
        for (const zend_function_entry* unit :
             {runtimeFunctions, charsetFunctions, bitsetFunctions, dateTimeFunctions,
              benchmarkFunctions, tabledefFunctions, fielddefFunctions, keydefFunctions,
              bookmarkFunctions, fieldTypeFunctions, dateTextFunctions, versionFunctions,
              nsdatabaseFunctions, nstableFunctions, databaseFunctions})
            for (const zend_function_entry* f = unit; f->fname; ++f)
                table.push_back(*f);
        table.push_back(zend_function_entry{});
    }
    return table.data();
}

zend_module_entry g_module = {
    STANDARD_MODULE_HEADER,
    "quorvella",
    nullptr,
    PHP_MINIT(quorvella),
    PHP_MSHUTDOWN(quorvella),
    PHP_RINIT(quorvella),
    PHP_RSHUTDOWN(quorvella),
    PHP_MINFO(quorvella),
    nullptr,  // the module reports no version of its own
    STANDARD_MODULE_PROPERTIES,
};

}  // namespace

extern "C" ZEND_DLEXPORT zend_module_entry* get_module()
{
    g_module.functions = allFunctions();
    return &g_module;
}

// The ownership switch of resources and the module's constants.
#include "php/functions/units.h"

#include "php/runtime/moduleVersion.h"
#include "php/runtime/resources.h"

#include "db/protocol/qorp/btrVersion.h"
#include "db/protocol/qorp/client/dbdef.h"
#include "db/protocol/qorp/client/nstable.h"
#include "db/protocol/qorp/client/query.h"
#include "db/protocol/qorp/fieldComp.h"
#include "db/protocol/qorp/fieldTypes.h"
#include "db/protocol/qorp/fielddef.h"
#include "db/protocol/qorp/keydef.h"
#include "db/protocol/qorp/mysql/characterset.h"
#include "db/protocol/qorp/qorpBase.h"
#include "db/protocol/qorp/statusCodes.h"

namespace {

using namespace hvn::php;

// Only wrappers of this module are touched: any other resource (or a freed
// one) is refused with a warning.
resourceWrapper* ownWrapper(zval* value)
{
    resourceWrapper* w = moduleWrapper(value);
    if (!w && !EG(exception))
        zend_error(E_WARNING, "%s(): supplied argument is not a valid quorvella resource",
                   get_active_function_name());
    return w;
}

}  // namespace

ZEND_FUNCTION(swig_quorvella_alter_newobject)
{
    resetGlobals();
    if (ZEND_NUM_ARGS() != 2)
    {
        wrongParamCount();
        return;
    }
    zval* args = ZEND_CALL_ARG(execute_data, 1);
    bool owned = zend_is_true(&args[1]);
    resourceWrapper* w = ownWrapper(&args[0]);
    // A view points into another object: PHP can never free it alone.
    if (w && w->owner && owned)
        zend_error(E_WARNING, "%s(): a view into another object cannot own it", get_active_function_name());
    else if (w)
        w->newobject = owned ? 1 : 0;
}

ZEND_FUNCTION(swig_quorvella_get_newobject)
{
    resetGlobals();
    if (ZEND_NUM_ARGS() != 1)
    {
        wrongParamCount();
        return;
    }
    if (resourceWrapper* w = ownWrapper(ZEND_CALL_ARG(execute_data, 1)))
        RETVAL_LONG(w->newobject);
}

// The stub's @cvalue names are those of the library's headers.
using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;
using namespace hvn::db::protocol::qorp::mysql;
using namespace hvn::php::version;

#include "php/functions/runtime_arginfo.h"

const zend_function_entry* const hvn::php::runtimeFunctions = ext_functions;

void hvn::php::registerConstants(int module_number)
{
    register_runtime_symbols(module_number);
}

// Database objects made from another: a clone sharing its schema store and
// an associate on its connection.  Both belong to the script, which ends
// them with their resources.
#include "php/functions/units.h"

#include "db/protocol/qorp/client/database.h"

namespace {

namespace client = hvn::db::protocol::qorp::client;
using namespace hvn::php;

client::database& db(const argValue& v)
{
    return *static_cast<client::database*>(v.p);
}

}  // namespace

QV_FUNCTION(database___clone, "database___clone",
            [](const argValue* a, int, resultValue& r) { r.p = db(a[0]).clone(); },
            res::owned, typeId::t_p_hvn_client_database, in(arg::self, typeId::t_p_hvn_client_database))
QV_FUNCTION(database_createassociate, "database_createAssociate",
            [](const argValue* a, int, resultValue& r) { r.p = db(a[0]).createAssociate(); },
            res::owned, typeId::t_p_hvn_client_database, in(arg::self, typeId::t_p_hvn_client_database))

#include "php/functions/databaseSiblings_arginfo.h"

const zend_function_entry* const hvn::php::databaseSiblingFunctions = ext_functions;

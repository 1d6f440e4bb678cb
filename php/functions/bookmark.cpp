// Record positions.
#include "php/functions/units.h"

#include "db/protocol/qorp/bookmark.h"

namespace {
using namespace hvn::php;
}  // namespace

// The BOOKMARK is value-initialised by the parentheses and handed to the script as owned. The
// leading :: takes the type from the global namespace, not from hvn.
QV_FUNCTION(new_bookmark, "new_BOOKMARK",
            [](const argValue*, int, resultValue& r) { r.p = new ::BOOKMARK(); },
            res::owned, typeId::t_p_BOOKMARK)
QV_FUNCTION(bookmark_isempty, "BOOKMARK_isEmpty",
            [](const argValue* a, int, resultValue& r) {
                // The pointer is cast to const because the query only reads the record position.
                r.b = static_cast<const ::BOOKMARK*>(a[0].p)->isEmpty();
            },
            res::boolean, typeId::count, in(arg::self, typeId::t_p_BOOKMARK))

#include "php/functions/bookmark_arginfo.h"

const zend_function_entry* const hvn::php::bookmarkFunctions = ext_functions;

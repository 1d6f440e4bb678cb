#include "db/protocol/qorp/client/fieldsBase.h"

#include "db/protocol/qorp/client/nstable.h"
#include "db/protocol/qorp/statusCodes.h"

#include <cstdio>

// The typed table comes with its own header; without it no record can name
// an owner table.
#if __has_include("db/protocol/qorp/client/table.h")
#include "db/protocol/qorp/client/table.h"
#define QV_FIELDS_HAVE_TABLE 1
#endif

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

void fieldsBase::throwIndexError(short index) const
{
#ifdef QV_FIELDS_HAVE_TABLE
    if (table* tb = ownerTable())
    {
        tb->setStat(STATUS_INVARID_FIELD_IDX);
        nstable::throwError("field access", tb);
    }
#endif
    char message[100];
    std::snprintf(message, sizeof(message), "field access index %d of %s", index, "");
    nstable::throwError(message, STATUS_INVARID_FIELD_IDX);
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

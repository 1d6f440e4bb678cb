#pragma once
// Owning pointers for test handles: a database handle ends by release().

#include "db/protocol/qorp/client/nsdatabase.h"

#include <memory>

namespace qvtest {

struct handleDeleter
{
    void operator()(hvn::db::protocol::qorp::client::nsdatabase* db) const { db->release(); }
};
typedef std::unique_ptr<hvn::db::protocol::qorp::client::nsdatabase, handleDeleter> handlePtr;

}  // namespace qvtest

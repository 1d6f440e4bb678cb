#pragma once
// The record behind database::m_impl, shared by the database's source files.

#include "db/protocol/qorp/client/database.h"

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

struct dbimpl
{
    dbdef* store = nullptr;
    void* optionalData = nullptr;
    char rootDir[260] = {};
    deleteRecordFn onDelete = nullptr;
    copyDataFn onCopy = nullptr;
    uint_qv openBufferSize = 0;
    btrVersions versions = {};
    bool opened = false;
    bool tableReadOnly = false;
    bool lockReadOnly = false;
    bool autoSchemaUseNullkey = false;
    bool schemaLess = false;
    database* cloneOf = nullptr;  // the owner of a shared store, referenced
    int closing = 0;  // tables let go while closing never delete the object
};

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

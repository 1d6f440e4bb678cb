#pragma once
// The process-wide registry of table handles given to PHP.  A table may be
// handed out in several resources, and the class library deletes the tables
// of a database it closes; only the resource of the newest registration may
// release a table, and only while a live database still lists it.
// Thread-safe: one mutex guards the list.

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {
class nstable;
}
}  // namespace qorp
}  // namespace protocol
}  // namespace db

namespace php {

/// Marks every earlier entry of `table` superseded and appends a new one.
void registerTablePtr(void* table);

/// Removes the oldest entry of `table` and returns its superseded mark;
/// true when there is none.
bool unregisterTablePtr(void* table);

/// The release of an owned table resource: the table is released when its
/// entry was the newest and nsdatabase::testTablePtr still finds it (asked
/// after the registry's mutex is let go).  Returns whether it released.
bool releaseTable(db::protocol::qorp::client::nstable* table);

}  // namespace php
}  // namespace hvn

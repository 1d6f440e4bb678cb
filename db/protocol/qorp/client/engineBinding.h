#pragma once
// Process-wide binding of the call library and the engine library (inside
// the class library only).  Libraries are loaded by name on first need and
// never unloaded; entries are stored without a lock (concurrent first uses
// store the same values).

#include "db/protocol/qorp/sharedLayout.h"

#include <mutex>
#include <string>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

class nsdatabase;

namespace binding {

/// Loads the engine when none is loaded, then the call library when its
/// entry is not known.  2: the call library's entry is known; 1: only an
/// engine entry exists; 0: neither.
int loadEngines();

bool engineLoaded();
/// The engine entry as stored (no loading).
BTRCALLID_PTR engineEntry();
/// The call library's entry as stored (no loading).
BTRCALLID_PTR callLibraryEntry();
/// The call library's module, loaded when needed; NULL when it cannot be.
void* callLibraryModule();
/// The file names loadEngines tries, in its order, separated by ", ".
std::string libraryFileNames();

/// The engine slots through the registered getter.
nsdatabase** engineSlots();
/// Guards the slots, the high-water mark and every walk over the handles.
std::mutex& slotMutex();
/// Highest slot index ever taken, -1 at start; read and written under the
/// slot mutex.
int& slotHighWater();

/// The table-pointer check switch.
bool checkTablePtr();
void setCheckTablePtr(bool v);

}  // namespace binding
}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

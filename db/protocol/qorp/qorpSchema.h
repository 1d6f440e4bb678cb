#pragma once
// The schema records and value types of the protocol: field types, field,
// key and table definitions, bit sets, bookmarks, and the Btrieve and
// MySQL/MariaDB date and time values.

#include "db/protocol/qorp/bitset.h"
#include "db/protocol/qorp/bookmark.h"
#include "db/protocol/qorp/btrDate.h"
#include "db/protocol/qorp/btrTimeStamp.h"
#include "db/protocol/qorp/fieldTypes.h"
#include "db/protocol/qorp/fielddef.h"
#include "db/protocol/qorp/flags.h"
#include "db/protocol/qorp/keydef.h"
#include "db/protocol/qorp/myDateTime.h"
#include "db/protocol/qorp/tabledef.h"

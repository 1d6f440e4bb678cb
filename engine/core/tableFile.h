#pragma once
// The stored form of a table file: one SQLite database at the client's path.
//   meta(k, v)            'format' the layout, 'spec' the file spec,
//                         'owner' and 'ownerMode' when an owner name is set,
//                         'sequence' (layout 2) the highest sequence kept in
//                         a dup column
//   rec(id, data, dup)    the records; id is the physical position (bookmark),
//                         dup the sequence numbers of the record's entries in
//                         keys with duplicates: per such key its number (1 byte)
//                         and the sequence (8 bytes, big-endian).  Layout 1
//                         keeps every such sequence; layout 2 only those that
//                         differ from the record's id (mostly none)
//   k<N>(e, id)           one entry per record of key N (keyCodec.h)

#include <sqlite3.h>

#include <string>

#include "engine/core/fileSpec.h"

namespace hvn {
namespace engine {

/// The layout new files get; files of OLDEST_TABLE_FILE_FORMAT up to it are
/// read and written in their own layout, any other is refused.
constexpr int TABLE_FILE_FORMAT = 2;
constexpr int OLDEST_TABLE_FILE_FORMAT = 1;
/// SQLite's page size for every table file; the file spec's page size is
/// kept for statistics only.
constexpr int SQLITE_PAGE_SIZE = 4096;

struct FileMeta {
    FileSpec spec;
    int format = TABLE_FILE_FORMAT;
    bool hasOwner = false;
    std::string owner;
    int ownerMode = 0;  // 0 and 2: no access without it; 1 and 3: read-only without it
};

/// Creates a table file at `path` from `spec`.  The file is built beside it
/// and renamed into place, so a failure leaves no half-made file.  With
/// `replace` an existing file is replaced (the caller has checked that no one
/// uses it), otherwise it gives 59.
short createTableFile(const std::string& path, const FileSpec& spec, bool replace);

/// Reads the meta data of the table file attached as `schema`; 2 when it is
/// not a table file of this engine or one of a layout it does not know.
short readMeta(sqlite3* db, const std::string& schema, FileMeta& meta);

/// Writes the owner name (an empty name clears it).
short writeOwner(sqlite3* db, const std::string& schema, bool set, const std::string& owner, int mode);

/// Writes the file spec.
short writeSpec(sqlite3* db, const std::string& schema, const FileSpec& spec);

/// "schema.kN"
std::string indexTable(const std::string& schema, int keyNumber);

/// The statement that creates the index table of key N in `schema`.
std::string createIndexSql(const std::string& schema, int keyNumber);

/// The path the engine keys a file by: the resolved path of an existing
/// file, else the text as given.
std::string canonicalPath(const std::string& path);

/// The SQLite URI of a path, opened read-write (`readOnly`: read-only), never
/// created.
std::string fileUri(const std::string& path, bool readOnly);

}  // namespace engine
}  // namespace hvn

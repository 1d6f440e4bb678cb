#pragma once
// The parts of a database URI that the database object reads: the database
// name, the schema table and the password.  Each writes into a caller buffer
// of the given size and returns it; the result is empty when the part is
// missing or does not fit the buffer whole (a cut part could name another
// database or table).  Pure functions.

#include <cstddef>
#include <string>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

/// Behind "://", the text after the host's "/" up to "?" or the end, without
/// one trailing "/".
char* databaseNameFromUri(const char* uri, char* buf, std::size_t size);

/// The text behind "dbfile=", cut at the first "&" and at its last "." unless
/// that "." is its first character.
char* schemaTableFromUri(const char* uri, char* buf, std::size_t size);

/// The text behind "pwd=" up to the first "&"; `buf` holds 260 bytes.
char* passwordFromUri(const char* uri, char* buf);

/// The whole parts, however long: what the functions above give when their
/// buffer is large enough.  A caller tells a missing part from a long one.
std::string databaseNameOf(const char* uri);
std::string schemaTableOf(const char* uri);
std::string passwordOf(const char* uri);

/// The URI as it may be shown or logged: cut before "pwd=" in any letter
/// case (with the "&" or "?" before it kept out too).
std::string uriForDisplay(const char* uri);

/// The local engine's path for a "btrv://[user@]host/directory?dbfile=file"
/// URI: "/directory/file", backslashes read as "/", other query keys
/// dropped.  Empty for a host that is not this machine (the local engine
/// reaches no other).  Any other text comes back unchanged.
std::string localPathOfUri(const char* uri);

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

#pragma once
// Writing index entries and checking record images, shared by the writes.

#include <cstdint>
#include <string>

#include "engine/core/engineImpl.h"

namespace hvn {
namespace engine {

/// The image a write stores from the `n` bytes offered: 22 when too short.
/// A fixed-length file keeps exactly its record length; a table from a
/// definition takes the packed form and long values (definition.h).
short writeImage(const FileSpec& spec, const unsigned char* p, std::size_t n, std::string& out);

/// The bytes of a stored record a read returns (a record from a definition
/// without the long values behind it).
std::size_t replyLength(const FileSpec& spec, std::size_t stored);

/// The key bytes of an entry (without a duplicate sequence).
std::string keyPart(const Key& k, const std::string& entry);

/// The next sequence of a duplicate chain: one past its last entry.
short nextSequence(Client& c, Attached& a, const Key& k, const std::string& prefix, std::uint64_t& seq);

short insertEntry(Client& c, Attached& a, const Key& k, const std::string& entry, std::int64_t id);

/// Writes the highest sequence the entries made since kept in a dup column
/// (layout 2), when it rose.
short flushTopSequence(Client& c, Attached& a);

/// The position of a new record: one past the highest, read once in an SQL
/// transaction (no other connection can write the file while it lasts) and
/// counted on from there.
short nextPosition(Client& c, Attached& a, std::int64_t& id);
short deleteEntry(Client& c, Attached& a, const Key& k, const std::string& entry);

/// The entry of record `id` in `k` with a new duplicate sequence where
/// needed, set in the full dup column `dup`; `indexed` false when the key
/// leaves the record out.  `fresh`: the record was just inserted (its id is
/// above every other record's).
short newEntry(Client& c, Attached& a, const Key& k, const std::string& record, std::int64_t id, bool fresh,
               std::string& dup, std::string& entry, bool& indexed);

}  // namespace engine
}  // namespace hvn

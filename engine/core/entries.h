#pragma once
// Writing index entries and checking record images, shared by the writes.

#include <cstdint>
#include <string>

#include "engine/core/engineImpl.h"

namespace hvn {
namespace engine {

/// Checks the length of a record image offered for a write (22 when wrong).
short checkLength(const FileSpec& spec, std::size_t n);

/// The image a write stores: a fixed-length file keeps exactly its record length.
std::string recordImage(const FileSpec& spec, const unsigned char* p, std::size_t n);

/// The key bytes of an entry (without a duplicate sequence).
std::string keyPart(const Key& k, const std::string& entry);

/// The next sequence of a duplicate chain: one past its last entry.
short nextSequence(Client& c, Attached& a, const Key& k, const std::string& prefix, std::uint64_t& seq);

short insertEntry(Client& c, Attached& a, const Key& k, const std::string& entry, std::int64_t id);
short deleteEntry(Client& c, Attached& a, const Key& k, const std::string& entry);

/// The entry of a record in `k` with a new duplicate sequence where needed;
/// `indexed` false when the key leaves the record out.
short newEntry(Client& c, Attached& a, const Key& k, const std::string& record, std::string& dup,
               std::string& entry, bool& indexed);

}  // namespace engine
}  // namespace hvn

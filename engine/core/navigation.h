#pragma once
// Helpers of the read and write operations: the statements of a file, the
// duplicate sequences of a record and the entry of a record in a key.

#include <cstdint>
#include <string>

#include "engine/core/engineImpl.h"

namespace hvn {
namespace engine {

/// Ids of the statements an Attached keeps (shared by its client's handles).
enum StmtId : int {
    S_GET_RECORD = 1, S_INSERT_RECORD, S_UPDATE_RECORD, S_DELETE_RECORD, S_COUNT_RECORDS,
    S_TOP_SEQUENCE, S_KEEP_TOP_SEQUENCE, S_LAST_POSITION,
    S_KEY_BASE = 1000,  // + 16 * key number + the per-key id below
};
enum KeyStmt : int {
    K_INSERT = 0, K_DELETE, K_LAST_BELOW, K_FIRST_FROM, K_COUNT, K_COUNT_BELOW, K_AT, K_HAS,
};

Stmt* fileStmt(Client& c, Attached& a, int id);
Stmt* keyStmt(Client& c, Attached& a, int key, int which);

/// The sequence of `key` in a record's duplicate column, 0 when absent.
std::uint64_t dupSequence(const std::string& dup, int key);
/// Sets (or, with 0, removes) the sequence of `key`.
void setDupSequence(std::string& dup, int key, std::uint64_t seq);
/// The full dup column of record `id` from its stored form: a file of
/// layout 2 leaves out the sequences equal to the record's id.
void completeSequences(const FileMeta& meta, std::int64_t id, std::string& dup);
/// The stored form of a full dup column.
std::string storedSequences(const FileMeta& meta, std::int64_t id, const std::string& dup);

/// The entry of `record` in `key`, or false when the key leaves it out.
bool recordEntry(const Key& key, const std::string& record, const std::string& dup, std::string& entry);

/// An entry just above every entry that begins with `prefix`.
std::string pastPrefix(const std::string& prefix);

}  // namespace engine
}  // namespace hvn

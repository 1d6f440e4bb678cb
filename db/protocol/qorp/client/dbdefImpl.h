#pragma once
// The implementation record of the schema store (inside the class library).

#include "db/protocol/qorp/client/dbdef.h"

#include <cstdint>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

constexpr int TABLE_SLOT_COUNT = TABLE_NUM_TMP + 1;
constexpr std::size_t SCHEMA_KEYBUF_SIZE = 128;
/// Read buffer on the server call library and on an engine.
constexpr uint_qv SCHEMA_BUFFER_SIZE = 99207;
constexpr uint_qv SCHEMA_BUFFER_SIZE_ENGINE = 32384;
constexpr std::size_t DDF_OWNER_SIZE = 20;
constexpr std::size_t OWNER_TEXT_SIZE = 9;
/// The owner name of a schema file; its eighth character is the version.
constexpr const char* SCHEMA_OWNER_NAME = "2.000.00";
constexpr std::size_t VERSION_DIGIT = 7;

/// A slot marked as holding nothing that must not be read from the store.
inline tabledef* emptyMarker()
{
    return reinterpret_cast<tabledef*>(~std::uintptr_t(0));
}

struct slotImage
{
    uchar_qv* bytes = nullptr;
    ushort_qv size = 0;
};

struct dbdimpl
{
    tabledef* slots[TABLE_SLOT_COUNT] = {};
    /// The default record image of each slot (kept here: a 64-bit address
    /// does not fit the stored header).
    slotImage images[TABLE_SLOT_COUNT];
    uchar_qv keybuf[SCHEMA_KEYBUF_SIZE] = {};
    void* bufferPtr = nullptr;
    uint_qv bufferSize = SCHEMA_BUFFER_SIZE;
    void* relateData = nullptr;
    ushort_qv ddfFieldIndex = 0;  ///< the running dictionary field id
    short_qv tableCount = 0;
    short_qv openMode = 1;
    short_qv deftype = TYPE_SCHEMA_ZDF;
    char ddfOwner[DDF_OWNER_SIZE] = {};
    char ownerText[OWNER_TEXT_SIZE] = {};
    bool noWrite = false;
};

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

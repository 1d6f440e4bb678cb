#pragma once
// Table handles on the three data-dictionary files.  Each keeps its record
// buffer (from the C heap), the record unpacked into members and a 128-byte
// key buffer; a read unpacks the record, a write packs the members, and a
// key seek takes its key from the members by the current key number.  Made
// and released by the schema store for one open or one save.

#include "db/protocol/qorp/client/ddfRecords.h"
#include "db/protocol/qorp/client/nstable.h"

#include <array>
#include <string>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

constexpr const char* DDF_FILE_NAME = "FILE.DDF";
constexpr const char* DDF_FIELD_NAME = "FIELD.DDF";
constexpr const char* DDF_INDEX_NAME = "INDEX.DDF";

/// The three file names in the order they are opened and saved.
std::array<const char*, 3> ddfFileNames();

/// A dictionary file in a folder: a local folder and the name are joined
/// with "/", a directory URI (ending with "=") takes the name directly.
std::string ddfPath(const std::string& dir, const char* name);

/// Writes the engine's create spec of one dictionary file (by its
/// name) into spec of specSize bytes; returns its length, 0 when it does not
/// fit.
unsigned int ddfFileSpec(const char* name, void* spec, unsigned int specSize);

/// The text of a blank-padded field without its trailing blanks, cut to max
/// characters.
std::string ddfText(const char* field, std::size_t width, std::size_t max);

class ddfTable : public nstable
{
    std::string m_dir;
    keylen_qv m_recordLength;

protected:
    unsigned char m_keybufArea[128] = {};

    ddfTable(nsdatabase* db, keylen_qv recordLength);
    ~ddfTable() override;
    /// Opens dir + the file name; the record buffer becomes the data.
    void openFile(const char* dir, char_qv mode, const char* owner, const char* name);
    unsigned char* record() const { return static_cast<unsigned char*>(m_pdata); }

public:
    const std::string& dir() const { return m_dir; }
};

class fileDDF : public ddfTable
{
protected:
    void writeRecordData() override;
    void onReadAfter() override;
    keylen_qv writeKeyData() override;
    void doOpen(const char* dir, char_qv mode, const char* owner) override;

public:
    std::uint16_t id = 0;
    char name[DDF_NAME_SIZE + 1] = {};
    char location[DDF_LOCATION_SIZE + 1] = {};
    std::uint16_t flags = 0;

    explicit fileDDF(nsdatabase* db);
};

class fieldDDF : public ddfTable
{
protected:
    void writeRecordData() override;
    void onReadAfter() override;
    keylen_qv writeKeyData() override;
    void doOpen(const char* dir, char_qv mode, const char* owner) override;

public:
    std::uint16_t id = 0;
    std::uint16_t fileId = 0;
    char name[DDF_NAME_SIZE + 1] = {};
    std::uint8_t dataType = 0;
    std::uint16_t offset = 0;
    std::uint16_t size = 0;
    std::uint8_t decimals = 0;
    std::uint16_t flags = 0;

    explicit fieldDDF(nsdatabase* db);
};

class indexDDF : public ddfTable
{
protected:
    void writeRecordData() override;
    void onReadAfter() override;
    keylen_qv writeKeyData() override;
    void doOpen(const char* dir, char_qv mode, const char* owner) override;

public:
    std::uint16_t fileId = 0;
    std::uint16_t fieldId = 0;
    std::uint16_t number = 0;
    std::uint16_t part = 0;
    std::uint16_t flags = 0;

    explicit indexDDF(nsdatabase* db);
};

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

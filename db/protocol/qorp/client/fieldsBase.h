#pragma once
// fieldsBase (alias row): a record seen as field definitions over one or
// more memory blocks of record images.  It hands out field views by index
// or name; a bad index or name is reported by an exception with status -14,
// never by a return value.  Derived records say where each field's block
// lies.  One thread at a time, like the definitions it shows.

#include "db/protocol/qorp/client/field.h"
#include "db/protocol/qorp/client/fielddefs.h"
#include "db/protocol/qorp/client/refarymem.h"

#include <string>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

class autoMemory;
class table;

class fieldsBase : public refarymem
{
public:
    // Slot order after refarymem's: records in memory override these.
    /// Start of the field data of the block that holds field index.
    virtual unsigned char* ptr(int index) const = 0;
    /// Start of the record image (null bytes first) of that block.
    virtual unsigned char* nullPtr(int index) const = 0;
    virtual int memoryBlockIndex(int) const { return 0; }
    /// The block index found by the last ptr or nullPtr call.
    virtual int memoryBlockIndexCache() const { return 0; }
    virtual table* ownerTable() const { return nullptr; }
    virtual void removeLastMemBlock() {}
    virtual void setRecordData(autoMemory*, unsigned char*, unsigned int, short*, bool) {}
    virtual void clear() = 0;

    /// The view of field index; index must be valid (checkIndex).
    field operator[](short index) const
    {
        if (!m_fns->checkIndex(index))
            throwIndexError(index);
        return getFieldNoCheck(index);
    }
    /// An unknown name throws as index -1 does.
    field operator[](const char* name) const { return (*this)[static_cast<short>(indexByName(name ? name : ""))]; }
    field operator[](const std::string& name) const { return (*this)[static_cast<short>(indexByName(name))]; }

    int size() const { return m_fns->size(); }
    int indexByName(const std::string& name) const { return m_fns->indexByName(name); }
    const fielddefs* fieldDefs() const { return m_fns; }
    bool isInvalidRecord() const { return (m_flags & 1) != 0; }
    void setInvalidRecord(bool v) { setFlag(1, v); }
    /// Memory block i holds no record: its fields read as null.
    void setMissingBlock(int block, bool v) { setFlag(2u << block, v); }
    bool isMissingBlock(int block) const { return (m_flags & (2u << block)) != 0; }

    /// Status -14 and a "field access" exception (never returns).
    [[noreturn]] void throwIndexError(short index) const;

protected:
    explicit fieldsBase(fielddefs* fns) : m_fns(fns), m_flags(0) {}

    field getFieldNoCheck(short index) const
    {
        unsigned char* p = ptr(index);
        const bool missing = (m_flags & (2u << memoryBlockIndexCache())) != 0;
        return field(p, (*m_fns)[index], m_fns, missing);
    }
    void setFielddefs(fielddefs* fns) { m_fns = fns; }

    fielddefs* m_fns;
    std::uint32_t m_flags;

private:
    void setFlag(std::uint32_t bit, bool v) { m_flags = v ? (m_flags | bit) : (m_flags & ~bit); }
};

typedef fieldsBase row;

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

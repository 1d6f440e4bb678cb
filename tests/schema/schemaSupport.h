#pragma once
// Test support of the schema store: a store made the way its database object
// makes it, with the members the database object uses made reachable, and a
// builder of small definitions through the store's own editing calls.

#include "db/protocol/qorp/client/dbdef.h"
#include "db/protocol/qorp/client/nsdatabase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace qvtest {

using hvn::db::protocol::qorp::client::dbdef;
using hvn::db::protocol::qorp::client::nsdatabase;

class testSchema : public dbdef
{
public:
    testSchema(nsdatabase* db, short kind, short mode = 0) : dbdef(db, kind, mode) {}

    using dbdef::addSchemaImage;
    using dbdef::allocDatabuffer;
    using dbdef::autoMakeSchema;
    using dbdef::getBufferPtr;
    using dbdef::initReadAfter;
    using dbdef::setDefaultImage;
};

/// A database handle that owns a schema store as a database object does: the
/// store's reference on the handle is dropped when the store goes.
struct schemaOn
{
    nsdatabase* db;
    testSchema* store;

    schemaOn(nsdatabase* handle, short kind, short mode = 0) : db(handle), store(new testSchema(handle, kind, mode)) {}
    ~schemaOn() { drop(); }
    void drop()
    {
        if (!store)
            return;
        store->release();
        store = nullptr;
        db->release();
    }
    testSchema* operator->() const { return store; }
};

struct fieldSpec
{
    const char* name;
    unsigned char type;
    unsigned short len;
    unsigned char decimals;
};

struct segmentSpec
{
    unsigned char field;
    unsigned short flags;
};

/// Adds table `id` with its fields and keys through insertTable,
/// insertField, insertKey and updateTableDef; returns the store's status.
inline short addTable(dbdef& d, short id, const char* name, const std::vector<fieldSpec>& fields,
                      const std::vector<std::vector<segmentSpec>>& keys = {}, unsigned short flags = 0)
{
    using namespace hvn::db::protocol::qorp;
    tabledef head;
    head.id = static_cast<std::uint16_t>(id);
    head.setTableName(name);
    head.setFileName((std::string(name) + ".dat").c_str());
    head.flags.all = flags;
    head.charsetIndex = 22;
    d.insertTable(&head);
    if (d.stat())
        return d.stat();
    for (std::size_t i = 0; i < fields.size(); ++i)
    {
        fielddef* fd = d.insertField(id, static_cast<short>(i));
        if (!fd)
            return d.stat() ? d.stat() : -1;
        fd->setName(fields[i].name);
        fd->type = fields[i].type;
        fd->len = fields[i].len;
        fd->decimals = fields[i].decimals;
    }
    for (std::size_t k = 0; k < keys.size(); ++k)
    {
        keydef* kd = d.insertKey(id, static_cast<short>(k));
        if (!kd)
            return d.stat() ? d.stat() : -1;
        kd->segmentCount = static_cast<std::uint8_t>(keys[k].size());
        for (std::size_t s = 0; s < keys[k].size(); ++s)
        {
            kd->segments[s].fieldNum = keys[k][s].field;
            kd->segments[s].flags.all = keys[k][s].flags;
        }
    }
    d.updateTableDef(id, true);
    return d.stat();
}

/// A stored definition image: the header with the counts of the fields and
/// keys that follow it.
inline std::vector<unsigned char> imageOf(hvn::db::protocol::qorp::tabledef head,
                                          const std::vector<hvn::db::protocol::qorp::fielddef>& fields,
                                          const std::vector<hvn::db::protocol::qorp::keydef>& keys = {})
{
    head.fieldCount = static_cast<std::uint16_t>(fields.size());
    head.keyCount = static_cast<std::uint8_t>(keys.size());
    std::vector<unsigned char> out(reinterpret_cast<unsigned char*>(&head),
                                   reinterpret_cast<unsigned char*>(&head) + sizeof(head));
    for (const auto& f : fields)
        out.insert(out.end(), reinterpret_cast<const unsigned char*>(&f),
                   reinterpret_cast<const unsigned char*>(&f) + sizeof(f));
    for (const auto& k : keys)
        out.insert(out.end(), reinterpret_cast<const unsigned char*>(&k),
                   reinterpret_cast<const unsigned char*>(&k) + sizeof(k));
    return out;
}

inline hvn::db::protocol::qorp::fielddef field(const char* name, unsigned char type, unsigned short len)
{
    hvn::db::protocol::qorp::fielddef fd;
    std::memset(static_cast<void*>(&fd), 0, sizeof(fd));
    fd.setName(name);
    fd.type = type;
    fd.len = len;
    return fd;
}

inline hvn::db::protocol::qorp::tabledef header(unsigned short id, const char* name)
{
    hvn::db::protocol::qorp::tabledef head;
    head.id = id;
    head.setTableName(name);
    head.setFileName((std::string(name) + ".dat").c_str());
    head.charsetIndex = 22;
    return head;
}

/// The definition's bytes (size() of them).
inline std::vector<unsigned char> bytesOf(const hvn::db::protocol::qorp::tabledef* def)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(def);
    return std::vector<unsigned char>(p, p + def->size());
}

}  // namespace qvtest

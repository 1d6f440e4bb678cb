#pragma once
// The table of both examples: a note record (key 0 is its id), the request
// that creates its table, and the table handle over one record.  A table
// handle derives from nstable and supplies the record and key images of
// its own layout.

#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/client/nstable.h"
#include "db/protocol/qorp/fieldTypes.h"

#include <cstdint>
#include <cstdio>

#pragma pack(push, 1)
struct note
{
    std::uint32_t id;
    char text[28];
};
struct noteSpec  // the create request: the file header and one key segment
{
    hvn::db::protocol::qorp::fileSpec file;
    hvn::db::layout::keySpec id;
};
#pragma pack(pop)

inline noteSpec noteTableSpec()
{
    noteSpec spec = {};
    spec.file.recLen = sizeof(note);
    spec.file.pageSize = 4096;
    spec.file.indexCount = 1;
    spec.id = {1, sizeof(note::id), 0x0100 /* extended type, unique */, 0,
               hvn::db::protocol::qorp::ft_uinteger, 0, 0, 0, 0};
    return spec;
}

class noteTable : public hvn::db::protocol::qorp::client::nstable
{
public:
    explicit noteTable(hvn::db::protocol::qorp::client::nsdatabase* db) : nstable(db)
    {
        setData(&m_rec);
        setBuflen(sizeof(m_rec));
        setKeybuf(&m_rec.id);
        setKeybuflen(sizeof(m_rec.id));
    }
    note& rec() { return m_rec; }

    /// Prints the status and its text when the last operation failed.
    bool failed(const char* what)
    {
        if (stat() == 0)
            return false;
        char text[1024] = "";
        std::printf("%s: status %d: %s\n", what, stat(), statMsg(text));
        return true;
    }

protected:
    void writeRecordData() override { setDatalen(sizeof(m_rec)); }
    hvn::db::protocol::qorp::keylen_qv writeKeyData() override { return sizeof(m_rec.id); }
    void onReadAfter() override {}

private:
    note m_rec = {};
};

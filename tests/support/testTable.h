#pragma once
// A minimal concrete table handle for tests: counts its hooks and exposes
// the protected members of the handle.

#include "db/protocol/qorp/client/nstable.h"

namespace qvtest {

class testTable : public hvn::db::protocol::qorp::client::nstable
{
public:
    int recordWrites = 0;
    int readsAfter = 0;

    explicit testTable(hvn::db::protocol::qorp::client::nsdatabase* db) : nstable(db) {}
    ~testTable() override {}

    void writeRecordData() override { ++recordWrites; }
    void onReadAfter() override { ++readsAfter; }

    using nstable::m_pdata;
    using nstable::m_keybuf;
    using nstable::m_keybuflen;
    using nstable::m_keylen;
    using nstable::m_datalen;
    using nstable::posblk;
    using nstable::qorp;
    using nstable::setData;
    using nstable::setKeybuf;
    using nstable::setKeybuflen;
    using nstable::setKeylen;
};

}  // namespace qvtest

#pragma once
// A concrete table handle for tests: a data buffer from the C heap (unless a
// derived test sets its own with setData), a key buffer, hooks that count
// their calls and can be scripted, and the protected members of the handle
// made visible.

#include "db/protocol/qorp/client/nstable.h"

#include <cstdlib>
#include <cstring>
#include <functional>

namespace qvtest {

class testTable : public hvn::db::protocol::qorp::client::nstable
{
public:
    static constexpr unsigned int DATA_SIZE = 64;
    static constexpr unsigned short KEY_SIZE = 32;

    int recordWrites = 0;
    int readsAfter = 0;
    unsigned short keyDataLen = 4;   // what writeKeyData() reports
    std::int64_t stamp = 0;          // getUpdateStampValue()
    bool stampEnabled = false;
    bool uniqueKey = true;
    std::function<void(testTable&)> beforeHook;  // runs in onInsertBefore/onUpdateBefore
    std::function<void(testTable&)> readHook;    // runs in onReadAfter
    unsigned char key[KEY_SIZE] = {};

    explicit testTable(hvn::db::protocol::qorp::client::nsdatabase* db) : nstable(db)
    {
        nstable::setData(std::calloc(DATA_SIZE, 1));
        setBuflen(DATA_SIZE);
        setKeybuf(key);
        setKeybuflen(KEY_SIZE);
    }
    ~testTable() override
    {
        if (m_ownsData)
            std::free(m_pdata);  // also after a bookmark read grew it
    }

    /// Replaces the data buffer; the caller keeps owning the new one.
    void setData(void* data)
    {
        if (m_ownsData)
            std::free(m_pdata);
        m_ownsData = false;
        nstable::setData(data);
    }

    void writeRecordData() override { ++recordWrites; }
    void onReadAfter() override
    {
        ++readsAfter;
        if (readHook)
            readHook(*this);
    }
    int onInsertBefore() override
    {
        ++recordWrites;
        if (beforeHook)
            beforeHook(*this);
        return 0;
    }
    int onUpdateBefore() override { return onInsertBefore(); }
    hvn::db::protocol::qorp::keylen_qv writeKeyData() override { return keyDataLen; }
    std::int64_t getUpdateStampValue() const override { return stamp; }
    bool getUpdateStampEnable() const override { return stampEnabled; }
    bool isUniqeKey(hvn::db::protocol::qorp::char_qv) override { return uniqueKey; }

    using nstable::m_pdata;
    using nstable::m_keybuf;
    using nstable::m_keybuflen;
    using nstable::m_keylen;
    using nstable::m_datalen;
    using nstable::posblk;
    using nstable::qorp;
    using nstable::setBookmarkLen;
    using nstable::setDatalen;
    using nstable::setKeybuf;
    using nstable::setKeybuflen;
    using nstable::setKeylen;

private:
    bool m_ownsData = true;
};

}  // namespace qvtest

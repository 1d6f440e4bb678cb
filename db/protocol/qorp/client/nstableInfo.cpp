// Table-handle requests about the table: owner names, statistics, record
// counts, the server's CREATE text, long values, indexes, test texts and the
// timestamp mode.  Each restores the buffers and key number it borrows.
#include "db/protocol/qorp/client/nstable.h"

#include "db/protocol/qorp/blobHeader.h"
#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/client/nstableImpl.h"
#include "rtl/mbstring.h"

#include <cstring>
#include <vector>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

// Performs table-level requests by lending qorp local buffers in place of the handle's own and
// reading the reply from them. m_keynum doubles as a parameter: owner mode, estimate flag, SQL
// sub-operation, index number or timestamp mode. The borrowed pointers are put back before the
// local buffers die, and m_stat carries the outcome out, except in getBlobHeader, which restores
// it. doRecordCount and recordLength both decode the block that stats fills.
constexpr std::size_t OWNER_AREA_SIZE = 12;
constexpr std::size_t OWNERNAME_MAX = 11;
constexpr keylen_qv STAT_KEY_AREA_SIZE = 255;
constexpr uint_qv STAT_BLOCK_SIZE = 1920;
constexpr std::size_t STAT_RECORD_COUNT_OFFSET = 6;
constexpr int INDEX_KEYNUM_BIAS = 128;

// Saves the call arguments a request borrows and gives them back.
class savedArgs
{
    void*& m_data;
    void*& m_key;
    keylen_qv& m_keylen;
    char_qv& m_keynum;
    void* m_savedData;
    void* m_savedKey;
    keylen_qv m_savedKeylen;
    char_qv m_savedKeynum;

public:
    savedArgs(void*& data, void*& key, keylen_qv& keylen, char_qv& keynum)
        : m_data(data), m_key(key), m_keylen(keylen), m_keynum(keynum), m_savedData(data),
          m_savedKey(key), m_savedKeylen(keylen), m_savedKeynum(keynum)
    {
    }
    // Locals are destroyed in reverse order, so a savedArgs declared after the local buffers
    // restores the members while those buffers still exist. The data length is not saved here; a
    // method that needs it back must keep it itself.
    ~savedArgs()
    {
        m_data = m_savedData;
        m_key = m_savedKey;
        m_keylen = m_savedKeylen;
        m_keynum = m_savedKeynum;
    }
};

}  // namespace

void nstable::setOwnerName(const char* name, char_qv mode)
{
    if (!name)
        name = "";
    const std::size_t len = std::strlen(name);
    // Eleven characters and the zero fill the 12-byte areas exactly; a twelfth would leave no room
    // for the zero.
    if (len > OWNERNAME_MAX)
    {
        m_stat = STATUS_TOO_LONG_OWNERNAME;
        return;
    }
    char data[OWNER_AREA_SIZE] = {};
    char key[OWNER_AREA_SIZE] = {};
    std::memcpy(data, name, len);
    std::memcpy(key, name, len);
    savedArgs saved(m_pdata, m_keybuf, m_keylen, m_keynum);
    m_pdata = data;
    m_keybuf = key;
    m_datalen = static_cast<uint_qv>(len + 1);
    m_keylen = static_cast<keylen_qv>(len + 1);
    m_keynum = mode;
    qorp(OP_SET_OWNER);
}

void nstable::clearOwnerName()
{
    qorp(OP_CLEAR_OWNER);
}

void nstable::stats(void* dataBuf, uint_qv len, bool estimate)
{
    char key[STAT_KEY_AREA_SIZE] = {};
    savedArgs saved(m_pdata, m_keybuf, m_keylen, m_keynum);
    m_pdata = dataBuf;
    m_datalen = len;
    m_keybuf = key;
    m_keylen = STAT_KEY_AREA_SIZE;
    m_keynum = estimate ? 1 : 0;
    qorp(OP_STAT);
}

uint_qv nstable::doRecordCount(bool estimate, bool /*fromCurrent*/)
{
    std::vector<unsigned char> block(STAT_BLOCK_SIZE, 0);
    stats(block.data(), STAT_BLOCK_SIZE, estimate);
    // A result of 0 can mean an empty table or a failed request; stat() tells them apart.
    if (m_stat)
        return 0;  // the block holds no reply
    std::uint32_t count;
    // Offset 6 is not a multiple of 4, so the value is copied out instead of read through a cast
    // pointer.
    std::memcpy(&count, block.data() + STAT_RECORD_COUNT_OFFSET, sizeof(count));
    return count;
}

ushort_qv nstable::recordLength()
{
    std::vector<unsigned char> block(STAT_BLOCK_SIZE, 0);
    stats(block.data(), STAT_BLOCK_SIZE, true);
    if (m_stat)
        return 0;
    // Low byte first: 0x2C and 0x01 give 300.
    return static_cast<ushort_qv>(block[0] | (block[1] << 8));
}

char* nstable::getCreateSql(char* retbuf, uint_qv* size)
{
    if (!isUseQuorvella())
    {
        m_stat = STATUS_NOSUPPORT_OP;
        return retbuf;
    }
    const uint_qv capacity = size ? *size : 0;
    // The call gets its own copy of the URI as key buffer, so anything written there cannot change
    // the stored one.
    std::vector<char> key(m_impl->uri, m_impl->uri + std::strlen(m_impl->uri) + 1);
    {
        savedArgs saved(m_pdata, m_keybuf, m_keylen, m_keynum);
        m_keybuf = key.data();
        m_keylen = static_cast<keylen_qv>(key.size());
        m_pdata = retbuf;
        m_datalen = capacity;
        m_keynum = SQL_SUBOP_CREATE_TABLE;
        qorp(OP_SERVER_SQL);
    }
    // The borrowed arguments are back by now, yet m_datalen still holds the reply length, because
    // savedArgs leaves it alone. A false result here counts as a failure, so the text is emptied
    // and *size set to 0 below.
    if (m_stat == 0 && capacity && !hvn::rtl::terminateReplyText(retbuf, capacity, m_datalen))
        m_stat = STATUS_BUFFERTOOSMALL;
    if (m_stat)
    {
        if (retbuf && capacity)
            retbuf[0] = 0;
        if (size)
            *size = 0;
    }
    else if (size)
        *size = m_datalen;
    return retbuf;
}

const hvn::db::blobHeader* nstable::getBlobHeader()
{
    const short_qv savedStat = m_stat;
    const uint_qv savedLen = m_datalen;  // the record's length stays for the caller
    void* savedData = m_pdata;
    std::uint64_t address = 0;
    m_pdata = &address;
    m_datalen = sizeof(address);
    qorp(OP_GET_BLOB);
    const bool ok = (m_stat == 0);
    m_pdata = savedData;
    m_datalen = savedLen;
    m_stat = savedStat;
    // The reply is an address in the 8-byte variable, and uintptr_t fits it to the platform's
    // pointer size. As m_stat has been restored, a null result is the sign of failure.
    return ok ? reinterpret_cast<const hvn::db::blobHeader*>(static_cast<std::uintptr_t>(address))
              : nullptr;
}

void nstable::indexRequest(ushort_qv op, bool lowerKeyNum)
{
    const char_qv savedKeynum = m_keynum;
    // With the flag set, key number 2 goes out as 2 - 128 = -126.
    if (lowerKeyNum)
        m_keynum = static_cast<char_qv>(m_keynum - INDEX_KEYNUM_BIAS);
    qorp(op);
    m_keynum = savedKeynum;
}

void nstable::doCreateIndex(bool specifyKeyNum)
{
    indexRequest(OP_BUILD_INDEX, specifyKeyNum);
}

void nstable::dropIndex(bool norenumber)
{
    indexRequest(OP_DROP_INDEX, norenumber);
}

void nstable::test_store(const char* text)
{
    if (!text)
        text = "";
    // Gives qorp a writable buffer, since m_pdata is not const. The zero is counted, so "abc" is
    // sent as 4 bytes.
    std::vector<char> data(text, text + std::strlen(text) + 1);
    m_stat = 0;
    m_keylen = m_keybuflen;
    void* saved = m_pdata;
    m_pdata = data.data();
    m_datalen = static_cast<uint_qv>(data.size());
    qorp(OP_TEST_STORE);
    m_pdata = saved;
}

void nstable::setTimestampMode(int mode)
{
    const char_qv savedKeynum = m_keynum;
    m_keynum = static_cast<char_qv>(mode);
    qorp(OP_SET_TIMESTAMP_MODE);
    m_keynum = savedKeynum;
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

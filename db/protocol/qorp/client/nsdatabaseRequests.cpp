// Database-level requests: create, drop, rename and swap tables, the
// directory, the versions and the CREATE VIEW text.  Each request stores its
// own status, also when a reconnection follows it.
#include "db/protocol/qorp/client/nsdatabase.h"

#include "db/protocol/qorp/client/nsdatabaseImpl.h"
#include "db/protocol/qorp/statusCodes.h"
#include "rtl/mbstring.h"

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

constexpr std::size_t DIRECTORY_AREA_SIZE = 128;
constexpr std::size_t VIEW_KEY_SIZE = 268;

// A writable copy of a text with its zero: the library may write the
// buffers it is given.
std::vector<char> writableText(const char* text)
{
    return std::vector<char>(text, text + std::strlen(text) + 1);
}

// The length of a key text, or false when it does not fit the 16-bit key
// length (a cut length would name another object).
bool keyLength(const char* text, std::size_t extra, keylen_qv& len)
{
    std::size_t n = std::strlen(text) + extra;
    if (n > std::numeric_limits<keylen_qv>::max())
        return false;
    len = static_cast<keylen_qv>(n);
    return true;
}

}  // namespace

bool nsdatabase::prepareTableUri(const char* uri, const char*& out)
{
    // No short path form here: the text is used as given.
    out = uri ? uri : "";
    if (std::strstr(out, "qorp://") && !setUseQuorvella())
    {
        m_stat = STATUS_REQUESTER_DEACTIVE;
        return false;
    }
    return true;
}

void nsdatabase::createRequest(void* data, uint_qv datalen, const char* key, bool keyWithZero,
                               char_qv keyNum)
{
    keylen_qv keylen;
    if (!keyLength(key, keyWithZero ? 1 : 0, keylen))
    {
        m_stat = STATUS_KEYBUFFERTOOSMALL;
        return;
    }
    std::vector<char> keybuf = writableText(key);
    unsigned char posblk[layout::POSBLK_SIZE] = {};
    short_qv stat = qorp(OP_CREATE, posblk, data, &datalen, keybuf.data(), keylen, keyNum);
    reconnectTest(stat);
    m_stat = stat;
}

void nsdatabase::createTable(fileSpec* spec, uint_qv len, const char* uri, short_qv mode)
{
    const char* name;
    if (prepareTableUri(uri, name))
        createRequest(spec, len, name, false, static_cast<char_qv>(mode));
}

void nsdatabase::dropTable(const char* uri)
{
    const char* name;
    if (prepareTableUri(uri, name))
        createRequest(nullptr, 0, name, true, CR_SUBOP_DROP);
}

void nsdatabase::swapTablename(const char* name1, const char* name2)
{
    std::vector<char> data = writableText(name1 ? name1 : "");
    createRequest(data.data(), static_cast<uint_qv>(data.size() - 1), name2 ? name2 : "", false,
                  CR_SUBOP_SWAPNAME);
}

void nsdatabase::rename(const char* oldUri, const char* newUri)
{
    const char* from;
    const char* to;
    if (!prepareTableUri(oldUri, from) || !prepareTableUri(newUri, to))
        return;
    std::vector<char> data = writableText(from);
    createRequest(data.data(), static_cast<uint_qv>(data.size() - 1), to, false, CR_SUBOP_RENAME);
}

void nsdatabase::readDatabaseDirectory(char* retbuf, uchar_qv size)
{
    char area[DIRECTORY_AREA_SIZE + 1] = {};  // one more byte keeps a full reply terminated
    short_qv stat = qorp(OP_DIRECTORY, nullptr, nullptr, nullptr, area,
                         static_cast<keylen_qv>(DIRECTORY_AREA_SIZE), 0);
    reconnectTest(stat);
    m_stat = stat;
    if (retbuf)
        rtl::mbCopy(retbuf, area, size, m_execCodepage);
}

void nsdatabase::getBtrVersion(btrVersions* vers, uchar_qv* posblk)
{
    if (!vers)
    {
        m_stat = STATUS_BUFFERTOOSMALL;
        return;
    }
    unsigned char scratch[layout::POSBLK_SIZE] = {};
    uint_qv datalen = sizeof(btrVersions);
    short_qv stat = qorp(OP_VERSION, posblk ? posblk : scratch, vers, &datalen, nullptr, 0, 0);
    reconnectTest(stat);
    m_stat = stat;

    // Every drive is local here: only a URI or a network path has a plug-in.
    if (!m_nsimpl->uriMode && std::strncmp(m_nsimpl->uri, "\\\\", 2) != 0)
    {
        std::memset(vers->version(2), 0, sizeof(btrVersion));
        return;
    }
    if (datalen / sizeof(btrVersion) == 2)
    {
        vers->versions[2].majorVersion = vers->versions[1].majorVersion;
        vers->versions[2].minorVersion = vers->versions[1].minorVersion;
        vers->versions[2].type = 'F';
    }
}

char* nsdatabase::getCreateViewSql(const char* name, char* retbuf, uint_qv* size)
{
    if (!isUseQuorvella())
    {
        m_stat = STATUS_NOSUPPORT_OP;
        return retbuf;
    }
    uint_qv capacity = size ? *size : 0;
    char base[MAX_URI_SIZE];
    std::string key = uriWithoutQuery(m_nsimpl->uri, base);
    key += "?dbfile=";
    key += name ? name : "";
    if (key.size() + 1 > VIEW_KEY_SIZE)
    {
        m_stat = STATUS_KEYBUFFERTOOSMALL;
        if (retbuf && capacity)
            retbuf[0] = 0;
        return retbuf;
    }
    std::vector<char> keybuf = writableText(key.c_str());
    uint_qv datalen = capacity;
    short_qv stat = qorp(OP_SERVER_SQL, nullptr, retbuf, &datalen, keybuf.data(),
                         static_cast<keylen_qv>(keybuf.size()), SQL_SUBOP_CREATE_VIEW);
    reconnectTest(stat);
    m_stat = stat;
    if (stat == 0 && capacity && !hvn::rtl::terminateReplyText(retbuf, capacity, datalen))
        m_stat = STATUS_BUFFERTOOSMALL;
    if (size)
        *size = datalen;
    if (m_stat && retbuf && capacity)
        retbuf[0] = 0;
    return retbuf;
}

char* uriWithoutQuery(const char* uri, char* buf)
{
    buf[0] = 0;
    if (!uri)
        return buf;
    const char* scheme = std::strstr(uri, "://");
    if (!scheme)
        return buf;
    const char* slash = std::strchr(scheme + 3, '/');
    if (!slash || !slash[1])
        return buf;
    std::size_t n = std::strcspn(uri, "?");
    if (n >= MAX_URI_SIZE)
        return buf;  // a cut URI could name another database
    std::memcpy(buf, uri, n);
    buf[n] = 0;
    return buf;
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

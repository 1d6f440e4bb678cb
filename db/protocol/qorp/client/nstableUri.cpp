// URI and path functions of the table handle.  Server URIs separate with
// "/" and keep it; local paths separate with "/" (and the backslash of
// names written elsewhere).
#include "db/protocol/qorp/client/nstable.h"

#include "db/protocol/qorp/client/nstableImpl.h"
#include "rtl/platform/paths.h"

#include <cstring>
#include <string>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

bool isServerUri(const std::string& s)
{
    return s.find("btrv://") != std::string::npos || s.find("qorp://") != std::string::npos;
}

// Drops "user@" of the authority and the password of the query.
std::string withoutCredentials(std::string s)
{
    std::size_t scheme = s.find("://");
    std::size_t authorityEnd = s.find('/', scheme + 3);
    std::size_t at = s.find('@', scheme + 3);
    if (at != std::string::npos && at < authorityEnd)
        s.erase(scheme + 3, at - (scheme + 3) + 1);
    std::size_t pwd = s.find("&pwd=");
    if (pwd != std::string::npos)
        s.erase(pwd);
    else if ((pwd = s.find("?pwd=")) != std::string::npos)
        s.erase(pwd + 1);
    return s;
}

void copyOut(const std::string& s, char* retbuf)
{
    std::size_t n = s.size() < TABLE_URI_SIZE ? s.size() : TABLE_URI_SIZE - 1;
    std::memcpy(retbuf, s.data(), n);
    retbuf[n] = 0;
}

}  // namespace

char* nstable::getDirURI(const char* uri, char* retbuf)
{
    std::string s = uri ? uri : "";
    const bool btrv = s.find("btrv://") != std::string::npos;
    const bool marked = isServerUri(s);
    s = marked ? withoutCredentials(s) : rtl::platform::absolutePath(s.c_str());
    const char* separators = marked ? "\\" : "/\\";

    std::size_t eq = s.rfind('=');
    if (eq != std::string::npos)
    {
        std::size_t sep = s.find_last_of("\\");
        if (btrv && sep != std::string::npos && sep > eq)
            s.erase(sep);
        else
            s.erase(eq + 1);
    }
    else
    {
        std::size_t q = s.rfind('?');
        if (q != std::string::npos)
            s.erase(q);
        else if (!marked)
        {
            std::size_t sep = s.find_last_of(separators);
            if (sep != std::string::npos)
                s.erase(sep == 0 ? 1 : sep);  // the root keeps its separator
        }
    }
    if (marked && s.find("dbfile=") == std::string::npos)
        s += (s.find('?') != std::string::npos) ? "dbfile=" : "?dbfile=";
    copyOut(s, retbuf);
    return retbuf;
}

char* nstable::getFileName(const char* uri, char* retbuf)
{
    std::string s = uri ? uri : "";
    const char* separators = isServerUri(s) ? "\\=" : "/\\=";
    std::size_t sep = s.find_last_of(separators);
    copyOut(sep == std::string::npos ? s : s.substr(sep + 1), retbuf);
    return retbuf;
}

bool nstable::existsFile(const char* path)
{
    return rtl::platform::pathExists(path);
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

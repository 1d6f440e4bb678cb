#include "db/protocol/qorp/client/databaseUri.h"

#include <cctype>
#include <cstring>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

const std::size_t PASSWORD_BUFFER = 260;

// Text that does not fit gives an empty string, not a cut one, which could name something else.
// The terminator counts: "abcd" needs a size of 5.
char* copyWhole(const std::string& part, char* buf, std::size_t size)
{
    if (!buf || !size)
        return buf;
    if (part.size() >= size) {
        buf[0] = 0;
        return buf;
    }
    std::memcpy(buf, part.data(), part.size());
    buf[part.size()] = 0;
    return buf;
}

/// The value behind `name` up to the first "&".
std::string queryValue(const char* uri, const char* name)
{
    if (!uri)
        return std::string();
    const char* p = std::strstr(uri, name);
    if (!p)
        return std::string();
    p += std::strlen(name);
    return std::string(p, std::strcspn(p, "&"));
}

}  // namespace

std::string databaseNameOf(const char* uri)
{
    if (!uri)
        return std::string();
    const char* scheme = std::strstr(uri, "://");
    if (!scheme)
        return std::string();
    const char* host = scheme + 3;
    const std::size_t hostEnd = std::strcspn(host, "/?");
    if (host[hostEnd] != '/')
        return std::string();
    const char* name = host + hostEnd + 1;
    std::string s(name, std::strcspn(name, "?"));
    if (!s.empty() && s.back() == '/')
        s.pop_back();
    return s;
}

std::string schemaTableOf(const char* uri)
{
    std::string s = queryValue(uri, "dbfile=");
    const std::size_t dot = s.rfind('.');
    // Only the last extension goes: "a.b.bdf" gives "a.b". A dot in first place is kept, or ".bdf"
    // would become empty.
    if (dot != std::string::npos && dot != 0)
        s.erase(dot);
    return s;
}

std::string passwordOf(const char* uri)
{
    return queryValue(uri, "pwd=");
}

char* databaseNameFromUri(const char* uri, char* buf, std::size_t size)
{
    return copyWhole(databaseNameOf(uri), buf, size);
}

char* schemaTableFromUri(const char* uri, char* buf, std::size_t size)
{
    return copyWhole(schemaTableOf(uri), buf, size);
}

// buf must hold PASSWORD_BUFFER bytes, as no size is passed.
char* passwordFromUri(const char* uri, char* buf)
{
    return copyWhole(passwordOf(uri), buf, PASSWORD_BUFFER);
}

// Cuts from the first "pwd=" in any letter case to the end, along with the "&" or "?" before it.
// Parameters behind the password are lost too.
std::string uriForDisplay(const char* uri)
{
    std::string s = uri ? uri : "";
    for (std::size_t i = 0; i + 4 <= s.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[i])) == 'p' &&
            std::tolower(static_cast<unsigned char>(s[i + 1])) == 'w' &&
            std::tolower(static_cast<unsigned char>(s[i + 2])) == 'd' && s[i + 3] == '=') {
            std::size_t cut = i;
            if (cut > 0 && (s[cut - 1] == '&' || s[cut - 1] == '?'))
                --cut;
            s.erase(cut);
            break;
        }
    }
    return s;
}

std::string localPathOfUri(const char* uri)
{
    static const char scheme[] = "btrv://";
    const std::size_t schemeLen = sizeof scheme - 1;
    if (!uri || std::strncmp(uri, scheme, schemeLen) != 0)
        return uri ? uri : "";
    const char* authority = uri + schemeLen;
    const std::size_t authorityLen = std::strcspn(authority, "/?");
    std::string host(authority, authorityLen);
    const std::size_t at = host.rfind('@');
    if (at != std::string::npos)
        host.erase(0, at + 1);
    // In a bracketed IPv6 host the port is sought behind "]", so "[::1]:80" loses ":80" but keeps
    // its inner colons.
    const std::size_t port = host.compare(0, 1, "[") == 0 ? host.find(']') + 1 : host.rfind(':');
    if (port != std::string::npos && port < host.size() && host[port] == ':')
        host.erase(port);
    if (!host.empty() && host != "localhost" && host != "127.0.0.1" && host != "[::1]")
        return std::string();
    const char* rest = authority + authorityLen;
    std::string path = "/" + std::string(rest, std::strcspn(rest, "?"));
    std::string file = queryValue(uri, "dbfile=");
    // A value made only of slashes becomes empty and adds nothing to the path.
    file.erase(0, file.find_first_not_of("/\\"));
    if (!file.empty()) {
        if (path.back() != '/')
            path += '/';
        path += file;
    }
    for (char& ch : path)
        if (ch == '\\')
            ch = '/';
    // The "/" put in front doubles the one already in the URI; the extra ones go, but a lone "/"
    // stays.
    while (path.size() > 1 && path[1] == '/')
        path.erase(0, 1);
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

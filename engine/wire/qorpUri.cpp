#include "engine/wire/qorpUri.h"

#include <cstdlib>

namespace hvn {
namespace engine {
namespace wire {

namespace {

bool parsePort(const std::string& text, unsigned short& port)
{
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    long v = std::strtol(text.c_str(), nullptr, 10);
    if (v < 1 || v > 65535)
        return false;
    port = static_cast<unsigned short>(v);
    return true;
}

/// The value of query key `name` ("name=" at the start or after "&"), up to
/// the next "&".
std::string queryValue(const std::string& query, const std::string& name)
{
    std::size_t at = 0;
    while (at <= query.size()) {
        std::size_t end = query.find('&', at);
        if (end == std::string::npos)
            end = query.size();
        if (query.compare(at, name.size() + 1, name + "=") == 0)
            return query.substr(at + name.size() + 1, end - at - name.size() - 1);
        at = end + 1;
    }
    return std::string();
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/// Decodes "%XX" escapes; false for a "%" without two hex digits, which
/// would otherwise stand for itself in one URI and for a byte in another.
bool percentDecode(std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        const int hi = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
        const int lo = hi >= 0 ? hexValue(text[i + 2]) : -1;
        if (lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    text.swap(out);
    return true;
}

/// Whether every part of the query is a "key=value" pair: a raw "&" in a
/// value leaves a part without "=".
bool wellFormedQuery(const std::string& query)
{
    std::size_t at = 0;
    while (at < query.size()) {
        std::size_t end = query.find('&', at);
        if (end == std::string::npos)
            end = query.size();
        if (end > at && query.find('=', at) >= end)
            return false;
        at = end + 1;
    }
    return true;
}

/// Splits host and port text; IPv6 addresses come in brackets.
bool splitHostPort(const std::string& text, std::string& host, std::string& portText)
{
    if (!text.empty() && text[0] == '[') {
        std::size_t close = text.find(']');
        if (close == std::string::npos)
            return false;
        host = text.substr(1, close - 1);
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':')
                return false;
            portText = text.substr(close + 2);
        }
        return !host.empty();
    }
    std::size_t colon = text.rfind(':');
    host = text.substr(0, colon);
    if (colon != std::string::npos)
        portText = text.substr(colon + 1);
    return !host.empty();
}

}  // namespace

bool parseQorpUri(const std::string& text, QorpUri& out, unsigned short defaultPort)
{
    static const std::string scheme = "qorp://";
    out = QorpUri();
    if (text.compare(0, scheme.size(), scheme) != 0)
        return false;
    std::string rest = text.substr(scheme.size());
    std::string query;
    std::size_t q = rest.find('?');
    if (q != std::string::npos) {
        query = rest.substr(q + 1);
        rest.resize(q);
    }
    std::size_t slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    if (slash != std::string::npos) {
        out.database = rest.substr(slash + 1);
        if (!out.database.empty() && out.database.back() == '/')
            out.database.pop_back();
    }
    // A raw "@", "/" or "?" in a user name, or "&" in the password, would
    // move text into another part: such URIs are refused, the characters
    // are written percent-encoded.
    std::size_t at = authority.find('@');
    if (at != authority.rfind('@') || out.database.find('@') != std::string::npos ||
        !wellFormedQuery(query))
        return false;
    if (at != std::string::npos) {
        out.user = authority.substr(0, at);
        authority.erase(0, at + 1);
        if (!percentDecode(out.user))
            return false;
    }
    if (!splitHostPort(authority, out.host, out.portText))
        return false;
    out.port = defaultPort;
    if (!out.portText.empty() && !parsePort(out.portText, out.port))
        return false;

    out.table = queryValue(query, "dbfile");
    std::size_t dot = out.table.rfind('.');
    if (dot != std::string::npos && dot > 0)
        out.table.resize(dot);
    out.password = queryValue(query, "pwd");
    return percentDecode(out.password);
}

bool parseHostPort(const std::string& text, std::string& host, unsigned short& port)
{
    std::string portText;
    if (!splitHostPort(text, host, portText))
        return false;
    return portText.empty() || parsePort(portText, port);
}

}  // namespace wire
}  // namespace engine
}  // namespace hvn

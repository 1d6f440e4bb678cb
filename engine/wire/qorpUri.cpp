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
    std::size_t at = authority.rfind('@');
    if (at != std::string::npos) {
        out.user = authority.substr(0, at);
        authority.erase(0, at + 1);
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
    return true;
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

#pragma once
// connectParams: which database a database manager opens, as a URI, the kind
// of schema store and the open mode.  Built from a ready URI or from its
// parts.  A text that does not fit the 260-byte URI, a missing part, or a
// user name or password that would change what the URI names gives an empty
// URI, so that opening fails instead of opening something else.  A plain
// value; the managers read it during the call that takes it.

#include "db/protocol/qorp/client/dbdef.h"
#include "db/protocol/qorp/qorpBase.h"

#include <cstdio>
#include <cstring>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

class connectParams
{
    char m_uri[260];
    short m_type;
    char m_mode;

    static bool equalsNoCase(const char* a, const char* b, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i) {
            char x = a[i], y = b[i];
            if (x >= 'a' && x <= 'z')
                x = char(x - 'a' + 'A');
            if (y >= 'a' && y <= 'z')
                y = char(y - 'a' + 'A');
            if (x != y)
                return false;
        }
        return true;
    }

    // A user name or password holding one of these would move the host, the
    // path or the query the URI names.
    static bool safePart(const char* s) { return !s || !std::strpbrk(s, "@/?&"); }

    void clear() { m_uri[0] = 0; }

    /// True when the URI's last characters are the value of its "pwd=".
    bool endsInPassword() const
    {
        const char* q = std::strchr(m_uri, '?');
        if (!q)
            return false;
        const char* pwd = nullptr;
        for (const char* p = q + 1; *p; ++p)
            if ((p[-1] == '?' || p[-1] == '&') && equalsNoCase(p, "PWD=", 4) &&
                std::strlen(p) >= 4)
                pwd = p;
        return pwd && !std::strchr(pwd, '&');
    }

public:
    connectParams(const char* protocol, const char* host, const char* dbname,
                  const char* schemaTable, const char* userName = nullptr,
                  const char* passwd = nullptr)
        : m_type(TYPE_SCHEMA_ZDF), m_mode(QV_OPEN_READONLY)
    {
        clear();
        if (!protocol || !host || !dbname)
            return;
        char query[260] = {};
        const char* ext = ".zdf";
        short type = TYPE_SCHEMA_ZDF;
        if (protocol[0] == 'b' && schemaTable) {
            if (!std::strcmp(schemaTable, "file") || !std::strcmp(schemaTable, "FILE")) {
                ext = ".ddf";
                type = TYPE_SCHEMA_DDF;
            }
            if (std::strstr(schemaTable, ".ddf") || std::strstr(schemaTable, ".DDF")) {
                type = TYPE_SCHEMA_DDF;
                ext = "";
            }
        }
        if (schemaTable && schemaTable[0]) {
            if (!std::strcmp(schemaTable, "quorvella_schema"))
                ext = "";
            const int n = std::snprintf(query, sizeof(query), "dbfile=%s%s", schemaTable, ext);
            if (n < 0 || n >= int(sizeof(query)))
                return;
            m_type = type;
        }
        int n;
        if (userName && userName[0]) {
            if (!safePart(userName) || !safePart(passwd)) {
                m_type = TYPE_SCHEMA_ZDF;
                return;
            }
            n = std::snprintf(m_uri, sizeof(m_uri), "%s://%s@%s/%s?%s&pwd=%s", protocol,
                              userName, host, dbname, query, passwd ? passwd : "");
        } else
            n = std::snprintf(m_uri, sizeof(m_uri), "%s://%s/%s?%s", protocol, host, dbname,
                              query);
        if (n < 0 || n >= int(sizeof(m_uri))) {
            clear();
            m_type = TYPE_SCHEMA_ZDF;
        }
    }

    explicit connectParams(const char* uri) : m_type(TYPE_SCHEMA_ZDF), m_mode(QV_OPEN_READONLY)
    {
        clear();
        if (!uri)
            return;
        const std::size_t len = std::strlen(uri);
        if (len >= sizeof(m_uri))
            return;
        std::memcpy(m_uri, uri, len + 1);
        if (len >= 6 && equalsNoCase(uri + len - 4, ".DDF", 4))
            m_type = TYPE_SCHEMA_DDF;
    }

    void setMode(char mode) { m_mode = mode; }

    /// Also rewrites the URI's ".zdf" or ".ddf" ending to match, unless that
    /// ending is part of the password.
    void setType(short type)
    {
        const std::size_t len = std::strlen(m_uri);
        if (type != m_type && len >= 4 && m_uri[len - 4] == '.' && !endsInPassword())
            std::memcpy(m_uri + len - 3, type ? "ddf" : "zdf", 3);
        m_type = type;
    }

    const char* uri() const { return m_uri; }
    char mode() const { return m_mode; }
    short type() const { return m_type; }
};

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

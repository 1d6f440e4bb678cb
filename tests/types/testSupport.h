#pragma once
// Helpers of the value-type tests: definition blocks as the schema store
// keeps them, bare field definitions, and a time zone set for one test.

#include "db/protocol/qorp/tabledef.h"
#include "tests/support/commaLocale.h"

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <string>

namespace qvtest {

struct freeBlock
{
    void operator()(hvn::db::protocol::qorp::tabledef* td) const { std::free(td); }
};
typedef std::unique_ptr<hvn::db::protocol::qorp::tabledef, freeBlock> defBlock;

/// The header, then the field and key arrays, in one allocation of exactly
/// size() bytes (the sanitizer sees any read past it).
inline defBlock makeDefBlock(int fields, int keys)
{
    using hvn::db::protocol::qorp::tabledef;
    std::size_t size = hvn::db::protocol::qorp::TABLEDEF_HEADER_SIZE + 124 * fields + 26 * keys;
    void* mem = std::calloc(1, size);
    tabledef* td = new (mem) tabledef();
    td->fieldCount = static_cast<std::uint16_t>(fields);
    td->keyCount = static_cast<std::uint8_t>(keys);
    td->setFielddefsPtr();
    td->setKeydefsPtr();
    return defBlock(td);
}

inline hvn::db::protocol::qorp::fielddef makeField(std::uint8_t type, std::uint16_t len,
                                                   std::uint8_t decimals = 0)
{
    hvn::db::protocol::qorp::fielddef fd = hvn::db::protocol::qorp::fielddef();
    fd.type = type;
    fd.len = len;
    fd.decimals = decimals;
    return fd;
}

/// Sets TZ for its lifetime and puts the old one back.
class timeZone
{
public:
    explicit timeZone(const char* tz)
    {
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (old)
            m_old = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~timeZone()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    std::string m_old;
};

}  // namespace qvtest

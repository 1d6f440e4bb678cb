// Fuzzing the query string: any text either parses or throws the tokenizer's
// error and leaves the query as it was; under the sanitizers nothing reads or
// writes out of bounds.
#include "db/protocol/qorp/client/query.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

using hvn::db::protocol::qorp::client::query;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the escaping; the text stops at a zero byte.
    const bool autoEscape = data[0] & 1;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    query q;
    q.select("kept").where("k", "=", "v");
    const std::string before = q.toString();
    try
    {
        q.queryString(text.c_str(), autoEscape);
    }
    catch (const std::runtime_error&)
    {
        if (before != q.toString())
            std::abort();
        return 0;
    }
    // The written text parses again, or fails the same orderly way (names
    // are written unescaped).
    const std::string written = q.toString();
    query again;
    try
    {
        again.queryString(written.c_str());
    }
    catch (const std::runtime_error&)
    {
    }
    return 0;
}

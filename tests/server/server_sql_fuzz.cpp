// libFuzzer target for the CREATE TABLE parser: any text gives a status; a
// statement that reads gives an image the engine takes, whose own text
// reads back to an image of the same size.
#include <cstddef>
#include <cstdint>
#include <string>

#include "db/protocol/qorp/tabledef.h"
#include "engine/core/definition.h"
#include "engine/server/sqlCreate.h"

using namespace hvn::engine;
namespace qorp = hvn::db::protocol::qorp;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    server::SqlCreateTable out;
    const short st = server::parseCreateTable(reinterpret_cast<const char*>(data), size, out);
    if (st != 0) {
        if (st != server::SQL_PARSE_ERROR || !out.image.empty())
            __builtin_trap();
        return 0;
    }
    FileSpec spec;
    // A statement may name keys the engine refuses (a long value in a key);
    // an image it takes must give a text that reads back.
    if (!decodeDefinition(out.image.data(), out.image.size(), spec))
        return 0;
    qorp::tabledef& def = *reinterpret_cast<qorp::tabledef*>(out.image.data());
    def.setFielddefsPtr();
    def.setKeydefsPtr();
    std::string text;
    if (!server::createTableText(def, text))
        return 0;
    server::SqlCreateTable again;
    if (server::parseCreateTable(text.data(), text.size(), again) != 0 || again.image.size() != out.image.size())
        __builtin_trap();
    return 0;
}

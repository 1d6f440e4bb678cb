#include "engine/server/options.h"

#include <cstdlib>

#include "db/protocol/qorp/sharedLayout.h"

namespace hvn {
namespace engine {
namespace server {

namespace {

bool parseNumber(const std::string& text, unsigned long max, unsigned long& out)
{
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::strtoul(text.c_str(), nullptr, 10);
    return out <= max;
}

}  // namespace

bool parseOptions(int argc, char** argv, Options& out, std::string& error)
{
    out = Options();
    out.port = hvn::db::layout::QORP_DEFAULT_PORT;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (i + 1 >= argc) {
            error = "missing value after " + name;
            return false;
        }
        const std::string value = argv[++i];
        unsigned long n = 0;
        if (name == "--data") {
            out.dataDir = value;
        } else if (name == "--port") {
            if (!parseNumber(value, 65535, n)) {
                error = "bad port: " + value;
                return false;
            }
            out.port = static_cast<unsigned short>(n);
        } else if (name == "--bind") {
            out.bind = value;
        } else if (name == "--user") {
            out.user = value;
        } else if (name == "--password-file") {
            out.passwordFile = value;
        } else if (name == "--lock-wait-timeout") {
            if (!parseNumber(value, 3600, n)) {
                error = "bad lock-wait timeout: " + value;
                return false;
            }
            out.lockWaitSeconds = static_cast<unsigned>(n);
        } else if (name == "--server-type") {
            if (value != "M" && value != "A") {
                error = "bad server type (M or A): " + value;
                return false;
            }
            out.serverType = value[0];
        } else {
            error = "unknown option " + name;
            return false;
        }
    }
    if (out.dataDir.empty()) {
        error = "--data DIR is required";
        return false;
    }
    if (!out.passwordFile.empty() && out.user.empty()) {
        error = "--password-file needs --user";
        return false;
    }
    return true;
}

}  // namespace server
}  // namespace engine
}  // namespace hvn

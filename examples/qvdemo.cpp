// qvdemo: binds a call entry through a database handle, prints the module
// versions it reports and the status text of opening a table that does not
// exist.  Exits 1 when no library can be bound.

#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/client/nstable.h"
#include "rtl/exception.h"

#include <cstdio>
#include <filesystem>
#include <string>

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;

namespace {

// The smallest concrete table handle: no record image of its own.
class rawTable : public nstable
{
public:
    explicit rawTable(nsdatabase* db) : nstable(db)
    {
        setData(m_record);
        setBuflen(sizeof(m_record));
        setKeybuf(m_key);
        setKeybuflen(sizeof(m_key));
    }
    ~rawTable() override {}
    void writeRecordData() override {}
    void onReadAfter() override {}

private:
    char m_record[1024] = {};
    char m_key[256] = {};
};

void printVersions(nsdatabase& db)
{
    btrVersions vers = {};
    db.getBtrVersion(&vers, nullptr);
    std::printf("version request: status %d\n", db.stat());
    static const char* const roles[] = {"client", "engine or server", "server plug-in"};
    for (int i = 0; i < 3; ++i)
    {
        const btrVersion& v = vers.versions[i];
        if (v.majorVersion == 0 && v.minorVersion == 0 && v.type == 0)
            continue;
        char shortText[22];
        std::printf("  %-16s %u.%u type '%c': %s (%s)\n", roles[i], unsigned(v.majorVersion),
                    unsigned(v.minorVersion), v.type ? v.type : ' ', v.moduleTypeString(),
                    v.moduleVersionShortString(shortText));
    }
}

}  // namespace

int main()
{
    nsdatabase* db;
    try
    {
        db = new nsdatabase();
    }
    catch (const hvn::rtl::exception& e)
    {
        const std::string* msg = hvn::rtl::getMsg(e);
        const int* code = hvn::rtl::getCode(e);
        std::printf("status %d: %s", code ? *code : 0, msg ? msg->c_str() : "");
        std::printf("qvdemo: neither an engine nor the call library could be loaded.\n");
        return 1;
    }
    std::printf("bound entry: %s\n", db->isUseQuorvella() ? "call library" : "engine");
    printVersions(*db);

    std::string missing =
        (std::filesystem::temp_directory_path() / "qvdemo-no-such-table.dat").string();
    rawTable* tb = new rawTable(db);
    tb->open(missing.c_str(), QV_OPEN_READONLY);
    char text[1024] = "";
    std::printf("open %s: status %d\n%s\n", missing.c_str(), tb->stat(), tb->statMsg(text));
    tb->release();
    db->release();
    return 0;
}

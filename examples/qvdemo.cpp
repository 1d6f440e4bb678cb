// qvdemo: binds a call entry through a database handle and prints the module
// versions it reports.  On the local engine it then creates a table in a
// temporary folder, inserts a few records, reads them back in key order and
// shows the status text of a failed request.  Exits 1 when no library can be
// bound, or when a step fails.

#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/client/nstable.h"
#include "rtl/exception.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;

namespace {

#pragma pack(push, 1)
struct person
{
    std::int32_t id;
    char name[24];
};
#pragma pack(pop)

// The create specification of the engine: a 16-byte header (record length,
// page size, key count, ...) and one 16-byte block per key segment
// (position from 1, length, flags, ..., extended type at byte 10).
std::vector<unsigned char> personSpec()
{
    std::vector<unsigned char> spec(32, 0);
    auto put16 = [&spec](std::size_t at, unsigned v) {
        spec[at] = static_cast<unsigned char>(v & 0xFF);
        spec[at + 1] = static_cast<unsigned char>(v >> 8);
    };
    put16(0, sizeof(person));
    put16(2, 4096);
    put16(4, 1);        // one key
    put16(16, 1);       // on the id
    put16(18, 4);
    put16(20, 0x0100);  // extended type
    spec[26] = 1;       // integer
    return spec;
}

// The smallest concrete table handle: one record image, key 0 on the id.
class personTable : public nstable
{
public:
    explicit personTable(nsdatabase* db) : nstable(db)
    {
        setData(std::calloc(1, sizeof(person)));
        setBuflen(sizeof(person));
        setKeybuf(m_key);
        setKeybuflen(sizeof(m_key));
    }
    ~personTable() override { std::free(m_pdata); }
    person& rec() { return *static_cast<person*>(m_pdata); }
    void writeRecordData() override {}
    void onReadAfter() override {}
    keylen_qv writeKeyData() override
    {
        std::memcpy(m_key, &rec().id, sizeof(rec().id));
        return sizeof(rec().id);
    }

private:
    char m_key[255] = {};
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

bool report(const char* step, short stat)
{
    std::printf("%-28s status %d\n", step, stat);
    return stat == 0;
}

// Creates, fills, reads and drops a table in folder; false when a step fails.
bool tableDemo(nsdatabase& db, const std::string& folder)
{
    const std::string path = folder + "/people.dat";
    std::vector<unsigned char> spec = personSpec();
    db.createTable(reinterpret_cast<fileSpec*>(spec.data()), static_cast<uint_qv>(spec.size()),
                   path.c_str(), 0);
    if (!report("create people.dat", db.stat()))
        return false;

    personTable* tb = new personTable(&db);
    tb->open(path.c_str());
    bool ok = report("open", tb->stat());
    static const struct
    {
        int id;
        const char* name;
    } people[] = {{3, "Carol"}, {1, "Alice"}, {2, "Bob"}};
    for (const auto& p : people)
    {
        if (!ok)
            break;
        tb->rec().id = p.id;
        std::snprintf(tb->rec().name, sizeof(tb->rec().name), "%s", p.name);
        tb->insert();
        ok = report((std::string("insert ") + p.name).c_str(), tb->stat());
    }
    if (ok)
    {
        std::printf("records in key order:\n");
        int shown = 0;
        for (tb->seekFirst(); tb->stat() == 0 && shown < 10; tb->seekNext(), ++shown)
            std::printf("  %d %s\n", tb->rec().id, tb->rec().name);
        ok = tb->stat() == STATUS_EOF;
        std::printf("record count: %u\n", tb->recordCount());
    }
    tb->close();
    tb->release();

    // A failed request and its status text.
    personTable* missing = new personTable(&db);
    missing->open((folder + "/no-such-table.dat").c_str(), QV_OPEN_READONLY);
    char text[1024] = "";
    std::printf("open no-such-table.dat: status %d\n%s\n", missing->stat(), missing->statMsg(text));
    missing->release();

    db.dropTable(path.c_str());
    return report("drop people.dat", db.stat()) && ok;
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

    bool ok = true;
    if (!db->isUseQuorvella())
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qvdemo-XXXXXX").string();
        if (::mkdtemp(&tmpl[0]))
        {
            ok = tableDemo(*db, tmpl);
            std::error_code ec;
            std::filesystem::remove_all(tmpl, ec);
        }
        else
            ok = report("make a temporary folder", -1);
    }
    db->release();
    return ok ? 0 : 1;
}

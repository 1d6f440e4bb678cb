// qvdemo: the class library on the embedded engine.  Binds the call entry
// through a database handle, prints the versions it reports, then creates a
// table file, inserts records, reads them back by each key and in physical
// order, changes and deletes one, and drops the file again.
//
// Usage: qvdemo [folder]   (default: a folder under the system's temp folder)

#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/client/nstable.h"
#include "db/protocol/qorp/fieldTypes.h"
#include "rtl/exception.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;

namespace {

// The record of the demo table: key 0 is the unique id, key 1 the city
// (duplicates allowed, case-insensitive).
#pragma pack(push, 1)
struct customer
{
    std::uint32_t id;
    char name[24];
    char city[16];
};
#pragma pack(pop)

// The create spec: the header and one block per key segment.
struct demoFileSpec
{
    fileSpec header;
    hvn::db::layout::keySpec keys[2];
};
static_assert(sizeof(demoFileSpec) == 16 + 2 * 16, "header and two segments");

// Key segment flags of the create spec.
constexpr std::uint16_t KEY_DUPLICATES = 0x0001;
constexpr std::uint16_t KEY_MODIFIABLE = 0x0002;
constexpr std::uint16_t KEY_EXTENDED_TYPE = 0x0100;
constexpr std::uint16_t KEY_CASE_INSENSITIVE = 0x0400;

// A table handle over one customer record.  The data buffer comes from the C
// heap because a bookmark read may grow it.
class customerTable : public nstable
{
public:
    explicit customerTable(nsdatabase* db) : nstable(db)
    {
        setData(std::calloc(1, sizeof(customer)));
        setBuflen(sizeof(customer));
        setKeybuf(m_key);
        setKeybuflen(sizeof(m_key));
    }
    ~customerTable() override { std::free(m_pdata); }

    customer& rec() { return *static_cast<customer*>(m_pdata); }

    void set(std::uint32_t id, const char* name, const char* city)
    {
        std::memset(&rec(), 0, sizeof(customer));
        rec().id = id;
        std::strncpy(rec().name, name, sizeof(rec().name) - 1);
        std::strncpy(rec().city, city, sizeof(rec().city) - 1);
    }

    void print(const char* how)
    {
        std::printf("  %-14s %3u  %-12s %s\n", how, unsigned(rec().id), rec().name, rec().city);
    }

protected:
    void writeRecordData() override { setDatalen(sizeof(customer)); }
    void onReadAfter() override {}
    // The key image of the current key number, taken from the record.
    keylen_qv writeKeyData() override
    {
        if (keyNum() == 0)
        {
            std::memcpy(m_key, &rec().id, sizeof(rec().id));
            return sizeof(rec().id);
        }
        std::memcpy(m_key, rec().city, sizeof(rec().city));
        return sizeof(rec().city);
    }

private:
    unsigned char m_key[64] = {};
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

demoFileSpec customerSpec()
{
    demoFileSpec spec = {};
    spec.header.recLen = sizeof(customer);
    spec.header.pageSize = 4096;
    spec.header.indexCount = 2;
    spec.keys[0] = {1, sizeof(customer::id), KEY_EXTENDED_TYPE, 0, ft_uinteger, 0, 0, 0, 0};
    spec.keys[1] = {std::uint16_t(offsetof(customer, city) + 1), sizeof(customer::city),
                    KEY_EXTENDED_TYPE | KEY_DUPLICATES | KEY_MODIFIABLE | KEY_CASE_INSENSITIVE,
                    0, ft_string, 0, 0, 0, 0};
    return spec;
}

// Prints the status text of a failed step and tells the caller to stop.
bool failed(nstable& tb, const char* what)
{
    if (tb.stat() == 0)
        return false;
    char text[1024] = "";
    std::printf("%s: status %d\n%s\n", what, tb.stat(), tb.statMsg(text));
    return true;
}

int runDemo(nsdatabase& db, const std::string& path)
{
    demoFileSpec spec = customerSpec();
    db.createTable(&spec.header, sizeof(spec), path.c_str(), 0);
    std::printf("create %s: status %d\n", path.c_str(), db.stat());
    if (db.stat())
        return 1;

    customerTable* tb = new customerTable(&db);
    int rc = 1;
    do
    {
        tb->open(path.c_str());
        if (failed(*tb, "open"))
            break;

        static const struct { std::uint32_t id; const char* name; const char* city; } rows[] = {
            {30, "Mara Ilves", "Tallinn"}, {10, "Joel Varga", "Porto"},
            {50, "Ines Dorn", "tallinn"},  {20, "Ada Kovac", "Lyon"},
            {40, "Theo Brandt", "Porto"},
        };
        tb->setKeyNum(0);
        for (const auto& r : rows)
        {
            tb->set(r.id, r.name, r.city);
            tb->insert();
            if (failed(*tb, "insert"))
                break;
        }
        std::printf("inserted %u records\n", tb->recordCount(false));

        std::printf("by id (key 0):\n");
        for (tb->seekFirst(); tb->stat() == 0; tb->seekNext())
            tb->print("seek");
        std::printf("by city (key 1, case-insensitive, duplicates in insertion order):\n");
        tb->setKeyNum(1);
        for (tb->seekFirst(); tb->stat() == 0; tb->seekNext())
            tb->print("seek");
        std::printf("in physical order:\n");
        for (tb->stepFirst(); tb->stat() == 0; tb->stepNext())
            tb->print("step");

        std::printf("get equal, change and delete:\n");
        tb->setKeyNum(0);
        tb->rec().id = 20;
        tb->seek();
        if (failed(*tb, "seek 20"))
            break;
        tb->print("found");
        std::strcpy(tb->rec().city, "Marseille");
        tb->update();
        if (failed(*tb, "update"))
            break;
        tb->seek();
        tb->print("changed");
        tb->rec().id = 40;
        tb->seek();
        tb->del();
        if (failed(*tb, "delete"))
            break;
        tb->rec().id = 40;
        tb->seek();
        std::printf("  get equal 40 after delete: status %d (not found)\n", tb->stat());
        std::printf("records now: %u\n", tb->recordCount(false));
        tb->close();
        rc = failed(*tb, "close") ? 1 : 0;
    } while (false);
    tb->release();

    db.dropTable(path.c_str());
    std::printf("drop: status %d\n", db.stat());
    return rc;
}

}  // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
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

    fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "qvdemo";
    std::error_code ec;
    fs::create_directories(folder, ec);
    fs::path file = folder / "customers.dat";
    fs::remove(file, ec);  // left over from an interrupted run

    int rc = runDemo(*db, file.string());
    db->release();
    return rc;
}

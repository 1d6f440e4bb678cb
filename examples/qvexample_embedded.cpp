// A table on the embedded engine: create a table file, insert three records
// in one transaction, read one by its key and all in key order, and print
// the status text of a failed insert (a duplicate key).
//
// Usage: qvexample_embedded FOLDER

#include "notes.h"

#include "rtl/exception.h"

#include <string>

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: qvexample_embedded FOLDER\n");
        return 2;
    }
    const std::string path = std::string(argv[1]) + "/notes.dat";

    nsdatabase* db;
    try
    {
        db = new nsdatabase();  // binds the engine library, loaded by name
    }
    catch (const hvn::rtl::exception& e)
    {
        std::printf("no engine library: status %d\n", *hvn::rtl::getCode(e));
        return 1;
    }

    noteSpec spec = noteTableSpec();
    db->createTable(&spec.file, sizeof(spec), path.c_str(), 0);
    std::printf("create: status %d\n", db->stat());

    noteTable* tb = new noteTable(db);
    tb->open(path.c_str());
    int rc = tb->failed("open") ? 1 : 0;

    static const note notes[] = {{3, "water the plants"}, {1, "buy bread"}, {2, "call Ana"}};
    db->beginTrn(SINGLELOCK_READ_COMMITED);
    for (const note& n : notes)
    {
        tb->rec() = n;
        tb->insert();
        if (tb->failed("insert"))
            break;
    }
    if (tb->stat() == 0)
        db->endTrn();
    else
        db->abortTrn();
    std::printf("commit: status %d\n", db->stat());

    tb->rec().id = 2;
    tb->seek();  // get equal on key 0
    if (!tb->failed("read id 2"))
        std::printf("id 2: %s\n", tb->rec().text);

    std::printf("in key order:\n");
    for (tb->seekFirst(); tb->stat() == 0; tb->seekNext())
        std::printf("  %u %s\n", unsigned(tb->rec().id), tb->rec().text);

    tb->rec() = note{1, "a second id 1"};
    tb->insert();
    tb->failed("insert id 1 again");

    tb->close();
    tb->release();
    db->dropTable(path.c_str());
    db->release();
    return rc;
}

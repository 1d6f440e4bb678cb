// A table on a qvserver: create the database "notes" on the server, create
// a table in it, insert two records in one transaction and read them back
// in key order, then drop the table.  Every request names the server by a
// qorp:// URI; user name and password are percent-encoded into it.
//
// Usage: qvexample_server HOST[:PORT] [USER]
// With a user, the password is the first line of the standard input (so
// that it shows in no process list).

#include "notes.h"

#include "rtl/exception.h"

#include <cctype>
#include <iostream>
#include <string>

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;

namespace {

// Characters other than letters, digits and "-._~" as %XX.
std::string percentEncoded(const std::string& s)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s)
    {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~')
            out += static_cast<char>(c);
        else
            out += {'%', hex[c >> 4], hex[c & 15]};
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3)
    {
        std::fprintf(stderr, "usage: qvexample_server HOST[:PORT] [USER] (password on standard input)\n");
        return 2;
    }
    std::string user, pwd;
    if (argc == 3)
    {
        std::getline(std::cin, pwd);
        // qorp://[user@]host[:port]/database?dbfile=table[&pwd=password]
        user = percentEncoded(argv[2]) + "@";
        pwd = "&pwd=" + percentEncoded(pwd);
    }
    const std::string table = "qorp://" + user + argv[1] + "/notes?dbfile=notes" + pwd;

    nsdatabase* db;
    try
    {
        db = new nsdatabase();
    }
    catch (const hvn::rtl::exception& e)
    {
        std::printf("no call library: status %d\n", *hvn::rtl::getCode(e));
        return 1;
    }
    // A qorp:// URI switches the handle to the call library.  The database
    // comes first (status 59: it exists already), then the table.
    db->createTable(nullptr, 0, table.c_str(), CR_SUBOP_CREATE_DBONLY);
    std::printf("create database: status %d\n", db->stat());
    noteSpec spec = noteTableSpec();
    db->createTable(&spec.file, sizeof(spec), table.c_str(), 0);
    std::printf("create table: status %d\n", db->stat());

    noteTable* tb = new noteTable(db);
    tb->open(table.c_str());
    int rc = tb->failed("open") ? 1 : 0;

    db->beginTrn(SINGLELOCK_READ_COMMITED);
    tb->rec() = note{20, "from the server"};
    tb->insert();
    tb->rec() = note{10, "first by key"};
    tb->insert();
    if (tb->failed("insert"))
        db->abortTrn();
    else
        db->endTrn();
    std::printf("commit: status %d\n", db->stat());

    std::printf("in key order:\n");
    for (tb->seekFirst(); tb->stat() == 0; tb->seekNext())
        std::printf("  %u %s\n", unsigned(tb->rec().id), tb->rec().text);

    tb->close();
    tb->release();
    db->dropTable(table.c_str());
    std::printf("drop table: status %d\n", db->stat());
    db->release();
    return rc;
}

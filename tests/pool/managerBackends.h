/*
 * Gives each test a new database "shop" with an empty table "users", either on a server process of
 * its own or as a schema file in a temporary folder. SetUp asks serverSide which one to build,
 * creates schema and table through a database object that it releases again, and leaves the URI or
 * path in uri. From that, params makes the parameters a test opens the database with, so it is of
 * use only after SetUp. A derived fixture with its own SetUp has to call this one first.
 */
#pragma once
// Test support: the database "shop" with the table "users" (id, name) on a
// server process of the test's own, or in a schema file of the local engine
// in a temporary folder; the connection parameters that open it.

#include <gtest/gtest.h>

#include "db/protocol/qorp/client/connectParams.h"
#include "db/protocol/qorp/client/database.h"
#include "tests/schema/schemaSupport.h"
#include "tests/server/serverProcess.h"

#include <string>

namespace qvtest {

enum managerBackend { onServer, onEngine };

// googletest puts this text into the test name and takes only letters, digits and underscores
// there.
inline std::string backendName(const ::testing::TestParamInfo<managerBackend>& info)
{
    return info.param == onServer ? "Server" : "Engine";
}

class backendTest : public ::testing::TestWithParam<managerBackend>
{
protected:
    // Declared before the server because members are destroyed in reverse order: the server object
    // goes first, then the folder it was started on.
    TempDir dir;
    ServerProcess server;
    std::string uri;

    bool serverSide() const
    {
        const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
        // value_param() is null for a test written with TEST_F. GetParam may not be called there,
        // so the null check has to come first, and such tests run on the server.
        return !t->value_param() ? true : GetParam() == onServer;
    }

    void SetUp() override
    {
        using namespace hvn::db::protocol::qorp;
        using namespace hvn::db::protocol::qorp::client;
        database* db = database::create();
        ASSERT_NE(nullptr, db);
        if (serverSide()) {
            ASSERT_TRUE(server.start(dir.path()));
            uri = server.uri("shop");
            db->create(uri.c_str());
            ASSERT_EQ(0, db->stat());
            ASSERT_TRUE(db->open(uri.c_str(), TYPE_SCHEMA_ZDF, QV_OPEN_NORMAL)) << db->stat();
            ASSERT_TRUE(db->createTable("CREATE TABLE users (id INT NOT NULL, name VARCHAR(20) NOT NULL, "
                                        "PRIMARY KEY (id)) DEFAULT CHARSET=utf8mb4"))
                << db->stat();
        } else {
            uri = dir.path() + "/shop.bdf";
            db->create(uri.c_str());
            ASSERT_EQ(0, db->stat());
            db->release();
            db = database::create();
            ASSERT_TRUE(db->open(uri.c_str(), TYPE_SCHEMA_ZDF, QV_OPEN_NORMAL)) << db->stat();
            ASSERT_EQ(0, addTable(*db->dbDef(), 1, "users",
                                  {{"id", ft_integer, 4, 0}, {"name", ft_zstring, 20, 0}}, {{{0, 0}}}));
        }
        db->release();
    }

    hvn::db::protocol::qorp::client::connectParams params() const
    {
        hvn::db::protocol::qorp::client::connectParams p(uri.c_str());
        p.setMode(hvn::db::protocol::qorp::QV_OPEN_NORMAL);
        return p;
    }
};

}  // namespace qvtest

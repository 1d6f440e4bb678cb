#pragma once
// Test support: a server of its own with the database "shop" (and its
// schema table name reserved), one connection of the call library to it.

#include <gtest/gtest.h>

#include "remoteSupport.h"

namespace qvtest {

class ShopServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start(dir.path(), 0, {"--lock-wait-timeout", "1"}));
        ASSERT_EQ(0, connection(id, server.uri("shop"), CONNECT));
        ASSERT_EQ(0, createDatabase(id, server.uri("shop", "dbfile=quorvella_schema")));
    }
    void TearDown() override { plain(id, OP_STOP); }

    std::string uri(const std::string& table) { return server.uri("shop", "dbfile=" + table); }

    /// Operation 14 with a definition image (key number 1: an existing
    /// table stays).
    short createFrom(const std::string& table, const std::vector<unsigned char>& image)
    {
        std::vector<unsigned char> data = image;
        std::string key = uri(table);
        unsigned int len = static_cast<unsigned int>(data.size());
        unsigned char pb[128] = {};
        return callEntry()(OP_CREATE, pb, data.data(), &len, &key[0], static_cast<unsigned short>(key.size()), 1,
                           id.bytes);
    }

    TempDir dir;
    ServerProcess server;
    ClientId id{1};
};

}  // namespace qvtest

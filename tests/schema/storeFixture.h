#pragma once
// Fixture of the schema-store tests over the in-memory schema table: the
// store's entry installed, a database handle on it.

#include "db/protocol/qorp/client/nsdatabase.h"
#include "tests/schema/memoryStore.h"

#include <gtest/gtest.h>

namespace qvtest {

class storeTest : public ::testing::Test
{
protected:
    memoryStore* mem = nullptr;
    hvn::db::protocol::qorp::client::nsdatabase* db = nullptr;

    void SetUp() override
    {
        mem = &memoryStore::reset();
        g_enableAutoReconnect = false;
        db = new hvn::db::protocol::qorp::client::nsdatabase();
    }
    void TearDown() override { db->release(); }
};

}  // namespace qvtest

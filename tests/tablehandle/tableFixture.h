#pragma once
// Fixture of the table-handle tests: a database handle on the scripted
// entries and table handles on it that the fixture deletes.

#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/statusCodes.h"
#include "tests/support/handles.h"
#include "tests/support/scriptedEntry.h"
#include "tests/support/testTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace qvtest {

class TableHandle : public ::testing::Test
{
protected:
    handlePtr db;
    std::vector<testTable*> tables;

    void SetUp() override
    {
        script::install();
        g_enableAutoReconnect = false;
        db.reset(new hvn::db::protocol::qorp::client::nsdatabase());
        script::clear();
    }
    void TearDown() override
    {
        g_enableAutoReconnect = false;
        for (testTable* t : tables)
            if (hvn::db::protocol::qorp::client::nstable::test(t))
                delete t;
        db.reset();
        hvn::db::protocol::qorp::client::setQvrllaEntryPoint(&callLibraryEntry);
    }
    testTable* newTable(hvn::db::protocol::qorp::client::nsdatabase* on = nullptr)
    {
        tables.push_back(new testTable(on ? on : db.get()));
        return tables.back();
    }
    /// A table opened with a reply of 0; the recorded calls are cleared.
    testTable* openTable(const char* uri = "t1.dat", char mode = 0,
                         hvn::db::protocol::qorp::client::nsdatabase* on = nullptr)
    {
        testTable* t = newTable(on);
        script::clear();
        t->open(uri, mode);
        EXPECT_EQ(0, t->stat());
        script::clear();
        return t;
    }
    /// Switches the handle to the call library, keeping the default lock
    /// waits of the engine.
    void onCallLibrary()
    {
        ASSERT_TRUE(db->setUseQuorvella());
        db->setLockWaitCount(10);
        db->setLockWaitTime(100);
    }
};

}  // namespace qvtest

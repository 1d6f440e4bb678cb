// Which library a new database handle binds, built once per situation: the
// stand-in libraries answer the version request with their own mark (7 for
// W3Btrv7, 32 for WBtrv32, 38 for the call library).

#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/statusCodes.h"
#include "rtl/exception.h"
#include "rtl/platform/platform.h"
#include "tests/support/handles.h"

#include <gtest/gtest.h>

#include <memory>

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;
using qvtest::handlePtr;

namespace {

[[maybe_unused]] int versionMark(nsdatabase& db)
{
    btrVersions v = {};
    db.getBtrVersion(&v, nullptr);
    EXPECT_EQ(0, db.stat());
    return v.versions[0].majorVersion;
}

// Serves as a function to register; it hands the host back unchanged and ignores its other
// arguments.
[[maybe_unused]] const char* resolve(const char* host, const char*, char*, unsigned int&)
{
    return host;
}

}  // namespace

#if EXPECT_MARK == 0

TEST(EngineLoading, NothingFoundThrowsStatus200)
{
    try
    {
        nsdatabase db;
        FAIL() << "a handle was made without any library";
    }
    catch (const hvn::rtl::exception& e)
    {
        ASSERT_NE(nullptr, hvn::rtl::getCode(e));
        EXPECT_EQ(ERROR_LOAD_CLIBRARY, *hvn::rtl::getCode(e));
        ASSERT_NE(nullptr, hvn::rtl::getMsg(e));
        // Position 0 means the message starts with this line; more text may follow it.
        EXPECT_EQ(0u, hvn::rtl::getMsg(e)->find("Can't load C Interface library\n"));
        // For the one who installs: what was tried and the loader's reason.
        const std::string* tried = boost::get_error_info<hvn::rtl::errLibraries>(e);
        ASSERT_NE(nullptr, tried);
        EXPECT_EQ("libW3Btrv7.so, libWBtrv32.so, libqvcall_32_3_8.so", *tried);
        const std::string* why = boost::get_error_info<hvn::rtl::errLoadError>(e);
        ASSERT_NE(nullptr, why);
        EXPECT_NE(std::string::npos, why->find("libqvcall_32_3_8.so")) << *why;
    }
    // A failed construction must leave both entry points null, so the functions that need the call
    // library report its absence too.
    EXPECT_EQ(nullptr, getBtrvEntryPoint());
    EXPECT_EQ(nullptr, getQvrllaEntryPoint());
    EXPECT_EQ(nullptr, nsdatabase::getWinTPoolShutdownFunc());
    EXPECT_FALSE(nsdatabase::registerHaNameResolver(&resolve));
}

#else

TEST(EngineLoading, BindsTheExpectedLibrary)
{
    handlePtr db(new nsdatabase());
    EXPECT_EQ(0, db->stat());
    EXPECT_EQ(EXPECT_MARK, versionMark(*db));
    EXPECT_EQ(EXPECT_MARK == 38, db->isUseQuorvella());
    EXPECT_EQ(EXPECT_LONG_FILENAME != 0, db->useLongFilename());
    EXPECT_EQ(EXPECT_CALL_LIBRARY != 0, getQvrllaEntryPoint() != nullptr);
    // Mark 38 means the call library answered because no engine was bound, so the engine's entry
    // is null in that case alone.
    EXPECT_EQ(EXPECT_MARK != 38, getBtrvEntryPoint() != nullptr);
}

TEST(EngineLoading, QorpUriSwitchesToTheCallLibraryWhenThere)
{
    handlePtr db(new nsdatabase());
    // The drop itself does not matter here; its qorp URI is what makes the handle change
    // libraries.
    db->dropTable("qorp://localhost/db/t1");
    if (EXPECT_CALL_LIBRARY)
    {
        EXPECT_EQ(0, db->stat());
        EXPECT_TRUE(db->isUseQuorvella());
        EXPECT_EQ(38, versionMark(*db));
        // The switch leaves both lock waits at 0, where a handle on an engine starts with a count
        // of 10.
        EXPECT_EQ(0, db->lockWaitCount());
        EXPECT_EQ(0, db->lockWaitTime());
        // reset binds the engine again when there is one.
        db->reset();
        EXPECT_EQ(EXPECT_MARK, versionMark(*db));
    }
    else
    {
        EXPECT_EQ(STATUS_REQUESTER_DEACTIVE, db->stat());
        // A switch that fails leaves the handle on its engine, still able to answer the version
        // request.
        EXPECT_FALSE(db->isUseQuorvella());
        EXPECT_EQ(EXPECT_MARK, versionMark(*db));
        EXPECT_EQ(10, db->lockWaitCount());
    }
}

TEST(EngineLoading, CallLibraryExtraEntries)
{
    WIN_TPOOL_SHUTDOWN_PTR shutdown = nsdatabase::getWinTPoolShutdownFunc();
    EXPECT_EQ(EXPECT_CALL_LIBRARY != 0, shutdown != nullptr);
    // Cleared first, so that a true value below can only come from the registration.
    g_enableAutoReconnect = false;
    EXPECT_EQ(EXPECT_CALL_LIBRARY != 0, nsdatabase::registerHaNameResolver(&resolve));
    EXPECT_EQ(EXPECT_CALL_LIBRARY != 0, g_enableAutoReconnect);
    if (!EXPECT_CALL_LIBRARY)
        return;
    void* lib = hvn::rtl::platform::loadLibrary("qvcall_32_3_8");
    auto resolverSet = reinterpret_cast<int (*)()>(hvn::rtl::platform::findSymbol(lib, "qvtestResolverSet"));
    ASSERT_NE(nullptr, resolverSet);
    EXPECT_EQ(1, resolverSet());
    // Passing null is a successful call that removes the resolver and turns automatic reconnecting
    // off again.
    EXPECT_TRUE(nsdatabase::registerHaNameResolver(nullptr));
    EXPECT_EQ(0, resolverSet());
    EXPECT_FALSE(g_enableAutoReconnect);
}

#endif

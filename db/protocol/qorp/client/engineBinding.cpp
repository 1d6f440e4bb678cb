/*
 * Finds the entry points through which the client reaches the database engine, and holds the
 * process-wide state around them. Each of the two libraries has a module handle and an entry
 * pointer, filled on first need; the setters can place an entry directly, without loading
 * anything. loadEngines tries the engine names in order and then asks the call library for the
 * same symbol. The slot array is reached through a replaceable getter, so a caller can supply its
 * own storage. Slots and high-water mark are plain data that need slotMutex, while the handles,
 * entries and switches here are atomics.
 */
#include "db/protocol/qorp/client/engineBinding.h"

#include "db/protocol/qorp/client/nsdatabase.h"
#include "rtl/platform/platform.h"

#include <atomic>

bool g_enableAutoReconnect = false;

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

const char* const CALL_LIBRARY_NAME = "qvcall_32_3_8";
const char* const ENGINE_NAMES[] = {"W3Btrv7", "WBtrv32"};
const char* const ENTRY_NAME = "BTRCALLID";

std::atomic<void*> g_callModule{nullptr};
std::atomic<BTRCALLID_PTR> g_callEntry{nullptr};
std::atomic<void*> g_engineModule{nullptr};
std::atomic<BTRCALLID_PTR> g_engineEntry{nullptr};

nsdatabase* g_builtinSlots[ENGINE_SLOT_COUNT];
nsdatabase** builtinSlots()
{
    return g_builtinSlots;
}
// Starts at the built-in array and is never set to null, so engineSlots can call it unchecked.
std::atomic<nsdatabase** (*)()> g_slotGetter{&builtinSlots};

std::mutex g_slotMutex;
int g_slotHighWater = -1;
std::atomic<bool> g_checkTablePtr{false};

BTRCALLID_PTR entryOf(void* module)
{
    return reinterpret_cast<BTRCALLID_PTR>(rtl::platform::findSymbol(module, ENTRY_NAME));
}

}  // namespace

namespace binding {

void* callLibraryModule()
{
    void* module = g_callModule.load();
    if (!module)
    {
        // A failed load stores null again, so the next call tries the library once more.
        module = rtl::platform::loadLibrary(CALL_LIBRARY_NAME);
        g_callModule.store(module);
    }
    return module;
}

int loadEngines()
{
    if (!g_engineModule.load())
    {
        void* module = nullptr;
        // The first name that loads wins; later names are not tried.
        for (const char* name : ENGINE_NAMES)
            if ((module = rtl::platform::loadLibrary(name)) != nullptr)
                break;
        if (module)
        {
            g_engineModule.store(module);
            g_engineEntry.store(entryOf(module));
        }
    }
    // An entry that is already known, for example one given to setQvrllaEntryPoint, settles the
    // result without touching the call library.
    if (g_callEntry.load())
        return 2;
    if (BTRCALLID_PTR entry = entryOf(callLibraryModule()))
    {
        g_callEntry.store(entry);
        return 2;
    }
    return g_engineEntry.load() ? 1 : 0;
}

std::string libraryFileNames()
{
    std::string names;
    for (const char* name : ENGINE_NAMES)
        names += rtl::platform::libraryFileName(name) + ", ";
    return names + rtl::platform::libraryFileName(CALL_LIBRARY_NAME);
}

bool engineLoaded()
{
    return g_engineModule.load() != nullptr;
}

BTRCALLID_PTR engineEntry()
{
    return g_engineEntry.load();
}

BTRCALLID_PTR callLibraryEntry()
{
    return g_callEntry.load();
}

nsdatabase** engineSlots()
{
    return g_slotGetter.load()();
}

std::mutex& slotMutex()
{
    return g_slotMutex;
}

int& slotHighWater()
{
    return g_slotHighWater;
}

bool checkTablePtr()
{
    return g_checkTablePtr.load();
}

void setCheckTablePtr(bool v)
{
    g_checkTablePtr.store(v);
}

}  // namespace binding

void setQvrllaEntryPoint(BTRCALLID_PTR func)
{
    g_callEntry.store(func);
}

// Unlike binding::callLibraryEntry, this loads the call library when no entry is stored yet.
BTRCALLID_PTR getQvrllaEntryPoint()
{
    if (!g_callEntry.load())
        if (BTRCALLID_PTR entry = entryOf(binding::callLibraryModule()))
            g_callEntry.store(entry);
    return g_callEntry.load();
}

void setBtrvEntryPoint(BTRCALLID_PTR func)
{
    g_engineEntry.store(func);
}

BTRCALLID_PTR getBtrvEntryPoint()
{
    if (!g_engineModule.load())
        binding::loadEngines();
    return g_engineEntry.load();
}

void registEnginsPtr(nsdatabase** (*func)())
{
    // Null brings back the built-in array instead of leaving no getter.
    g_slotGetter.store(func ? func : &builtinSlots);
}

WIN_TPOOL_SHUTDOWN_PTR nsdatabase::getWinTPoolShutdownFunc()
{
    return reinterpret_cast<WIN_TPOOL_SHUTDOWN_PTR>(
        rtl::platform::findSymbol(binding::callLibraryModule(), "BeginWinThreadPoolShutdown"));
}

bool nsdatabase::registerHaNameResolver(HANAME_RESOLVER_PTR func)
{
    typedef void (*REGISTER_PTR)(HANAME_RESOLVER_PTR);
    REGISTER_PTR reg = reinterpret_cast<REGISTER_PTR>(
        rtl::platform::findSymbol(binding::callLibraryModule(), "RegisterHaNameResolver"));
    // Without the symbol nothing is registered and the reconnect flag keeps its value.
    if (!reg)
        return false;
    reg(func);
    // Automatic reconnect follows the resolver: registering null turns it off.
    g_enableAutoReconnect = (func != nullptr);
    return true;
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

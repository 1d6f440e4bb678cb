#pragma once
// Test support of the schema store on the local engine library: a temporary
// folder, a database handle that names it as the store's root directory, a
// reader of a file's raw records, and a wrapping entry that forwards to the
// engine and fails chosen calls.

#include "db/protocol/qorp/client/dbdef.h"
#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/client/nstable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qvtest {

class tempDir
{
    std::string m_path;

public:
    tempDir()
    {
        char pattern[] = "/tmp/qvschemaXXXXXX";
        const char* made = ::mkdtemp(pattern);
        m_path = made ? made : "";
    }
    ~tempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::string& path() const { return m_path; }
    std::string file(const char* name) const { return m_path + "/" + name; }
};

/// A database handle with the root directory of its database object.
class rootedHandle : public hvn::db::protocol::qorp::client::nsdatabase,
                     public hvn::db::protocol::qorp::client::schemaOwner
{
public:
    std::string root;
    const char* rootDir() const override { return root.c_str(); }
    int defaultAutoIncSpace() const override { return 0; }
    int schemaCompatibleMode() const override { return 1; }
};

/// Reads every record of a table file in physical order.
class rawTable : public hvn::db::protocol::qorp::client::nstable
{
public:
    static constexpr unsigned int SIZE = 1 << 16;
    unsigned char key[255] = {};

    explicit rawTable(hvn::db::protocol::qorp::client::nsdatabase* db) : nstable(db)
    {
        setData(std::calloc(SIZE, 1));
        setBuflen(SIZE);
        setKeybuf(key);
        setKeybuflen(sizeof(key));
    }
    ~rawTable() override
    {
        std::free(m_pdata);
        m_pdata = nullptr;
    }
    void writeRecordData() override {}
    void onReadAfter() override {}

    static std::vector<std::vector<unsigned char>> records(hvn::db::protocol::qorp::client::nsdatabase* db,
                                                           const std::string& path, const char* owner = nullptr)
    {
        std::vector<std::vector<unsigned char>> out;
        rawTable* t = new rawTable(db);
        t->open(path.c_str(), -2, owner);
        EXPECT_EQ(0, t->stat()) << path;
        for (t->stepFirst(); t->stat() == 0; t->stepNext())
        {
            const unsigned char* p = static_cast<const unsigned char*>(t->data());
            out.emplace_back(p, p + t->datalen());
        }
        EXPECT_EQ(9, t->stat()) << path;
        t->release();
        return out;
    }
};

/// The engine's entry wrapped: every call goes to the engine unless `fail`
/// answers it with a status.  Installed before a database handle is made
/// (a handle keeps the entry it was made with).
struct wrappedEngine
{
    static BTRCALLID_PTR& real()
    {
        static BTRCALLID_PTR entry = nullptr;
        return entry;
    }
    /// op, key text (up to its zero) and the position block of the call.
    static std::function<short(unsigned short, const std::string&, void*)>& fail()
    {
        static std::function<short(unsigned short, const std::string&, void*)> f;
        return f;
    }
    static short entry(unsigned short op, void* posblk, void* data, unsigned int* datalen, void* keybuf,
                       unsigned short keylen, char keynum, unsigned char* cid)
    {
        if (fail())
        {
            std::string key = keybuf ? std::string(static_cast<const char*>(keybuf), strnlen(static_cast<const char*>(keybuf), keylen)) : std::string();
            if (short st = fail()(op, key, posblk))
                return st;
        }
        return real()(op, posblk, data, datalen, keybuf, keylen, keynum, cid);
    }
    static void install()
    {
        using namespace hvn::db::protocol::qorp::client;
        if (!real())
            real() = getBtrvEntryPoint();
        ASSERT_NE(nullptr, real()) << "the engine library is not found";
        setBtrvEntryPoint(&entry);
        fail() = nullptr;
    }
};

}  // namespace qvtest

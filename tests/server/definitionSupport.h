#pragma once
// Test support: table definition images built with the class library's
// value types, the way a schema store sends them to a server.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "db/protocol/qorp/tabledef.h"

namespace qvtest {

namespace qorp = hvn::db::protocol::qorp;

struct FieldSpec {
    const char* name;
    std::uint8_t type;
    std::uint16_t len;
    std::uint8_t charset = 0;
    bool nullable = false;
};

struct KeySpec {
    std::vector<std::uint8_t> fields;
    std::uint16_t flags = 0;  // first segment's key flags
};

/// A definition image: MySQL null mode, the fields and keys given, the
/// layout derived as the client derives it.
inline std::vector<unsigned char> definitionImage(const std::string& table, const std::vector<FieldSpec>& fields,
                                                  const std::vector<KeySpec>& keys, std::uint8_t charset = 1)
{
    std::vector<unsigned char> block(qorp::TABLEDEF_HEADER_SIZE + 124 * fields.size() + 26 * keys.size(), 0);
    qorp::tabledef* t = new (block.data()) qorp::tabledef();
    t->setTableName(table.c_str());
    t->setFileName(table.c_str());
    t->fieldCount = static_cast<std::uint16_t>(fields.size());
    t->keyCount = static_cast<std::uint8_t>(keys.size());
    t->charsetIndex = charset;
    t->m_mysqlNullMode = 1;
    qorp::fielddef* fds = t->setFielddefsPtr();
    qorp::keydef* kds = t->setKeydefsPtr();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        qorp::fielddef& f = fds[i];
        f.setName(fields[i].name);
        f.type = fields[i].type;
        f.len = fields[i].len;
        f.m_charsetIndex = fields[i].charset;
        if (fields[i].nullable)
            f.setNullable(true, true);
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        kds[i].segmentCount = static_cast<std::uint8_t>(keys[i].fields.size());
        for (std::size_t j = 0; j < keys[i].fields.size(); ++j) {
            kds[i].segments[j].fieldNum = keys[i].fields[j];
            kds[i].segments[j].flags.all = keys[i].flags;
        }
        kds[i].keyNumber = static_cast<std::uint8_t>(i);
    }
    t->calcReclordlen(true);
    return block;
}

inline const qorp::tabledef& defOf(const std::vector<unsigned char>& image)
{
    return *reinterpret_cast<const qorp::tabledef*>(image.data());
}

/// Where field `i` of the definition starts in a record.
inline std::size_t fieldAt(const std::vector<unsigned char>& image, int i)
{
    std::vector<unsigned char> copy = image;
    qorp::tabledef& t = *reinterpret_cast<qorp::tabledef*>(copy.data());
    return t.m_nullbytes + t.setFielddefsPtr()[i].pos;
}

// Field definitions compared one by one, then the keys byte for byte.
inline void expectSameDefinition(const std::vector<unsigned char>& want, const std::vector<unsigned char>& got)
{
    ASSERT_GE(got.size(), qorp::TABLEDEF_HEADER_SIZE);
    std::vector<unsigned char> a = want, b = got;
    qorp::tabledef& x = *reinterpret_cast<qorp::tabledef*>(a.data());
    qorp::tabledef& y = *reinterpret_cast<qorp::tabledef*>(b.data());
    ASSERT_EQ(x.fieldCount, y.fieldCount);
    ASSERT_EQ(x.keyCount, y.keyCount);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_STREQ(x.tableName(), y.tableName());
    const qorp::fielddef* fx = x.setFielddefsPtr();
    const qorp::fielddef* fy = y.setFielddefsPtr();
    for (int i = 0; i < x.fieldCount; ++i)
        EXPECT_TRUE(fx[i] == fy[i]) << "field " << fx[i].name();
    if (x.keyCount) {
        EXPECT_EQ(0, std::memcmp(x.setKeydefsPtr(), y.setKeydefsPtr(), 26u * x.keyCount));
    }
}

}  // namespace qvtest

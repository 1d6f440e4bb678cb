// The CREATE TABLE statement of a definition (sqlCreate.h): every field and
// key written so that reading the text back gives the same definition.
#include <cstdio>
#include <cstring>

#include "db/protocol/qorp/fieldTypes.h"
#include "db/protocol/qorp/mysql/characterset.h"
#include "db/protocol/qorp/tabledef.h"
#include "engine/server/sqlCreate.h"

namespace hvn {
namespace engine {
namespace server {

using namespace hvn::db::protocol::qorp;

namespace {

// Masks tested against a segment's flags.all. keyText reads the duplicates bit from a key's first
// segment alone, but the descending bit from each segment, since DESC is written per column.
const std::uint16_t KEY_DUPLICATES = 0x0001, KEY_DESCENDING = 0x0040;

std::string quotedName(const char* name)
{
    return std::string("`") + name + "`";
}

// A backslash goes before each quote and backslash, so the literal neither ends early nor swallows
// the character after it: it's becomes 'it\'s'. An empty string gives ''.
std::string quotedText(const char* s)
{
    std::string out("'");
    for (; *s; ++s) {
        if (*s == '\'' || *s == '\\')
            out.push_back('\\');
        out.push_back(*s);
    }
    return out + "'";
}

// Null for a width that has no integer type, such as 5. typeText turns that into an empty type,
// and createTableText then fails as a whole.
const char* integerName(std::uint16_t len)
{
    switch (len) {
    case 1: return "TINYINT";
    case 2: return "SMALLINT";
    case 3: return "MEDIUMINT";
    case 4: return "INT";
    case 8: return "BIGINT";
    default: return nullptr;
    }
}

// The field's length selects the size class, and `text` the family of names: 10 gives TEXT or
// BLOB. A length outside 9 to 12 gives null.
const char* longName(std::uint16_t len, bool text)
{
    switch (len) {
    case 9: return text ? "TINYTEXT" : "TINYBLOB";
    case 10: return text ? "TEXT" : "BLOB";
    case 11: return text ? "MEDIUMTEXT" : "MEDIUMBLOB";
    case 12: return text ? "LONGTEXT" : "LONGBLOB";
    default: return nullptr;
    }
}

bool isBinaryCharset(std::uint8_t cs)
{
    return cs == mysql::charsetIndex("binary");
}

/// The type with its size; empty when the field has no type of the statement.
std::string typeText(const fielddef& f, bool& hasCharset)
{
    char buf[64];
    // Set to true only in the character cases below, so that fieldText adds a CHARACTER SET clause
    // to no other type.
    hasCharset = false;
    const unsigned charSize = textCharSize(f);
    switch (f.type) {
    case ft_integer: case ft_uinteger: case ft_autoinc: case ft_autoIncUnsigned: {
        const char* n = integerName(f.len);
        if (!n)
            return std::string();
        std::string t = n;
        if (f.type == ft_uinteger || f.type == ft_autoIncUnsigned)
            t += " UNSIGNED";
        return t;
    }
    case ft_float:
        return f.len == 4 ? "FLOAT" : f.len == 8 ? "DOUBLE" : "";
    case ft_mydecimal:
        // Precision comes from ddfid and scale from decimals; the byte length plays no part.
        std::snprintf(buf, sizeof buf, "DECIMAL(%u,%u)", unsigned(f.ddfid), unsigned(f.decimals));
        return buf;
    case ft_mychar: case ft_mywchar:
        if (f.type == ft_mychar && isBinaryCharset(f.charsetIndex())) {
            std::snprintf(buf, sizeof buf, "BINARY(%u)", unsigned(f.len));
            return buf;
        }
        // len counts bytes but CHAR counts characters, so a length that splits a character cannot
        // be written. At 3 bytes a character, 30 passes; 31 leaves 1 over and is refused.
        if (f.len % charSize)
            return std::string();
        hasCharset = true;
        std::snprintf(buf, sizeof buf, "CHAR(%u)", f.charNum());
        return buf;
    case ft_myvarchar: case ft_mywvarchar:
        // len includes the length prefix, which is taken off before the test: with a 2-byte prefix
        // and 4-byte characters, 42 leaves 40 and passes.
        if ((f.len - f.varLenBytes()) % charSize)
            return std::string();
        hasCharset = true;
        std::snprintf(buf, sizeof buf, "VARCHAR(%u)", f.charNum());
        return buf;
    case ft_myvarbinary:
        std::snprintf(buf, sizeof buf, "VARBINARY(%u)", unsigned(f.len - f.varLenBytes()));
        return buf;
    case ft_mytext: case ft_myblob: {
        const char* n = longName(f.len, f.type == ft_mytext);
        hasCharset = f.type == ft_mytext;
        return n ? n : "";
    }
    case ft_myjson:
        return f.len == 12 ? "JSON" : "";
    case ft_mygeometry:
        return f.len == 12 ? "GEOMETRY" : "";
    case ft_mydate:
        return "DATE";
    case ft_myyear:
        return "YEAR";
    case ft_mytime: case ft_mydatetime: case ft_mytimestamp: {
        const char* n = f.type == ft_mytime ? "TIME" : f.type == ft_mydatetime ? "DATETIME" : "TIMESTAMP";
        // The type text has no mark for the legacy format, so such a field is refused instead of
        // being written like the other one.
        if (f.isLegacyTimeFormat())
            return std::string();
        if (!f.decimals)
            return n;
        std::snprintf(buf, sizeof buf, "%s(%u)", n, unsigned(f.decimals));
        return buf;
    }
    case ft_bit:
        std::snprintf(buf, sizeof buf, "BIT(%u)", unsigned(f.len) * 8);
        // The range is checked after formatting: 2 bytes give BIT(16), while 9 bytes drop the text
        // and give an empty type.
        return f.len >= 1 && f.len <= 8 ? buf : "";
    default:
        return std::string();
    }
}

bool fieldText(const tabledef& def, const fielddef& f, std::string& out)
{
    bool hasCharset = false;
    const std::string type = typeText(f, hasCharset);
    if (type.empty())
        return false;
    out += quotedName(f.name()) + " " + type;
    if (hasCharset) {
        const std::uint8_t cs = fieldType::isWide(f.type) ? mysql::CHARSET_UTF16LE : f.charsetIndex();
        // A field in the table's own set needs no clause, as the table's default covers it. A wide
        // field names its set even when the two agree, because CHAR or VARCHAR alone does not show
        // that it is wide.
        if (cs != def.charsetIndex || fieldType::isWide(f.type))
            out += std::string(" CHARACTER SET ") + mysql::charsetName(cs);
    }
    out += f.isNullable() ? " NULL" : " NOT NULL";
    char text[64];
    const char* value = f.defaultValue_strA(text, sizeof text);
    const bool stamp = f.type == ft_mydatetime || f.type == ft_mytimestamp;
    // The order of these tests matters. A null default wins over the value text; then the value
    // "1" in a DATETIME or TIMESTAMP stands for the current time and must not be quoted. An empty
    // default is written as '' for a nullable field but left out for a NOT NULL one.
    if (f.isNullable() && f.isDefaultNull())
        out += " DEFAULT NULL";
    else if (stamp && std::strcmp(value, "1") == 0)
        out += " DEFAULT CURRENT_TIMESTAMP";
    else if (!f.isBlob() && (*value || f.isNullable()))
        out += " DEFAULT " + quotedText(value);
    if (f.isTimeStampOnUpdate())
        out += " ON UPDATE CURRENT_TIMESTAMP";
    if (f.type == ft_autoinc || f.type == ft_autoIncUnsigned)
        out += " AUTO_INCREMENT";
    return true;
}

bool keyText(const tabledef& def, int number, std::string& out)
{
    const keydef& k = def.keyDefs()[number];
    const fielddef* fields = def.fieldDefs();
    if (k.segmentCount == 0 || k.segmentCount > MAX_KEY_SEGMENT)
        return false;
    const bool duplicates = (k.segments[0].flags.all & KEY_DUPLICATES) != 0;
    // A key that is the primary one by number but allows duplicates is written as a plain KEY.
    // Other keys are named by their index: number 2 without duplicates starts UNIQUE KEY `key2` (.
    if (number == def.primaryKeyNum && !duplicates)
        out += "PRIMARY KEY (";
    else
        out += std::string(duplicates ? "KEY " : "UNIQUE KEY ") + "`key" + std::to_string(number) + "` (";
    for (int j = 0; j < k.segmentCount; ++j) {
        const keySegment& s = k.segments[j];
        if (s.fieldNum >= def.fieldCount)
            return false;
        const fielddef& f = fields[s.fieldNum];
        if (j)
            out += ", ";
        out += quotedName(f.name());
        // A keylen of 0 or of the full length means the whole column. Otherwise it is a prefix in
        // bytes, written in characters: 30 of 60 bytes at 3 bytes a character gives (10).
        if (f.keylen && f.keylen != f.len) {
            const unsigned size = textCharSize(f);
            if (f.keylen % size)
                return false;
            out += "(" + std::to_string(f.keylen / size) + ")";
        }
        if (s.flags.all & KEY_DESCENDING)
            out += " DESC";
    }
    out += ")";
    return true;
}

}  // namespace

// Bytes per character, used to turn byte lengths into character counts. String fields that count
// as blobs, and fields that are not strings, answer 1, so their lengths stay in bytes.
unsigned textCharSize(const fielddef& f)
{
    if (fieldType::isWide(f.type))
        return mysql::charsize(mysql::CHARSET_UTF16LE);
    return f.isStringType() && !f.isBlob() ? mysql::charsize(f.charsetIndex()) : 1;
}

// Builds the statement in a local string, because fieldText and keyText may fail after appending
// part of their text. `out` is replaced only on success and keeps its old value on false.
bool createTableText(const tabledef& def, std::string& out)
{
    const fielddef* fields = def.fieldDefs();
    // At least one field is required, which also lets the key loop put a comma before each key
    // without a test.
    if (!fields || def.fieldCount == 0 || (def.keyCount && !def.keyDefs()))
        return false;
    std::string s = "CREATE TABLE " + quotedName(def.tableName()) + " (";
    for (int i = 0; i < def.fieldCount; ++i) {
        if (i)
            s += ", ";
        if (!fieldText(def, fields[i], s))
            return false;
    }
    for (int i = 0; i < def.keyCount; ++i) {
        s += ", ";
        if (!keyText(def, i, s))
            return false;
    }
    s += ")";
    // A table of the process's code page (0) names each text field's set.
    const char* cs = mysql::charsetName(def.charsetIndex);
    if (*cs)
        s += std::string(" DEFAULT CHARSET=") + cs;
    out.swap(s);
    return true;
}

}  // namespace server
}  // namespace engine
}  // namespace hvn

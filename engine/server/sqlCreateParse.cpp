// The CREATE TABLE statement read into a definition image (sqlCreate.h).
#include <cctype>
#include <cstring>
#include <new>

#include "db/protocol/qorp/fieldTypes.h"
#include "db/protocol/qorp/mysql/characterset.h"
#include "db/protocol/qorp/tabledef.h"
#include "engine/server/sqlCreate.h"

namespace hvn {
namespace engine {
namespace server {

using namespace hvn::db::protocol::qorp;

namespace {

const std::size_t MAX_FIELDS = 4096;
const std::size_t MAX_KEYS = 119;
const std::size_t TABLE_NAME_MAX = 31;
const std::size_t FIELD_NAME_MAX = 63;
const unsigned DEFAULT_CHARSET = mysql::CHARSET_UTF8B4;
const std::uint16_t KEY_DUPLICATES = 0x0001, KEY_MODIFIABLE = 0x0002, KEY_DESCENDING = 0x0040;

// QUOTED_NAME is kept apart from NAME so that a word in backquotes is not taken for a keyword.
// TEXT holds the content with quotes and escapes already resolved.
struct Token {
    enum Kind { END, NAME, QUOTED_NAME, NUMBER, TEXT, PUNCT } kind = END;
    std::string text;
};

struct Failure {
    std::string what;
};

// Cuts the text into tokens on demand. It holds pointers into the caller's text, which must
// outlive it. At the end of the text next() gives END however often it is called.
class Lexer {
public:
    Lexer(const char* p, std::size_t n) : m_p(p), m_end(p + n) {}

    Token next()
    {
        while (m_p < m_end && std::isspace(static_cast<unsigned char>(*m_p)))
            ++m_p;
        Token t;
        if (m_p == m_end)
            return t;
        const char c = *m_p;
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$') {
            t.kind = Token::NAME;
            // The dot is taken here so that 12.5 becomes one token. Digits and dots alone make a
            // NUMBER, while 1a and a.b stay a NAME; name() later refuses the dot.
            while (m_p < m_end && (std::isalnum(static_cast<unsigned char>(*m_p)) || *m_p == '_' || *m_p == '$' ||
                                   *m_p == '.'))
                t.text.push_back(*m_p++);
            bool digits = true;
            for (char ch : t.text)
                digits = digits && (std::isdigit(static_cast<unsigned char>(ch)) || ch == '.');
            if (digits)
                t.kind = Token::NUMBER;
            return t;
        }
        // A signed number can serve as a DEFAULT literal but not as a length, because number()
        // takes bare digits.
        if (c == '-' || c == '+') {
            t.kind = Token::NUMBER;
            t.text.push_back(*m_p++);
            while (m_p < m_end && (std::isdigit(static_cast<unsigned char>(*m_p)) || *m_p == '.'))
                t.text.push_back(*m_p++);
            if (t.text.size() == 1)
                throw Failure{"a sign without a number"};
            return t;
        }
        if (c == '`' || c == '\'' || c == '"') {
            t.kind = c == '`' ? Token::QUOTED_NAME : Token::TEXT;
            ++m_p;
            // Reads up to the closing quote. In single or double quotes a backslash also escapes:
            // n, t and 0 after it become a newline, a tab and a zero byte, and another character
            // stands for itself, so an escaped quote does not close the text. In backquotes a
            // backslash is an ordinary character.
            for (;;) {
                if (m_p == m_end)
                    throw Failure{"a quote that does not close"};
                char ch = *m_p++;
                if (ch == c) {
                    if (m_p < m_end && *m_p == c) {  // doubled: the quote itself
                        t.text.push_back(*m_p++);
                        continue;
                    }
                    break;
                }
                if (ch == '\\' && c != '`') {
                    if (m_p == m_end)
                        throw Failure{"a quote that does not close"};
                    ch = *m_p++;
                    ch = ch == 'n' ? '\n' : ch == 't' ? '\t' : ch == '0' ? '\0' : ch;
                }
                t.text.push_back(ch);
            }
            return t;
        }
        // strchr also finds the zero that ends its list, so a zero byte must not get this far;
        // parseCreateTable cuts the text at the first one.
        if (std::strchr("(),;=", c)) {
            t.kind = Token::PUNCT;
            t.text.push_back(*m_p++);
            return t;
        }
        throw Failure{std::string("an unexpected character '") + c + "'"};
    }

private:
    const char* m_p;
    const char* m_end;
};

std::string upper(const std::string& s)
{
    std::string u = s;
    for (char& c : u)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// What the statement said about a column, kept until build() because the table's character set is
// written after the columns. -1 marks a length or scale that was not given, and charset 0 a column
// that follows the table.
struct Column {
    std::string name;
    std::string type;  // upper case
    int length = -1, scale = -1;
    bool isUnsigned = false, notNull = false, autoIncrement = false;
    bool hasDefault = false, defaultNull = false, defaultNow = false, onUpdateNow = false;
    std::string defaultText;
    unsigned charset = 0;
};

struct KeyPart {
    std::size_t field = 0;
    int prefix = -1;
    bool descending = false;
};

struct Key {
    bool primary = false, unique = false;
    std::vector<KeyPart> parts;
};

// A recursive descent parser with one token of lookahead in m_tok. word() and punct() consume the
// token when it matches and leave it when it does not, so callers can try alternatives in turn.
// Columns and keys are collected first, and build() makes the image once the whole text has been
// read.
class Parser {
public:
    // The first token is read here, so the constructor itself can throw Failure and has to be
    // called inside the try.
    Parser(const char* p, std::size_t n) : m_lex(p, n) { advance(); }

    void statement(SqlCreateTable& out)
    {
        expectWord("CREATE");
        expectWord("TABLE");
        if (word("IF")) {
            expectWord("NOT");
            expectWord("EXISTS");
            out.ifNotExists = true;
        }
        out.table = name("table name", TABLE_NAME_MAX);
        expectPunct("(");
        do
            item();
        while (punct(","));
        expectPunct(")");
        // Options run up to a semicolon or the end, and commas between them are skipped. One
        // semicolon may follow; a second one counts as text after the statement.
        while (m_tok.kind != Token::END && !(m_tok.kind == Token::PUNCT && m_tok.text == ";")) {
            if (punct(","))
                continue;
            tableOption();
        }
        punct(";");
        if (m_tok.kind != Token::END)
            throw Failure{"text after the statement"};
        if (m_columns.empty())
            throw Failure{"no columns"};
        build(out);
    }

private:
    void advance() { m_tok = m_lex.next(); }
    bool isWord(const char* w) const { return m_tok.kind == Token::NAME && upper(m_tok.text) == w; }
    bool word(const char* w)
    {
        if (!isWord(w))
            return false;
        advance();
        return true;
    }
    void expectWord(const char* w)
    {
        if (!word(w))
            throw Failure{std::string("expected ") + w};
    }
    bool punct(const char* p)
    {
        if (m_tok.kind != Token::PUNCT || m_tok.text != p)
            return false;
        advance();
        return true;
    }
    void expectPunct(const char* p)
    {
        if (!punct(p))
            throw Failure{std::string("expected ") + p};
    }
    // Both forms allow the same characters, so backquotes serve for names that are keywords or all
    // digits, not for names with spaces. The length is counted without the quotes.
    std::string name(const char* what, std::size_t max)
    {
        if (m_tok.kind != Token::NAME && m_tok.kind != Token::QUOTED_NAME)
            throw Failure{std::string("expected a ") + what};
        std::string n = m_tok.text;
        if (n.empty() || n.size() > max)
            throw Failure{std::string("a ") + what + " of a bad length"};
        for (unsigned char c : n)
            if (!(std::isalnum(c) || c == '_' || c == '$'))
                throw Failure{std::string("a ") + what + " with a character names may not have"};
        advance();
        return n;
    }
    // At most 9 digits pass, so stoul cannot overflow: 999999999 fits in 32 bits. The digit test
    // also refuses -5 and 1.5, which the lexer hands over as NUMBER.
    unsigned number(unsigned max)
    {
        if (m_tok.kind != Token::NUMBER || m_tok.text.find_first_not_of("0123456789") != std::string::npos ||
            m_tok.text.size() > 9)
            throw Failure{"expected a number"};
        const unsigned long v = std::stoul(m_tok.text);
        if (v > max)
            throw Failure{"a number out of range"};
        advance();
        return static_cast<unsigned>(v);
    }
    unsigned charsetName()
    {
        if (m_tok.kind != Token::NAME && m_tok.kind != Token::QUOTED_NAME && m_tok.kind != Token::TEXT)
            throw Failure{"expected a character set"};
        std::string n = m_tok.text;
        for (char& c : n)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        advance();
        const unsigned i = mysql::charsetIndex(n.c_str());
        // 0 is refused as well, since charset 0 in a Column means that none was given.
        if (i == 0xFFFFFFFFu || i == 0)
            throw Failure{"an unknown character set"};
        return i;
    }
    /// A collation names its character set before its first "_".
    unsigned collation()
    {
        if (m_tok.kind != Token::NAME && m_tok.kind != Token::QUOTED_NAME && m_tok.kind != Token::TEXT)
            throw Failure{"expected a collation"};
        std::string n = m_tok.text;
        const std::size_t u = n.find('_');
        // The token is shortened in place and then read as a character set: utf8mb4_general_ci is
        // looked up as utf8mb4 and the rest is dropped. A name without an underscore is looked up
        // whole.
        if (u != std::string::npos)
            m_tok.text = n.substr(0, u);
        return charsetName();
    }

    // One entry of the list in parentheses. Bare CONSTRAINT, PRIMARY, UNIQUE, KEY and INDEX start
    // a key, so a column of such a name has to be in backquotes.
    void item()
    {
        if (word("CONSTRAINT")) {
            if (!isWord("PRIMARY") && !isWord("UNIQUE"))
                name("constraint name", FIELD_NAME_MAX);
            if (!isWord("PRIMARY") && !isWord("UNIQUE"))
                throw Failure{"a constraint of a kind not taken"};
        }
        Key k;
        if (word("PRIMARY")) {
            expectWord("KEY");
            k.primary = k.unique = true;
        } else if (word("UNIQUE")) {
            if (!word("KEY"))
                word("INDEX");
            k.unique = true;
        } else if (word("KEY") || word("INDEX")) {
        } else {
            column();
            return;
        }
        // An opening parenthesis right away means a key without a name. A name is checked and then
        // dropped; the image gives the key a number instead.
        if (!(m_tok.kind == Token::PUNCT && m_tok.text == "("))
            name("key name", FIELD_NAME_MAX);
        expectPunct("(");
        do {
            KeyPart part;
            const std::string field = name("column name", FIELD_NAME_MAX);
            part.field = columnIndex(field);
            if (punct("(")) {
                // Counted in characters; build() turns it into bytes.
                part.prefix = static_cast<int>(number(65535));
                if (part.prefix == 0)
                    throw Failure{"a prefix length of 0"};
                expectPunct(")");
            }
            if (word("DESC"))
                part.descending = true;
            else
                word("ASC");
            k.parts.push_back(part);
        } while (punct(","));
        expectPunct(")");
        addKey(k);
    }

    // Searches the columns read so far, ignoring case as the test for duplicates in column() does.
    // A key must therefore come after its columns in the statement.
    std::size_t columnIndex(const std::string& field) const
    {
        for (std::size_t i = 0; i < m_columns.size(); ++i)
            if (upper(m_columns[i].name) == upper(field))
                return i;
        throw Failure{"a key on a column that is not there"};
    }

    // Keys written as an entry of their own and keys written as a column attribute both end here,
    // so the limits and the single primary key hold across the two forms.
    void addKey(const Key& k)
    {
        if (k.parts.size() > MAX_KEY_SEGMENT)
            throw Failure{"a key of more than 8 columns"};
        if (m_keys.size() >= MAX_KEYS)
            throw Failure{"too many keys"};
        if (k.primary) {
            for (const Key& o : m_keys)
                if (o.primary)
                    throw Failure{"a second primary key"};
            // A primary key makes its columns NOT NULL even if the statement does not say so. It
            // has to happen before build(), where field() reads the flag; DEFAULT NULL on such a
            // column then fails there.
            for (const KeyPart& p : k.parts)
                m_columns[p.field].notNull = true;
        }
        m_keys.push_back(k);
    }

    void column()
    {
        Column c;
        c.name = name("column name", FIELD_NAME_MAX);
        for (const Column& o : m_columns)
            if (upper(o.name) == upper(c.name))
                throw Failure{"a column named twice"};
        if (m_columns.size() >= MAX_FIELDS)
            throw Failure{"too many columns"};
        if (m_tok.kind != Token::NAME)
            throw Failure{"expected a type"};
        c.type = upper(m_tok.text);
        advance();
        if (punct("(")) {
            c.length = static_cast<int>(number(65535));
            if (punct(","))
                c.scale = static_cast<int>(number(65535));
            expectPunct(")");
        }
        // UNSIGNED is taken right after the type and size and is not one of the attributes below,
        // so INT NOT NULL UNSIGNED is refused.
        if (word("UNSIGNED"))
            c.isUnsigned = true;
        // c.notNull alone cannot tell a written NULL from nothing said, so this flag catches both
        // a repeat and a contradiction.
        bool nullSaid = false;
        Key k;
        // Takes the attributes in the order they come and stops at the first token that is none of
        // them. statement() then expects a comma or the closing parenthesis there.
        for (bool more = true; more;) {
            if (word("NOT")) {
                expectWord("NULL");
                if (nullSaid)
                    throw Failure{"NULL said twice"};
                nullSaid = c.notNull = true;
            } else if (word("NULL")) {
                if (nullSaid)
                    throw Failure{"NULL said twice"};
                nullSaid = true;
            } else if (word("DEFAULT")) {
                if (c.hasDefault)
                    throw Failure{"DEFAULT said twice"};
                c.hasDefault = true;
                if (word("NULL"))
                    c.defaultNull = true;
                else if (word("CURRENT_TIMESTAMP"))
                    c.defaultNow = true;
                else if (m_tok.kind == Token::NUMBER || m_tok.kind == Token::TEXT) {
                    // Numbers and quoted texts are both kept as text. A quoted 'NULL' is a TEXT
                    // token and so stays a literal.
                    c.defaultText = m_tok.text;
                    advance();
                } else {
                    throw Failure{"a default that is not a literal"};
                }
            } else if (word("ON")) {
                expectWord("UPDATE");
                expectWord("CURRENT_TIMESTAMP");
                c.onUpdateNow = true;
            } else if (word("AUTO_INCREMENT")) {
                c.autoIncrement = true;
            } else if (isWord("PRIMARY")) {
                advance();
                expectWord("KEY");
                k.primary = k.unique = true;
            } else if (word("UNIQUE")) {
                word("KEY");
                k.unique = true;
            } else if (word("CHARACTER")) {
                expectWord("SET");
                c.charset = charsetName();
            } else if (word("CHARSET")) {
                c.charset = charsetName();
            } else if (word("COLLATE")) {
                c.charset = collation();
            } else {
                more = false;
            }
        }
        // The column is added before its key, because addKey() uses the part's index into
        // m_columns. PRIMARY KEY and UNIQUE on the same column share k and make one key.
        m_columns.push_back(c);
        if (k.unique) {
            KeyPart part;
            part.field = m_columns.size() - 1;
            k.parts.push_back(part);
            addKey(k);
        }
    }

    void tableOption()
    {
        if (word("ENGINE")) {
            punct("=");
            name("engine name", 64);
            return;
        }
        // DEFAULT is optional before a character set or a collation. The comma expression makes
        // CHARACTER demand SET and still yields true, as expectWord() returns nothing.
        word("DEFAULT");
        if (word("CHARSET") || (word("CHARACTER") && (expectWord("SET"), true))) {
            punct("=");
            m_charset = charsetName();
        } else if (word("COLLATE")) {
            punct("=");
            m_charset = collation();
        } else {
            throw Failure{"an unknown table option"};
        }
    }

    void field(fielddef& f, const Column& c, unsigned tableCharset);
    void build(SqlCreateTable& out);

    Lexer m_lex;
    Token m_tok;
    std::vector<Column> m_columns;
    std::vector<Key> m_keys;
    unsigned m_charset = DEFAULT_CHARSET;
};

std::uint16_t integerLength(const std::string& t)
{
    if (t == "TINYINT") return 1;
    if (t == "SMALLINT") return 2;
    if (t == "MEDIUMINT") return 3;
    if (t == "INT" || t == "INTEGER") return 4;
    if (t == "BIGINT") return 8;
    return 0;
}

/// Length bytes of the long-value types by their size prefix.
std::uint16_t longLength(const std::string& t, const char* base)
{
    const std::string b(base);
    if (t == "TINY" + b) return 9;
    if (t == b) return 10;
    if (t == "MEDIUM" + b) return 11;
    if (t == "LONG" + b) return 12;
    return 0;
}

// Turns a parsed column into its definition. The type branches set the "taken" flags for what they
// accept, and the tests after them refuse what was written but not taken: FLOAT(7,3) fails there
// instead of losing its size unnoticed.
void Parser::field(fielddef& f, const Column& c, unsigned tableCharset)
{
    f.setName(c.name.c_str());
    const std::string& t = c.type;
    const unsigned charset = c.charset ? c.charset : tableCharset;
    bool lengthTaken = false, scaleTaken = false, unsignedTaken = false;
    // base is the size without a fraction, and two digits add one byte, rounded up: DATETIME(3)
    // takes 5 + (3 + 1) / 2 = 7 bytes, plain DATETIME 5.
    auto fraction = [&](std::uint8_t base) {
        const int fsp = c.length < 0 ? 0 : c.length;
        if (fsp > 6)
            throw Failure{"more than 6 fraction digits"};
        lengthTaken = true;
        f.decimals = static_cast<std::uint8_t>(fsp);
        f.len = static_cast<std::uint16_t>(base + (fsp + 1) / 2);
    };
    auto characters = [&](std::uint8_t narrow, std::uint8_t wide, bool binary) {
        if (c.length < 0)
            throw Failure{"a text type without its length"};
        lengthTaken = true;
        const bool isWide = !binary && charset == mysql::CHARSET_UTF16LE;
        // The type and the character set must be in f before textCharSize() is called, since f is
        // its sole input.
        f.type = isWide ? wide : narrow;
        f.setCharsetIndex(static_cast<std::uint8_t>(binary ? mysql::charsetIndex("binary") : charset));
        const unsigned size = binary ? 1 : textCharSize(f);
        // f.len is in bytes and includes the length prefix of types that have one. With one byte
        // per character, a prefixed type of length 10 gets 11 and one of length 300 gets 302. A
        // total above 65535 would not fit f.len and is refused.
        const unsigned prefixBytes = fieldType::hasLenPrefix(f.type) ? (unsigned(c.length) * size + 1 < 256 ? 1 : 2) : 0;
        const unsigned len = unsigned(c.length) * size + prefixBytes;
        if (c.length == 0 || len > 65535)
            throw Failure{"a text length out of range"};
        f.len = static_cast<std::uint16_t>(len);
    };
    // The width in INT(11) is accepted and changes nothing. AUTO_INCREMENT is expressed through
    // the field type, with a signed and an unsigned form.
    if (const std::uint16_t n = integerLength(t)) {
        unsignedTaken = true;
        lengthTaken = true;  // a display width
        f.len = n;
        f.type = c.autoIncrement ? (c.isUnsigned ? ft_autoIncUnsigned : ft_autoinc)
                                 : (c.isUnsigned ? ft_uinteger : ft_integer);
    } else if (t == "FLOAT" || t == "DOUBLE" || t == "REAL") {
        f.type = ft_float;
        f.len = t == "FLOAT" ? 4 : 8;
    } else if (t == "DECIMAL" || t == "NUMERIC") {
        // DECIMAL alone means 10 digits and scale 0, DECIMAL(5) means 5 and 0. The scale may equal
        // the digits, as in DECIMAL(4,4), but not exceed them.
        const int digits = c.length < 0 ? 10 : c.length;
        const int scale = c.scale < 0 ? 0 : c.scale;
        if (digits < 1 || digits > 65 || scale > 30 || scale > digits)
            throw Failure{"a decimal size out of range"};
        lengthTaken = scaleTaken = true;
        f.type = ft_mydecimal;
        f.setDecimalDigits(digits, scale);
    } else if (t == "CHAR") {
        characters(ft_mychar, ft_mywchar, false);
    } else if (t == "VARCHAR") {
        characters(ft_myvarchar, ft_mywvarchar, false);
    } else if (t == "BINARY") {
        characters(ft_mychar, ft_mychar, true);
    } else if (t == "VARBINARY") {
        characters(ft_myvarbinary, ft_myvarbinary, true);
    } else if (const std::uint16_t n = longLength(t, "TEXT")) {
        f.type = ft_mytext;
        f.len = n;
        f.setCharsetIndex(static_cast<std::uint8_t>(charset));
    } else if (const std::uint16_t n = longLength(t, "BLOB")) {
        f.type = ft_myblob;
        f.len = n;
        f.setCharsetIndex(static_cast<std::uint8_t>(mysql::charsetIndex("binary")));
    } else if (t == "DATE") {
        f.type = ft_mydate;
        f.len = 3;
    } else if (t == "YEAR") {
        f.type = ft_myyear;
        f.len = 1;
    } else if (t == "TIME") {
        f.type = ft_mytime;
        fraction(3);
    } else if (t == "DATETIME") {
        f.type = ft_mydatetime;
        fraction(5);
    } else if (t == "TIMESTAMP") {
        f.type = ft_mytimestamp;
        fraction(4);
    } else if (t == "BIT") {
        const int bits = c.length < 0 ? 1 : c.length;
        if (bits < 1 || bits > 64)
            throw Failure{"a bit length out of range"};
        lengthTaken = true;
        f.type = ft_bit;
        // Whole bytes, rounded up: BIT(8) takes 1 and BIT(9) takes 2.
        f.len = static_cast<std::uint16_t>((bits + 7) / 8);
    } else if (t == "JSON" || t == "GEOMETRY") {
        f.type = t == "JSON" ? ft_myjson : ft_mygeometry;
        f.len = 12;
        f.setCharsetIndex(static_cast<std::uint8_t>(t == "JSON" ? mysql::CHARSET_UTF8B4
                                                                 : mysql::charsetIndex("binary")));
    } else {
        throw Failure{"an unknown type " + t};
    }
    if ((c.length >= 0 && !lengthTaken) || (c.scale >= 0 && !scaleTaken))
        throw Failure{"a size the type does not take"};
    if (c.isUnsigned && !unsignedTaken)
        throw Failure{"UNSIGNED on a type that is not an integer"};
    if (c.autoIncrement && !unsignedTaken)
        throw Failure{"AUTO_INCREMENT on a type that is not an integer"};
    const bool timeType = f.type == ft_mydatetime || f.type == ft_mytimestamp;
    if ((c.defaultNow || c.onUpdateNow) && !timeType)
        throw Failure{"CURRENT_TIMESTAMP on a type that is not a time stamp"};
    if (c.defaultNull && c.notNull)
        throw Failure{"DEFAULT NULL on a column that is NOT NULL"};
    // The second argument is true without a DEFAULT or with DEFAULT NULL, and false with DEFAULT 5
    // or CURRENT_TIMESTAMP.
    if (!c.notNull)
        f.setNullable(true, !c.hasDefault || c.defaultNull);
    if (c.defaultNow)
        f.setDefaultValue(DFV_TIMESTAMP_DEFAULT);
    else if (c.hasDefault && !c.defaultNull)
        f.setDefaultValue(c.defaultText.c_str());
    if (!c.notNull && c.hasDefault && !c.defaultNull)
        f.setNullable(true, false);
    if (c.onUpdateNow)
        f.setTimeStampOnUpdate(true);
}

void Parser::build(SqlCreateTable& out)
{
    // One zeroed block has room for the header, 124 bytes per column and 26 per key; the tabledef
    // is constructed in place inside it.
    const std::size_t size = TABLEDEF_HEADER_SIZE + 124 * m_columns.size() + 26 * m_keys.size();
    std::vector<unsigned char> block(size, 0);
    tabledef* t = new (block.data()) tabledef();
    t->setTableName(out.table.c_str());
    t->setFileName(out.table.c_str());
    t->fieldCount = static_cast<std::uint16_t>(m_columns.size());
    t->keyCount = static_cast<std::uint8_t>(m_keys.size());
    t->charsetIndex = static_cast<std::uint8_t>(m_charset);
    t->m_mysqlNullMode = 1;
    fielddef* fds = t->setFielddefsPtr();
    keydef* kds = t->setKeydefsPtr();
    // Fields are filled before keys, because the key loop calls textCharSize() on them and needs
    // their type and character set.
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        field(fds[i], m_columns[i], m_charset);
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        const Key& k = m_keys[i];
        if (k.primary)
            t->primaryKeyNum = static_cast<std::uint8_t>(i);
        kds[i].segmentCount = static_cast<std::uint8_t>(k.parts.size());
        kds[i].keyNumber = static_cast<std::uint8_t>(i);
        for (std::size_t j = 0; j < k.parts.size(); ++j) {
            const KeyPart& p = k.parts[j];
            fielddef& f = fds[p.field];
            kds[i].segments[j].fieldNum = static_cast<std::uint8_t>(p.field);
            // fieldNum is one byte, so keys reach columns 0 to 255 although a table may have 4096.
            // The shortened number stored just above is discarded with the block when this throws.
            if (p.field > 255)
                throw Failure{"a key on a column past the 256th"};
            // The flags are set on each part of the key. A unique key has KEY_MODIFIABLE without
            // KEY_DUPLICATES; a descending part of a key that is not unique gets 0x01 | 0x02 |
            // 0x40 = 0x43.
            kds[i].segments[j].flags.all = static_cast<std::uint16_t>(
                (k.unique ? KEY_MODIFIABLE : KEY_DUPLICATES | KEY_MODIFIABLE) | (p.descending ? KEY_DESCENDING : 0));
            if (p.prefix > 0) {
                const unsigned bytes = unsigned(p.prefix) * textCharSize(f);
                if (bytes > 65535)
                    throw Failure{"a prefix length out of range"};
                // The prefix length is stored on the column, not on the key, so two keys cannot
                // give one column different prefixes. The same length twice is accepted, and 0
                // means none has been stored yet.
                if (f.keylen && f.keylen != bytes)
                    throw Failure{"two prefix lengths for one column"};
                f.keylen = static_cast<std::uint16_t>(bytes);
            }
        }
    }
    t->calcReclordlen(true);
    // The image reaches out by this swap alone, so a failure earlier in build() leaves out.image
    // empty.
    out.image.swap(block);
}

}  // namespace

short parseCreateTable(const char* sql, std::size_t n, SqlCreateTable& out)
{
    out = SqlCreateTable();
    if (!sql)
        return SQL_PARSE_ERROR;
    const void* zero = std::memchr(sql, 0, n);
    if (zero)
        n = static_cast<std::size_t>(static_cast<const char*>(zero) - sql);
    try {
        Parser p(sql, n);
        p.statement(out);
        return 0;
    } catch (const Failure& f) {
        // The table name and ifNotExists may already be set when the parse fails, so out is reset
        // and keeps just the error text.
        std::string error = f.what;
        out = SqlCreateTable();
        out.error = error;
    } catch (const std::exception&) {
        out = SqlCreateTable();
        out.error = "a number out of range";
    }
    return SQL_PARSE_ERROR;
}

}  // namespace server
}  // namespace engine
}  // namespace hvn

// The query string: parsing, automatic escaping, writing, alias names.
//
// Tokens follow Boost's escaped_list_separator with "&" as escape, " " as
// separator and "'" as quote.  The keywords and the white space trimmed are
// ASCII, whatever locale the process runs under.
#include "db/protocol/qorp/client/queryImpl.h"

#include "db/protocol/qorp/fieldComp.h"

#include <boost/tokenizer.hpp>

#include <cstring>
#include <utility>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

// Turns query text into the lists of a query and writes the lists back as text. queryString trims
// the text, escapes it on request and lets parseQueryText fill a separate description, whose lists
// are swapped in only after parsing succeeded. toString goes the other way and escapes operators
// and values, so that the tokenizer reads them back as single tokens. Both directions, and the
// renaming of aliases, rest on where tokens standing in groups of four: name, operator, value,
// combine word.
typedef boost::escaped_list_separator<char> separator;
typedef boost::tokenizer<separator> tokenizer;

const char ESCAPE = '&';
const char QUOTE = '\'';

// The keyword must be given in lower case, as only the token is folded: "S" is 83, and 83 + 32 =
// 115 is "s".
bool isKeyword(const std::string& token, const char* keyword)
{
    const std::size_t n = std::strlen(keyword);
    if (token.size() != n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
    {
        char c = token[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
        if (c != keyword[i])
            return false;
    }
    return true;
}

bool isOperator(const std::string& token) { return getFilterLogicTypeCode(token.c_str()) != 255; }

// The range from tab to carriage return also takes in line feed, vertical tab and form feed.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The list of a "select" or "in" token.  The token was unescaped when it was
// read, so its pieces are split at the commas only and taken as they are.
void appendList(const std::string& token, std::vector<std::string>& to)
{
    // Empty pieces are kept: "a,,b" gives "a", "" and "b", and an empty token gives one empty
    // string.
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t comma = token.find(',', start);
        to.push_back(token.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return;
        start = comma + 1;
    }
}

}  // namespace

void autoEscape(std::string& s)
{
    bool quoted = false;
    for (std::size_t i = 0; i < s.size(); ++i)
    {
        const char c = s[i];
        if (c == ESCAPE)
        {
            // The insert moves the character to the next place and i follows it, so the loop does
            // not meet the same character again. "a&b" becomes "a&&b".
            s.insert(i++, 1, ESCAPE);
            continue;
        }
        if (c != QUOTE)
            continue;
        // A quote opens only at the start of the text or after a space, and closes only at the end
        // or before a space. In 'O'Neil' the first and last quotes therefore stay, and the middle
        // one is escaped: 'O&'Neil'.
        if (!quoted && (i == 0 || s[i - 1] == ' '))
            quoted = true;
        else if (quoted && (i + 1 == s.size() || s[i + 1] == ' '))
        {
            quoted = false;
            ++i;  // the space after it
        }
        else
            s.insert(i++, 1, ESCAPE);
    }
}

std::string escapeValue(const std::string& token)
{
    std::string out;
    out.reserve(token.size() + 2);
    for (char c : token)
    {
        if (c == ESCAPE || c == QUOTE)
            out.push_back(ESCAPE);
        out.push_back(c);
    }
    return out;
}

namespace {

// The quotes keep a value with spaces in one token and let an empty value still count as a token.
void appendQuoted(std::string& out, const std::string& value)
{
    out.push_back(QUOTE);
    out += escapeValue(value);
    out.push_back(QUOTE);
}

}  // namespace

void parseQueryText(const std::string& text, queryBaseImple& q)
{
    // Every token is read before anything is added: an escape error throws here.
    const tokenizer tokens(text, separator(ESCAPE, ' ', QUOTE));
    const std::vector<std::string> t(tokens.begin(), tokens.end());
    std::size_t i = 0;
    if (t.empty())
        return;
    // Only the first token is tested; whatever follows "*" is ignored.
    if (t[0] == "*")
    {
        q.m_all = true;
        return;
    }
    // A keyword followed by an operator is taken as a field name, so a field called "select" can
    // still start a condition.
    if (isKeyword(t[i], "select") && (i + 1 == t.size() || !isOperator(t[i + 1])))
    {
        if (i + 1 < t.size())
            appendList(t[i + 1], q.m_selects);
        // Steps over the keyword and its list. A lone "select" leaves i at 2 with one token, which
        // is why the next test is >= and not ==.
        i += 2;
    }
    if (i >= t.size())
        return;
    if (isKeyword(t[i], "in") && (i + 1 == t.size() || !isOperator(t[i + 1])))
    {
        if (i + 1 < t.size())
            appendList(t[i + 1], q.m_keyValues);
        // Tokens behind the list are not read.
        return;
    }
    // The remaining tokens are stored as they come, without a check that the last term is
    // complete.
    q.m_wheres.assign(t.begin() + static_cast<std::ptrdiff_t>(i), t.end());
}

// NULL, empty or blank text leaves the three lists empty. Raw seek values and read options are not
// part of the text and keep their settings.
queryBase& queryBase::queryString(const char* text, bool autoEscapeText)
{
    // Parsed into a fresh description, so a failure changes nothing.
    queryBaseImple parsed;
    if (text && *text)
    {
        const char* begin = text;
        const char* end = text + std::strlen(text);
        // A leading space would reach the tokenizer as a separator and produce an empty first
        // token, which hides a keyword behind it.
        while (begin < end && isSpace(*begin))
            ++begin;
        while (end > begin && isSpace(end[-1]))
            --end;
        std::string prepared(begin, end);
        if (autoEscapeText)
            autoEscape(prepared);
        if (!prepared.empty())
            parseQueryText(prepared, parsed);
    }
    m_impl->m_selects.swap(parsed.m_selects);
    m_impl->m_wheres.swap(parsed.m_wheres);
    m_impl->m_keyValues.swap(parsed.m_keyValues);
    m_impl->m_all = parsed.m_all;
    return *this;
}

const char* queryBase::toString() const
{
    // The buffer is mutable, so this const method does write to the query, and a second call
    // overwrites the text returned by the first.
    std::string& s = m_impl->m_str;
    s.clear();
    if (m_impl->m_all)
        return "*";
    const std::vector<std::string>& sel = m_impl->m_selects;
    if (!sel.empty())
    {
        s += "select ";
        for (const std::string& name : sel)
            s += name + ",";
        // Turns the last comma into the separator: names a and b give "select a,b ".
        s.back() = ' ';
    }
    const std::vector<std::string>& w = m_impl->m_wheres;
    // With 7 tokens, k = 0 covers places 0 to 3 and k = 1 covers 4 to 6; 4 * 2 = 8 ends the loop.
    // The tests inside keep an incomplete last group from being read past its end.
    for (std::size_t k = 0; 4 * k < w.size(); ++k)
    {
        // An operator that contains "&" must be escaped too, or reading the text back would take
        // it for the escape character.
        if (4 * k + 1 < w.size())
            s += w[4 * k] + " " + escapeValue(w[4 * k + 1]);
        if (4 * k + 2 < w.size())
        {
            s += " ";
            appendQuoted(s, w[4 * k + 2]);
            s += " ";
        }
        if (4 * k + 3 < w.size())
            s += w[4 * k + 3] + " ";
    }
    const std::vector<std::string>& keys = m_impl->m_keyValues;
    if (!keys.empty())
    {
        s += "in ";
        for (const std::string& v : keys)
        {
            appendQuoted(s, v);
            s += ",";
        }
    }
    // For seek values 1 and 2 this cuts the last comma, leaving in '1','2'. The test is needed
    // because pop_back on an empty string is undefined.
    if (!s.empty())
        s.pop_back();
    return s.c_str();
}

void queryBase::reverseAliasName(const char* alias, const char* name)
{
    if (!alias || !name)
        return;
    std::vector<std::string>& w = m_impl->m_wheres;
    // Only places 0, 4, 8 and so on hold names, so a value or operator that happens to equal the
    // alias is left as it is.
    for (std::size_t k = 0; 4 * k < w.size(); ++k)
        if (w[4 * k] == alias)
            w[4 * k] = name;
    for (std::string& s : m_impl->m_selects)
        if (s == alias)
            s = name;
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

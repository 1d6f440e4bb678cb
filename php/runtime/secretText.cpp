/*
 * Cuts each password value out of a copy of the text in one left-to-right scan; the in-place
 * variant runs the copying one and writes its result back.
 */
#include "php/runtime/secretText.h"

#include <cstring>

namespace hvn {
namespace php {
namespace {

bool isKey(const std::string& s, std::size_t i)
{
    static const char key[] = "pwd=";
    for (std::size_t k = 0; k < sizeof key - 1; ++k)
    {
        char c = s[i + k];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != key[k])
            return false;
    }
    return true;
}

bool endsValue(char c)
{
    return c == '&' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

std::string hidePasswords(const char* text)
{
    std::string s = text ? text : "";
    for (std::size_t i = 0; i + 4 <= s.size(); ++i)
    {
        if (!isKey(s, i))
            continue;
        std::size_t from = i + 4;
        std::size_t to = from;
        while (to < s.size() && !endsValue(s[to]))
            ++to;
        s.erase(from, to - from);
        // With the loop's ++i the scan goes on right behind the key, at the character that ended
        // the value.
        i = from - 1;
    }
    return s;
}

void hidePasswordsIn(char* text)
{
    if (!text)
        return;
    std::string s = hidePasswords(text);
    // Erasing can only shorten the text, so the result fits the buffer.
    std::memcpy(text, s.c_str(), s.size() + 1);
}

}  // namespace php
}  // namespace hvn

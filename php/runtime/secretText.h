#pragma once
// Texts that reach a script (status texts, exception messages) may quote a
// URI; its password value ("pwd=", any letter case) never goes with them.
#include <string>

namespace hvn {
namespace php {

/// Removes the value of every "pwd=" key of the text, up to the next "&",
/// blank or line end; the key itself stays.
std::string hidePasswords(const char* text);

/// The same in place in a zero-terminated buffer.
void hidePasswordsIn(char* text);

}  // namespace php
}  // namespace hvn

// Escaping text for the places it is sent: URL query values and script
// source evaluated in the page.
#pragma once

#include <string>

// Byte by byte: A-Z, a-z, 0-9 and "-._~" are kept, every other byte
// (each byte of a multi-byte UTF-8 character too) becomes %XX, upper case.
// keepSlash keeps "/" too, for the path of an address.
std::string PercentEncode(const std::string& text, bool keepSlash = false);

// UTF-8 text made safe inside a script string literal in either quote:
// backslash, both quotes, tab, CR and LF get their backslash escapes, every
// other control character and the line terminators U+2028 and U+2029 become
// \uXXXX (the page's script engine ends a line at them, which would break
// the literal). Everything else is copied.
std::string EscapeForScript(const std::string& utf8);

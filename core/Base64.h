// Base64 (the standard alphabet, "=" padding, no line breaks): the one
// decoder of the program. Pictures arrive from the page and from old project
// files in this form; the enciphered scripts are stored in it.
#pragma once

#include <string>

// Decodes [begin, end) into out. False, with out empty, when the text is not
// base64: a character outside the alphabet, padding anywhere but at the end,
// or a length that no encoding gives.
bool DecodeBase64Exact(const char* begin, const char* end, std::string& out);

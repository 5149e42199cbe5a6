// The one conversion between wx texts and the UTF-8 bytes of JSON texts,
// service messages and the transfer library. Every byte is kept, NUL too.
//
// Header only: the text library itself does not depend on wx; callers that
// include this header already do.
#pragma once

#include <wx/string.h>

#include <string>

inline std::string Utf8(const wxString& text) {
  wxScopedCharBuffer bytes = text.utf8_str();
  return std::string(bytes.data(), bytes.length());
}

inline wxString FromUtf8(const std::string& text) { return wxString::FromUTF8(text.data(), text.size()); }

/*
 * Converts between wxString and the UTF-8 text libcurl takes, percent-encodes and decodes URL
 * parts, splits user information off a URL, and checks remote names and command texts before they
 * are sent to a server. Encoding and masking are delegated to the text helpers, while splitting,
 * path extraction and the checks work directly on the URL text here.
 */
#include "ftpUrlText.h"

#include "text/TextEscape.h"
#include "text/UrlMask.h"
#include "text/Utf8Text.h"

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A "%" that is not followed by two hex digits is copied as it is: "p%40w" gives "p@w", and "100%"
// stays unchanged.
std::string PercentDecode(const std::string& in) {
  std::string out;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '%' && i + 2 < in.size()) {
      int hi = HexValue(in[i + 1]);
      int lo = HexValue(in[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += in[i];
  }
  return out;
}

// Position of the user information's "@" inside the authority of url, or
// npos; authorityStart receives the index after "://".
size_t FindUserInfoEnd(const wxString& url, size_t* authorityStart) {
  size_t scheme = url.find("://");
  if (scheme == wxString::npos) return wxString::npos;
  size_t start = scheme + 3;
  size_t authorityEnd = url.find_first_of("/?#", start);
  if (authorityEnd == wxString::npos) authorityEnd = url.length();
  size_t at = url.rfind('@', authorityEnd == 0 ? 0 : authorityEnd - 1);
  if (at == wxString::npos || at < start) return wxString::npos;
  *authorityStart = start;
  return at;
}

}  // namespace

wxString FromCurl(const char* text) { return text ? wxString::FromUTF8(text) : wxString(); }

wxString UrlEncode(const wxString& text) { return FromUtf8(PercentEncode(Utf8(text), true)); }

wxString EscapeUrlCredential(const wxString& text) { return FromUtf8(PercentEncode(Utf8(text))); }

wxString MaskUrl(const wxString& url) { return FromUtf8(MaskUrlCredentials(Utf8(url))); }

wxString MaskUrlsInText(const wxString& text) { return MaskUrl(text); }

bool SplitUserInfo(const wxString& urlIn, wxString* url, std::string* user, std::string* password) {
  size_t start = 0;
  size_t at = FindUserInfoEnd(urlIn, &start);
  if (at == wxString::npos) {
    *url = urlIn;
    return false;
  }
  std::string info = Utf8(urlIn.substr(start, at - start));
  // Without a colon, all of the info is the user and the password is empty. "u:p%40w" gives user
  // "u" and password "p@w".
  size_t colon = info.find(':');
  *user = PercentDecode(info.substr(0, colon));
  *password = colon == std::string::npos ? std::string() : PercentDecode(info.substr(colon + 1));
  *url = urlIn.substr(0, start) + urlIn.substr(at + 1);
  return true;
}

wxString UrlPathText(const wxString& url) {
  size_t scheme = url.find("://");
  size_t start = scheme == wxString::npos ? 0 : scheme + 3;
  // User information never holds a "/" (EscapeUrlCredential encodes it).
  size_t slash = url.find('/', start);
  return slash == wxString::npos ? wxString("/") : url.substr(slash);
}

bool SftpPathNamesHome(const wxString& path) { return path == "/~" || path.StartsWith("/~/"); }

wxString ExpandSftpHome(const wxString& path, const wxString& home) {
  if (!SftpPathNamesHome(path)) return path;
  // With home "home/u", "/~/docs" becomes "/home/u/docs" and "/~" becomes "/home/u".
  return "/" + home + path.Mid(2);
}

bool IsSafeCommandText(const wxString& text) {
  for (wxUniChar c : text) {
    if (c == '\r' || c == '\n' || c == 0) return false;
  }
  return true;
}

bool IsSafeRemoteName(const wxString& name) {
  if (name.empty() || name[0] == '/' || !IsSafeCommandText(name)) return false;
  if (name.find('\\') != wxString::npos) return false;
  size_t pos = 0;
  // The loop runs until pos passes the length, so a name ending in "/" yields one last empty
  // segment, which is allowed. "a/../b" fails at its second segment.
  while (pos <= name.length()) {
    size_t slash = name.find('/', pos);
    if (slash == wxString::npos) slash = name.length();
    wxString part = name.substr(pos, slash - pos);
    if (part == "." || part == "..") return false;
    pos = slash + 1;
  }
  return true;
}

// Only one leading "/" is removed, so "//x" still fails as an absolute name.
bool IsSafeRemotePath(const wxString& path) { return IsSafeRemoteName(path.StartsWith("/") ? path.substr(1) : path); }

wxString SftpQuoteEscape(const wxString& text) {
  wxString out;
  // Example: a"b\c becomes a\"b\\c.
  for (wxUniChar c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

#include "ExportTextRules.h"

#include "HtmlSrcScanner.h"

#include <algorithm>
#include <set>

#include <boost/regex.hpp>

namespace exporttext {

namespace {

std::string ReplaceAll(const std::string& text, const boost::regex& pattern, const std::string& replacement) {
  return boost::regex_replace(text, pattern, replacement, boost::regex_constants::format_literal);
}

// "./styles/fonts" where a path starts, not as the tail of "../styles/fonts"
// or of a longer relative path.
const char kShortFonts[] = R"((?<![./])\./styles/fonts)";
const char kDeepFonts[] = R"(\.\./\.\./\.\./styles/fonts)";
const char kTwoUpFonts[] = R"((?<![./])\.\./\.\./styles/fonts)";

}  // namespace

std::string ModularFontRule(const std::string& css) {
  // One pass, the long form tried first at each position.
  static const boost::regex pattern(std::string("(?:") + kDeepFonts + ")|(?:" + kShortFonts + ")");
  return ReplaceAll(css, pattern, "../../styles/fonts");
}

std::string FlatWireframeFontRule(const std::string& css) {
  static const boost::regex deep(kDeepFonts);
  static const boost::regex twoUp(kTwoUpFonts);
  return ReplaceAll(ReplaceAll(css, deep, "../fonts"), twoUp, "../fonts");
}

std::string FlatStylesheetFontRule(const std::string& css) {
  static const boost::regex deep(kDeepFonts);
  static const boost::regex shortForm(kShortFonts);
  return ReplaceAll(ReplaceAll(css, deep, "../fonts"), shortForm, "../fonts");
}

std::string Minify(const std::string& css) {
  std::string out;
  out.reserve(css.size());
  for (char c : css) {
    if (c == '\n') continue;
    out += c == '\t' ? ' ' : c;
  }
  // Runs of blanks (also those made from tabs) become one blank.
  std::string squeezed;
  squeezed.reserve(out.size());
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == ' ' && !squeezed.empty() && squeezed.back() == ' ' && i > 0 && out[i - 1] == ' ') continue;
    squeezed += out[i];
  }
  return squeezed;
}

std::string InsertBeforeHeadEnd(const std::string& html, const std::string& text) {
  const std::string::size_type at = html.find("</head>");
  if (at == std::string::npos) return html;
  std::string out = html;
  out.insert(at, text);
  return out;
}

std::string ModularLinkLines(bool childPage) {
  const char* close = childPage ? "/>" : ">";
  return std::string("  <link rel=\"stylesheet\" href=\"styles/layout/grid.css\"") + close + "\n" +
         "  <link rel=\"stylesheet\" href=\"styles/customizations/main.css\"" + close + "\n";
}

}  // namespace exporttext

namespace exporttext {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string Trimmed(const std::string& text) {
  size_t first = 0, last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A step of a path with its %XX written out: a browser takes "%2e" and
// "%2E" for a dot when it resolves the steps (".%2e" climbs), but never
// "%2f" for a slash, so the path is split before its steps are decoded.
std::string PercentDecoded(const std::string& part) {
  std::string out;
  out.reserve(part.size());
  for (size_t i = 0; i < part.size(); ++i) {
    const int high = part[i] == '%' && i + 2 < part.size() ? HexValue(part[i + 1]) : -1;
    const int low = high >= 0 ? HexValue(part[i + 2]) : -1;
    if (low < 0) {
      out += part[i];
      continue;
    }
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

char Lower(char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); }

// Whether text at "at" starts with word (lower case), in any letter case.
bool StartsWithWord(const std::string& text, size_t at, const char* word) {
  for (size_t i = 0; word[i]; ++i)
    if (at + i >= text.size() || Lower(text[at + i]) != word[i]) return false;
  return true;
}

bool IsNameChar(char c) {
  return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// Past a CSS string that opens at text[at] (its quote), escapes and all;
// value gets what it holds. A line feed ends it, as it ends a CSS string.
size_t SkipString(const std::string& text, size_t at, std::string* value) {
  const char quote = text[at++];
  const size_t start = at;
  while (at < text.size() && text[at] != quote && text[at] != '\n') at += text[at] == '\\' ? 2 : 1;
  at = std::min(at, text.size());
  if (value) *value = text.substr(start, at - start);
  return at < text.size() && text[at] == quote ? at + 1 : at;
}

// The addresses a style sheet loads, as a browser's CSS reader finds them:
// each url() (its value quoted or not) and each @import's string; a
// comment or another string holds none.
std::vector<std::string> CssAddresses(const std::string& css) {
  std::vector<std::string> out;
  bool afterImport = false;  // an @import whose address has not come yet
  size_t at = 0;
  while (at < css.size()) {
    const char c = css[at];
    if (c == '/' && at + 1 < css.size() && css[at + 1] == '*') {
      const size_t end = css.find("*/", at + 2);
      at = end == std::string::npos ? css.size() : end + 2;
      continue;
    }
    if (c == '"' || c == '\'') {
      std::string value;
      at = SkipString(css, at, &value);
      if (afterImport) out.push_back(Trimmed(value));
      afterImport = false;
      continue;
    }
    if (c == '@' && StartsWithWord(css, at + 1, "import") &&
        (at + 7 >= css.size() || !IsNameChar(css[at + 7]))) {
      afterImport = true;
      at += 7;
      continue;
    }
    if ((c == 'u' || c == 'U') && StartsWithWord(css, at, "url(") && (at == 0 || !IsNameChar(css[at - 1]))) {
      size_t start = at + 4;
      while (start < css.size() && IsBlank(css[start])) ++start;
      if (start < css.size() && (css[start] == '"' || css[start] == '\'')) {
        std::string value;
        at = SkipString(css, start, &value);
        out.push_back(Trimmed(value));
      } else {
        const size_t stop = css.find(')', start);
        out.push_back(Trimmed(css.substr(start, stop == std::string::npos ? std::string::npos : stop - start)));
        at = stop == std::string::npos ? css.size() : stop + 1;
      }
      afterImport = false;
      continue;
    }
    if (!IsBlank(c)) afterImport = false;
    ++at;
  }
  return out;
}

// Whether an address (blanks taken off) leads out of the page's folder.
bool LeadsOutside(const std::string& address) {
  if (address.empty() || address[0] == '#' || address[0] == '?') return false;
  // A drive: "C:\..." or "C:/...".
  if (address.size() >= 2 && IsAsciiLetter(address[0]) && address[1] == ':' &&
      (address.size() == 2 || address[2] == '/' || address[2] == '\\'))
    return true;
  // A scheme: letters, then letters, digits, "+", "-" or ".", then ":".
  if (IsAsciiLetter(address[0])) {
    size_t i = 1;
    while (i < address.size() && (IsAsciiLetter(address[i]) || (address[i] >= '0' && address[i] <= '9') ||
                                  address[i] == '+' || address[i] == '-' || address[i] == '.'))
      ++i;
    if (i < address.size() && address[i] == ':') {
      std::string scheme = address.substr(0, i);
      for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      return scheme == "file";
    }
  }
  const bool slash0 = address[0] == '/' || address[0] == '\\';
  const bool slash1 = address.size() > 1 && (address[1] == '/' || address[1] == '\\');
  // "//host/...": an address of the web, as "https:" is.
  if (slash0 && slash1) return false;
  // The disk's root.
  if (slash0) return true;
  // A relative path: out when its ".." climb above the page's folder.
  const size_t end = address.find_first_of("?#");
  const std::string path = address.substr(0, end);
  int depth = 0;
  size_t start = 0;
  while (start <= path.size()) {
    size_t stop = path.find_first_of("/\\", start);
    if (stop == std::string::npos) stop = path.size();
    const std::string part = PercentDecoded(path.substr(start, stop - start));
    if (part == "..") {
      if (--depth < 0) return true;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    start = stop + 1;
  }
  return false;
}

// The addresses an attribute's value gives: a srcset's candidates, a
// style's url()s, else the value itself.
std::vector<std::string> AddressesOf(const std::string& attribute, const std::string& value) {
  std::vector<std::string> out;
  if (attribute == "srcset") {
    size_t at = 0;
    while (at < value.size()) {
      while (at < value.size() && (IsBlank(value[at]) || value[at] == ',')) ++at;
      const size_t start = at;
      while (at < value.size() && !IsBlank(value[at])) ++at;
      std::string url = value.substr(start, at - start);
      // A candidate ends at its comma when no descriptor follows.
      while (!url.empty() && url.back() == ',') url.pop_back();
      if (!url.empty()) out.push_back(url);
      while (at < value.size() && value[at] != ',') ++at;
    }
    return out;
  }
  if (attribute == "style") return CssAddresses(value);
  out.push_back(Trimmed(value));
  return out;
}

}  // namespace

std::vector<std::string> OutsideAddresses(const std::string& html) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  const auto judge = [&out, &seen](const std::vector<std::string>& addresses) {
    for (const std::string& address : addresses)
      if (LeadsOutside(address) && seen.insert(address).second) out.push_back(address);
  };
  HtmlSrcScanner scanner(HtmlSrcScanner::Attributes::Addresses);
  std::string value, attribute;
  // A style element's contents, read once its end tag (or the page's end)
  // has come.
  std::string css;
  bool inStyle = false;
  const auto styleEnds = [&]() {
    static const char kEndTag[] = "</style";
    const size_t tag = sizeof kEndTag - 1;
    if (css.size() >= tag && StartsWithWord(css, css.size() - tag, kEndTag)) css.resize(css.size() - tag);
    judge(CssAddresses(css));
    css.clear();
  };
  for (const char ch : html) {
    const unsigned char c = static_cast<unsigned char>(ch);
    const HtmlSrcScanner::Event event = scanner.Step(c);
    const bool style = scanner.InStyleText();
    if (style && inStyle) css += ch;
    if (inStyle && !style) styleEnds();
    inStyle = style;
    switch (event) {
      case HtmlSrcScanner::kValueOpens:
        value.clear();
        attribute = scanner.AttributeName();
        break;
      case HtmlSrcScanner::kValueOpensWith:
        value.assign(1, ch);
        attribute = scanner.AttributeName();
        break;
      case HtmlSrcScanner::kValue:
        value += ch;
        break;
      case HtmlSrcScanner::kValueCloses:
        judge(AddressesOf(attribute, value));
        break;
      default:
        break;
    }
  }
  if (inStyle) styleEnds();
  return out;
}

}  // namespace exporttext

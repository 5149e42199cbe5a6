#include "ExportTextRules.h"

#include "HtmlSrcScanner.h"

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
    const std::string part = path.substr(start, stop - start);
    if (part == ".." || part == "%2e%2e" || part == "%2E%2E") {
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
  if (attribute == "style") {
    std::string lower = value;
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    for (size_t at = lower.find("url("); at != std::string::npos; at = lower.find("url(", at + 1)) {
      size_t start = at + 4;
      while (start < value.size() && IsBlank(value[start])) ++start;
      if (start >= value.size()) break;
      const char quote = value[start] == '"' || value[start] == '\'' ? value[start] : 0;
      if (quote) ++start;
      const size_t stop = value.find(quote ? quote : ')', start);
      out.push_back(Trimmed(value.substr(start, stop == std::string::npos ? std::string::npos : stop - start)));
    }
    return out;
  }
  out.push_back(Trimmed(value));
  return out;
}

}  // namespace

std::vector<std::string> OutsideAddresses(const std::string& html) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  HtmlSrcScanner scanner(HtmlSrcScanner::Attributes::Addresses);
  std::string value, attribute;
  for (const char ch : html) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (scanner.Step(c)) {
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
        for (const std::string& address : AddressesOf(attribute, value))
          if (LeadsOutside(address) && seen.insert(address).second) out.push_back(address);
        break;
      default:
        break;
    }
  }
  return out;
}

}  // namespace exporttext

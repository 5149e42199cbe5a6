#include "ExportTextRules.h"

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

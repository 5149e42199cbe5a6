// The text edits of the export: the lines a page gets before its "</head>",
// the font references of the framework and wireframe style sheets, and the
// light minifying of ".min.css" texts. Plain functions on texts.
//
// Font references: the editor's style sheets name their fonts relative to
// where they lie in the editor ("../../../styles/fonts/..." from a framework
// component, "./styles/fonts/..." from the layout folder). The export moves
// the style sheets, so the references are rewritten for the folder each one
// lands in. A reference that already has the target form is left as it is
// (the patterns match literal dots, and the short "./styles/fonts" only
// where it starts a path, not as the tail of "../styles/fonts").
#pragma once

#include <string>
#include <vector>

namespace exporttext {

// The addresses in a page's html that lead outside the folder the page
// lies in, as written (blanks around them taken off), in their order, each
// once: in every attribute that holds an address (HtmlSrcScanner), a
// srcset's candidates, a style attribute's and a style element's url()s
// and @imports, an address of a file on the disk ("file:",
// "/home/me/logo.svg", "C:\\logo.png") or one climbing out by ".." (its
// dots written as "%2e" too, as a browser reads them). Web addresses
// ("https:", "//host/"), data:, mailto: and the like, fragments and
// addresses inside the folder do not.
std::vector<std::string> OutsideAddresses(const std::string& html);

// Modular framework style sheets (they land in styles/framework/):
// "../../../styles/fonts" and "./styles/fonts" become "../../styles/fonts".
std::string ModularFontRule(const std::string& css);

// Flat wireframe style sheets (css/): "../../../styles/fonts" and
// "../../styles/fonts" become "../fonts".
std::string FlatWireframeFontRule(const std::string& css);

// Flat framework style sheets (css/): "../../../styles/fonts" and
// "./styles/fonts" become "../fonts".
std::string FlatStylesheetFontRule(const std::string& css);

// Line feeds are dropped, tabs become blanks, runs of blanks one blank.
std::string Minify(const std::string& css);

// html with text inserted right before its first "</head>"; html without a
// "</head>" comes back unchanged.
std::string InsertBeforeHeadEnd(const std::string& html, const std::string& text);

// The two style sheet lines a modular page gets (child pages close the tag
// with "/>").
std::string ModularLinkLines(bool childPage);

}  // namespace exporttext

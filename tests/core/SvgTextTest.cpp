#include "core/SvgText.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using Start = SvgText::Start;

std::string Utf16(const std::string& ascii, bool bigEndian) {
  std::string out = bigEndian ? std::string("\xfe\xff") : std::string("\xff\xfe");
  for (const char c : ascii) out += bigEndian ? std::string(1, '\0') + c : std::string(1, c) + '\0';
  return out;
}

// What a browser shows as an SVG picture and what it shows broken, judged
// by the start of the text alone.
TEST(SvgText, TheRootDecidesAsABrowserSeesIt) {
  const std::string logo = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect/></svg>";
  const struct {
    const char* name;
    std::string text;
    Start start;
  } cases[] = {
      {"plain", logo, Start::Svg},
      {"declaration, comments, blanks", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<!-- by a tool -->\n"
                                        "\t<?xml-stylesheet href=\"a.css\"?>\r\n" + logo,
       Start::Svg},
      {"byte order mark", "\xef\xbb\xbf<?xml version=\"1.0\"?>" + logo, Start::Svg},
      {"utf-16 little endian", Utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + logo, false), Start::Svg},
      {"utf-16 big endian", Utf16(logo, true), Start::Svg},
      {"document type", "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
                        "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n" + logo,
       Start::Svg},
      {"namespace by an entity of the subset",
       "<!DOCTYPE svg [\n<!ENTITY ns_flows \"http://ns.adobe.com/Flows/1.0/\">\n<!-- ]> not the end -->\n"
       "<!ENTITY ns_svg \"http://www.w3.org/2000/svg\">\n<!ATTLIST svg x CDATA \">]\">\n]>\n"
       "<svg version=\"1.1\" xmlns=\"&ns_svg;\" xmlns:x=\"&ns_flows;\"><g/></svg>",
       Start::Svg},
      {"namespace by nested entities and character references",
       "<!DOCTYPE svg [<!ENTITY w3 \"www.w3.org\"><!ENTITY ns \"http://&w3;/2000/&#115;vg\">]>"
       "<svg xmlns='&ns;'/>",
       Start::Svg},
      {"prefixed root", "<svg:svg xmlns:svg=\"http://www.w3.org/2000/svg\"><svg:rect/></svg:svg>", Start::Svg},
      {"namespace after other attributes, across lines",
       "<svg\n  width=\"1\"\n  xmlns:xlink=\"http://www.w3.org/1999/xlink\"\n  xmlns = 'http://www.w3.org/2000/svg'>",
       Start::Svg},
      {"no namespace", "<svg width=\"10\" height=\"10\"><rect/></svg>", Start::NoNamespace},
      {"another namespace", "<svg xmlns=\"http://www.w3.org/2000/svg/\"/>", Start::NoNamespace},
      {"namespace with blanks", "<svg xmlns=\" http://www.w3.org/2000/svg\"/>", Start::NoNamespace},
      {"prefixed root, namespace on the default only",
       "<svg:svg xmlns=\"http://www.w3.org/2000/svg\"/>", Start::NoNamespace},
      {"an entity the subset does not declare", "<svg xmlns=\"&ns_svg;\"/>", Start::NoNamespace},
      {"entities that expand past any namespace",
       "<!DOCTYPE svg [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
       "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
       "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]><svg xmlns=\"&d;\"/>",
       Start::NoNamespace},
      {"entities that expand to nothing, many times",
       "<!DOCTYPE svg [<!ENTITY a \"\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
       "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
       "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]>"
       "<svg xmlns=\"&f;http://www.w3.org/2000/svg\"/>",
       Start::NoNamespace},
      {"html", "<!DOCTYPE html><html><body><svg xmlns=\"http://www.w3.org/2000/svg\"/></body></html>",
       Start::NotSvg},
      {"another root in the svg namespace", "<g xmlns=\"http://www.w3.org/2000/svg\"/>", Start::NotSvg},
      {"text before the root", "logo: " + logo, Start::NotSvg},
      {"declaration after a blank", " <?xml version=\"1.0\"?>" + logo, Start::NotSvg},
      {"attribute without quotes", "<svg xmlns=http://www.w3.org/2000/svg>", Start::NotSvg},
      {"empty", "", Start::NotSvg},
      {"a comment that never ends", "<!-- " + logo, Start::NotSvg},
      {"compressed", "\x1f\x8b\x08\x00", Start::NotSvg},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SvgText::Judge(c.text.data(), c.text.size(), true), c.start);
  }
}

// A start cut short waits for more bytes, wherever it breaks off before
// the root's start tag ends; the same bytes whole are no SVG.
TEST(SvgText, AStartThatBreaksOffNeedsMore) {
  const std::string text = "\xef\xbb\xbf<?xml version=\"1.0\"?><!-- c --><!DOCTYPE svg [<!ENTITY ns \"http://"
                           "www.w3.org/2000/svg\">]>\n<svg width=\"1\" xmlns=\"&ns;\">";
  for (size_t cut = 0; cut < text.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(SvgText::Judge(text.data(), cut, false), Start::NeedsMore);
    EXPECT_NE(SvgText::Judge(text.data(), cut, true), Start::Svg);
  }
  EXPECT_EQ(SvgText::Judge(text.data(), text.size(), false), Start::Svg);
}

// What a design tool writes before and on the root, and the root's
// attributes as XML gives them: its namespaces through the document type's
// entities, a processing instruction of its own, line ends.
const char kIllustrator[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<!-- Generator: Adobe Illustrator 16.0.0, SVG Export Plug-In . SVG Version: 6.00 Build 0)  -->\r\n"
    "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\" [\r\n"
    "\t<!ENTITY ns_extend \"http://ns.adobe.com/Extensibility/1.0/\">\r\n"
    "\t<!ENTITY ns_ai \"http://ns.adobe.com/AdobeIllustrator/10.0/\">\r\n"
    "\t<!ENTITY ns_graphs \"http://ns.adobe.com/Graphs/1.0/\">\r\n"
    "\t<!ENTITY ns_vars \"http://ns.adobe.com/Variables/1.0/\">\r\n"
    "\t<!ENTITY ns_svg \"http://www.w3.org/2000/svg\">\r\n"
    "\t<!ENTITY ns_xlink \"http://www.w3.org/1999/xlink\">\r\n"
    "\t<!ENTITY w \"160\">\r\n]>\r\n<?adobe-xap-filters esc=\"CRLF\"?>\r\n"
    "<svg version=\"1.1\" id=\"Layer_1\" xmlns:x=\"&ns_extend;\" xmlns:i=\"&ns_ai;\" xmlns:graph=\"&ns_graphs;\"\r\n"
    "\t xmlns=\"&ns_svg;\" xmlns:xlink=\"&ns_xlink;\" x=\"0px\" y=\"0px\" width=\"&w;px\" height=\"80px\"\r\n"
    "\t viewBox=\"0 0\r\n160 80\" enable-background=\"new &undeclared; 0 0 160 80\" xml:space=\"preserve\">\r\n<g/></svg>";

TEST(SvgText, TheRootsAttributesAreReadAsXmlGivesThem) {
  const std::string text = kIllustrator;
  for (const std::string& bytes : {text, Utf16(text, false), Utf16(text, true)}) {
    SCOPED_TRACE(bytes.size());
    const SvgText::Root root = SvgText::Read(bytes.data(), bytes.size(), true);
    EXPECT_EQ(root.start, Start::Svg);
    const std::map<std::string, std::string> expected = {
        {"version", "1.1"}, {"id", "Layer_1"},
        {"xmlns:x", "http://ns.adobe.com/Extensibility/1.0/"},
        {"xmlns:i", "http://ns.adobe.com/AdobeIllustrator/10.0/"},
        {"xmlns:graph", "http://ns.adobe.com/Graphs/1.0/"},
        {"xmlns", "http://www.w3.org/2000/svg"},
        {"xmlns:xlink", "http://www.w3.org/1999/xlink"},
        {"x", "0px"}, {"y", "0px"}, {"width", "160px"}, {"height", "80px"},
        {"viewBox", "0 0 160 80"},  // one line end, one space
        {"xml:space", "preserve"},
        // enable-background names an entity no one declares: left out.
    };
    EXPECT_EQ(root.attributes, expected);
  }
}

// XML's rules on the root's start tag, which the canvas once kept alone: a
// text that breaks one is no XML, and a browser shows no picture of it.
TEST(SvgText, ATagXmlDoesNotAllowIsNoSvg) {
  const std::string ns = "<svg xmlns=\"http://www.w3.org/2000/svg\" ";
  const struct {
    const char* name;
    std::string text;
    Start start;
  } cases[] = {
      {"an attribute twice", ns + "width=\"240\" width=\"120\"/>", Start::NotSvg},
      {"a reference without its end", ns + "width=\"240&amp\"/>", Start::NotSvg},
      {"an empty character reference", ns + "width=\"240&#;\"/>", Start::NotSvg},
      {"a reference to a character XML allows not", ns + "preserveAspectRatio=\"none&#12;meet\"/>", Start::NotSvg},
      {"an empty reference", ns + "width=\"&;\"/>", Start::NotSvg},
      {"a reference to a tab", ns + "preserveAspectRatio=\"none&#9;meet\"/>", Start::Svg},
      {"the root past the bound",
       "<!--" + std::string(SvgText::kMostHeadBytes, '-') + "-->" + ns + "/>", Start::NotSvg},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SvgText::Judge(c.text.data(), c.text.size(), true), c.start);
    EXPECT_EQ(SvgText::Judge(c.text.data(), c.text.size(), false), c.start);
  }
}

TEST(SvgText, ACompressedFileIsKnownByItsFirstBytes) {
  EXPECT_TRUE(SvgText::IsCompressed("\x1f\x8b\x08\x00", 4));
  EXPECT_FALSE(SvgText::IsCompressed("\x1f", 1));
  EXPECT_FALSE(SvgText::IsCompressed("<svg", 4));
}

}  // namespace

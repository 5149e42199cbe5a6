#include "core/ExportTextRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct RuleCase {
  const char* in;
  const char* modular;
  const char* flatWireframe;
  const char* flatStylesheet;
};

// Each reference as the editor writes it, and the three rewrites. A
// reference already in a rule's target form stays as it is.
const RuleCase kRules[] = {
    {"url(../../../styles/fonts/a.woff)", "url(../../styles/fonts/a.woff)", "url(../fonts/a.woff)",
     "url(../fonts/a.woff)"},
    {"url(./styles/fonts/a.woff)", "url(../../styles/fonts/a.woff)", "url(./styles/fonts/a.woff)",
     "url(../fonts/a.woff)"},
    {"url(../../styles/fonts/a.woff)", "url(../../styles/fonts/a.woff)", "url(../fonts/a.woff)",
     "url(../../styles/fonts/a.woff)"},
    {"url(../styles/fonts/a.woff)", "url(../styles/fonts/a.woff)", "url(../styles/fonts/a.woff)",
     "url(../styles/fonts/a.woff)"},
    {"url('./styles/fonts/a.woff') url(\"../../../styles/fonts/b.ttf\")",
     "url('../../styles/fonts/a.woff') url(\"../../styles/fonts/b.ttf\")",
     "url('./styles/fonts/a.woff') url(\"../fonts/b.ttf\")", "url('../fonts/a.woff') url(\"../fonts/b.ttf\")"},
    // Dots are dots: "x/styles/fonts" is not "./styles/fonts".
    {"url(ab/styles/fonts/a.woff) url(a./styles/fonts)", "url(ab/styles/fonts/a.woff) url(a../../styles/fonts)",
     "url(ab/styles/fonts/a.woff) url(a./styles/fonts)", "url(ab/styles/fonts/a.woff) url(a../fonts)"},
    {"", "", "", ""},
};

TEST(ExportTextRulesTest, FontRules) {
  for (const RuleCase& c : kRules) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.modular, exporttext::ModularFontRule(c.in));
    EXPECT_EQ(c.flatWireframe, exporttext::FlatWireframeFontRule(c.in));
    EXPECT_EQ(c.flatStylesheet, exporttext::FlatStylesheetFontRule(c.in));
    // Rewriting twice changes nothing more.
    EXPECT_EQ(exporttext::ModularFontRule(c.modular), c.modular);
  }
}

TEST(ExportTextRulesTest, Minify) {
  EXPECT_EQ("a b", exporttext::Minify("a\n\t  b"));
  EXPECT_EQ("a{}b{}", exporttext::Minify("a{}\nb{}"));
  EXPECT_EQ(" a ", exporttext::Minify("\t\ta\t \t"));
  EXPECT_EQ("", exporttext::Minify("\n\n"));
}

TEST(ExportTextRulesTest, InsertBeforeTheFirstHeadEnd) {
  EXPECT_EQ("<head>X</head></head>", exporttext::InsertBeforeHeadEnd("<head></head></head>", "X"));
  EXPECT_EQ("<p>no head</p>", exporttext::InsertBeforeHeadEnd("<p>no head</p>", "X"));
  EXPECT_EQ("<HEAD></HEAD>", exporttext::InsertBeforeHeadEnd("<HEAD></HEAD>", "X"));
}

// The addresses of a page that lead outside the export's folder: files on
// the disk and climbs above the folder, in any attribute that holds an
// address, a srcset or a style's url(); never text, a comment, a script, a
// web address or one inside the folder.
TEST(ExportTextRulesTest, OutsideAddresses) {
  const struct {
    const char* html;
    std::vector<std::string> outside;
  } cases[] = {
      {"<img src=\"/home/me/logo.svg\">", {"/home/me/logo.svg"}},
      {"<img SRC = ' /home/me/logo.svg '>", {"/home/me/logo.svg"}},
      {"<img src=/home/me/a.png alt=x>", {"/home/me/a.png"}},
      {"<img src=\"file:///home/me/a.png\"><img src=\"FILE:/x.png\">", {"file:///home/me/a.png", "FILE:/x.png"}},
      {"<img src=\"C:\\pics\\a.png\"><img src=\"d:/b.png\">", {"C:\\pics\\a.png", "d:/b.png"}},
      {"<a href=\"../up.html\">u</a><a href=\"a/../../b.html\">b</a><link href=\"..\\\\x.css\">",
       {"../up.html", "a/../../b.html", "..\\\\x.css"}},
      {"<a href=\"a/../b.html\">in</a><a href=\"./c.html\">in</a><img src=\"images/x.png\">", {}},
      {"<a href=\"https://example.com/\">w</a><a href=\"//cdn.example.com/x\">c</a><a href=\"#top\">t</a>"
       "<a href=\"mailto:me@example.com\">m</a><img src=\"data:image/png;base64,AAAA\"><a href=\"?q=1\">q</a>",
       {}},
      {"<img srcset=\"images/a.png 1x, /home/me/b.png 2x,file:///c.png\">", {"/home/me/b.png", "file:///c.png"}},
      {"<div style=\"background:URL( '/home/me/bg.png' ) , url(images/ok.png), url(&quot;x&quot;)\"></div>",
       {"/home/me/bg.png"}},
      {"<svg><image xlink:href=\"/home/me/v.svg\"/></svg><video poster=\"/p.png\"></video>",
       {"/home/me/v.svg", "/p.png"}},
      {"<p>src=\"/home/me/text.png\"</p><!-- <img src=\"/home/me/c.png\"> -->"
       "<script>var s = '<img src=\"/home/me/s.png\">';</script><img title=\"/home/me/t.png\" data-x=\"/y\">",
       {}},
      {"<img src=\"/a.png\"><img src=\"/a.png\">", {"/a.png"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(exporttext::OutsideAddresses(c.html), c.outside);
  }
}

}  // namespace

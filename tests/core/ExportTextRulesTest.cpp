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

// A browser reads "%2e" as a dot in a path's steps, style blocks as it reads
// style attributes, and only real address attributes (never data-*): the
// list was missing climbs written with %2e and a style block's url()s, and
// named data-href values that lead nowhere.
TEST(ExportTextRulesTest, OutsideAddressesAsABrowserReadsThem) {
  const struct {
    const char* html;
    std::vector<std::string> outside;
  } cases[] = {
      // Dots written as %2e, in either case.
      {"<img src=\".%2e/secret.png\">", {".%2e/secret.png"}},
      {"<img src=\"%2e%2E/x.png\">", {"%2e%2E/x.png"}},
      {"<img src=\"%2E./a.png\"><img src=\"%2E%2E/b.png\"><a href=\"a/%2e%2e/%2E%2e/c.html\">c</a>",
       {"%2E./a.png", "%2E%2E/b.png", "a/%2e%2e/%2E%2e/c.html"}},
      {"<a href=\"%2e%2e\">up</a><img srcset=\"images/a.png 1x, .%2E/b.png 2x\">", {"%2e%2e", ".%2E/b.png"}},
      {"<div style=\"background: url(%2e%2e/bg.png)\"></div>", {"%2e%2e/bg.png"}},
      // Dots that stay inside: one %2e is ".", a step that only decodes to
      // a name with dots and a slash in it is a name, not a climb.
      {"<img src=\"%2e/in.png\"><img src=\"a/%2E%2e/in.png\"><img src=\"%2e%2e%2fin.png\">"
       "<img src=\"%2fhome/in.png\"><img src=\"%2e%2e%2e/in.png\">",
       {}},
      // Style blocks: url() with and without quotes, @import, any case.
      {"<style>body { background: url(/home/me/bg.png) }</style>", {"/home/me/bg.png"}},
      {"<head><STYLE type=\"text/css\">.a { background: URL( \"../up.png\" ) }\n"
       ".b { background-image: url('images/ok.png'), url('file:///c.png') }</Style></head>",
       {"../up.png", "file:///c.png"}},
      {"<style>@import \"/home/me/a.css\"; @IMPORT url(../b.css); @import 'c.css';</style>",
       {"/home/me/a.css", "../b.css"}},
      {"<style>.x { background: url(.%2E/s.png) }</style><img src=\"/a.png\">", {".%2E/s.png", "/a.png"}},
      // What a browser does not load: a comment, a string that is no
      // @import's, a style block's text seen only in a script.
      {"<style>/* url(/home/me/old.png) */ .q::before { content: \"url(/home/me/q.png)\" }</style>"
       "<script>var s = '<style>a{background:url(/home/me/s.png)}</style>';</script>"
       "<div style=\"color: red /* url(/home/me/c.png) */\"></div>",
       {}},
      // Only attributes that hold an address: data-* and hreflang never,
      // data only on an object.
      {"<a data-href=\"/not/an/address\" data-src=\"/no.png\" hreflang=\"/en\" href=\"#x\">x</a>"
       "<div data-srcset=\"/no.png 1x\" data=\"/no.png\"></div>",
       {}},
      {"<object data=\"/home/me/o.svg\"></object><form action=\"/cgi/x\"></form>"
       "<table background=\"../t.png\"></table><video poster=\"/home/me/p.png\"></video>",
       {"/home/me/o.svg", "/cgi/x", "../t.png", "/home/me/p.png"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(exporttext::OutsideAddresses(c.html), c.outside);
  }
}

}  // namespace

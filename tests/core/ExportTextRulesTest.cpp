#include "core/ExportTextRules.h"

#include <gtest/gtest.h>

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

}  // namespace

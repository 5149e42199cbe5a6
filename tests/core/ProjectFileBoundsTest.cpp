// The bounds of a project file: the save measures the text it writes as
// the open measures the text it reads, so a text one side takes the other
// takes too, and the reason names the bound.
#include "core/InlineImageFilter.h"
#include "core/ProjectFileBounds.h"
#include "core/ProjectImages.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

namespace {

// The open's measure: the text as the take-out reads it.
std::string BeyondAsOpened(const std::string& text, const ProjectFileBounds::Limits& limits) {
  const ProjectImages images(testenv::MakeTempDir("bounds"));
  std::string kept;
  InlineImageFilter filter(images, InlineImageFilter::Text::ProjectFile, kept);
  filter.Feed(text.data(), text.size(), true);
  return ProjectFileBounds::Beyond(filter.KeptBytes(), filter.Measured(), limits);
}

TEST(ProjectFileBounds, TheSaveMeasuresAsTheOpenDoes) {
  const struct {
    const char* what;
    std::string text;
    unsigned long long values;  // as both sides count them
    unsigned long long longestNumber;
  } cases[] = {
      {"values", R"({"pages":[{"html":"<p>a</p>"}],"usedFonts":[0,1,2]})", 7, 1},
      {"commas and brackets inside strings", R"({"pages":[{"html":"[{a,b}]"}],"x":"{[,,]}"})", 4, 0},
      {"escaped quotes", R"({"pages":[{"html":"\"[,\\"}],"x":"\\\",","y":[1,2]})", 7, 1},
      {"numbers and words", R"({"pages":[],"x":[true,-1.25e+10,false,null,12345]})", 8, 9},
      {"a page's text with a data: word", R"({"pages":[{"html":"<p>data: [1,2]</p>"}]})", 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ProjectFileBounds::Limits at{c.text.size(), c.values, c.longestNumber};
    EXPECT_EQ(ProjectFileBounds::Beyond(c.text, at), "");
    EXPECT_EQ(BeyondAsOpened(c.text, at), "");
    const ProjectFileBounds::Limits lower[] = {
        {c.text.size() - 1, c.values, c.longestNumber},
        {c.text.size(), c.values - 1, c.longestNumber},
        {c.text.size(), c.values, c.longestNumber ? c.longestNumber - 1 : 0},
    };
    for (const auto& limits : lower) {
      if (&limits == &lower[2] && c.longestNumber == 0) continue;  // no number to be too long
      EXPECT_NE(ProjectFileBounds::Beyond(c.text, limits), "");
      EXPECT_EQ(ProjectFileBounds::Beyond(c.text, limits), BeyondAsOpened(c.text, limits));
    }
  }
  EXPECT_EQ(ProjectFileBounds::Beyond(std::string(R"({"x":[1.)") + std::string(1000, '0') + "]}"),
            "It holds a number of more than 1,000 characters, the longest a project file may hold.");
}

}  // namespace

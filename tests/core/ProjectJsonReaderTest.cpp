// The open's reading of project.json from its archive entry: the text as
// the take-out keeps it, whatever the entry's pieces, and each limit (the
// kept text, its values, the files an open writes) stops the reading.
#include "core/InlineImageFilter.h"
#include "core/ProjectImages.h"
#include "core/ProjectJsonReader.h"
#include "text/JsonText.h"

#include "../interfaces/RawZip.h"
#include "PictureBytes.h"
#include "TestEnv.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

namespace fs = boost::filesystem;
using namespace picturetest;

namespace {

using testenv::FilesIn;

// A project.json of pages, the i-th holding `html(i)`.
std::string Project(int pages, const std::function<std::string(int)>& html) {
  Json::Value project(Json::objectValue);
  project["framework"] = "quernstone";
  for (int i = 0; i < pages; ++i) {
    Json::Value& page = project["pages"].append(Json::Value(Json::objectValue));
    page["name"] = "p" + std::to_string(i);
    page["html"] = html(i);
  }
  return WriteJson(project);
}

std::string Inline(const std::string& picture) { return "<img src=\"data:image/png;base64," + Base64(picture) + "\">"; }

const ProjectJsonReader::Limits kRoomy{SIZE_MAX, SIZE_MAX, SIZE_MAX};

}  // namespace

// The entry is inflated in pieces of a few kilobytes and taken a megabyte at
// a time, so page texts lie across every cut; the text kept is the one the
// take-out keeps from the whole text at once, and each picture is written
// once and named as written.
TEST(ProjectJsonReader, ReadsTheTextTheTakeOutKeepsWhereverTheCutsFall) {
  const std::string folder = testenv::MakeTempDir("reader");
  // Pages of 0.3 to 1.5 MB, every third with a picture at its end, one in an
  // escaped spelling ("\u0064ata:"), and a text that only mentions "data:".
  const std::string filler(300 * 1000, 'x');
  const std::string json = Project(12, [&](int i) {
    std::string html = "<p>" + std::string(filler.size() * (1 + i % 5), 'x') + "</p>";
    if (i == 4) html += "<p>data: none</p>";
    if (i % 3 == 0) html += Inline(Png(8, 8, 64, static_cast<unsigned>(i)));
    return html;
  });
  const std::string escaped = [&] {
    std::string out = json;
    const size_t at = out.rfind("data:image");
    return out.replace(at, 1, "\\u0064");
  }();
  for (const std::string& text : {json, escaped}) {
    std::string expected;
    const ProjectImages wholeImages(folder + "/whole");
    InlineImageFilter whole(wholeImages, InlineImageFilter::Text::ProjectFile, expected);
    whole.Feed(text.data(), text.size(), true);
    ASSERT_EQ(whole.Written().size(), 4u);

    rawzip::Write(folder + "/p.wvxp", {rawzip::File("images/", ""), rawzip::File("project.json", text)});
    const ProjectImages images(folder + "/read");
    ProjectJsonReader reader;
    ASSERT_EQ(reader.Read(folder + "/p.wvxp", images, kRoomy), ProjectJsonReader::Result::Read) << reader.Error();
    EXPECT_TRUE(reader.Text() == expected);
    EXPECT_EQ(expected.find("data:image"), std::string::npos);
    EXPECT_EQ(reader.Written(), whole.Written());
    EXPECT_EQ(FilesIn(images.FolderPath()), 4u);
    fs::remove_all(folder + "/read");
  }
}

// A few kilobytes could make an open hold gigabytes (a text inflating past
// the model's limit, millions of "0,") or write a hundred thousand picture
// files (an 845 KB file of tiny inline pictures). Each limit stops the
// reading as it is passed; a file at the limits is read.
TEST(ProjectJsonReader, EachLimitStopsTheReadingAsItIsPassed) {
  const std::string folder = testenv::MakeTempDir("limits");
  const std::string pictures = Project(1, [](int) {
    std::string html;
    for (unsigned i = 0; i < 6; ++i) html += Inline(Png(4, 4, 32, i));
    return html;
  });
  const std::string numbers = "{\"pages\":[{\"html\":\"\"}],\"usedFonts\":[0" + [] {
    std::string out;
    for (int i = 1; i < 5000; ++i) out += ",0";
    return out;
  }() + "]}";
  // A number of 12 characters, beside shorter ones and words with an "e".
  const std::string longNumber = R"({"pages":[{"html":""}],"usedFonts":[true,1.5e3,-1.000000001,false]})";
  const struct {
    const char* what;
    std::string text;
    ProjectJsonReader::Limits limits;
    ProjectJsonReader::Result result;
    size_t files;  // at most, written into images
  } cases[] = {
      {"text at the limit", numbers, {numbers.size(), SIZE_MAX, SIZE_MAX}, ProjectJsonReader::Result::Read, 0},
      {"text above it", numbers, {numbers.size() - 1, SIZE_MAX, SIZE_MAX}, ProjectJsonReader::Result::TooLarge, 0},
      {"values at the limit", numbers, {SIZE_MAX, 5004, SIZE_MAX}, ProjectJsonReader::Result::Read, 0},
      {"values above it", numbers, {SIZE_MAX, 4000, SIZE_MAX}, ProjectJsonReader::Result::TooLarge, 0},
      {"a number at the limit", longNumber, {SIZE_MAX, SIZE_MAX, SIZE_MAX, 12}, ProjectJsonReader::Result::Read, 0},
      {"a number above it", longNumber, {SIZE_MAX, SIZE_MAX, SIZE_MAX, 11}, ProjectJsonReader::Result::TooLarge, 0},
      // Two entries in the archive: the rest of the files may be pictures.
      {"pictures at the limit", pictures, {SIZE_MAX, SIZE_MAX, 8}, ProjectJsonReader::Result::Read, 6},
      {"pictures above it", pictures, {SIZE_MAX, SIZE_MAX, 7}, ProjectJsonReader::Result::TooLarge, 5},
      {"entries above it", pictures, {SIZE_MAX, SIZE_MAX, 1}, ProjectJsonReader::Result::Damaged, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    rawzip::Write(folder + "/p.wvxp", {rawzip::File("a.txt", "a"), rawzip::File("project.json", c.text)});
    const ProjectImages images(folder + "/read");
    ProjectJsonReader reader;
    EXPECT_EQ(reader.Read(folder + "/p.wvxp", images, c.limits), c.result);
    EXPECT_EQ(reader.Text().empty(), c.result != ProjectJsonReader::Result::Read);
    EXPECT_LE(FilesIn(images.FolderPath()), c.files);
    fs::remove_all(folder + "/read");
  }
}

// An archive without project.json, or whose entry is damaged, is told apart
// from one that is too large.
TEST(ProjectJsonReader, AMissingOrDamagedEntryIsNotRead) {
  const std::string folder = testenv::MakeTempDir("damaged");
  rawzip::Entry damaged = rawzip::File("project.json", "{\"pages\":[{\"html\":\"x\"}]}");
  damaged.crc ^= 1;
  const struct {
    const char* what;
    std::vector<rawzip::Entry> entries;
    ProjectJsonReader::Result result;
  } cases[] = {
      {"none", {rawzip::File("other.json", "{}")}, ProjectJsonReader::Result::NoProjectJson},
      {"a folder of that name", {rawzip::File("project.json/", "")}, ProjectJsonReader::Result::NoProjectJson},
      {"damaged", {damaged}, ProjectJsonReader::Result::Damaged},
      {"named with a dot folder", {rawzip::File("./project.json", "{}")}, ProjectJsonReader::Result::Read},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    rawzip::Write(folder + "/p.wvxp", c.entries);
    ProjectJsonReader reader;
    EXPECT_EQ(reader.Read(folder + "/p.wvxp", ProjectImages(folder), kRoomy), c.result);
  }
}

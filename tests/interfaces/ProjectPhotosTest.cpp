// A project's photos end to end: the real project and file-system receivers
// (real zip archives) and a stand-in page answering the export methods.
// Photos are files of the project, byte for byte, in the archive, in the
// open project's layout folder and in an export, named by their content;
// the pages hold only their addresses. Older files that held their photos
// inline open with them taken out and save the new way.
#include "ArchiveTestSupport.h"
#include "EnginePictures.h"
#include "LyingPictures.h"
#include "MetadataPictures.h"
#include "ZippingPictures.h"
#include "PictureBytes.h"
#include "RawZip.h"
#include "BoundedChild.h"
#include "core/BusCall.h"
#include "core/ProjectController.h"
#include "core/ProjectImages.h"
#include "core/Sha256.h"
#include "platform/ZipReader.h"

#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

#include <functional>

using pagestest::FileText;
using pagestest::FileTree;
using pagestest::MakeArchive;
using pagestest::PutFile;
using projecttest::TestBus;

namespace {

using picturetest::Base64;

std::string Img(const std::string& src) { return "<img src=\"" + src + "\" alt=\"\">"; }

// The files of images/ in a folder tree, without the folder.
std::map<std::string, std::string> Photos(const std::map<std::string, std::string>& tree) {
  std::map<std::string, std::string> out;
  for (const auto& f : tree)
    if (f.first.compare(0, 7, "images/") == 0) out[f.first.substr(7)] = f.second;
  return out;
}

// The bytes of the files below folder.
uint64_t TreeBytes(const std::string& folder) {
  uint64_t bytes = 0;
  boost::system::error_code ec;
  for (boost::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (boost::filesystem::is_regular_file(it->symlink_status(ec))) bytes += boost::filesystem::file_size(it->path(), ec);
  return bytes;
}

// A received project file of count BMPs of 4096 x 4096 in black (48 MB
// each, a few KB zipped), each its own (a byte of its header differs).
// With misnameLast, the last one's name is another picture's.
struct BlackBmps {
  std::string file;
  std::vector<std::string> names;  // in the file's order
  uint64_t bytes = 0;              // the pictures' own
};
class ProjectPhotosTest : public ::testing::Test {
 protected:
  ProjectPhotosTest()
      : root(testenv::MakeTempDir("photos")), files(bus.Dispatcher(), root), project(bus.Dispatcher()), page(bus) {
    bus.Attach(13000, &files);
    bus.Attach(10000, &project);
    bus.Fake(19000);
    bus.Fake(20000);
    layout = files.working + "/editor/layout/";
    PutFile(layout + "js/editor-runtime.js", "// js");
    PutFile(layout + "styles/fonts/a.woff", "WOFF");
    PutFile(layout + "framework/quernstone/css/essentials.css", ".q{}");
    PutFile(layout + "framework/quernstone/js/q.js", "q()");
    page.SetAnswer([](int method, const Json::Value& params) -> std::string {
      if (method == 14225) {
        Json::Value a(Json::objectValue);
        a["gridCss"] = "";
        a["elementsCss"] = "";
        a["pages"] = json::Member(params, "pages");
        return WriteJson(a);
      }
      if (method == 14234)
        return R"({"path":"","css":{"framework":{"folder":"framework/"},"wireframe":{"folder":"","files":[],"minfiles":[]}},"js":{"framework":{"folder":"framework/quernstone/js/"}}})";
      if (method == 14236) return R"({"stylesheet":"","stylesheet_min":""})";
      return std::string();
    });
    Json::Value grid(Json::objectValue);
    grid["gridConfig"] = "{}";
    BusCall(bus.Dispatcher(), 10000, 10106, grid);
  }

  Json::Value Send(int code, const Json::Value& params) { return ParseJson(BusCall(bus.Dispatcher(), 10000, code, params)); }
  Json::Value PathParams(const std::string& path) {
    Json::Value p(Json::objectValue);
    p["path"] = path;
    return p;
  }
  Json::Value Model() { return ParseJson(BusCall(bus.Dispatcher(), 10000, 10100, std::string())); }

  std::string AddPhoto(const std::string& bytes) {
    Json::Value p(Json::objectValue);
    p["data"] = Base64(bytes);
    const Json::Value reply = Send(10113, p);
    EXPECT_TRUE(json::HasString(reply, "src")) << WriteJson(reply);
    return json::GetString(reply, "src");
  }

  // Pages: Home with its child Team, and About.
  void SetPages(const std::string& home, const std::string& team, const std::string& about) {
    Json::Value model(Json::objectValue);
    model["pages"] = ParseJson(R"([{"name":"Home","html":"","headerContent":"","pages":[{"name":"Team","html":"","headerContent":""}]},)"
                               R"({"name":"About","html":"","headerContent":"","pages":[]}])");
    model["pages"][0]["html"] = "<html><head></head><body>" + home + "</body></html>";
    model["pages"][0]["pages"][0]["html"] = "<html><head></head><body>" + team + "</body></html>";
    model["pages"][1]["html"] = "<html><head></head><body>" + about + "</body></html>";
    BusCall(bus.Dispatcher(), 10000, 10101, model);
  }

  // A project.json with the pages Home (its child Team).
  static std::string ProjectFile(const std::string& home, const std::string& team) {
    Json::Value file(Json::objectValue);
    file["framework"] = "quernstone";
    file["pages"] = ParseJson(R"([{"name":"Home","html":"","headerContent":"","pages":[{"name":"Team","html":"","headerContent":""}]}])");
    file["pages"][0]["html"] = "<html><head></head><body>" + home + "</body></html>";
    file["pages"][0]["pages"][0]["html"] = "<html><head></head><body>" + team + "</body></html>";
    return WriteJson(file);
  }

  static BlackBmps MakeBlackBmps(const std::string& file, int count, bool misnameLast = false) {
    const uint32_t kMib = 48;
    const uint32_t pixels = kMib << 20;
    BlackBmps out;
    out.file = file;
    std::vector<rawzip::Entry> entries;
    std::string html;
    const std::string mib(1 << 20, '\0');
    for (int i = 0; i < count; ++i) {
      using picturetest::Le16;
      using picturetest::Le32;
      const std::string header = "BM" + Le32(54 + pixels) + Le32(static_cast<uint32_t>(i)) + Le32(54) + Le32(40) +
                                 Le32(4096) + Le32(4096) + Le16(1) + Le16(24) + Le32(0) + Le32(pixels) + Le32(2835) +
                                 Le32(2835) + Le32(0) + Le32(0);
      Sha256 sum;
      sum.Add(header.data(), header.size());
      for (uint32_t m = 0; m < kMib; ++m) sum.Add(mib.data(), mib.size());
      std::string hash = sum.Hex();
      if (misnameLast && i == count - 1) hash = Sha256::Of(header.data(), header.size());
      out.names.push_back(hash + ".bmp");
      out.bytes += header.size() + pixels;
      entries.push_back(rawzip::Zeros("images/" + out.names.back(), kMib, header));
      html += Img("images/" + out.names.back());
    }
    entries.insert(entries.begin(), rawzip::File("project.json", ProjectFile(html, "")));
    rawzip::Write(file, entries);
    return out;
  }

  std::map<std::string, std::string> Unzipped(const std::string& archive) {
    const std::string folder = testenv::MakeTempDir("unzipped");
    EXPECT_TRUE(ZipArchiver().Unzip(archive, folder)) << archive;
    return FileTree(folder);
  }

  std::string Warnings() {
    std::string out;
    for (const auto& s : bus.Log().All())
      if (s.receiver == 19000 && (s.code == 19104 || s.code == 19105))
        out += json::GetString(ParseJson(s.params), "message") + "\n";
    return out;
  }

  TestBus bus;
  std::string root;
  pagestest::TestFileSystem files;
  ProjectController project;
  pagestest::PageStandIn page;
  std::string layout;
};

}  // namespace

TEST_F(ProjectPhotosTest, PhotosAreFilesInTheArchiveAfterAReopenAndInEveryExport) {
  const std::string jpeg = picturetest::Jpeg(4000, 3000, 20000, 7);
  const std::string png = picturetest::Png(64, 48, 3000, 8);
  const std::string a = AddPhoto(jpeg);
  const std::string again = AddPhoto(jpeg);
  const std::string b = AddPhoto(png);
  EXPECT_EQ(a, again) << "the same photo is one file";
  SetPages(Img(a), Img(b), Img(a) + Img(b));
  const std::string before = BusCall(bus.Dispatcher(), 10000, 10100, std::string());
  const std::map<std::string, std::string> expected = {{a.substr(7), jpeg}, {b.substr(7), png}};

  const std::string file = root + "/site.wvxp";
  ASSERT_FALSE(Send(10102, PathParams(file)).isNull());
  const auto archive = Unzipped(file);
  EXPECT_EQ(Photos(archive), expected);
  ASSERT_EQ(archive.count("project.json"), 1u);
  EXPECT_EQ(archive.at("project.json").find("data:"), std::string::npos);
  EXPECT_NE(archive.at("project.json").find(a), std::string::npos);
  EXPECT_EQ(archive.size(), 3u) << "project.json and two photos";

  // Opened in a later session: the pictures come from the file.
  boost::filesystem::remove_all(layout + "images");
  Json::Value grid(Json::objectValue);
  grid["gridConfig"] = "{}";
  Send(10106, grid);
  EXPECT_EQ(WriteJson(Send(10107, PathParams(file))), before);
  EXPECT_EQ(Photos(FileTree(layout)), expected);

  for (bool flat : {true, false}) {
    SCOPED_TRACE(flat ? "flat" : "modular");
    Json::Value layoutKind(Json::objectValue);
    layoutKind["useFlatModel"] = flat;
    Send(10101, layoutKind);
    const std::string target = testenv::MakeTempDir("site");
    ASSERT_TRUE(json::GetBool(Send(10108, PathParams(target)), "success")) << Warnings();
    const auto site = FileTree(target);
    EXPECT_EQ(Photos(site), expected);
    for (const char* name : {"home.html", "team.html", "about.html"}) {
      ASSERT_EQ(site.count(name), 1u) << name;
      EXPECT_EQ(site.at(name).find("data:"), std::string::npos) << name;
    }
    EXPECT_NE(site.at("home.html").find(Img(a)), std::string::npos);
    EXPECT_NE(site.at("team.html").find(Img(b)), std::string::npos);
  }
}

// The editor kept a chosen picture inline in the page until photos became
// files; such a file opens with the pictures taken out and saves the new way.
TEST_F(ProjectPhotosTest, AnOldProjectWithInlinePhotosOpensFromFilesAndSavesTheNewWay) {
  const std::string jpeg = picturetest::Jpeg(640, 480, 5000, 3);
  const std::string png = picturetest::Png(8, 8, 200, 4);
  const std::string inlineJpeg = "data:image/jpeg;base64," + Base64(jpeg);
  const std::string inlinePng = "data:image/png;base64," + Base64(png);
  const std::string svg = "data:image/svg+xml;base64," + Base64("<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
  Json::Value old(Json::objectValue);
  old["framework"] = "quernstone";
  old["pages"] = ParseJson(R"([{"name":"Home","html":"","headerContent":"","pages":[{"name":"Team","html":"","headerContent":""}]}])");
  old["pages"][0]["html"] = "<body>" + Img(inlineJpeg) + "<img src='" + inlinePng + "'>" + Img(svg) + "</body>";
  old["pages"][0]["pages"][0]["html"] = "<body>" + Img(inlineJpeg) + "</body>";
  const std::string file = root + "/old.wvxp";
  MakeArchive(file, {{"project.json", WriteJson(old)}});

  const Json::Value opened = Send(10107, PathParams(file));
  const std::string home = json::GetString(opened["pages"][0], "html");
  const std::string team = json::GetString(opened["pages"][0]["pages"][0], "html");
  EXPECT_EQ(home.find("data:image/jpeg"), std::string::npos) << home.substr(0, 200);
  EXPECT_EQ(home.find("data:image/png"), std::string::npos);
  EXPECT_NE(home.find(svg), std::string::npos) << "a picture of another kind stays as it was";
  const std::set<std::string> names = ProjectImages::Referenced(home + team);
  ASSERT_EQ(names.size(), 2u) << home;
  EXPECT_EQ(Photos(FileTree(layout)).size(), 2u);
  for (const std::string& name : names)
    EXPECT_TRUE(FileText(layout + "images/" + name) == jpeg || FileText(layout + "images/" + name) == png) << name;
  EXPECT_NE(team.find(Img("images/" + *ProjectImages::Referenced(team).begin())), std::string::npos) << team;
  // The project no longer is what its file holds: Save is offered (it was
  // not, so the file kept its older form until some other change).
  EXPECT_TRUE(json::GetBool(Send(10103, Json::Value(Json::objectValue)), "changes"));

  const std::string saved = root + "/saved.wvxp";
  Send(10102, PathParams(saved));
  EXPECT_FALSE(json::GetBool(Send(10103, Json::Value(Json::objectValue)), "changes"));
  // Opened again, the file holds the project as it is.
  Send(10107, PathParams(saved));
  EXPECT_FALSE(json::GetBool(Send(10103, Json::Value(Json::objectValue)), "changes"));
  const auto archive = Unzipped(saved);
  EXPECT_EQ(Photos(archive).size(), 2u);
  EXPECT_EQ(archive.at("project.json").find("data:image/jpeg"), std::string::npos);
  EXPECT_EQ(archive.at("project.json").find("data:image/png"), std::string::npos);
}

// Such a file opened counts as changed, rightly, but Revert to Saved was
// offered and did nothing: the project is what the file holds. The changes
// now say when only the file's older form differs, which turns Revert off;
// an edit on top is a change Revert takes back.
TEST_F(ProjectPhotosTest, OnlyTheOlderFormOfAnOpenedFileLeavesNothingToRevert) {
  const std::string png = picturetest::Png(8, 8, 200, 9);
  Json::Value old(Json::objectValue);
  old["framework"] = "quernstone";
  old["pages"] = ParseJson(R"([{"name":"Home","html":"","headerContent":""}])");
  old["pages"][0]["html"] = "<body>" + Img("data:image/png;base64," + Base64(png)) + "</body>";
  const std::string file = root + "/older.wvxp";
  MakeArchive(file, {{"project.json", WriteJson(old)}});
  ASSERT_TRUE(Send(10107, PathParams(file)).isObject());
  const auto changes = [this] { return WriteJson(Send(10103, Json::Value(Json::objectValue))); };

  struct Step {
    const char* what;
    std::function<void()> act;
    const char* expected;
  };
  const Step steps[] = {
      {"opened", [] {}, "{\"changes\":true,\"olderFormOnly\":true}\n"},
      {"edited", [this] { Send(10101, ParseJson(R"({"layout_name":"Edited"})")); }, "{\"changes\":true}\n"},
      {"reverted", [this] { Send(10105, Json::Value(Json::objectValue)); },
       "{\"changes\":true,\"olderFormOnly\":true}\n"},
      {"saved", [this, &file] { Send(10102, PathParams(file)); }, "{\"changes\":false}\n"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(changes(), step.expected);
  }
}

// A picture missing from the file opens as missing and the export goes on
// without it. The save refused such a project for good; it is done, and the
// page keeps naming the picture.
TEST_F(ProjectPhotosTest, APhotoMissingFromTheArchiveOpensAsMissingAndTheSaveKeepsItsAddress) {
  const std::string missing = "images/" + std::string(64, 'c') + ".jpg";
  const std::string png = picturetest::Png(5, 5);
  const std::string present = "images/" + picturetest::PictureName(png, "png");
  const std::string file = root + "/partial.wvxp";
  MakeArchive(file, {{"project.json", ProjectFile(Img(missing), Img(present))}, {present, png}});

  const Json::Value opened = Send(10107, PathParams(file));
  ASSERT_TRUE(opened.isObject()) << Warnings();
  EXPECT_NE(json::GetString(opened["pages"][0], "html").find(Img(missing)), std::string::npos)
      << "the page keeps naming it";
  EXPECT_NE(Warnings().find(missing.substr(7)), std::string::npos) << Warnings();

  const std::string target = testenv::MakeTempDir("site");
  ASSERT_TRUE(json::GetBool(Send(10108, PathParams(target)), "success")) << Warnings();
  EXPECT_EQ(Photos(FileTree(target)).size(), 1u);

  for (const std::string& path : {file, root + "/other.wvxp"}) {
    SCOPED_TRACE(path);
    const std::string reply = BusCall(bus.Dispatcher(), 10000, 10102, PathParams(path));
    EXPECT_TRUE(ProjectController::MissingPictures(reply).empty()) << reply;
    const auto archive = Unzipped(path);
    EXPECT_EQ(Photos(archive), (std::map<std::string, std::string>{{present.substr(7), png}}));
    EXPECT_NE(archive.at("project.json").find(missing), std::string::npos);
  }
}

// The working folder is the program's scratch and cleaners empty it: a
// save then wrote the project without the photos that had left it, and
// answered success.
TEST_F(ProjectPhotosTest, APhotoGoneFromTheWorkingFolderIsTakenFromTheFileBeingReplaced) {
  const std::string jpeg = picturetest::Jpeg(640, 480, 3000, 5);
  const std::string a = AddPhoto(jpeg);
  SetPages(Img(a), "", "");
  const std::string file = root + "/kept.wvxp";
  ASSERT_EQ(Send(10102, PathParams(file)).isObject(), true) << Warnings();
  for (const std::string& path : {file, root + "/saved-as.wvxp"}) {
    SCOPED_TRACE(path);
    boost::filesystem::remove_all(layout + "images");
    const Json::Value reply = Send(10102, PathParams(path));
    ASSERT_TRUE(reply.isObject()) << Warnings();
    EXPECT_FALSE(json::HasMember(reply, "error")) << WriteJson(reply);
    EXPECT_EQ(Photos(Unzipped(path)), (std::map<std::string, std::string>{{a.substr(7), jpeg}}));
    EXPECT_EQ(FileText(layout + a), jpeg) << "the open project has it again";
  }
}

// A received project put other bytes under the name of a photo the user
// has; opened before the user's own project, its bytes were shown, saved,
// exported and kept when the photo was chosen again.
TEST_F(ProjectPhotosTest, AReceivedPictureNeverStandsInForTheUsersPhoto) {
  const std::string photo = picturetest::Jpeg(640, 480, 6000, 21);
  const std::string photoName = picturetest::PictureName(photo, "jpg");
  const std::string mine = root + "/mine.wvxp";
  MakeArchive(mine, {{"project.json", ProjectFile(Img("images/" + photoName), "")}, {"images/" + photoName, photo}});
  const std::string png = picturetest::Png(30, 30, 500, 22);
  std::string tooBig = picturetest::Jpeg(640, 480, 0, 23);
  tooBig.resize(ProjectImages::kMaxBytes + 1);
  const std::string tooManyPixels = picturetest::Png(30000, 30000, 500, 24);
  struct Case {
    const char* name;
    std::string file;
    std::string bytes;
  };
  const Case cases[] = {
      {"other bytes of the same size", photoName, picturetest::Jpeg(640, 480, 6000, 25)},
      {"other bytes of another size", photoName, picturetest::Jpeg(640, 480, 60, 26)},
      {"a png named as a jpeg", picturetest::PictureName(png, "jpg"), png},
      {"over 50 MB", photoName, tooBig},
      {"over 100 megapixels", picturetest::PictureName(tooManyPixels, "png"), tooManyPixels},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.name == std::string("other bytes of the same size"), c.bytes.size() == photo.size());
    const std::string received = root + "/received.wvxp";
    MakeArchive(received, {{"project.json", ProjectFile(Img("images/" + c.file), "")}, {"images/" + c.file, c.bytes}});
    bus.Log().Clear();
    for (int code : {10107, 10112}) {
      ASSERT_TRUE(Send(code, PathParams(received)).isObject()) << Warnings();
      EXPECT_NE(Warnings().find(c.file), std::string::npos) << Warnings();
      EXPECT_FALSE(boost::filesystem::exists(layout + "images/" + c.file)) << "it shows as missing";
      // The open flow's reply names it with its reason, for the user.
      const auto leftOut =
          ProjectController::LeftOutPictures(BusCallBrief(bus.Dispatcher(), 10000, code, PathParams(received)));
      ASSERT_EQ(leftOut.size(), 1u);
      EXPECT_EQ(leftOut[0].address, "images/" + c.file);
      EXPECT_FALSE(leftOut[0].why.empty());
    }
    EXPECT_EQ(BusCallBrief(bus.Dispatcher(), 10000, 10107, PathParams(mine)), "{}\n") << "nothing left out";

    ASSERT_TRUE(Send(10107, PathParams(mine)).isObject()) << Warnings();
    EXPECT_EQ(FileText(layout + "images/" + photoName), photo) << "what the canvas shows";
    const std::string savedAs = root + "/saved-as.wvxp";
    ASSERT_FALSE(Send(10102, PathParams(mine)).isNull()) << Warnings();
    ASSERT_FALSE(Send(10102, PathParams(savedAs)).isNull()) << Warnings();
    const std::map<std::string, std::string> expected{{photoName, photo}};
    EXPECT_EQ(Photos(Unzipped(mine)), expected);
    EXPECT_EQ(Photos(Unzipped(savedAs)), expected);
    const std::string site = testenv::MakeTempDir("site");
    ASSERT_TRUE(json::GetBool(Send(10108, PathParams(site)), "success")) << Warnings();
    EXPECT_EQ(Photos(FileTree(site)), expected);
    EXPECT_EQ(AddPhoto(photo), "images/" + photoName);
    EXPECT_EQ(FileText(layout + "images/" + photoName), photo);
  }
}

// The layout folder kept every picture until the program ended, so a page
// naming a picture of a project opened before got it into its own save.
TEST_F(ProjectPhotosTest, APictureOfAnEarlierProjectDoesNotRideAlongIntoTheNextProject) {
  const std::string photo = picturetest::Jpeg(640, 480, 3000, 31);
  const std::string address = "images/" + picturetest::PictureName(photo, "jpg");
  const std::string first = root + "/first.wvxp";
  MakeArchive(first, {{"project.json", ProjectFile(Img(address), "")}, {address, photo}});
  const std::string next = root + "/next.wvxp";
  MakeArchive(next, {{"project.json", ProjectFile("", Img(address))}});
  Json::Value grid(Json::objectValue);
  grid["gridConfig"] = "{}";
  for (const auto& open : std::vector<std::pair<std::string, std::function<void()>>>{
           {"open", [&] { Send(10107, PathParams(next)); }},
           {"open as template", [&] { Send(10112, PathParams(next)); }},
           {"new", [&] {
              Send(10106, grid);
              SetPages(Img(address), "", "");
            }}}) {
    SCOPED_TRACE(open.first);
    ASSERT_TRUE(Send(10107, PathParams(first)).isObject()) << Warnings();
    ASSERT_EQ(FileText(layout + address), photo);
    open.second();
    EXPECT_TRUE(Photos(FileTree(layout)).empty());
    // Never this project's: the save is done without it.
    const std::string saved = root + "/saved.wvxp";
    const std::string reply = BusCall(bus.Dispatcher(), 10000, 10102, PathParams(saved));
    EXPECT_TRUE(ProjectController::MissingPictures(reply).empty()) << reply;
    EXPECT_TRUE(Photos(Unzipped(saved)).empty());
  }
}

TEST_F(ProjectPhotosTest, PhotosOfAnEarlierProjectDoNotRideAlongIntoTheNextSave) {
  SetPages(Img(AddPhoto(picturetest::Png(5, 5))), "", "");
  Send(10102, PathParams(root + "/first.wvxp"));
  SetPages("", "", "");
  Send(10102, PathParams(root + "/second.wvxp"));
  EXPECT_EQ(Unzipped(root + "/second.wvxp").size(), 1u) << "project.json alone";
}

TEST_F(ProjectPhotosTest, WhatIsNoPhotoIsRefusedWithItsReason) {
  struct Case {
    const char* name;
    Json::Value params;
    std::string error;
  };
  auto data = [](const std::string& text) {
    Json::Value p(Json::objectValue);
    p["data"] = text;
    return p;
  };
  const Case cases[] = {
      {"no data", Json::Value(Json::objectValue), "The image could not be read."},
      {"not base64", data("@@@@"), "The image could not be read."},
      {"empty", data(""), "That file is empty."},
      {"text", data(Base64("some words")), "That file is not an image."},
      {"30000 x 30000", data(Base64(picturetest::Png(30000, 30000))),
       "The image is 30000 x 30000 pixels; a project takes images up to 100 megapixels."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json::Value reply = Send(10113, c.params);
    EXPECT_EQ(json::GetString(reply, "error"), c.error);
    EXPECT_FALSE(json::HasMember(reply, "src"));
  }
  EXPECT_TRUE(Photos(FileTree(layout)).empty());
}

// A project saved before photos became files, with 32 photos of 3.3 MB
// inline (141 MiB of project.json), was refused as too large: the limit on
// what an open holds was applied before the photos were taken out.
TEST_F(ProjectPhotosTest, AnOlderProjectOfThirtyTwoInlinePhotosOpens) {
  // Photos of repeated noise, each with a comment of its own: 32 files of
  // their own that zip quickly.
  const std::string noise = picturetest::Noise(12288, 9);
  std::string filler;
  while (filler.size() < (33u << 20) / 10) filler += noise;
  const std::string base = picturetest::Jpeg(4000, 3000, 0) + filler;
  const auto photo = [&](int i) {
    const std::string comment = "photo " + std::to_string(i);
    return base.substr(0, 2) + std::string("\xff\xfe", 2) + char(0) + char(comment.size() + 2) + comment + base.substr(2);
  };
  const std::string source = testenv::MakeTempDir("older");
  std::set<std::string> names;
  {
    std::ofstream out(source + "/project.json", std::ios::binary);
    out << R"({"framework":"quernstone","pages":[{"name":"Home","headerContent":"","html":"<body><div class=\"qs-row\">)";
    for (int i = 0; i < 32; ++i) {
      const std::string bytes = photo(i);
      names.insert(Sha256::Of(bytes.data(), bytes.size()) + ".jpg");
      out << R"(<img src=\"data:image/jpeg;base64,)" << Base64(bytes) << R"(\" alt=\"\">)";
    }
    out << R"(</div></body>"}]})";
  }
  ASSERT_EQ(names.size(), 32u);
  EXPECT_GT(boost::filesystem::file_size(source + "/project.json"), 140u << 20);
  const std::string file = root + "/older.wvxp";
  ASSERT_TRUE(ZipArchiver().Zip(file, source));
  boost::filesystem::remove_all(source);

  const Json::Value opened = Send(10107, PathParams(file));
  ASSERT_TRUE(json::HasMember(opened, "pages")) << WriteJson(opened) << Warnings();
  const std::string html = json::GetString(opened["pages"][0], "html");
  EXPECT_LT(html.size(), 8000u);
  EXPECT_EQ(html.find("data:"), std::string::npos);
  EXPECT_EQ(ProjectImages::Referenced(html), names);
  const auto photos = Photos(FileTree(layout));
  ASSERT_EQ(photos.size(), 32u);
  for (int i : {0, 31}) {
    const std::string bytes = photo(i);
    EXPECT_EQ(photos.at(Sha256::Of(bytes.data(), bytes.size()) + ".jpg"), bytes) << i;
  }
  EXPECT_EQ(Warnings(), "");
}

// Inline pictures beyond the limits of a chosen photo were taken in all the
// same; then they were replaced by an address to a file never written, and
// lost. They stay in the page as they came, with a warning that names them,
// and every save keeps them.
TEST_F(ProjectPhotosTest, InlinePicturesBeyondTheLimitsStayInTheirPage) {
  const std::string good = picturetest::Jpeg(640, 480, 3000, 5);
  const std::string huge = picturetest::Png(30000, 30000, 500);
  const std::string damaged = std::string("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00", 14) + picturetest::Noise(64, 6);
  const std::string hugeInline = Img("data:image/png;base64," + Base64(huge));
  const std::string damagedInline = Img("data:image/jpeg;base64," + Base64(damaged));
  Json::Value old(Json::objectValue);
  old["pages"][0]["name"] = "Home";
  old["pages"][0]["html"] = hugeInline + Img("data:image/jpeg;base64," + Base64(good)) + damagedInline;
  const std::string file = root + "/older.wvxp";
  MakeArchive(file, {{"project.json", WriteJson(old)}});

  const Json::Value opened = Send(10107, PathParams(file));
  ASSERT_TRUE(opened.isObject()) << Warnings();
  const std::string hugeName = Sha256::Of(huge.data(), huge.size()) + ".png";
  const std::string damagedName = Sha256::Of(damaged.data(), damaged.size()) + ".jpg";
  const std::string goodName = Sha256::Of(good.data(), good.size()) + ".jpg";
  const std::string html = hugeInline + Img("images/" + goodName) + damagedInline;
  EXPECT_EQ(json::GetString(opened["pages"][0], "html"), html);
  EXPECT_EQ(Photos(FileTree(layout)), (std::map<std::string, std::string>{{goodName, good}}));
  const std::string warnings = Warnings();
  EXPECT_NE(warnings.find(hugeName + ": The image is 30000 x 30000 pixels"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find(damagedName + ": The image is damaged"), std::string::npos) << warnings;

  const std::string saved = root + "/saved.wvxp";
  ASSERT_TRUE(Send(10102, PathParams(saved)).isObject()) << Warnings();
  const auto archive = Unzipped(saved);
  EXPECT_EQ(Photos(archive), (std::map<std::string, std::string>{{goodName, good}}));
  EXPECT_EQ(json::GetString(ParseJson(archive.at("project.json"))["pages"][0], "html"), html);
}

// A JPEG with stray bytes before a marker (libjpeg warns of "extraneous
// bytes" and decodes it, as browsers do) was called damaged: refused when
// chosen, and kept nowhere when an older file held it inline or in images/.
TEST_F(ProjectPhotosTest, AJpegWithStrayBytesBeforeAMarkerIsTakenAndKeptEveryWay) {
  std::string stray = picturetest::Jpeg(640, 480, 3000, 9);
  stray.insert(stray.find("\xff\xc0"), "\x12\x34" + picturetest::JpegSegment(0xdb, std::string(65, '\x01')));
  const std::string name = picturetest::PictureName(stray, "jpg");
  const std::string address = "images/" + name;
  const std::map<std::string, std::string> expected = {{name, stray}};
  struct Case {
    const char* name;
    std::function<void()> bringIn;
  };
  const Case cases[] = {
      {"chosen (10113)", [&] { SetPages(Img(AddPhoto(stray)), "", ""); }},
      {"inline in an older file",
       [&] {
         MakeArchive(root + "/inline.wvxp",
                     {{"project.json", ProjectFile(Img("data:image/jpeg;base64," + Base64(stray)), "")}});
         ASSERT_TRUE(Send(10107, PathParams(root + "/inline.wvxp")).isObject()) << Warnings();
       }},
      {"in images/ of a file",
       [&] {
         MakeArchive(root + "/archived.wvxp", {{"project.json", ProjectFile(Img(address), "")}, {address, stray}});
         ASSERT_TRUE(Send(10107, PathParams(root + "/archived.wvxp")).isObject()) << Warnings();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boost::filesystem::remove_all(layout + "images");
    c.bringIn();
    EXPECT_EQ(Warnings().find(name), std::string::npos) << Warnings();
    EXPECT_NE(json::GetString(Model()["pages"][0], "html").find(Img(address)), std::string::npos);
    EXPECT_EQ(Photos(FileTree(layout)), expected);
    const std::string saved = root + "/saved.wvxp";
    const Json::Value reply = Send(10102, PathParams(saved));
    EXPECT_FALSE(json::HasMember(reply, "error")) << WriteJson(reply);
    const auto archive = Unzipped(saved);
    EXPECT_EQ(Photos(archive), expected);
    EXPECT_NE(archive.at("project.json").find(address), std::string::npos);
  }
}

// The page's own spelling, {"data":"..."}, is read where it stands; every
// other spelling of the same message stores the same photo, and a message
// cut short stores nothing.
TEST_F(ProjectPhotosTest, AChosenPhotoIsReadFromAnySpellingOfItsMessage) {
  const std::string png = picturetest::Png(64, 48, 3000, 11);
  const std::string address = "images/" + picturetest::PictureName(png, "png");
  std::string escaped = Base64(png);
  for (size_t at = escaped.find('/'); at != std::string::npos; at = escaped.find('/', at + 2)) escaped.insert(at, "\\");
  ASSERT_NE(escaped.find("\\/"), std::string::npos) << "the noise holds a slash";
  struct Case {
    const char* name;
    std::string params;
    bool stored;
  };
  const Case cases[] = {
      {"as the page writes it", "{\"data\":\"" + Base64(png) + "\"}", true},
      {"with a line feed", "{\"data\":\"" + Base64(png) + "\"}\n", true},
      {"with spaces", "{ \"data\" : \"" + Base64(png) + "\" }", true},
      {"with its slashes escaped", "{\"data\":\"" + escaped + "\"}", true},
      {"with another member after it", "{\"data\":\"" + Base64(png) + "\",\"name\":\"a.png\"}", true},
      {"cut", "{\"data\":\"" + Base64(png), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boost::filesystem::remove_all(layout + "images");
    const Json::Value reply = ParseJson(BusCall(bus.Dispatcher(), 10000, 10113, c.params));
    EXPECT_EQ(json::GetString(reply, "src"), c.stored ? address : "") << WriteJson(reply);
    EXPECT_EQ(Photos(FileTree(layout)).size(), c.stored ? 1u : 0u);
  }
}

// A picture chosen (10113) or received in a project file's images/ is
// judged at the size the web engine decodes: of the lying pictures (every
// kind's edge cases), what the engine shows within the limits is taken, and
// the engine shows the file taken at the same size; what it shows beyond
// them is refused with that size. A GIF whose graphic control block stated
// fewer than 4 bytes got through both ways, its frame of 20000 x 20000 seen
// only by the engine.
TEST_F(ProjectPhotosTest, PicturesAreJudgedAtTheSizeTheWebEngineDecodes) {
  const std::vector<picturetest::LyingPicture> pictures = picturetest::LyingPictures();
  const std::string folder = testenv::MakeTempDir("lying");
  std::vector<std::string> names, paths;
  std::string html;
  std::map<std::string, std::string> archive;
  for (const picturetest::LyingPicture& p : pictures) {
    names.push_back(picturetest::PictureName(p.bytes, p.extension));
    paths.push_back(folder + "/" + names.back());
    PutFile(paths.back(), p.bytes);
    html += Img("images/" + names.back());
    archive["images/" + names.back()] = p.bytes;
  }
  archive["project.json"] = ProjectFile(html, "");
  const std::vector<QSize> engine = enginetest::NaturalSizes(paths);
  const auto tooLarge = [](const QSize& size) {
    return "The image is " + std::to_string(size.width()) + " x " + std::to_string(size.height()) +
           " pixels; a project takes images up to 100 megapixels.";
  };
  struct Way {
    const char* name;
    // Brings every picture in; answers for each the reason it was refused.
    std::function<std::vector<std::string>()> bringIn;
  };
  const Way ways[] = {
      {"chosen (10113)",
       [&] {
         std::vector<std::string> refused;
         for (const picturetest::LyingPicture& p : pictures) {
           Json::Value params(Json::objectValue);
           params["data"] = Base64(p.bytes);
           refused.push_back(json::GetString(Send(10113, params), "error"));
         }
         return refused;
       }},
      {"received in images/",
       [&] {
         MakeArchive(root + "/lying.wvxp", archive);
         EXPECT_TRUE(Send(10107, PathParams(root + "/lying.wvxp")).isObject()) << Warnings();
         const std::string warnings = Warnings();
         std::vector<std::string> refused;
         for (size_t i = 0; i < pictures.size(); ++i) {
           const QSize& shown = engine[i];
           const std::string line = "images/" + names[i] + ": " + tooLarge(shown);
           refused.push_back(warnings.find(line) != std::string::npos ? tooLarge(shown) : "");
         }
         return refused;
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    boost::filesystem::remove_all(layout + "images");
    const std::vector<std::string> refused = way.bringIn();
    const auto photos = Photos(FileTree(layout));
    std::vector<std::string> stored;
    std::vector<QSize> storedShown;
    for (size_t i = 0; i < pictures.size(); ++i) {
      const QSize& shown = engine[i];
      SCOPED_TRACE(pictures[i].name);
      EXPECT_EQ(shown, QSize(static_cast<int>(pictures[i].width), static_cast<int>(pictures[i].height)))
          << "the web engine's decode";
      if (shown.isEmpty()) continue;  // the engine shows nothing: no size to hold the program to
      const bool taken = photos.count(names[i]) > 0;
      if (uint64_t(shown.width()) * uint64_t(shown.height()) > ProjectImages::kMaxPixels) {
        EXPECT_FALSE(taken);
        EXPECT_EQ(refused[i], tooLarge(shown));
        continue;
      }
      EXPECT_TRUE(taken) << refused[i];
      EXPECT_EQ(refused[i], "");
      if (!taken) continue;
      EXPECT_EQ(photos.at(names[i]), pictures[i].bytes);
      stored.push_back(layout + "images/" + names[i]);
      storedShown.push_back(shown);
    }
    EXPECT_EQ(enginetest::NaturalSizes(stored), storedShown) << "the files taken, as the engine shows them";
  }
}

// Pictures the add took were refused at the next open, as holding more than
// a picture of their size can need: an editor's XMP history, a frame shown
// hundreds of times. They zip a hundred fold and more. What the add takes,
// the open takes, shows and exports as it came.
TEST_F(ProjectPhotosTest, PicturesHeavyWithMetadataOrFramesComeBackWhole) {
  struct Case {
    const char* name;
    std::string bytes;
    QSize size;
  };
  const Case cases[] = {
      {"jpeg with 4 MB of extended XMP", metadatapictures::JpegWithXmpHistory(200, 150, 4 << 20), QSize(200, 150)},
      {"png with a 4 MB iTXt chunk", metadatapictures::PngWithXmpHistory(200, 150, 4 << 20), QSize(200, 150)},
      {"gif of one frame shown 400 times", metadatapictures::RepeatedFrameGif(100, 100, 400), QSize(100, 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json::Value grid(Json::objectValue);
    grid["gridConfig"] = "{}";
    Send(10106, grid);
    const std::string address = AddPhoto(c.bytes);
    ASSERT_FALSE(address.empty());
    SetPages(Img(address), "", "");
    const std::string file = root + "/heavy.wvxp";
    ASSERT_TRUE(Send(10102, PathParams(file)).isObject()) << Warnings();
    EXPECT_GT(c.bytes.size(), 100 * boost::filesystem::file_size(file)) << "it zips a hundred fold";

    // Opened in a later session.
    Send(10106, grid);
    boost::filesystem::remove_all(layout + "images");
    EXPECT_EQ(BusCallBrief(bus.Dispatcher(), 10000, 10107, PathParams(file)), "{}\n") << "nothing left out";
    ASSERT_TRUE(FileText(layout + address) == c.bytes) << "in the working folder, as it came\n" << Warnings();
    EXPECT_EQ(enginetest::NaturalSizes({layout + address}), std::vector<QSize>{c.size}) << "as the engine shows it";
    const std::string site = testenv::MakeTempDir("site");
    ASSERT_TRUE(json::GetBool(Send(10108, PathParams(site)), "success")) << Warnings();
    EXPECT_TRUE(Photos(FileTree(site)) == (std::map<std::string, std::string>{{address.substr(7), c.bytes}}))
        << "exported as it came";
  }
}

// A received file of 1 MB, 20 pictures each a PNG header of 2500 x 2500 at
// 16 bits followed by 49 MB of zeros, wrote 983 MB at its open: each stayed
// under what a picture of its size can need. What an open writes is bounded
// by the file's size; the pictures past it stay in the file as they came,
// read from there when shown (those written within it are refused for
// their bytes, and named).
TEST_F(ProjectPhotosTest, AReceivedFileWritesLittleMoreThanItHoldsWhenOpened) {
  const std::string header = std::string("\x89PNG\r\n\x1a\n", 8) +
                             picturetest::lying::PngChunk("IHDR", picturetest::Be32(2500) + picturetest::Be32(2500) +
                                                                      std::string("\x10\x06\x00\x00\x00", 5));
  std::vector<rawzip::Entry> entries;
  std::string html;
  std::vector<std::string> addresses;
  for (int i = 0; i < 20; ++i) {
    const std::string name = picturetest::PictureName(header + std::to_string(i), "png");
    addresses.push_back("images/" + name);
    entries.push_back(rawzip::Zeros(addresses.back(), 49, header));
    html += Img(addresses.back());
  }
  entries.insert(entries.begin(), rawzip::File("project.json", ProjectFile(html, "")));
  const std::string file = root + "/zeros.wvxp";
  rawzip::Write(file, entries);
  ASSERT_LT(boost::filesystem::file_size(file), 2u << 20);

  const unsigned long long before = testenv::WrittenBytes(::getpid());
  const auto leftOut =
      ProjectController::LeftOutPictures(BusCallBrief(bus.Dispatcher(), 10000, 10107, PathParams(file)));
  const unsigned long long written = testenv::WrittenBytes(::getpid()) - before;
  EXPECT_LT(written, 256ULL << 20) << "wrote " << (written >> 20) << " MB";
  const auto photos = Photos(FileTree(layout));
  EXPECT_FALSE(leftOut.empty());
  // Those past the bound stay in the file; their bytes are not their
  // names' either, so none is read from there for the canvas, and each is
  // named as those written within the bound are.
  const ProjectController::KeptReader inTheFile = project.KeptPictures();
  size_t inFile = 0;
  for (const std::string& address : addresses) inFile += inTheFile.holds(address.substr(7)) ? 1 : 0;
  EXPECT_EQ(inFile, 0u);
  EXPECT_EQ(leftOut.size(), addresses.size());
  EXPECT_EQ(photos.size() + leftOut.size() + inFile, addresses.size()) << "each taken in, named or in the file";
  for (const auto& picture : leftOut) {
    EXPECT_EQ(photos.count(picture.address.substr(7)), 0u) << picture.address;
    EXPECT_FALSE(inTheFile.holds(picture.address.substr(7))) << picture.address;
    EXPECT_FALSE(picture.why.empty());
  }
  // The file keeps them as they came.
  const std::string saved = root + "/saved.wvxp";
  ASSERT_TRUE(Send(10102, PathParams(saved)).isObject()) << Warnings();
  ZipReader reader;
  ASSERT_TRUE(reader.Open(saved));
  size_t kept = 0;
  for (const ZipReader::Entry& e : reader.Entries()) kept += e.name.compare(0, 7, "images/") == 0;
  EXPECT_EQ(kept, addresses.size());
}

namespace {

// The pictures of images/ in folder, each checked against its name (the
// SHA-256 of its bytes): read one at a time, so hundreds of megabytes are
// never held at once. A file whose bytes are not its name's is named "!".
std::set<std::string> NamedPictures(const std::string& folder) {
  std::set<std::string> names;
  boost::system::error_code ec;
  for (boost::filesystem::directory_iterator it(folder + "/images", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::string bytes = FileText(it->path().string());
    names.insert(Sha256::Of(bytes.data(), bytes.size()) == name.substr(0, name.rfind('.')) ? name : "!" + name);
  }
  return names;
}

}  // namespace

// The export answered success without the pictures the open had left out
// (they stay in the project's file), so a published site lacked them. The
// export carries each from the file as it came, also those past what the
// open may write (the project holds them: the export is not the open), or
// fails naming each one it could not write. A file of 20 PNG headers of
// 2500 x 2500 followed by 49 MB of zeros each then had 983 MB exported and
// 2 GB written, and the export said it succeeded: what goes out must be a
// picture, judged before any of it is written (by the picture helper's
// decode in the program; here by a stand-in that takes every picture but
// those PNGs).
TEST_F(ProjectPhotosTest, APictureTheOpenLeftOutIsExportedAsItCameOrTheExportFailsNamingIt) {
  const std::string photo = picturetest::Jpeg(640, 480, 3000, 41);
  const std::string otherBytes = picturetest::Jpeg(640, 480, 3000, 42);
  const std::string jpegHeader = picturetest::Jpeg(4000, 3000, 0, 43);
  const std::string huge = jpegHeader + std::string(ProjectImages::kMaxBytes + (1 << 20), '\0');
  const std::string photoAddress = "images/" + picturetest::PictureName(photo, "jpg");
  const std::string otherAddress = "images/" + std::string(64, 'd') + ".jpg";
  const std::string hugeAddress = "images/" + picturetest::PictureName(huge, "jpg");
  const std::string pngHeader =
      std::string("\x89PNG\r\n\x1a\n", 8) + picturetest::lying::PngChunk("IHDR", picturetest::Be32(2500) +
                                                                             picturetest::Be32(2500) +
                                                                             std::string("\x10\x06\x00\x00\x00", 5));
  struct NoPngOfZeros : PictureJudge {
    explicit NoPngOfZeros(std::string header) : header(std::move(header)) {}
    bool IsPicture(const char* bytes, size_t size, std::string& why) const override {
      if (size < header.size() || header.compare(0, header.size(), bytes, header.size()) != 0) return true;
      why = "no picture";
      return false;
    }
    std::string header;
  };
  files.setPictureJudge(std::make_shared<NoPngOfZeros>(pngHeader));
  std::vector<rawzip::Entry> zeros;
  std::set<std::string> zeroAddresses;
  for (int i = 0; i < 20; ++i) {
    zeros.push_back(rawzip::Zeros("images/" + picturetest::PictureName(pngHeader + std::to_string(i), "png"), 49,
                                  pngHeader));
    zeroAddresses.insert(zeros.back().name);
  }
  struct Case {
    const char* name;
    std::vector<rawzip::Entry> pictures;
    bool kept;  // else: its copy and its file are gone after the open
    std::map<std::string, std::string> written;  // address: bytes
    std::set<std::string> named;                 // not written, named
  };
  const Case cases[] = {
      {"other bytes under a picture's name, a picture above the limit",
       {rawzip::File(photoAddress, photo), rawzip::File(otherAddress, otherBytes),
        rawzip::Zeros(hugeAddress, (ProjectImages::kMaxBytes >> 20) + 1, jpegHeader)},
       true,
       {{photoAddress, photo}, {otherAddress, otherBytes}},
       {hugeAddress}},
      {"png headers followed by zeros, in the working folder and in the file", zeros, true, {}, zeroAddresses},
      {"pictures kept nowhere any longer", zeros, false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string html;
    for (const rawzip::Entry& e : c.pictures) html += Img(e.name);
    std::vector<rawzip::Entry> entries = c.pictures;
    entries.insert(entries.begin(), rawzip::File("project.json", ProjectFile(html, "")));
    const std::string file = root + "/received.wvxp";
    rawzip::Write(file, entries);
    const auto leftOut =
        ProjectController::LeftOutPictures(BusCallBrief(bus.Dispatcher(), 10000, 10107, PathParams(file)));
    ASSERT_FALSE(leftOut.empty()) << Warnings();
    bus.Log().Clear();
    if (!c.kept) {
      boost::filesystem::remove(file);
      boost::filesystem::remove(files.working + "/kept_pictures.zip");
    }

    const uint64_t workingBefore = TreeBytes(files.working);
    const std::string site = testenv::MakeTempDir("site");
    const Json::Value exported = Send(10108, PathParams(site));
    const uint64_t written = TreeBytes(site) + (TreeBytes(files.working) - std::min(workingBefore, TreeBytes(files.working)));
    std::set<std::string> named;
    for (const Json::Value& address : json::GetArray(exported, "picturesNotWritten")) named.insert(address.asString());
    const std::string warnings = Warnings();
    for (const std::string& address : named) EXPECT_NE(warnings.find(address), std::string::npos) << address;
    EXPECT_EQ(json::GetBool(exported, "success"), named.empty()) << "never a success that leaves pictures out";
    if (!c.kept) {
      EXPECT_FALSE(named.empty()) << WriteJson(exported);
      std::set<std::string> left;
      for (const rawzip::Entry& e : c.pictures) left.insert(e.name);
      for (const std::string& address : named) EXPECT_TRUE(left.count(address)) << address;
      EXPECT_TRUE(Photos(FileTree(site)).empty()) << "nothing reaches the target";
      continue;
    }
    EXPECT_EQ(named, c.named);
    std::map<std::string, std::string> pictures;
    for (const auto& picture : Photos(FileTree(site))) pictures["images/" + picture.first] = picture.second;
    EXPECT_EQ(pictures, c.written);
    uint64_t expected = 0;
    for (const auto& picture : c.written) expected += picture.second.size();
    EXPECT_LT(written, expected + (4u << 20)) << "wrote " << (written >> 20) << " MB";
    boost::filesystem::remove_all(site);
  }
}

// Received files of zero-filled 4000 x 4000 BMPs: the export inflated those
// kept in the file into the working folder, then copied the whole site
// again, writing every picture twice. Each is written once, straight from
// where it lies to the export.
TEST_F(ProjectPhotosTest, AnExportWritesEachPictureOnceStraightFromWhereItLies) {
  const BlackBmps bmps = MakeBlackBmps(root + "/black.wvxp", 8);
  ASSERT_LT(boost::filesystem::file_size(bmps.file), 2u << 20);
  EXPECT_EQ(BusCallBrief(bus.Dispatcher(), 10000, 10107, PathParams(bmps.file)), "{}\n") << "nothing left out";
  const ProjectController::KeptReader kept = project.KeptPictures();
  size_t inFile = 0;
  for (const std::string& name : bmps.names) inFile += kept.holds(name) ? 1 : 0;
  ASSERT_GT(inFile, bmps.names.size() / 2) << "most past what the open writes";
  ASSERT_LT(inFile, bmps.names.size()) << "some written at the open";

  const uint64_t workingBefore = TreeBytes(files.working);
  const std::string site = testenv::MakeTempDir("site");
  ASSERT_TRUE(json::GetBool(Send(10108, PathParams(site)), "success")) << Warnings();
  const uint64_t workingAfter = TreeBytes(files.working);
  const uint64_t written = TreeBytes(site) + (workingAfter - std::min(workingBefore, workingAfter));
  EXPECT_EQ(NamedPictures(site), std::set<std::string>(bmps.names.begin(), bmps.names.end())) << "each whole";
  EXPECT_LT(written, bmps.bytes + (4u << 20)) << "wrote " << (written >> 20) << " MB of " << (bmps.bytes >> 20);
}

// A picture kept in the file whose bytes were not its name's was shown as
// a box, and the user was told nothing, while one the open wrote was named.
TEST_F(ProjectPhotosTest, AKeptPictureWhoseBytesAreNotItsNamesIsNamedAtTheOpen) {
  const BlackBmps bmps = MakeBlackBmps(root + "/misnamed.wvxp", 4, true);
  const auto leftOut =
      ProjectController::LeftOutPictures(BusCallBrief(bus.Dispatcher(), 10000, 10107, PathParams(bmps.file)));
  ASSERT_EQ(leftOut.size(), 1u) << Warnings();
  EXPECT_EQ(leftOut[0].address, "images/" + bmps.names.back());
  EXPECT_EQ(leftOut[0].why, ProjectImages::NotItsNameText());
  const ProjectController::KeptReader kept = project.KeptPictures();
  EXPECT_FALSE(kept.holds(bmps.names.back())) << "shown missing, not read for the canvas";
  EXPECT_TRUE(kept.holds(bmps.names[2])) << "an honest one past the bound is read from the file";
  // The file keeps it as it came.
  const std::string saved = root + "/saved.wvxp";
  ASSERT_TRUE(Send(10102, PathParams(saved)).isObject()) << Warnings();
  ZipReader reader;
  ASSERT_TRUE(reader.Open(saved));
  size_t pictures = 0;
  for (const ZipReader::Entry& e : reader.Entries()) pictures += e.name.compare(0, 7, "images/") == 0;
  EXPECT_EQ(pictures, bmps.names.size());
}

// Exit waited 10 to 19 seconds while the canvas's reads inflated kept
// pictures of 48 MB: a read under way ends at its next piece once the
// reads are stopped, and a later one answers at once.
TEST_F(ProjectPhotosTest, StoppedReadsOfKeptPicturesEndUnderWay) {
  const BlackBmps bmps = MakeBlackBmps(root + "/stopped.wvxp", 4);
  ASSERT_EQ(BusCallBrief(bus.Dispatcher(), 10000, 10107, PathParams(bmps.file)), "{}\n") << Warnings();
  const ProjectController::KeptReader kept = project.KeptPictures();
  const std::string name = bmps.names.back();
  ASSERT_TRUE(kept.holds(name));
  std::string read;
  const auto room = [&read](size_t size) {
    read.resize(size);
    return &read[0];
  };
  ASSERT_TRUE(kept.read(name, room)) << "read whole while not stopped";
  read.assign(read.size(), 'x');
  EXPECT_FALSE(kept.read(name, [&](size_t size) {
    project.StopKeptReads();
    return room(size);
  })) << "stopped under way";
  EXPECT_EQ(read.find_first_not_of('x'), std::string::npos) << "no piece taken after the stop";
  EXPECT_FALSE(kept.read(name, room)) << "and later ones answer at once";
}


// Pictures the add takes that zip well passed what an open may write of
// their file, and were left out at the next open and shown as missing (5 of
// 40 screenshots, 4 of 25 flat BMPs, 6 of 40 photos with an editor's 4 MB
// of XMP), the box telling the user their own file "would take more than"
// so much to open. Past that bound they stay in the file, whence the canvas
// reads them; the user is told nothing; saves and exports carry them whole.
TEST_F(ProjectPhotosTest, PicturesTheAddTookComeBackWholeHoweverWellTheyZip) {
  const std::string xmp = metadatapictures::JpegWithXmpHistory(200, 150, 4 << 20);
  const size_t iid = xmp.find("xmp.iid:1000039");
  ASSERT_NE(iid, std::string::npos);
  struct Case {
    const char* name;
    int count;
    std::function<std::string(int)> picture;
  };
  const Case cases[] = {
      {"screenshots of 1920 x 1080 as BMP", 40,
       [](int i) { return zippingpictures::ScreenshotBmp(1920, 1080, static_cast<unsigned>(i + 1)); }},
      {"flat BMPs of 1920 x 1080", 25,
       [](int i) { return zippingpictures::FlatBmp(1920, 1080, static_cast<unsigned>(i + 1)); }},
      {"photos of 200 x 150 with 4 MB of XMP", 40,
       [&](int i) {
         std::string bytes = xmp;
         bytes.replace(iid + 8, 7, std::to_string(2000000 + i));
         return bytes;
       }},
  };
  Json::Value grid(Json::objectValue);
  grid["gridConfig"] = "{}";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Send(10106, grid);
    boost::filesystem::remove_all(layout + "images");
    std::set<std::string> expected;
    std::string html;
    uint64_t bytes = 0;
    for (int i = 0; i < c.count; ++i) {
      const std::string picture = c.picture(i);
      bytes += picture.size();
      const std::string address = AddPhoto(picture);
      ASSERT_FALSE(address.empty());
      expected.insert(address.substr(7));
      html += Img(address);
    }
    ASSERT_EQ(expected.size(), static_cast<size_t>(c.count)) << "each picture its own";
    SetPages(html, "", "");
    const std::string file = root + "/zipping.wvxp";
    ASSERT_TRUE(Send(10102, PathParams(file)).isObject()) << Warnings();
    ASSERT_GT(bytes, ProjectImages::MostOpenedBytes(boost::filesystem::file_size(file)))
        << "more than an open writes of a file of " << (boost::filesystem::file_size(file) >> 10) << " KB";

    // Opened in a later session.
    Send(10106, grid);
    boost::filesystem::remove_all(layout + "images");
    bus.Log().Clear();
    EXPECT_EQ(BusCallBrief(bus.Dispatcher(), 10000, 10107, PathParams(file)), "{}\n") << "nothing left out";
    // Shown: each in the working folder, or read from the file for the
    // canvas, byte for byte.
    const std::set<std::string> inFolder = NamedPictures(layout);
    const ProjectController::KeptReader kept = project.KeptPictures();
    size_t fromFile = 0;
    for (const std::string& name : expected) {
      if (inFolder.count(name)) continue;
      ++fromFile;
      std::string read;
      EXPECT_TRUE(kept.holds(name)) << name;
      ASSERT_TRUE(kept.read(name, [&read](size_t size) {
        read.resize(size);
        return &read[0];
      })) << name;
      EXPECT_EQ(Sha256::Of(read.data(), read.size()), name.substr(0, 64));
    }
    std::fprintf(stderr, "%s: %llu MB in a file of %llu KB, %zu of %d read from the file\n", c.name,
                 static_cast<unsigned long long>(bytes >> 20),
                 static_cast<unsigned long long>(boost::filesystem::file_size(file) >> 10), fromFile, c.count);
    EXPECT_GT(fromFile, 0u) << "the case passes what the open writes";
    EXPECT_EQ(inFolder.size() + fromFile, expected.size());

    // Exported, and saved again elsewhere, whole.
    const std::string site = testenv::MakeTempDir("site");
    ASSERT_TRUE(json::GetBool(Send(10108, PathParams(site)), "success")) << Warnings();
    EXPECT_EQ(NamedPictures(site), expected) << "exported as they came";
    boost::filesystem::remove_all(site);
    const std::string again = root + "/again.wvxp";
    ASSERT_FALSE(json::HasMember(Send(10102, PathParams(again)), "error")) << Warnings();
    ZipReader reader;
    ASSERT_TRUE(reader.Open(again));
    std::set<std::string> saved;
    for (const ZipReader::Entry& e : reader.Entries())
      if (e.name.compare(0, 7, "images/") == 0) saved.insert(e.name.substr(7));
    EXPECT_EQ(saved, expected);
  }
}

// After the open, a picture gone from the working folder (cleaners empty
// it) was left out of the export, which answered success: the export takes
// it from the project's file again, as the save does, and fails naming one
// that is nowhere.
TEST_F(ProjectPhotosTest, APictureGoneFromTheWorkingFolderIsExportedFromTheFileOrNamed) {
  const std::string saved = picturetest::Jpeg(640, 480, 3000, 51);
  const std::string later = picturetest::Png(64, 48, 3000, 52);
  const std::string a = AddPhoto(saved);
  SetPages(Img(a), "", "");
  const std::string file = root + "/gone.wvxp";
  ASSERT_TRUE(Send(10102, PathParams(file)).isObject()) << Warnings();
  ASSERT_TRUE(Send(10107, PathParams(file)).isObject()) << Warnings();

  // Gone after the open: taken from the file.
  boost::filesystem::remove_all(layout + "images");
  std::string site = testenv::MakeTempDir("site");
  ASSERT_TRUE(json::GetBool(Send(10108, PathParams(site)), "success")) << Warnings();
  EXPECT_EQ(NamedPictures(site), (std::set<std::string>{a.substr(7)}));

  // Added since the save and gone: the export fails naming it.
  const std::string b = AddPhoto(later);
  SetPages(Img(a) + Img(b), "", "");
  boost::filesystem::remove_all(layout + "images");
  site = testenv::MakeTempDir("site");
  const Json::Value exported = Send(10108, PathParams(site));
  EXPECT_FALSE(json::GetBool(exported, "success"));
  std::vector<std::string> named;
  for (const Json::Value& address : json::GetArray(exported, "picturesNotWritten")) named.push_back(address.asString());
  EXPECT_EQ(named, std::vector<std::string>{b});
  EXPECT_NE(Warnings().find(b), std::string::npos) << Warnings();
  EXPECT_TRUE(NamedPictures(site).empty()) << "nothing reaches the target";
}

// A picture given by address as a path on the disk stayed that path in the
// exported page, was not copied, and the export said the folder held all
// the site needs: the reply names every address of the pages that leads
// outside the export, and the pages keep them as the user gave them.
TEST_F(ProjectPhotosTest, AnExportNamesTheAddressesOfItsPagesThatLeadOutsideIt) {
  const std::string png = picturetest::Png(8, 8, 200, 61);
  const std::string address = AddPhoto(png);
  const std::string home = Img("/home/me/logo.svg") + Img(address) + "<a href=\"https://example.com/a.png\">web</a>" +
                           "<a href=\"#top\">top</a><a href=\"//cdn.example.com/x.js\">cdn</a>" +
                           "<img srcset=\"images/x.png 1x, file:///home/me/big.png 2x\" alt=\"\">" +
                           "<div style=\"background: url('C:\\pictures\\b.png')\"></div>";
  const std::string team = "<a href=\"../shared/team.pdf\">team</a><a href=\"sub/../about.html\">about</a>" +
                           Img("/home/me/logo.svg") + "<p>/etc/passwd in the text</p>";
  for (bool flat : {true, false}) {
    SCOPED_TRACE(flat ? "flat" : "modular");
    SetPages(home, team, "<a href=\"mailto:me@example.com\">mail</a>");
    Json::Value layoutKind(Json::objectValue);
    layoutKind["useFlatModel"] = flat;
    Send(10101, layoutKind);
    const std::string site = testenv::MakeTempDir("site");
    const Json::Value exported = Send(10108, PathParams(site));
    ASSERT_TRUE(json::GetBool(exported, "success")) << Warnings();
    std::vector<std::string> outside;
    for (const Json::Value& a : json::GetArray(exported, "addressesOutside")) outside.push_back(a.asString());
    EXPECT_EQ(outside, (std::vector<std::string>{"/home/me/logo.svg", "file:///home/me/big.png",
                                                 "C:\\pictures\\b.png", "../shared/team.pdf"}));
    EXPECT_NE(FileText(site + "/home.html").find(Img("/home/me/logo.svg")), std::string::npos)
        << "kept as the user gave it";
    EXPECT_EQ(NamedPictures(site), (std::set<std::string>{address.substr(7)}));
  }
}

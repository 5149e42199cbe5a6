/*
 * Tests the preview receiver at 15000 and the export receiver at 24000 on a test bus where the
 * project, file-system and position receivers are fakes built in the fixture. The fixture holds
 * the model, whether the export succeeds, the replies for success and failure, and the position
 * the 32000 fake reports. Tests change these fields between sends, and each fake reads them only
 * when it is called. Checks go through the bus log (codes sent, in order, and the last params of a
 * code) and through what TestExport records.
 */
#include "interfaces/IExport.h"
#include "interfaces/IPreview.h"
#include "PagesTestSupport.h"

#include <gtest/gtest.h>

using projecttest::TestBus;

namespace {

// Loads the same two-entry browser list whenever the list is asked for, so a preview by title can
// map the title to a program path; no test checks the "{}" reply.
class TestPreview : public IPreview {
 public:
  using IPreview::IPreview;
  std::string LoadBrowserList(const std::string&) override {
    SetBrowserList(R"({"Firefox":"/usr/bin/firefox","Chromium":"/usr/bin/chromium"})");
    return "{}";
  }
};

class TestExport : public IExport {
 public:
  using IExport::IExport;
  // Counts dialog openings, so 24102 can be checked without a window.
  void OpenExportDialog() override { ++dialogs; }
  // Each call adds to shown but replaces outside and missing, so a test that wants to see them
  // emptied must seed them first.
  void SetExportedFolder(const std::string& folder, const std::vector<std::string>& addresses,
                         const std::vector<std::string>& pictures) override {
    shown.push_back(folder);
    outside = addresses;
    missing = pictures;
  }
  int dialogs = 0;
  std::vector<std::string> shown;
  std::vector<std::string> outside;
  std::vector<std::string> missing;
};

class PreviewExportTest : public ::testing::Test {
 protected:
  // preview and exporter take the bus's dispatcher, so bus must stay declared before them: members
  // are initialised in declaration order.
  PreviewExportTest() : preview(bus.Dispatcher()), exporter(bus.Dispatcher()) {
    bus.Attach(15000, &preview);
    bus.Attach(24000, &exporter);
    // Gives pages Home and Shop, where Shop has the child "Shoe Page"; position [0] names Home and
    // [1,0] names Shoe Page.
    model["pages"] = pagestest::Tree("Home,Shop(Shoe Page)");
    // 10108 answers from exportSucceeds and the two reply strings, so a test can switch both the
    // result and its payload between sends; 10111 answers the project name Untitled.
    bus.Fake(10000, [this](int code, const std::string& params, std::string& reply) {
      if (code == 10100)
        reply = WriteJson(model);
      else if (code == 10108)
        reply = exportSucceeds ? succeededExport : failedExport;
      else if (code == 10111)
        reply = "{\"projectName\":\"Untitled\"}\n";
      else
        return false;
      (void)params;
      return true;
    });
    bus.Fake(13000, [](int code, const std::string& params, std::string& reply) {
      const Json::Value p = ParseJson(params);
      if (code == 13102)
        reply = "{\"path\":\"/work\"}\n";
      else if (code == 13100)
        reply = "{\"success\":true}\n";
      else if (code == 13103)
        reply = "{\"exists\":true}\n";
      else if (code == 13116) {
        std::string name = json::GetString(p, "fileName");
        std::string out;
        for (char c : name)
          if (std::string("\\/:*?\"<>|").find(c) == std::string::npos) out += c;
        reply = "{\"fileName\":\"" + out + "\"}\n";
      } else
        return false;
      return true;
    });
    // Reports the position field as it stands at send time.
    bus.Fake(32000, [this](int code, const std::string&, std::string& reply) {
      if (code != 32111) return false;
      reply = "{\"position\":" + position + "}\n";
      return true;
    });
    // Registered as fakes with no handler of their own.
    for (int id : {11000, 17000, 19000, 31000}) bus.Fake(id);
  }

  TestBus bus;
  TestPreview preview;
  TestExport exporter;
  Json::Value model{Json::objectValue};
  bool exportSucceeds = true;
  std::string failedExport = "{\"success\":false}\n";
  std::string succeededExport = "{\"success\":true}\n";
  std::string position = "[0]";
};

// 15100 loads the list. The title then picks that browser's path, and position [1,0] picks Shoe
// Page, opened as "shoe page.html" under /work/preview.
TEST_F(PreviewExportTest, PreviewExportsThenOpensTheCurrentPageInTheChosenBrowser) {
  bus.Send(15000, 15100);
  position = "[1,0]";
  EXPECT_EQ("{\"success\":true}\n", bus.Send(15000, 15101, R"({"title":"Firefox"})"));
  const std::vector<int> codes = bus.Log().Codes();
  // The folder is asked for (13102) and made (13106) before the export (10108); the model and the
  // position are read only after it, and the page opens (13100) last.
  const std::vector<int> expected = {11111, 13102, 13106, 10108, 10100, 32111, 13100};
  EXPECT_EQ(expected, codes);
  EXPECT_EQ("{\"path\":\"/work/preview\"}\n", bus.Log().Last(13106));
  EXPECT_EQ("{\"isPreview\":true,\"path\":\"/work/preview\"}\n", bus.Log().Last(10108));
  EXPECT_EQ("{\"app\":\"/usr/bin/firefox\",\"path\":\"/work/preview/shoe page.html\"}\n", bus.Log().Last(13100));

  // The default preview (and any name not in the list) opens with the desktop.
  position = "[0]";
  // An empty title sends app as null; position [0] opens home.html.
  bus.Send(15000, 15101, R"({"title":""})");
  EXPECT_EQ("{\"app\":null,\"path\":\"/work/preview/home.html\"}\n", bus.Log().Last(13100));
  // Only paths in the loaded list are accepted; the empty string is not.
  EXPECT_TRUE(preview.IsListedProgram("/usr/bin/chromium"));
  EXPECT_FALSE(preview.IsListedProgram("/bin/sh"));
  EXPECT_FALSE(preview.IsListedProgram(""));
}

TEST_F(PreviewExportTest, PreviewWithoutTitleOrAfterAFailedExport) {
  // Without a title only 11111 and the error to 19105 are sent, and nothing is exported.
  bus.Send(15000, 15101, "{}");
  EXPECT_EQ((std::vector<int>{11111, 19105}), bus.Log().Codes());
  EXPECT_EQ("{\"message\":\"Missing \\\"title\\\" param on RunPreviewInBrowser\"}\n", bus.Log().Last(19105));

  bus.Log().Clear();
  // When the export fails, nothing is opened and one 17100 message is sent.
  exportSucceeds = false;
  EXPECT_EQ("{\"success\":false}\n", bus.Send(15000, 15101, R"({"title":""})"));
  EXPECT_EQ(0, bus.Log().Count(13100));
  EXPECT_EQ(1, bus.Log().Count(17100));
}

TEST_F(PreviewExportTest, ExportFolderNames) {
  struct Case {
    const char* layoutName;
    const char* target;
  } cases[] = {
      {"My Site", "/home/u/out/My Site_exported"}, {"a/b:c", "/home/u/out/abc_exported"},
      {"", "/home/u/out/Untitled_exported"},       {"???", "/home/u/out/Untitled_exported"},
      {"..", "/home/u/out/Untitled_exported"},     {" . ", "/home/u/out/Untitled_exported"},
  };
  // 24100 exports to path + "/" + cleaned layout name + "_exported". Empty names, names that 13116
  // strips to nothing, ".." and " . " all fall back to Untitled. 24101 asks 13103 about the same
  // folder.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layoutName);
    model["layout_name"] = c.layoutName;
    // Cleared so each case sees only its own single result.
    exporter.shown.clear();
    bus.Send(24000, 24100, R"({"path":"/home/u/out"})");
    EXPECT_EQ("{\"path\":\"" + std::string(c.target) + "\"}\n", bus.Log().Last(10108));
    ASSERT_EQ(1u, exporter.shown.size());
    EXPECT_EQ(c.target, exporter.shown[0]);
    bus.Send(24000, 24101, R"({"path":"/home/u/out"})");
    EXPECT_EQ("{\"path\":\"" + std::string(c.target) + "\"}\n", bus.Log().Last(13103));
  }
}

TEST_F(PreviewExportTest, FailedExportIsNotShownAsDone) {
  exportSucceeds = false;
  bus.Send(24000, 24100, R"({"path":"/home/u/out"})");
  EXPECT_TRUE(exporter.shown.empty());
  EXPECT_EQ("{\"message\":\"The project could not be exported.\",\"okButton\":\"OK\"}\n", bus.Log().Last(17100));
}

// An export that failed for pictures it could not write said only that it
// failed: the box names each picture.
TEST_F(PreviewExportTest, AnExportFailedForPicturesNamesThem) {
  exportSucceeds = false;
  // Names of 64 letters: the message cuts each to 12 letters, an ellipsis and the extension.
  const std::string a = "images/" + std::string(64, 'a') + ".png";
  const std::string b = "images/" + std::string(64, 'b') + ".jpg";
  failedExport = "{\"picturesNotWritten\":[\"" + a + "\",\"" + b + "\"],\"success\":false}\n";
  bus.Send(24000, 24100, R"({"path":"/home/u/out"})");
  EXPECT_TRUE(exporter.shown.empty());
  EXPECT_EQ(json::GetString(ParseJson(bus.Log().Last(17100)), "message"),
            "The project could not be exported: these pictures of the project could not be written.\n\n"
            "\u2022 images/aaaaaaaaaaaa\u2026.png\n\u2022 images/bbbbbbbbbbbb\u2026.jpg");

  // With the reasons, and the pictures the project does not hold after
  // those it could not write.
  const std::string c = "images/" + std::string(64, 'c') + ".gif";
  // Reasons follow their picture after ": ". Missing pictures come after those not written, each
  // with its own fixed text.
  failedExport = "{\"picturesMissing\":[\"" + c + "\"],\"picturesNotWritten\":[\"" + a + "\"],\"picturesWhy\":{\"" +
                 a + "\":\"Its bytes are no picture.\"},\"success\":false}\n";
  bus.Send(24000, 24100, R"({"path":"/home/u/out"})");
  EXPECT_TRUE(exporter.shown.empty());
  EXPECT_EQ(json::GetString(ParseJson(bus.Log().Last(17100)), "message"),
            "The project could not be exported: these pictures of the project could not be written.\n\n"
            "\u2022 images/aaaaaaaaaaaa\u2026.png: Its bytes are no picture.\n"
            "\u2022 images/cccccccccccc\u2026.gif: The project's file does not hold it.");
}

// The export's reply names the addresses of its pages that lead outside
// it (a picture given as a path on the disk); its result box gets them.
TEST_F(PreviewExportTest, TheAddressesOutsideTheExportGoToItsResult) {
  const struct {
    const char* reply;
    std::vector<std::string> outside;
    std::vector<std::string> missing;
  } cases[] = {
      {"{\"addressesOutside\":[\"/home/me/logo.svg\",\"../x.png\"],\"success\":true}\n",
       {"/home/me/logo.svg", "../x.png"},
       {}},
      {"{\"success\":true}\n", {}, {}},
      // Pictures its pages show that the project does not hold.
      {"{\"picturesMissing\":[\"images/a.png\",\"images/b.jpg\"],\"success\":true}\n",
       {},
       {"images/a.png", "images/b.jpg"}},
      {"{\"addressesOutside\":[\"/x.svg\"],\"picturesMissing\":[\"images/a.png\"],\"success\":true}\n",
       {"/x.svg"},
       {"images/a.png"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    succeededExport = c.reply;
    exporter.shown.clear();
    // Seeded with "stale" to show that each export replaces both lists, with empty lists when the
    // reply lacks the keys.
    exporter.outside = {"stale"};
    exporter.missing = {"stale"};
    bus.Send(24000, 24100, R"({"path":"/home/u/out"})");
    ASSERT_EQ(1u, exporter.shown.size());
    EXPECT_EQ(exporter.outside, c.outside);
    EXPECT_EQ(exporter.missing, c.missing);
  }
}

TEST_F(PreviewExportTest, ExportMessagesWithoutPathAndTheDialogs) {
  for (int code : {24100, 24101}) {
    bus.Log().Clear();
    // Both codes answer "" without a path, report to 19105 and never reach the export.
    EXPECT_EQ("", bus.Send(24000, code, "{}"));
    EXPECT_EQ("{\"message\":\"Missing \\\"path\\\" param on ExportProjectData\"}\n", bus.Log().Last(19105));
    EXPECT_EQ(0, bus.Log().Count(10108));
  }
  EXPECT_EQ("{}", bus.Send(24000, 24102));
  EXPECT_EQ(1, exporter.dialogs);
  // 24103 sends the help box to 31000; only a fragment of its long message is checked.
  bus.Send(24000, 24103);
  const Json::Value help = ParseJson(bus.Log().Last(31100));
  EXPECT_EQ("Export Help", help["bold_message"].asString());
  EXPECT_EQ("https://www.marrowby.com/help/articles/1052/", help["helpURL"].asString());
  EXPECT_EQ("Click here for more help with the manual export process", help["helpText"].asString());
  EXPECT_EQ("OK", help["okButton"].asString());
  EXPECT_NE(std::string::npos, help["message"].asString().find("server.\n\nPlease ensure"));
}

}  // namespace

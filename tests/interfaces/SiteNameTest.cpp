// The site folder's name, through the export (24100, 24101) and the publish
// staging (23100) alike: the cleaned layout name, else the project's name,
// never "." or ".." or blanks; a publish that stages no page uploads nothing.
#include "interfaces/IExport.h"
#include "interfaces/IFileSystem.h"
#include "interfaces/IPublish.h"
#include "PagesTestSupport.h"

#include "TestEnv.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <set>

namespace fs = boost::filesystem;
using projecttest::TestBus;

namespace {

class WorkFileSystem : public IFileSystem {
 public:
  WorkFileSystem(DispatcherManager* d, const std::string& work) : IFileSystem(d), m_work(work) {}
  std::string OpenFile(const std::string&) override { return SuccessReply(true); }
  std::string OpenURL(const std::string&) override { return SuccessReply(true); }
  std::string PathTo(const std::string&) override {
    Json::Value out(Json::objectValue);
    out["path"] = m_work;
    return WriteJson(out);
  }

 private:
  std::string m_work;
};

class TestExport : public IExport {
 public:
  using IExport::IExport;
  void OpenExportDialog() override {}
  void SetExportedFolder(const std::string& folder, const std::vector<std::string>&,
                         const std::vector<std::string>&) override {
    shown.push_back(folder);
  }
  std::vector<std::string> shown;
};

class TestPublish : public IPublish {
 public:
  using IPublish::IPublish;
  std::string SetPublishProgress(const std::string& params) override {
    notifications.push_back(json::GetString(ParseJson(params), "notification"));
    return "{}";
  }
  std::string SetPublishSuccessUrl(const std::string&) override { return "{}"; }
  std::string FinishPublish(const std::string&) override {
    ++failures;
    return "{}";
  }
  std::string StopPublishProgress(const std::string&) override { return "{}"; }
  void PrepareTransferDialog() override {}
  void ShowTransferDialog() override {}
  int ShowPublishAlert() override { return 0; }
  std::vector<std::string> notifications;
  int failures = 0;
};

class SiteNameTest : public ::testing::Test {
 protected:
  SiteNameTest()
      : dir(testenv::MakeTempDir("site")),
        files(bus.Dispatcher(), dir + "/work"),
        exporter(bus.Dispatcher()),
        publish(bus.Dispatcher()) {
    bus.Attach(13000, &files);
    bus.Attach(24000, &exporter);
    bus.Attach(23000, &publish);
    // The project: its model, its name, and an export that writes one page
    // into the folder it is given (or none).
    bus.Fake(10000, [this](int code, const std::string& params, std::string& reply) {
      if (code == 10100) {
        reply = WriteJson(model);
      } else if (code == 10111) {
        Json::Value name(Json::objectValue);
        name["projectName"] = projectName;
        reply = WriteJson(name);
      } else if (code == 10108) {
        const std::string folder = json::GetString(ParseJson(params), "path");
        boost::system::error_code ec;
        fs::create_directories(folder, ec);
        if (!ec && exportWritesPages) testenv::WriteFile(folder + "/home.html", "<html>home</html>");
        reply = ec ? "{\"success\":false}\n" : "{\"success\":true}\n";
      } else {
        return false;
      }
      return true;
    });
    for (int id : {12000, 17000, 19000}) bus.Fake(id);
  }

  TestBus bus;
  std::string dir;
  WorkFileSystem files;
  TestExport exporter;
  TestPublish publish;
  Json::Value model{Json::objectValue};
  std::string projectName = "Site";
  bool exportWritesPages = true;
};

TEST_F(SiteNameTest, ExportAndPublishTakeTheSameNameAndStayInTheirFolder) {
  struct Case {
    std::string layoutName;
    std::string projectName;
    std::string site;  // "" when the project cannot be exported or published
  } cases[] = {
      {"Shop", "Site", "Shop"},
      {"My Shop 2", "Site", "My Shop 2"},
      {"a/b:c", "Site", "abc"},
      {"a/../b", "Site", "a..b"},
      {"", "Site", "Site"},
      {".", "Site", "Site"},
      {"..", "Site", "Site"},
      {"   ", "Site", "Site"},
      {" . .. ", "Site", "Site"},
      {"../..", "Site", "Site"},
      {"???", "Site", "Site"},
      {"..", "..", ""},
      {"..", " ", ""},
      {".", "a:b", "ab"},
      // A NUL would end the path where the system reads it: "<out>/.." then.
      {std::string("..\0", 3), "Site", "Site"},
      {std::string("Shop\0/../x", 10), "Site", "Site"},
      {"Sh\top", "Site", "Site"},
      {"Shop\x7f", "Site", "Site"},
      {std::string("..\0", 3), std::string("..\0", 3), ""},
      {"\n", "a\rb", ""},
  };
  const std::string out = dir + "/out";
  const std::string root = dir + "/work/upload/layouts";
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.layoutName + "\" / \"" + c.projectName + "\"");
    model["layout_name"] = c.layoutName;
    projectName = c.projectName;
    fs::remove_all(dir + "/work");
    fs::remove_all(out);
    bus.Log().Clear();
    exporter.shown.clear();
    publish.failures = 0;
    const bool named = !c.site.empty();

    bus.Send(24000, 24100, WriteJson(ParseJson("{\"path\":\"" + out + "\"}")));
    if (named) {
      const std::string target = out + "/" + c.site + "_exported";
      EXPECT_EQ(json::GetString(ParseJson(bus.Log().Last(10108)), "path"), target);
      EXPECT_EQ(exporter.shown, std::vector<std::string>{target});
    } else {
      EXPECT_EQ(bus.Log().Count(10108), 0);
      EXPECT_TRUE(exporter.shown.empty());
      EXPECT_EQ(json::GetString(ParseJson(bus.Log().Last(17100)), "message"), "The project could not be exported.");
    }

    bus.Log().Clear();
    bus.Send(23000, 23100);
    if (named) {
      EXPECT_EQ(json::GetString(ParseJson(bus.Log().Last(10108)), "path"), root + "/" + c.site);
      EXPECT_EQ(json::GetString(ParseJson(bus.Log().Last(12103)), "path"), root);
      EXPECT_TRUE(fs::exists(root + "/" + c.site + "/home.html"));
      EXPECT_EQ(publish.failures, 0);
    } else {
      EXPECT_EQ(bus.Log().Count(10108), 0);
      EXPECT_EQ(bus.Log().Count(12103), 0);
      EXPECT_EQ(publish.failures, 1);
    }
    // Nothing was staged beside the staging root.
    size_t besideRoot = 0;
    if (fs::is_directory(dir + "/work/upload"))
      for (fs::directory_iterator it(dir + "/work/upload"), end; it != end; ++it) besideRoot += it->path() != root;
    EXPECT_EQ(besideRoot, 0u);
  }
}

// A site name of 247 to 255 bytes, or a long project name without a layout
// name, made "<name>_exported" longer than a file name may be: "The project
// could not be exported.", while the publish of the same project worked.
// The export folder's name is cut to fit, never inside a character, and two
// names that differ only past the cut keep two folders.
TEST_F(SiteNameTest, ALongSiteNameIsCutToFitTheExportFolder) {
  std::string accents = "xy";
  for (int i = 0; i < 126; ++i) accents += "\xc3\xa9";  // é: the cut falls inside one
  const struct {
    std::string layoutName;
    std::string projectName;
  } cases[] = {
      {std::string(246, 'a'), "Site"},  // "_exported" still fits
      {std::string(247, 'a'), "Site"},
      {std::string(255, 'b'), "Site"},
      {"", std::string(250, 'p')},
      {accents, "Site"},
      {std::string(250, 'a') + "1", "Site"},
      {std::string(250, 'a') + "2", "Site"},
  };
  const std::string out = dir + "/out";
  std::set<std::string> folders;
  for (const auto& c : cases) {
    const std::string site = c.layoutName.empty() ? c.projectName : c.layoutName;
    SCOPED_TRACE(std::to_string(site.size()) + " bytes: " + site.substr(0, 3) + "...");
    model["layout_name"] = c.layoutName;
    projectName = c.projectName;
    fs::remove_all(dir + "/work");
    bus.Log().Clear();
    exporter.shown.clear();

    bus.Send(24000, 24100, WriteJson(ParseJson("{\"path\":\"" + out + "\"}")));
    EXPECT_EQ(bus.Log().Count(17100), 0) << json::GetString(ParseJson(bus.Log().Last(17100)), "message");
    ASSERT_EQ(exporter.shown.size(), 1u);
    const std::string target = exporter.shown[0];
    ASSERT_EQ(target.compare(0, out.size() + 1, out + "/"), 0);
    const std::string folder = target.substr(out.size() + 1);
    EXPECT_LE(folder.size(), 255u);
    ASSERT_GT(folder.size(), 9u);
    EXPECT_EQ(folder.substr(folder.size() - 9), "_exported");
    if (site.size() + 9 <= 255) {
      EXPECT_EQ(folder, site + "_exported");
    } else {
      // The kept part is the name's start and ends on a character boundary.
      const size_t kept = folder.size() - 9 - 17;
      EXPECT_EQ(folder.compare(0, kept, site, 0, kept), 0);
      EXPECT_NE(static_cast<unsigned char>(site[kept]) & 0xc0, 0x80);
    }
    EXPECT_TRUE(fs::exists(target + "/home.html"));
    EXPECT_TRUE(folders.insert(folder).second) << "two sites in one folder";

    // The publish stages under the whole name, as before.
    bus.Send(23000, 23100);
    EXPECT_TRUE(fs::exists(dir + "/work/upload/layouts/" + site + "/home.html"));
  }
}

TEST_F(SiteNameTest, APublishThatStagesNoPageFailsAndUploadsNothing) {
  model["layout_name"] = "Shop";
  exportWritesPages = false;
  bus.Send(23000, 23100);
  EXPECT_EQ(json::GetString(ParseJson(bus.Log().Last(10108)), "path"), dir + "/work/upload/layouts/Shop");
  EXPECT_EQ(bus.Log().Count(12103), 0);
  EXPECT_EQ(publish.failures, 1);
  EXPECT_EQ(publish.notifications, std::vector<std::string>{"The project could not be exported for publishing."});
}

}  // namespace

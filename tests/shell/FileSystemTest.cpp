// The file-system receiver's desktop side: well-known folders, and what may
// be handed to the desktop.
#include "QtTestApp.h"
#include "ShellFixture.h"
#include "TestEnv.h"

#include "BusCall.h"
#include "DispatcherManager.h"
#include "FileSystem.h"
#include "platform/DesktopOpen.h"
#include "platform/Paths.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QUrl>

#include <fstream>

namespace {

class FileSystemTest : public ::testing::Test {
 protected:
  FileSystemTest() : log(&bus), files(&bus) {
    bus.Attach(19000, &log);
    bus.Attach(13000, &files);
  }
  ~FileSystemTest() override {
    bus.Detach(13000);
    bus.Detach(19000);
    platform::SetDesktopLauncher(platform::DesktopLauncher());
  }

  Json::Value call(int code, const Json::Value& params) { return ParseJson(BusCall(&bus, 13000, code, params)); }

  DispatcherManager bus;
  shelltest::ErrorLog log;
  FileSystem files;
};

TEST_F(FileSystemTest, PathToAnswersTheWellKnownFolders) {
  shelltest::MakeLibrary();
  for (int id = 13199; id <= 13208; ++id) {
    SCOPED_TRACE(id);
    Json::Value params(Json::objectValue);
    params["path_id"] = id;
    EXPECT_EQ(json::GetString(call(13102, params), "path"), platform::PathTo(id));
  }
  Json::Value params(Json::objectValue);
  params["path_id"] = 13205;
  EXPECT_EQ(json::GetString(call(13102, params), "path"),
            platform::XdgDocumentsFolder() + "/Marrowby Software/Loomstead Pro/wvxlog.txt");
  params["path_id"] = 13201;
  EXPECT_EQ(json::GetString(call(13102, params), "path"), testenv::Home() + "/.cache/LoomsteadPro");
  params["path_id"] = 13207;
  EXPECT_EQ(json::GetString(call(13102, params), "path"),
            testenv::Home() + "/.config/Marrowby Software/Common/SharedSettings.qzs");

  EXPECT_EQ(BusCall(&bus, 13000, 13102, std::string("{\"path_id\":\"13201\"}")), "");
  EXPECT_TRUE(log.logged("Missing \"path_id\" param on PathTo"));
}

TEST_F(FileSystemTest, OnlyWebAndMailAddressesLeaveTheProgram) {
  shelltest::DesktopCalls& desktop = shelltest::RecordDesktop();
  struct Case {
    const char* url;
    bool opened;
  };
  const Case cases[] = {
      {"https://www.example.org/help/articles/1052/", true},
      {"http://example.org/a?b=c#d", true},
      {"mailto:support@example.org", true},
      {"HTTPS://EXAMPLE.ORG/", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.org/x", false},
      {"customscheme://launch?x", false},
      {"https://", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    desktop.urls.clear();
    log.messages.clear();
    Json::Value params(Json::objectValue);
    params["url"] = c.url;
    EXPECT_EQ(json::GetBool(call(13101, params), "success"), c.opened);
    EXPECT_EQ(desktop.urls.size(), c.opened ? 1u : 0u);
    EXPECT_EQ(log.messages.empty(), c.opened);
  }
  EXPECT_EQ(BusCall(&bus, 13000, 13101, std::string("{}")), "");
  EXPECT_TRUE(log.logged("Missing \"url\" param on OpenURL"));
}

TEST_F(FileSystemTest, FilesOpenAsFileUrlsAndProgramsOnlyFromTheBrowserList) {
  shelltest::DesktopCalls& desktop = shelltest::RecordDesktop();
  const std::string dir = testenv::MakeTempDir("open");
  // "#", "?" and "%" are part of the name, not of the address.
  const std::string path = dir + "/my #1? 100%.html";
  std::ofstream(path) << "<html></html>";

  Json::Value params(Json::objectValue);
  params["path"] = path;
  EXPECT_TRUE(json::GetBool(call(13100, params), "success"));
  ASSERT_EQ(desktop.urls.size(), 1u);
  EXPECT_EQ(QUrl::fromEncoded(QByteArray::fromStdString(desktop.urls[0])).toLocalFile().toStdString(), path);
  EXPECT_EQ(desktop.urls[0].rfind("file:///", 0), 0u);
  EXPECT_EQ(desktop.urls[0].find("file:////"), std::string::npos);

  // No browser list yet: every program is refused.
  params["app"] = "/bin/sh";
  EXPECT_FALSE(json::GetBool(call(13100, params), "success"));
  EXPECT_TRUE(desktop.programs.empty());
  EXPECT_TRUE(log.logged("not an installed browser"));

  const std::string browser = dir + "/browser";
  std::ofstream(browser) << "#!/bin/sh\n";
  boost::filesystem::permissions(browser, boost::filesystem::owner_all);
  files.setProgramCheck([&](const std::string& program) { return program == browser; });
  params["app"] = browser;
  params["path"] = "relative/-page.html";
  EXPECT_TRUE(json::GetBool(call(13100, params), "success"));
  ASSERT_EQ(desktop.programs.size(), 1u);
  EXPECT_EQ(desktop.programs[0], browser);
  ASSERT_EQ(desktop.arguments[0].size(), 1u);
  EXPECT_EQ(desktop.arguments[0][0][0], '/');  // never read as an option
  params["app"] = "/usr/bin/env";
  EXPECT_FALSE(json::GetBool(call(13100, params), "success"));

  // A missing file is a failure.
  Json::Value missing(Json::objectValue);
  missing["path"] = dir + "/none.html";
  EXPECT_FALSE(json::GetBool(call(13100, missing), "success"));
  EXPECT_EQ(BusCall(&bus, 13000, 13100, std::string("{\"app\":\"x\"}")), "");
  EXPECT_TRUE(log.logged("Missing \"path\" param on OpenFile"));
}

// Records the editor alerts (17100) that reach the user.
class AlertRecorder : public MessageReceiver {
 public:
  explicit AlertRecorder(DispatcherManager* d) : MessageReceiver(d) {
    Register(17100, [this](const std::string& p) {
      messages.push_back(json::GetString(ParseJson(p), "message"));
      return std::string("{}");
    });
  }
  std::vector<std::string> messages;
};

// PATH points at a folder of our own for as long as this lives.
class PathGuard {
 public:
  explicit PathGuard(const std::string& folder) : m_old(qgetenv("PATH")) {
    qputenv("PATH", QByteArray::fromStdString(folder));
  }
  ~PathGuard() { qputenv("PATH", m_old); }

 private:
  QByteArray m_old;
};

// The desktop's own opener, xdg-open, stands in as a script that ends with
// the given code after leaving a mark.
void WriteOpener(const std::string& folder, int exitCode) {
  const std::string script = folder + "/xdg-open";
  std::ofstream(script) << "#!/bin/sh\n"
                        << "echo \"$1\" >> \"" << folder << "/opened\"\n"
                        << "echo \"xdg-open: no method available for opening '$1'\" >&2\n"
                        << "exit " << exitCode << "\n";
  boost::filesystem::permissions(script, boost::filesystem::owner_all);
}

// Nothing installed to open a page or a folder (xdg-open: "no method
// available"), or no xdg-open at all: the user is told what could not be
// opened, also when the opener fails after it was started.
TEST_F(FileSystemTest, WhatCannotBeOpenedIsToldToTheUser) {
  qttest::App();
  platform::SetDesktopLauncher(platform::DesktopLauncher());
  AlertRecorder alerts(&bus);
  bus.Attach(17000, &alerts);
  const std::string dir = testenv::MakeTempDir("opener");
  const std::string page = dir + "/index.html";
  std::ofstream(page) << "<html></html>";
  const std::string folder = dir + "/site_exported";
  boost::filesystem::create_directory(folder);

  struct Case {
    const char* what;
    int exitCode;  // -1: no xdg-open on the PATH
    int code;      // 13100 OpenFile, 13101 OpenURL
    std::string target;
    bool started;
    const char* reason;  // in the alert; empty: no alert
  } cases[] = {
      {"page opened", 0, 13100, page, true, ""},
      {"no browser for the preview", 3, 13100, page, true, "No program is set up on this desktop to open it."},
      {"no file manager for the export folder", 3, 13100, folder, true, "No program is set up"},
      {"help page, opener failed", 4, 13101, "https://www.example.org/help/articles/1231", true,
       "The program that should open it reported an error."},
      {"no opener at all", -1, 13100, page, false, "its opener (xdg-open) could not be started"},
      {"no opener at all for an address", -1, 13101, "https://www.example.org/help", false,
       "its opener (xdg-open) could not be started"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bin = testenv::MakeTempDir("bin");
    if (c.exitCode >= 0) WriteOpener(bin, c.exitCode);
    PathGuard path(bin);
    alerts.messages.clear();

    Json::Value params(Json::objectValue);
    params[c.code == 13100 ? "path" : "url"] = c.target;
    EXPECT_EQ(json::GetBool(call(c.code, params), "success"), c.started);
    if (c.started) {
      // The opener got the address, and has ended (or will at once).
      EXPECT_TRUE(qttest::WaitFor([&] { return boost::filesystem::exists(bin + "/opened"); }));
    }
    if (!*c.reason) {
      // A successful opener says nothing.
      EXPECT_FALSE(qttest::WaitFor([&] { return !alerts.messages.empty(); }, 1000));
    } else {
      EXPECT_TRUE(qttest::WaitFor([&] { return !alerts.messages.empty(); }));
      ASSERT_EQ(alerts.messages.size(), 1u);
      EXPECT_NE(alerts.messages[0].find(c.target), std::string::npos) << alerts.messages[0];
      EXPECT_NE(alerts.messages[0].find(c.reason), std::string::npos) << alerts.messages[0];
    }
  }
  bus.Detach(17000);
}

}  // namespace

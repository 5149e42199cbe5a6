// The real program, headless, publishes a three-page project to the Q-Vault
// stand-in over https: the main window with the built editor, the real
// receivers, the publish action from its first step. The published pages
// are fetched back from the stand-in and compared with an export of the
// same project; a run with a refused upload shows its error in the transfer
// dialog, and the next run succeeds.
#include "tests/common/ProgramPage.h"
#include "tests/common/QtWait.h"
#include "QVaultStandin.h"
#include "PictureBytes.h"
#include "tests/common/TestJpegs.h"

#include "TestEnv.h"

#include "BusCall.h"
#include "DispatcherManager.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "Loomstead.h"
#include "LoomsteadUi.h"
#include "PublishSuccessDelegate.h"
#include "PublishTransferDelegate.h"

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QtWebKitWidgets/QWebFrame>
#include <QtWebKitWidgets/QWebView>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <curl/curl.h>

#include <fstream>
#include <map>
#include <sstream>

namespace {

namespace fs = boost::filesystem;

QApplication* App() {
  static int argc = 1;
  static char name[] = "test_publish_program";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return app;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

size_t Collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

std::string Fetch(const std::string& url, const std::string& caFile) {
  std::string body;
  CURL* h = curl_easy_init();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_CAINFO, caFile.c_str());
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_TIMEOUT, 10L);
  curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  CURLcode code = curl_easy_perform(h);
  curl_easy_cleanup(h);
  return code == CURLE_OK ? body : std::string("<fetch failed>");
}

template <class T>
T* TopLevel(const char* objectName) {
  for (QWidget* w : QApplication::allWidgets())
    if (w->objectName() == objectName)
      if (T* t = qobject_cast<T*>(w)) return t;
  return nullptr;
}

// How one publish run ended, as the dialogs showed it.
struct Outcome {
  bool succeeded = false;
  bool failed = false;
  std::string url;
  std::string error;
};

}  // namespace

class PublishProgramTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    App();
    server = new QVaultStandin;
    ASSERT_TRUE(server->StartForSessions("600000"));  // a slow machine ends no request
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }

  QVariant js(Loomstead& w, const QString& script) { return programtest::RunInPage(w, script); }
  bool pageStarted(Loomstead& w) { return programtest::EditorStarted(w); }

  // Runs File > Publish's action (11107) and follows the dialogs until the
  // success dialog shows or the transfer dialog stops with Retry on; the
  // stopped dialog is closed as the user would.
  Outcome PublishOnce(DispatcherManager* d) {
    Outcome outcome;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* transfer = TopLevel<PublishTransferDelegate>("DialogPublishTransfer");
      auto* success = TopLevel<PublishSuccessDelegate>("DialogPublishSuccess");
      if (success && success->isVisible() && !outcome.succeeded) {
        outcome.succeeded = true;
        outcome.url = success->url();
        success->close();
      }
      if (transfer && transfer->isVisible() && transfer->retryButton()->isEnabled() && !outcome.failed) {
        outcome.failed = true;
        QTableWidget* rows = transfer->messages();
        if (rows->rowCount() > 0) outcome.error = rows->item(rows->rowCount() - 1, 0)->text().toStdString();
        transfer->cancelButton()->click();  // stopped: closes
      }
    });
    watch.start();
    bool started = false;
    QTimer::singleShot(0, [&] {
      started = true;
      BusCall(d, 11000, 11107, std::string());
    });
    qttest::WaitFor([&] { return started && (outcome.succeeded || outcome.failed); });
    // The action's modal loop has returned once the dialog closed.
    qttest::WaitFor(
        [&] {
          auto* transfer = TopLevel<PublishTransferDelegate>("DialogPublishTransfer");
          return !transfer || !transfer->isVisible();
        });
    watch.stop();
    return outcome;
  }

  static QVaultStandin* server;
};

QVaultStandin* PublishProgramTest::server = nullptr;

TEST_F(PublishProgramTest, PublishesAThreePageProjectThenShowsAFailureThenSucceedsAgain) {
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  window.resize(1400, 900);
  window.show();
  DispatcherManager* d = window.dispatcher();
  ASSERT_TRUE(qttest::WaitFor([&] { return pageStarted(window); })) << "the editor did not start";

  // Three pages made from the starter page, with the site and the account.
  Json::Value model = ParseJson(BusCall(d, 10000, 10100, std::string()));
  ASSERT_TRUE(model["pages"].isArray() && model["pages"].size() >= 1u);
  Json::Value first = model["pages"][0];
  // A photo, stored as the editor stores a chosen picture (a real one: the
  // export writes only pictures).
  const std::string photo = testjpegs::Gradient(1200, 800, 11);
  Json::Value photoParams(Json::objectValue);
  photoParams["data"] = picturetest::Base64(photo);
  const std::string photoSrc = json::GetString(ParseJson(BusCall(d, 10000, 10113, photoParams)), "src");
  ASSERT_FALSE(photoSrc.empty());
  Json::Value pages(Json::arrayValue);
  for (const char* name : {"Home", "About", "Contact"}) {
    Json::Value page = first;
    std::string html = page["html"].asString();
    html.insert(html.rfind("</body>"), "<img src=\"" + photoSrc + "\" alt=\"photo\">");
    page["html"] = html;
    page["name"] = name;
    page["pages"] = Json::Value(Json::arrayValue);
    pages.append(page);
  }
  Json::Value change(Json::objectValue);
  change["pages"] = pages;
  change["layout_name"] = "Shop";
  change["slug_id"] = "mysite";
  change["user_email"] = "ann@example.com";
  change["position"] = ParseJson("[1]");
  BusCall(d, 10000, 10101, change);
  BusCall(d, 11000, 11112, std::string());
  BusCall(d, 14000, 14102, std::string());
  ASSERT_TRUE(qttest::WaitFor([&] { return pageStarted(window); })) << "the editor did not start again";
  Json::Value account(Json::objectValue);
  account["server_name"] = "ann@example.com";
  account["user_name"] = "ann@example.com";
  account["password"] = "pw";
  account["slugs"] = "";
  BusCall(d, 20000, 20107, account);
  // Saved, so the publish goes straight to the upload.
  Json::Value save(Json::objectValue);
  save["path"] = testenv::MakeTempDir("project") + "/shop.wvxp";
  BusCall(d, 11000, 11111, std::string());
  BusCall(d, 10000, 10102, save);
  ASSERT_FALSE(json::GetBool(ParseJson(BusCall(d, 10000, 10103, std::string())), "changes"));

  Outcome ok = PublishOnce(d);
  ASSERT_TRUE(ok.succeeded) << ok.error;
  EXPECT_FALSE(ok.failed);
  const std::string site = server->Origin() + "/sites/mysite/layouts/Shop/";
  EXPECT_EQ(ok.url.compare(0, site.size(), site), 0) << ok.url;

  // The same project exported: every page and file is what the site serves.
  const std::string exported = testenv::MakeTempDir("export") + "/Shop";
  Json::Value target(Json::objectValue);
  target["path"] = exported;
  ASSERT_TRUE(json::GetBool(ParseJson(BusCall(d, 10000, 10108, target)), "success"));
  int htmlPages = 0;
  for (fs::recursive_directory_iterator it(exported), end; it != end; ++it) {
    if (!fs::is_regular_file(it->path())) continue;
    std::string relative = it->path().string().substr(exported.size() + 1);
    if (it->path().extension() == ".html") ++htmlPages;
    EXPECT_EQ(Fetch(site + relative, server->CaFile()), ReadFile(it->path().string())) << relative;
  }
  EXPECT_EQ(htmlPages, 3);
  // The photo is a file beside the pages, served as it was chosen.
  EXPECT_EQ(ReadFile(exported + "/" + photoSrc), photo);
  EXPECT_EQ(Fetch(site + photoSrc, server->CaFile()), photo);
  const std::string home = ReadFile(exported + "/home.html");
  EXPECT_NE(home.find("src=\"" + photoSrc + "\""), std::string::npos);
  EXPECT_EQ(home.find("data:"), std::string::npos);
  EXPECT_EQ(Fetch(ok.url, server->CaFile()), ReadFile(exported + ok.url.substr(site.size() - 1))) << ok.url;

  // A refused upload: the error is shown, Retry offered, no address.
  ASSERT_TRUE(server->SetScenario(Json::Value(Json::objectValue)));
  Json::Value rule(Json::objectValue);
  rule["on"] = "upload";
  rule["fault"] = "upload_fail";
  rule["name"] = "home.html";
  server->AddFault(rule);
  Outcome failed = PublishOnce(d);
  EXPECT_TRUE(failed.failed);
  EXPECT_FALSE(failed.succeeded);
  EXPECT_NE(failed.error.find("home.html"), std::string::npos) << failed.error;

  // And the next publish works, without a restart.
  Outcome again = PublishOnce(d);
  EXPECT_TRUE(again.succeeded) << again.error;
  EXPECT_EQ(again.url, ok.url);
}

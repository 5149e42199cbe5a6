// Publishing a project's pictures from the real program (main window, the
// editor page in QtWebKit, the real receivers and picture helpers, the
// network receiver's upload) to the Q-Vault stand-in over https.
//
// The publish stages an export of the project first. A picture the
// project's file lacks was left out of the staged site, and the site was
// uploaded and shown as published; a picture the export refused stopped the
// publish with "The project could not be exported for publishing." and no
// word of which. Now the transfer dialog names each, as the export's result
// does, and nothing is uploaded; a project whose pictures are whole is
// published with them.

#include "EditorQt.h"
#include "GifPictures.h"
#include "QVaultStandin.h"
#include "ReceivedProjects.h"

#include "BusCall.h"
#include "PublishSuccessDelegate.h"
#include "PublishTransferDelegate.h"
#include "buscodes/IPublishCodes.h"
#include "buscodes/PreferencesControllerCodes.h"
#include "buscodes/ProjectControllerCodes.h"
#include "core/ProjectImages.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using received::SmallPng;

// The publish's end as its dialogs showed it.
struct Published {
  bool succeeded = false;  // the success dialog came
  bool stopped = false;    // the transfer dialog stopped, Retry on
  bool tooLong = false;
  QStringList rows;  // the transfer dialog's notifications
};

// The publish of the open project once its account is checked (23100, as
// the publish action runs it): returns when the transfer dialog has closed
// and the success dialog, if any, has come.
Published Publish(Loomstead& window) {
  auto seen = std::make_shared<Published>();
  QElapsedTimer clock;
  clock.start();
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [seen, &clock] {
    if (auto* success = programtest::Shown<PublishSuccessDelegate>()) {
      seen->succeeded = true;
      success->accept();
    }
    auto* transfer = programtest::Shown<PublishTransferDelegate>();
    if (!transfer) return;
    if (clock.elapsed() > 3 * testwait::kEventWaitMs) {
      seen->tooLong = true;
      transfer->finishTransfer();
      return;
    }
    if (transfer->isRunning() || !transfer->retryButton()->isEnabled()) return;
    seen->stopped = true;
    for (int row = 0; row < transfer->messages()->rowCount(); ++row)
      seen->rows << transfer->messages()->item(row, 0)->text();
    transfer->reject();
  });
  answer.start(50);
  BusCall(window.dispatcher(), publishcodes::kId, publishcodes::kStartPublish);
  qttest::WaitFor([&] { return seen->succeeded || seen->stopped || seen->tooLong; });
  answer.stop();
  return *seen;
}

// The environment the stand-in's start set, given back at the end.
class Environment {
 public:
  Environment() {
    for (const char* name : kNames)
      if (const char* value = std::getenv(name)) m_kept[name] = value;
  }
  ~Environment() {
    for (const char* name : kNames) {
      const auto kept = m_kept.find(name);
      if (kept == m_kept.end())
        unsetenv(name);
      else
        setenv(name, kept->second.c_str(), 1);
    }
  }

 private:
  static constexpr const char* kNames[] = {"LOOMSTEAD_QVAULT_URL", "LOOMSTEAD_CA_FILE", "LOOMSTEAD_QVAULT_WATCHDOG_MS"};
  std::map<std::string, std::string> m_kept;
};

TEST(EditorPublishPicturesEndToEnd, PicturesTheSiteWouldLackAreNamedAndNothingIsUploaded) {
  Environment environment;
  QVaultStandin qvault;
  ASSERT_TRUE(qvault.StartForSessions("600000")) << "the Q-Vault stand-in did not start";
  EditorApp();
  received::BoxAnswerer boxes;
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  ASSERT_TRUE(received::Start(window)) << "the editor did not start";
  DispatcherManager* d = window.dispatcher();
  Json::Value account(Json::objectValue);
  account["server_name"] = account["user_name"] = "ann@example.com";
  account["password"] = "pw";
  account["slugs"] = "";
  BusCall(d, prefs::kId, prefs::kSetQvaultServerInfo, account);

  struct Case {
    const char* name;
    bool lacking;  // a picture the project's file does not hold
    bool refused;  // a picture whose bytes are no picture
  };
  const Case cases[] = {
      {"whole", false, false},
      {"one the file lacks", true, false},
      {"one refused", false, true},
      {"one of each", true, true},
  };
  unsigned seed = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(qvault.SetScenario(Json::Value(Json::objectValue)));
    std::map<std::string, std::string> images;
    const std::string whole = SmallPng(++seed);
    const std::string wholeName = picturetest::PictureName(whole, "png");
    images[wholeName] = whole;
    std::string html = "<img src=\"" + ProjectImages::Address(wholeName) + "\" alt=\"\">";
    std::vector<std::pair<std::string, std::string>> named;  // address, reason
    if (c.lacking) {
      const std::string name = picturetest::PictureName(SmallPng(++seed), "png");
      html += "<img src=\"" + ProjectImages::Address(name) + "\" alt=\"\">";
      named.emplace_back(ProjectImages::Address(name), "The project's file does not hold it.");
    }
    if (c.refused) {
      const std::string zeros = gifpictures::FrameOfZeros((64 << 10) + seed++);
      const std::string name = picturetest::PictureName(zeros, "gif");
      images[name] = zeros;
      html += "<img src=\"" + ProjectImages::Address(name) + "\" alt=\"\">";
      named.emplace_back(ProjectImages::Address(name), "Its bytes are no picture");
    }
    // A project published before: its site and account are in its file.
    Json::Value site(Json::objectValue);
    site["slug_id"] = "mysite";
    site["user_email"] = "ann@example.com";
    const std::string file = received::Project("publish", "<div>" + html + "</div>", images, site);
    ASSERT_FALSE(file.empty());
    ASSERT_TRUE(received::Open(window, file)) << "the project was not opened " << boxes.texts();
    ASSERT_EQ(json::GetString(ParseJson(BusCall(d, project::kId, project::kGetProjectData)), "slug_id"), "mysite");

    const Published published = Publish(window);
    ASSERT_FALSE(published.tooLong) << "the publish did not end";
    const QString rows = published.rows.join(QLatin1Char('\n'));
    const Json::Value uploaded = qvault.Files();
    if (named.empty()) {
      EXPECT_TRUE(published.succeeded) << rows.toStdString();
      bool found = false;
      for (const std::string& key : uploaded.getMemberNames())
        found = found || key.find(ProjectImages::Address(wholeName)) != std::string::npos;
      EXPECT_TRUE(found) << "the picture was not uploaded";
      continue;
    }
    EXPECT_FALSE(published.succeeded) << "the publish said it succeeded";
    EXPECT_TRUE(published.stopped);
    EXPECT_TRUE(
        rows.contains(QStringLiteral("The project could not be exported for publishing: these pictures of "
                                     "the project could not be written.")))
        << rows.toStdString();
    for (const auto& picture : named) {
      const std::string row = "\u2022 " + picture.first.substr(0, 19);
      bool found = false;
      for (const QString& shown : published.rows)
        found = found || (shown.toStdString().compare(0, row.size(), row) == 0 &&
                          shown.toStdString().find(picture.second) != std::string::npos);
      EXPECT_TRUE(found) << picture.first << " is not named in " << rows.toStdString();
    }
    EXPECT_FALSE(rows.contains(QString::fromStdString(wholeName.substr(0, 12)))) << rows.toStdString();
    EXPECT_EQ(uploaded.size(), 0u) << "uploaded: " << WriteJson(uploaded);
  }
}

}  // namespace

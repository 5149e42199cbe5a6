// The project settings dialog with its two receivers (18000, 16000), the
// preferences dialog with its receiver (21000) and the about window, driven
// through a real dispatcher against recording peers.
#include "buscodes/ProjectControllerCodes.h"
#include "QtTestApp.h"
#include "RecordingPeer.h"
#include "ShellFixture.h"

#include "DispatcherManager.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "Preferences.h"
#include "PreferencesDelegate.h"
#include "QVaultLogIn.h"
#include "Settings.h"
#include "SettingsDelegate.h"
#include "SplashDelegate.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

using shelltest::RecordingPeer;

// An account reply carrying one email and two sites in order; row 0 is s-one and row 1 is s-two.
const char kAccountReply[] =
    R"({"response":{"user_account":{"email_address":"ann@example.org"},"qvault_accounts":[)"
    R"({"slug":"s-one","site_url":"https://one.example"},{"slug":"s-two","site_url":"https://two.example"}]}})";

// Wires real Settings (18000), login (16000) and Preferences (21000) receivers over their dialogs
// onto one bus. Recorders sit at the other ids and an error log at 19000.
class SettingsDialogsTest : public ::testing::Test {
 protected:
  // errors is built from &bus, which works because bus is declared before errors.
  SettingsDialogsTest() : errors(&bus) {
    qttest::App();
    bus.Attach(19000, &errors);
    for (int id : {10000, 11000, 12000, 13000, 14000, 17000, 20000}) {
      peers[id] = std::make_unique<RecordingPeer>(&bus, id, &log);
      bus.Attach(id, peers[id].get());
    }
    // Every 10100 read answers with this model until a test calls setModel.
    setModel(R"({"framework":"quernstone","frameworkComponents":["essentials","forms","modal"]})");
    // The current action read on leaving the settings dialog; 11200 is one that the leaving test
    // shows does not send 11109.
    peers[11000]->replies[11116] = R"({"currentaction":11200})";
    window = std::make_unique<QWidget>();
    // The dialogs are children of window, which deletes them when it is destroyed. The receivers
    // that point at them are declared later, so they are destroyed before window.
    settingsDialog = new SettingsDelegate(&bus, window.get());
    settings = std::make_unique<Settings>(&bus, settingsDialog);
    login = std::make_unique<QVaultLogIn>(&bus, settingsDialog);
    preferencesDialog = new PreferencesDelegate(&bus, window.get());
    preferences = std::make_unique<Preferences>(&bus, preferencesDialog);
    bus.Attach(18000, settings.get());
    bus.Attach(16000, login.get());
    bus.Attach(21000, preferences.get());
  }
  // Detaching runs in the destructor body, before any member is destroyed, so the bus never refers
  // to a freed receiver.
  ~SettingsDialogsTest() override {
    for (int id : {19000, 10000, 11000, 12000, 13000, 14000, 16000, 17000, 18000, 20000, 21000}) bus.Detach(id);
  }

  void setModel(const std::string& model) { peers[10000]->replies[10100] = model; }
  // Like Send in the publish test: the receiver's reply replaces the payload and is returned.
  std::string send(int id, int code, std::string payload = std::string()) {
    bus.Dispatch(id, code, payload);
    return payload;
  }
  // The logged messages to id, without the model reads.
  std::vector<std::string> sentTo(int id) const {
    std::vector<std::string> out;
    const std::string prefix = std::to_string(id) + ":";
    for (const std::string& line : log)
      if (line.rfind(prefix, 0) == 0 && line.find(":10100 ") == std::string::npos) out.push_back(line);
    return out;
  }
  Ui_SettingsForm* ui() { return settingsDialog->form(); }

  DispatcherManager bus;
  shelltest::ErrorLog errors;
  std::map<int, std::unique_ptr<RecordingPeer>> peers;
  std::vector<std::string> log;
  std::unique_ptr<QWidget> window;
  SettingsDelegate* settingsDialog;
  PreferencesDelegate* preferencesDialog;
  std::unique_ptr<Settings> settings;
  std::unique_ptr<QVaultLogIn> login;
  std::unique_ptr<Preferences> preferences;
};

TEST_F(SettingsDialogsTest, PagesFollowTheTabsAndTheSignedInFlag) {
  // The steps run in order on one dialog, each starting from the state the last left. Page 0 is
  // general, 1 sign-in and 2 signed-in; flag is showLogged().
  struct Step {
    const char* what;
    std::function<void(SettingsDelegate*)> act;
    int page;
    bool flag;
  } steps[] = {
      {"start", [](SettingsDelegate*) {}, 0, false},
      {"publish tab", [](SettingsDelegate* d) { d->loadQvaultLoginPage(); }, 1, false},
      {"signed in", [](SettingsDelegate* d) { d->loadQvaultLoggedPage(); }, 2, true},
      {"general tab", [](SettingsDelegate* d) { d->loadGeneralPage(); }, 0, true},
      {"publish tab again", [](SettingsDelegate* d) { d->loadQvaultLoginPage(); }, 2, true},
      {"change", [](SettingsDelegate* d) { d->loggedChangePressed(); }, 1, false},
      {"signed in again", [](SettingsDelegate* d) { d->loadQvaultLoggedPage(); }, 2, true},
      {"no password",
       [](SettingsDelegate* d) {
         d->setShowLogged(false);
         // Clearing the flag makes the publish tab open the sign-in page again.
         d->loadQvaultLoginPage();
       },
       1, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act(settingsDialog);
    EXPECT_EQ(settingsDialog->currentPage(), s.page);
    EXPECT_EQ(settingsDialog->showLogged(), s.flag);
    // The current tab is raised, the other flat.
    EXPECT_EQ(ui()->generalPushButton->isFlat(), s.page != 0);
    EXPECT_EQ(ui()->publishPushButton->isFlat(), s.page == 0);
  }
}

TEST_F(SettingsDialogsTest, GoNeedsBothFieldsAndEnterPressesIt) {
  settingsDialog->show();
  // Both fields are empty here, so Go is off and Return sends nothing.
  settingsDialog->loadQvaultLoginPage();
  EXPECT_FALSE(ui()->goPushButton->isEnabled());
  QTest::keyClick(ui()->userPasswordField, Qt::Key_Return);
  EXPECT_TRUE(sentTo(12000).empty());

  ui()->userEmailField->setText(QStringLiteral("ann@example.org"));
  EXPECT_FALSE(ui()->goPushButton->isEnabled());
  ui()->userPasswordField->setText(QStringLiteral("s3cr\"et"));
  EXPECT_TRUE(ui()->goPushButton->isEnabled());
  // With both fields filled, Return presses Go, which sends one 12100. The quote in the password
  // arrives JSON-escaped as \".
  QTest::keyClick(ui()->userPasswordField, Qt::Key_Return);
  ASSERT_EQ(sentTo(12000).size(), 1u);
  EXPECT_EQ(sentTo(12000)[0], "12000:12100 {\"userEmail\":\"ann@example.org\",\"userPassword\":\"s3cr\\\"et\"}\n");
  // Nothing of the password in the window's title.
  EXPECT_FALSE(settingsDialog->windowTitle().contains(QStringLiteral("s3cr")));
  settingsDialog->hide();
}

TEST_F(SettingsDialogsTest, SiteListSelectsTheRememberedSite) {
  // One site is selected whatever was remembered. With several, a site is selected only on an
  // exact slug match; otherwise nothing is selected and selectedSite becomes "".
  struct Case {
    const char* what;
    std::vector<const char*> slugs;
    const char* remembered;
    int selectedRow;  // -1: none
    const char* selectedAfter;
  } cases[] = {
      {"one site always wins", {"a"}, "other", 0, "a"}, {"one site, nothing remembered", {"a"}, "", 0, "a"},
      {"one site, remembered", {"a"}, "a", 0, "a"},     {"several, match", {"a", "b", "c"}, "b", 1, "b"},
      {"several, no match", {"a", "b"}, "zzz", -1, ""}, {"no sites", {}, "a", -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty list, and the selection is cleared at the end of the loop, so
    // no case inherits one.
    settingsDialog->resetQvaultData();
    settingsDialog->setSelectedSite(c.remembered);
    for (const char* slug : c.slugs) settingsDialog->addSlug(std::string("https://") + slug + ".example", slug);
    settingsDialog->updateSlugsData();
    const QList<QTableWidgetItem*> selected = ui()->tableAccountInfo->selectedItems();
    if (c.selectedRow < 0) {
      EXPECT_TRUE(selected.isEmpty());
    } else {
      ASSERT_EQ(selected.size(), 1);
      EXPECT_EQ(selected.first()->row(), c.selectedRow);
    }
    EXPECT_EQ(settingsDialog->selectedSite(), c.selectedAfter);
    ui()->tableAccountInfo->clearSelection();
  }
}

// The edge case of a single site: it is taken even when another was
// remembered.
TEST_F(SettingsDialogsTest, SingleSiteIsTakenWhateverWasRemembered) {
  settingsDialog->resetQvaultData();
  settingsDialog->setSelectedSite("other");
  settingsDialog->addSlug("https://a.example", "a");
  settingsDialog->updateSlugsData();
  EXPECT_EQ(settingsDialog->selectedSite(), "a");
  ASSERT_EQ(ui()->tableAccountInfo->selectedItems().size(), 1);
  // OK then stores that site in the project.
  settingsDialog->show();
  // Cleared so that the first message to 10000 is OK's write of the values.
  log.clear();
  ui()->okPushButton->click();
  EXPECT_EQ(settingsDialog->selectedSite(), "a");
  ASSERT_FALSE(sentTo(10000).empty());
  // The "10000:10101 " prefix is cut off to parse the payload.
  const Json::Value values = ParseJson(sentTo(10000).at(0).substr(std::string("10000:10101 ").size()));
  EXPECT_EQ(json::GetString(values, "slug_id"), "a");
}

TEST_F(SettingsDialogsTest, OkStoresTheSiteThenAppliesContinuesAndCloses) {
  settingsDialog->show();
  settingsDialog->resetQvaultData();
  settingsDialog->addSlug("https://one.example", "s-one");
  settingsDialog->addSlug("https://two.example", "s-two");
  // Row 1 holds s-two, so OK must store that slug.
  ui()->tableAccountInfo->selectRow(1);
  ui()->layoutNameField->setText(QStringLiteral("My Site"));
  ui()->radioButton_modular->setChecked(true);
  ui()->checkBox_typography->setChecked(true);
  ui()->checkBox_forms->setChecked(false);
  // The answer to OK's write.
  peers[10000]->replies[10101] = "{\"layout_name\":\"My Site\"}\n";
  log.clear();

  ui()->okPushButton->click();
  EXPECT_FALSE(settingsDialog->isVisible());
  EXPECT_EQ(settingsDialog->selectedSite(), "s-two");
  std::vector<std::string> order;
  for (const std::string& line : log)
    if (line.find(":10100 ") == std::string::npos && line.rfind("19000", 0) != 0)
      order.push_back(line.substr(0, line.find(' ')));
  // Order kept by OK: store the values in the project (10101), then 14100, then 11110. Model reads
  // and 19000 lines are filtered out.
  EXPECT_EQ(order, (std::vector<std::string>{"10000:10101", "14000:14100", "11000:11110"}));
  const Json::Value values = ParseJson(sentTo(10000).at(0).substr(std::string("10000:10101 ").size()));
  EXPECT_EQ(json::GetString(values, "slug_id"), "s-two");
  EXPECT_EQ(json::GetString(values, "layout_name"), "My Site");
  // The modular radio button gives useFlatModel false; the default true makes a missing key fail.
  EXPECT_FALSE(json::GetBool(values, "useFlatModel", true));
  Json::Value components(Json::arrayValue);
  components.append("essentials");
  components.append("typography");
  // The stored list follows the checkboxes: typography is on, while forms was turned off.
  EXPECT_EQ(values["frameworkComponents"], components);

  // OK with no row selected stores an empty site.
  settingsDialog->show();
  ui()->tableAccountInfo->clearSelection();
  // With no row selected, OK stores an empty site.
  ui()->okPushButton->click();
  EXPECT_EQ(settingsDialog->selectedSite(), "");
}

TEST_F(SettingsDialogsTest, LeavingWithoutOkEndsOnlyAWaitingPublish) {
  struct Case {
    // Actions 11207 and 11208 make leaving send 11109; 11200, 11203 and 11210 do not. The action
    // is read from the 11116 reply set per case.
    int action;
    const char* how;
    bool clears;
  } cases[] = {
      {11207, "cancel", true},  {11208, "escape", true},  {11208, "close", true},
      {11200, "cancel", false}, {11203, "escape", false}, {11210, "close", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.action) + " " + c.how);
    peers[11000]->replies[11116] = "{\"currentaction\":" + std::to_string(c.action) + "}";
    settingsDialog->show();
    log.clear();
    const std::string how = c.how;
    if (how == "cancel")
      ui()->cancelPushButton->click();
    else if (how == "escape")
      QTest::keyClick(settingsDialog, Qt::Key_Escape);
    else
      settingsDialog->close();
    EXPECT_FALSE(settingsDialog->isVisible());
    bool cleared = false;
    for (const std::string& line : log) cleared = cleared || line.rfind("11000:11109", 0) == 0;
    EXPECT_EQ(cleared, c.clears);
    // Leaving without OK sends nothing to the settings receiver and never 11110.
    EXPECT_TRUE(sentTo(18000).empty());
    for (const std::string& line : log) EXPECT_EQ(line.find("11110"), std::string::npos);
  }
}

TEST_F(SettingsDialogsTest, RememberAndHelpAndPlansLinkSendTheirMessages) {
  // Two clicks store true and then false, one message each.
  ui()->lastValidCredentialsCheckbox->click();
  ui()->lastValidCredentialsCheckbox->click();
  // Help and the activated link each become a 13101 to 13000 with the address.
  ui()->pushButton_help->click();
  emit ui()->label_link->linkActivated(QStringLiteral("https://www.marrowby.com/qvault/plans/"));
  EXPECT_EQ(sentTo(20000), (std::vector<std::string>{"20000:20111 {\"remember_qvault\":true}\n",
                                                     "20000:20111 {\"remember_qvault\":false}\n"}));
  EXPECT_EQ(sentTo(13000),
            (std::vector<std::string>{"13000:13101 {\"url\":\"https://www.marrowby.com/help/articles/1234/\"}\n",
                                      "13000:13101 {\"url\":\"https://www.marrowby.com/qvault/plans/\"}\n"}));
  // The label does not open links itself, so the link opens only through that message.
  EXPECT_FALSE(ui()->label_link->openExternalLinks());
}

TEST_F(SettingsDialogsTest, SettingsValuesRoundTripThroughTheDialog) {
  // Hidden: nothing to apply.
  EXPECT_EQ(send(18000, 18101), "");

  setModel(R"({"framework":"bootstrap2","frameworkComponents":["grid","responsive","js-components"]})");
  const std::string params =
      R"({"layout_name":"Shop","user_email":"ann@example.org","user_pass":"pw","remember_qvault":true,)"
      R"("slug_id":"s-two","useFlatModel":false})";
  // 18103 answers with its own params and fills the dialog; the model's framework picks which
  // component group is visible.
  EXPECT_EQ(send(18000, 18103, params), params);
  EXPECT_EQ(ui()->userPasswordField->text(), QStringLiteral("pw"));
  EXPECT_EQ(ui()->userPasswordField->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(ui()->lastValidCredentialsCheckbox->isChecked());
  EXPECT_EQ(settingsDialog->selectedSite(), "s-two");
  EXPECT_TRUE(ui()->radioButton_modular->isChecked());
  EXPECT_TRUE(ui()->checkBox_responsive->isChecked());
  EXPECT_TRUE(ui()->checkBox_jsComponents->isChecked());
  EXPECT_FALSE(ui()->checkBox_scaffolding->isChecked());
  EXPECT_TRUE(ui()->frame_quernstone->isHidden());
  EXPECT_FALSE(ui()->frame_bootstrap->isHidden());

  settingsDialog->show();
  // Shown now, 18101 reads the values back without the password.
  const Json::Value values = ParseJson(send(18000, 18101));
  EXPECT_EQ(json::GetString(values, "layout_name"), "Shop");
  EXPECT_EQ(json::GetString(values, "user_email"), "ann@example.org");
  EXPECT_EQ(json::GetString(values, "slug_id"), "s-two");
  EXPECT_FALSE(json::GetBool(values, "useFlatModel", true));
  EXPECT_FALSE(json::HasMember(values, "user_pass"));
  Json::Value components(Json::arrayValue);
  components.append("grid");
  components.append("responsive");
  components.append("js-components");
  EXPECT_EQ(values["frameworkComponents"], components);

  // Another framework lists nothing.
  setModel(R"({"framework":"foundation","frameworkComponents":["grid"]})");
  // For a framework other than those two, the component list is empty.
  EXPECT_EQ(ParseJson(send(18000, 18101))["frameworkComponents"], Json::Value(Json::arrayValue));
  settingsDialog->hide();

  // Every read of the model for the dialog leaves out the pages and the
  // editor's data, which may be megabytes.
  int reads = 0;
  for (const std::string& line : log)
    if (line.rfind("10000:10100 ", 0) == 0) {
      ++reads;
      // The settings read sends exactly project::kSettings as its payload.
      EXPECT_EQ(line, "10000:10100 " + project::kSettings);
    }
  EXPECT_GT(reads, 0);
}

TEST_F(SettingsDialogsTest, SettingsWithoutPasswordShowsTheSignInPage) {
  settingsDialog->setSelectedSite("kept");
  settingsDialog->loadQvaultLoggedPage();
  // An empty password leaves the signed-in page for the sign-in page and clears the flag, while
  // slug_id is ignored, so "kept" stays.
  send(18000, 18103, R"({"layout_name":"","user_email":"","user_pass":"","slug_id":"ignored"})");
  EXPECT_EQ(settingsDialog->currentPage(), 1);
  EXPECT_FALSE(settingsDialog->showLogged());
  EXPECT_EQ(settingsDialog->selectedSite(), "kept");

  // Cases: a missing key, a missing layout_name, a layout_name of the wrong type, and text that is
  // not JSON. Each empties the reply and logs the error.
  const char* incomplete[] = {R"({"layout_name":"","user_email":""})", R"({"user_email":"","user_pass":""})",
                              R"({"layout_name":1,"user_email":"","user_pass":""})", "not json"};
  for (const char* params : incomplete) {
    SCOPED_TRACE(params);
    errors.messages.clear();
    EXPECT_EQ(send(18000, 18103, params), "");
    EXPECT_TRUE(errors.logged("Missing param on SetSettingsUI"));
  }
}

TEST_F(SettingsDialogsTest, ViewsSelectTheirPage) {
  // 18201 opens the sign-in page and 18200 the general one. The unknown view 7 leaves page 0 in
  // this sequence.
  settings->SelectSettingsView(18201);
  EXPECT_EQ(settingsDialog->currentPage(), 1);
  settings->SelectSettingsView(18200);
  EXPECT_EQ(settingsDialog->currentPage(), 0);
  settings->SelectSettingsView(7);
  EXPECT_EQ(settingsDialog->currentPage(), 0);
}

TEST_F(SettingsDialogsTest, ShownSizeLosesTheHiddenComponentGroup) {
  setModel(R"({"framework":"quernstone"})");
  settingsDialog->show();
  // The outer frame's height is kept to tell whether the screen clipped the dialog.
  const QSize quernstone = settingsDialog->size();
  const int quernstoneFrameHeight = settingsDialog->frameGeometry().height();
  settingsDialog->hide();
  setModel(R"({"framework":"bootstrap2"})");
  settingsDialog->show();
  const QSize bootstrap = settingsDialog->size();
  settingsDialog->hide();
  // The width is the one of the first showing; the height loses the group
  // that stays hidden, and the Quernstone group has one row more.
  EXPECT_EQ(quernstone.width(), bootstrap.width());
  // Unless the screen cuts both (a small screen of high density).
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  // Compared only when the frame fits on the screen, since a clipped dialog can make both heights
  // equal.
  if (quernstoneFrameHeight < available.height()) {
    EXPECT_GT(quernstone.height(), bootstrap.height());
  }
  EXPECT_LE(quernstone.width(), available.width());
  EXPECT_LE(quernstone.height(), available.height());
  // Equal minimum and maximum sizes mean the shown dialog has a fixed size.
  EXPECT_EQ(settingsDialog->minimumSize(), settingsDialog->maximumSize());
}

// The intro and "Project Name:" were a point smaller than the field and the
// rest of the page.
TEST_F(SettingsDialogsTest, ProjectPageTextsTakeTheDialogsFont) {
  // Both labels and the field must match the dialog's point size.
  for (const QWidget* w : {static_cast<QWidget*>(ui()->label_2), static_cast<QWidget*>(ui()->label),
                           static_cast<QWidget*>(ui()->layoutNameField)}) {
    SCOPED_TRACE(w->objectName().toStdString());
    EXPECT_EQ(w->font().pointSizeF(), settingsDialog->font().pointSizeF());
  }
}

TEST_F(SettingsDialogsTest, AccountFromAWorkerReachesTheDialogBeforeTheWorkerGoesOn) {
  settingsDialog->setSelectedSite("s-two");
  std::atomic<bool> done{false};
  std::string reply;
  // The worker sends the account reply to 16000 and stores the answer. done is set only after
  // Dispatch returns, so the checks below see what the GUI thread did before the worker went on.
  std::thread worker([&] {
    std::string payload = kAccountReply;
    bus.Dispatch(16000, 16100, payload);
    reply = payload;
    done = true;
  });
  // The GUI thread must not block in join before done is set.
  ASSERT_TRUE(qttest::WaitFor([&] { return done.load(); }));
  worker.join();
  // The login receiver answers the account message with "{}".
  EXPECT_EQ(reply, "{}");
  EXPECT_EQ(ui()->userEmailLabel->text(), QStringLiteral("ann@example.org"));
  // The account reply moves the dialog to the signed-in page.
  EXPECT_EQ(settingsDialog->currentPage(), 2);
  EXPECT_TRUE(settingsDialog->showLogged());
  ASSERT_EQ(ui()->tableAccountInfo->rowCount(), 2);
  // The address is the row's text, the slug its data.
  EXPECT_EQ(ui()->tableAccountInfo->item(0, 0)->text(), QStringLiteral("https://one.example"));
  EXPECT_EQ(ui()->tableAccountInfo->item(1, 0)->data(Qt::UserRole).toString(), QStringLiteral("s-two"));
  ASSERT_EQ(ui()->tableAccountInfo->selectedItems().size(), 1);
  // The remembered "s-two" selects row 1.
  EXPECT_EQ(ui()->tableAccountInfo->selectedItems().first()->row(), 1);

  // A second sign-in starts from an empty list.
  send(16000, 16100, kAccountReply);
  EXPECT_EQ(ui()->tableAccountInfo->rowCount(), 2);
}

TEST_F(SettingsDialogsTest, PreferencesRoundTripThroughTheDialog) {
  struct Case {
    // Level 19200 leaves the log checkbox off and reads back as 19200. Each other level checks it
    // and reads back as 19205. log_exist only enables the Open Log button.
    int level;
    bool logExist;
    bool checked;
    int readBack;
  } cases[] = {{19200, false, false, 19200},
               {19203, true, true, 19205},
               {19205, true, true, 19205},
               {19201, false, true, 19205}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    Json::Value in(Json::objectValue);
    in["level"] = c.level;
    in["log_exist"] = c.logExist;
    in["show_get_started"] = true;
    in["show_save_alert"] = false;
    in["show_hidden_alert"] = true;
    in["show_spans_alert"] = false;
    in["show_remove_breakpoint"] = true;
    in["show_fixed_breakpoints_click"] = false;
    in["show_grid_gutter_change"] = true;
    const std::string params = WriteJson(in);
    EXPECT_EQ(send(21000, 21101, params), params);
    EXPECT_EQ(preferencesDialog->form()->enableLogFileCheckBox->isChecked(), c.checked);
    EXPECT_EQ(preferencesDialog->form()->openLogButton->isEnabled(), c.logExist);

    // The read-back equals the input minus log_exist, with level replaced by the checkbox's value.
    Json::Value out = ParseJson(send(21000, 21103, "{}"));
    EXPECT_EQ(json::GetInt(out, "level"), c.readBack);
    EXPECT_FALSE(json::HasMember(out, "log_exist"));
    Json::Value expected = in;
    expected.removeMember("log_exist");
    expected["level"] = c.readBack;
    EXPECT_EQ(out, expected);
  }
  errors.messages.clear();
  // Without "level" the reply is emptied and the error is logged.
  EXPECT_EQ(send(21000, 21101, R"({"show_get_started":true})"), "");
  EXPECT_TRUE(errors.logged("Missing \"level\" param on SetPreferencesUI"));
}

TEST_F(SettingsDialogsTest, PreferencesOkStoresAfterAcceptAndCancelStoresNothing) {
  int resultWhenStored = -1;
  peers[20000]->answer = [&](int code, const std::string&) {
    // Records the dialog's result at the moment the preferences are stored.
    if (code == 20101) resultWhenStored = preferencesDialog->result();
    return std::string();
  };
  for (const char* how : {"cancel", "escape"}) {
    SCOPED_TRACE(how);
    preferencesDialog->show();
    log.clear();
    if (std::string(how) == "cancel")
      preferencesDialog->form()->cancelButton->click();
    else
      QTest::keyClick(preferencesDialog, Qt::Key_Escape);
    EXPECT_FALSE(preferencesDialog->isVisible());
    // Cancel and Escape close the dialog without storing anything.
    EXPECT_TRUE(sentTo(20000).empty());
  }

  preferencesDialog->show();
  // Checked, so the stored level must be 19205.
  preferencesDialog->form()->enableLogFileCheckBox->setChecked(true);
  log.clear();
  preferencesDialog->form()->okButton->click();
  EXPECT_FALSE(preferencesDialog->isVisible());
  // Accepted at store time shows the dialog was accepted before anything was stored.
  EXPECT_EQ(resultWhenStored, QDialog::Accepted);
  ASSERT_FALSE(sentTo(20000).empty());
  EXPECT_EQ(sentTo(20000).front(), "20000:20101 {\"level\":19205}\n");
  // OK sends eight stores to 20000, the level first.
  EXPECT_EQ(sentTo(20000).size(), 8u);

  preferencesDialog->form()->openLogButton->setEnabled(true);
  log.clear();
  preferencesDialog->form()->openLogButton->click();
  // Open Log sends two messages to 13000.
  EXPECT_EQ(sentTo(13000).size(), 2u);  // PathTo, then OpenFile
}

TEST_F(SettingsDialogsTest, AboutWindowShowsVersionAndClosesByItsButton) {
  SplashDelegate splash(&bus, window.get());
  EXPECT_EQ(splash.windowTitle(), QStringLiteral("Loomstead Pro"));
  // The picture grows with the density as the text does: the label keeps
  // the form's font at every density.
  const double scale = window->logicalDpiX() / 96.0;
  // Scales with logical DPI over 96: at 96 DPI the size is 596x300, and at 144 DPI the scale is
  // 1.5, giving 894x450.
  EXPECT_EQ(splash.size(), QSize(qRound(596 * scale), qRound(300 * scale)));
  splash.show();
  EXPECT_EQ(splash.form()->labelVersionAndBuild->text(), QStringLiteral("Version 1.1, Build 2746"));
  EXPECT_EQ(splash.form()->labelVersionAndBuild->font().pointSizeF(), splash.font().pointSizeF());
  EXPECT_EQ(splash.form()->labelProductName->text(), QStringLiteral("Loomstead Pro"));
  // The OK button hides the about window.
  splash.form()->pushButtonOk->click();
  EXPECT_FALSE(splash.isVisible());
}

// Pictures for looking at the dialogs (not compared).
TEST_F(SettingsDialogsTest, Pictures) {
  // Fills the sign-in list and settings before grabbing each page; the saved images are not
  // compared with anything.
  send(16000, 16100, kAccountReply);
  send(18000, 18103, R"({"layout_name":"Shop","user_email":"ann@example.org","user_pass":"pw","slug_id":"s-one"})");
  settingsDialog->loadGeneralPage();
  settingsDialog->show();
  settingsDialog->grab().save(QStringLiteral("/tmp/lp_settings_general.png"));
  settingsDialog->loggedChangePressed();
  settingsDialog->grab().save(QStringLiteral("/tmp/lp_settings_signin.png"));
  settingsDialog->loadQvaultLoggedPage();
  settingsDialog->grab().save(QStringLiteral("/tmp/lp_settings_signed_in.png"));
  settingsDialog->hide();
  preferencesDialog->show();
  preferencesDialog->grab().save(QStringLiteral("/tmp/lp_preferences.png"));
  preferencesDialog->hide();
  SplashDelegate splash(&bus, window.get());
  splash.show();
  splash.grab().save(QStringLiteral("/tmp/lp_about.png"));
}

}  // namespace

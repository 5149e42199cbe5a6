// The help box, the Get Started dialog and the developer dialog, headless:
// what each button sends, what each dialog shows, and how each closes.
#include "../../core/ProjectTestBus.h"
#include "DialogTestSupport.h"
#include "QtTestApp.h"

#include "DevelopDelegate.h"
#include "GetStarted.h"
#include "GetStartedDelegate.h"
#include "Help.h"
#include "HelpDelegate.h"
#include "text/JsonAccess.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using projecttest::Replies;
using projecttest::TestBus;

namespace {

// The "url" string of a JSON params text, used on the 13101 sends.
std::string Url(const std::string& params) { return json::GetString(ParseJson(params), "url"); }

// ---- Help box -------------------------------------------------------------

class HelpDialogTest : public ::testing::Test {
 protected:
  // Members are built in declaration order: bus, then dialog, then receiver. This holds whatever
  // order the initializer list shows, so the receiver gets a dialog that already exists.
  HelpDialogTest() : dialog(bus.Dispatcher(), nullptr), receiver(bus.Dispatcher(), &dialog) {
    qttest::App();
    // Registered so that 13101 link openings and 19105 sends are logged.
    for (int id : {13000, 19000}) bus.Fake(id);
    // Sends to 31000 reach the Help receiver, which shows the box.
    bus.Attach(31000, &receiver);
  }
  TestBus bus;
  HelpDelegate dialog;
  Help receiver;
};

TEST_F(HelpDialogTest, FormHasItsNamesTextsAndNoHelpButton) {
  EXPECT_EQ(dialog.objectName(), "HelpDialog");
  EXPECT_EQ(dialog.windowTitle(), "Help");
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
  EXPECT_FALSE(dialog.testAttribute(Qt::WA_QuitOnClose));
  EXPECT_EQ(dialog.form()->okButton->text(), "OK");
  EXPECT_TRUE(dialog.form()->boldMessageLabel->font().bold());
  EXPECT_TRUE(dialog.form()->messageLabel->wordWrap());
}

TEST_F(HelpDialogTest, LabelsShowOnlyWhatWasGivenAndPageTextsStayText) {
  struct Case {
    const char* what;
    const char* bold;
    const char* message;
    const char* helpText;
    const char* helpURL;
    bool boldShown, messageShown, linkShown;
    const char* linkHas;  // a part the link label's text must hold ("" = none)
    // A label with empty text stays hidden, and the link label shows only when it has both a text
    // and an address. Markup in any text is escaped. A script or file address leaves the text
    // without a link, and a quote in an address becomes &quot;.
    const char* linkLacks;
  } cases[] = {
      {"all", "Export", "Upload it", "Read more", "https://example.org/a?b=1&c=2", true, true, true,
       "href=\"https://example.org/a?b=1&amp;c=2\"", ""},
      {"empty bold line", "", "Upload it", "Read more", "https://example.org/", false, true, true, "<a ", ""},
      {"link without text", "T", "M", "", "https://example.org/", true, true, false, "", ""},
      {"link without address", "T", "M", "Read more", "", true, true, false, "", ""},
      {"markup in the texts", "<b>x</b>", "<i>y</i>", "<img src=x>", "https://example.org/", true, true, true,
       "&lt;img src=x&gt;", "<img"},
      {"script address", "T", "M", "Click", "javascript:alert(1)", true, true, true, "Click", "<a "},
      {"file address", "T", "M", "Click", "file:///etc/passwd", true, true, true, "Click", "href"},
      {"quote in the address", "T", "M", "x", "https://example.org/\"onmouseover=\"", true, true, true,
       "&quot;onmouseover=&quot;", "\"onmouseover"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Accepting the box as soon as it is modal lets showHelp return, so its labels can be read.
    dialogtest::OnNextModal([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
    dialog.showHelp(c.bold, c.message, "Custom", c.helpText, c.helpURL);
    const Ui_HelpDialog* ui = dialog.form();
    EXPECT_EQ(!ui->boldMessageLabel->isHidden(), c.boldShown);
    EXPECT_EQ(!ui->messageLabel->isHidden(), c.messageShown);
    EXPECT_EQ(!ui->linkLabel->isHidden(), c.linkShown);
    EXPECT_EQ(ui->boldMessageLabel->textFormat(), Qt::PlainText);
    EXPECT_EQ(ui->messageLabel->textFormat(), Qt::PlainText);
    EXPECT_EQ(ui->boldMessageLabel->text().toStdString(), c.bold);
    EXPECT_FALSE(ui->linkLabel->openExternalLinks());
    EXPECT_EQ(ui->okButton->text(), "OK");
    const QString link = ui->linkLabel->text();
    if (*c.linkHas) {
      EXPECT_TRUE(link.contains(c.linkHas)) << link.toStdString();
    }
    if (*c.linkLacks) {
      EXPECT_FALSE(link.contains(c.linkLacks)) << link.toStdString();
    }
  }
}

TEST_F(HelpDialogTest, FollowedLinksOpenOnlyWebAddresses) {
  for (const char* url : {"https://example.org/help", "http://example.org/", "mailto:help@example.org",
                          "file:///etc/passwd", "javascript:alert(1)", "ftp://example.org/"}) {
    SCOPED_TRACE(url);
    bus.Log().Clear();
    emit dialog.form()->linkLabel->linkActivated(QString::fromUtf8(url));
    const std::string u = url;
    // The "http" prefix covers https as well. mailto: is also let through, while ftp, file and
    // javascript addresses send no 13101.
    const bool allowed = u.rfind("http", 0) == 0 || u.rfind("mailto:", 0) == 0;
    EXPECT_EQ(bus.Log().Count(13101), allowed ? 1 : 0);
    if (allowed) {
      EXPECT_EQ(Url(bus.Log().Last(13101)), u);
    }
  }
}

TEST_F(HelpDialogTest, ReceiverShowsTheBoxAndEscapeClosesIt) {
  bool shown = false;
  dialogtest::OnNextModal([&](QWidget* w) {
    shown = w == &dialog;
    dialogtest::Picture(w, "help");
    QTest::keyClick(w, Qt::Key_Escape);
  });
  // The receiver shows the box and replies "{}" once Escape has closed it.
  EXPECT_EQ(bus.Send(31000, 31100, R"({"message":"Upload the folder","okButton":"OK","bold_message":"Export"})"), "{}");
  EXPECT_TRUE(shown);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.form()->messageLabel->text(), "Upload the folder");
  // Not resizable once shown.
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
}

TEST_F(HelpDialogTest, AWorkerWaitsUntilTheBoxIsClosed) {
  std::atomic<bool> returned{false};
  bool closedFirst = false;
  // Events run for 50 ms before the box is accepted. `closedFirst` records that the worker's Send
  // had still not returned by then.
  dialogtest::OnNextModal([&](QWidget* w) {
    qttest::ProcessEvents(50);
    closedFirst = !returned;
    static_cast<QDialog*>(w)->accept();
  });
  std::thread worker([&] {
    bus.Send(31000, 31100, R"({"message":"From a worker","okButton":"OK"})");
    returned = true;
  });
  // WaitFor keeps the main thread's events running while the worker is held in Send, which returns
  // only after the box is accepted.
  EXPECT_TRUE(qttest::WaitFor([&] { return returned.load(); }));
  worker.join();
  EXPECT_TRUE(closedFirst);
  EXPECT_EQ(dialog.form()->messageLabel->text(), "From a worker");
}

TEST_F(HelpDialogTest, MissingKeysShowNothing) {
  // Without okButton the receiver replies empty, shows nothing, and sends a 19105 naming the
  // missing keys.
  EXPECT_EQ(bus.Send(31000, 31100, R"({"message":"m"})"), "");
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(json::GetString(ParseJson(bus.Log().Last(19105)), "message"),
            "Missing \"message\" or \"okButton\" param on DisplayEditorAlertDialog");
}

// ---- Get Started ----------------------------------------------------------

class MainWithStop : public QMainWindow {
  Q_OBJECT
 public:
  // The dialog's parent window gets a stopLoading slot that records a step. Its place among the
  // sent codes can then be checked.
  std::vector<std::string>* steps = nullptr;
 public slots:
  void stopLoading() { steps->push_back("stopLoading"); }
};

class GetStartedDialogTest : public ::testing::Test {
 protected:
  GetStartedDialogTest() {
    qttest::App();
    window.steps = &steps;
    dialog = new GetStartedDelegate(bus.Dispatcher(), &window);
    receiver.reset(new GetStarted(bus.Dispatcher(), dialog));
    bus.Attach(36000, receiver.get());
    // These receivers only append their codes to `steps` and return false, which gives one ordered
    // trace shared with stopLoading.
    for (int id : {13000, 19000, 28000, 30000}) bus.Fake(id, Track());
    // 20000 codes are traced too; 20123 is answered with show true.
    bus.Fake(20000, [this](int code, const std::string&, std::string& reply) {
      steps.push_back(std::to_string(code));
      if (code != 20123) return false;
      reply = "{\"show\":true}\n";
      return true;
    });
  }
  ~GetStartedDialogTest() override { dialog->hide(); }
  projecttest::FakeReceiver::Responder Track() {
    return [this](int code, const std::string&, std::string&) {
      steps.push_back(std::to_string(code));
      return false;
    };
  }
  // Send to 36100 must return with the dialog already visible and modal. Steps and log are then
  // cleared so each case sees only its own sends.
  void Show() {
    bus.Send(36000, 36100);
    ASSERT_TRUE(dialog->isVisible());
    ASSERT_TRUE(dialog->isModal());
    steps.clear();
    bus.Log().Clear();
  }
  // Params of the last 20122, the stored choice.
  std::string StoredShow() { return bus.Log().Last(20122); }

  TestBus bus;
  std::vector<std::string> steps;
  MainWithStop window;
  GetStartedDelegate* dialog;
  std::unique_ptr<GetStarted> receiver;
};

TEST_F(GetStartedDialogTest, FormHasItsTexts) {
  const Ui_GettingStartedDialog* ui = dialog->form();
  EXPECT_EQ(dialog->objectName(), "GettingStartedDialog");
  EXPECT_EQ(dialog->windowTitle(), "Get Started!");
  EXPECT_FALSE(dialog->windowFlags() & Qt::WindowContextHelpButtonHint);
  EXPECT_EQ(ui->label_2->text(), "Welcome to Loomstead");
  EXPECT_EQ(ui->onlineManualButton->text(), "Master the basics with\nthe Online Manual\n");
  EXPECT_EQ(ui->viewVideoTutorialButton->text(), "Check out the video for\na quick overview\n");
  EXPECT_EQ(ui->quickStartTemplateButton->text(), "Kick-start with the\nQuick-start Template\n");
  EXPECT_EQ(ui->dontShowAgainCheckBox->text(), "Don't Show Again");
  EXPECT_EQ(ui->normalStartButton->text(), "Skip, I know what I'm doing");
  EXPECT_EQ(ui->onlineManualButton->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
  EXPECT_FALSE(ui->onlineManualButton->icon().isNull());
}

TEST_F(GetStartedDialogTest, ShowingReturnsAtOnceAsAModalWindow) {
  Show();
  EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
  dialogtest::Picture(dialog, "get_started");
}

TEST_F(GetStartedDialogTest, ButtonsSendTheirMessagesAndSomeClose) {
  struct Case {
    const char* button;
    std::vector<std::string> steps;
    bool openAfter;
  } cases[] = {
      {"onlineManualButton", {"30100"}, true},
      {"viewVideoTutorialButton", {"13101"}, true},
      {"normalStartButton", {"20122"}, false},
      {"quickStartTemplateButton", {"stopLoading", "28107", "20122"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    Show();
    dialog->findChild<QAbstractButton*>(c.button)->click();
    // The template starts from the event loop, after the click.
    if (std::string(c.button) == "quickStartTemplateButton") {
      EXPECT_EQ(steps, std::vector<std::string>{"stopLoading"});
    }
    qttest::ProcessEvents(20);
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(dialog->isVisible(), c.openAfter);
    dialog->hide();
  }
}

TEST_F(GetStartedDialogTest, EveryWayOfClosingStoresTheChoiceOnce) {
  const struct {
    const char* how;
    bool dontShowAgain;
    std::function<void(GetStartedDelegate*)> close;
  } cases[] = {
      {"title bar", true, [](GetStartedDelegate* d) { d->close(); }},
      {"title bar, box clear", false, [](GetStartedDelegate* d) { d->close(); }},
      {"Escape", true, [](GetStartedDelegate* d) { QTest::keyClick(d, Qt::Key_Escape); }},
      {"Escape, box clear", false, [](GetStartedDelegate* d) { QTest::keyClick(d, Qt::Key_Escape); }},
      {"skip", true, [](GetStartedDelegate* d) { d->form()->normalStartButton->click(); }},
      {"receiver", false, [](GetStartedDelegate*) {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    Show();
    dialog->form()->dontShowAgainCheckBox->setChecked(c.dontShowAgain);
    if (std::string(c.how) == "receiver") {
      bus.Send(36000, 36104);
    } else {
      dialog->activateWindow();
      c.close(dialog);
    }
    qttest::ProcessEvents(10);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(bus.Log().Count(20122), 1);
    EXPECT_EQ(StoredShow(), c.dontShowAgain ? "{\"show\":false}\n" : "{\"show\":true}\n");
  }
}

// ---- Developer dialog -----------------------------------------------------

// The logger stand-in also records debug lines (19102), which the common
// stand-in leaves out as dispatch traces.
class LoggerRecorder : public MessageReceiver {
 public:
  // Writes into the bus's log under 19000, so its lines sit in order with every other send.
  LoggerRecorder(DispatcherManager* d, projecttest::MessageLog* log) : MessageReceiver(d), m_log(log) {}
  void Receive(int code, std::string& payload) override {
    // Only debug lines holding "DispatcherManager dispatch" are dropped; every other debug line is
    // logged.
    if (code == 19102 && payload.find("DispatcherManager dispatch") != std::string::npos) return;
    m_log->Add(19000, code, payload);
    // 19101 is answered with level 19203. The dialog maps 19203 - 19200 = 3 to the combo's fourth
    // item, "WARN", and every other code gets an empty reply.
    payload = code == 19101 ? "{\"level\":19203}\n" : std::string();
  }

 private:
  projecttest::MessageLog* m_log;
};

class DevelopDialogTest : public ::testing::Test {
 protected:
  // Declared after the bus, the logger is built once the bus's dispatcher and log exist.
  DevelopDialogTest() : logger(bus.Dispatcher(), &bus.Log()) {
    qttest::App();
    bus.Attach(19000, &logger);
    bus.Fake(13000, [](int code, const std::string& params, std::string& reply) {
      if (code == 13102) {
        // Only path_id 13200 gets "/lib"; any other id gets an empty path.
        reply = json::GetInt(ParseJson(params), "path_id") == 13200 ? "{\"path\":\"/lib\"}\n" : "{\"path\":\"\"}\n";
        return true;
      }
      if (code == 13114) {
        reply = "{\"paths\":[\"/lib/draggable_snippets/a.html\",\"/lib/draggable_snippets/b.html\"]}\n";
        return true;
      }
      return false;
    });
    // 21000 is registered so the closing 21105 is logged.
    bus.Fake(21000);
  }
  TestBus bus;
  LoggerRecorder logger;
};

TEST_F(DevelopDialogTest, StartsAtTheStoredLevelWithoutSendingIt) {
  DevelopDelegate dialog(bus.Dispatcher(), nullptr);
  // Building the dialog sends only 19101. Setting the combo to the stored level sends no 19100.
  EXPECT_EQ(bus.Log().Codes(), std::vector<int>{19101});
  dialog.show();
  dialogtest::Picture(&dialog, "develop");
  dialog.hide();
  EXPECT_EQ(dialog.form()->comboBoxChangeLogLevel->currentText(), "WARN");
  EXPECT_EQ(dialog.objectName(), "DialogDevelop");
  EXPECT_EQ(dialog.windowTitle(), "Dialog");
  QStringList items;
  for (int i = 0; i < dialog.form()->comboBoxChangeLogLevel->count(); ++i)
    items << dialog.form()->comboBoxChangeLogLevel->itemText(i);
  EXPECT_EQ(items, QStringList({"NONE", "FATAL ERROR", "ERROR", "WARN", "INFO", "DEBUG"}));
  EXPECT_EQ(dialog.form()->pushButtonLogTest->text(), "Lauch Log Test");
  EXPECT_EQ(dialog.form()->pushButtonDirListTest->text(), "Dir List Test");
}

TEST_F(DevelopDialogTest, ComboSetsTheLevel) {
  DevelopDelegate dialog(bus.Dispatcher(), nullptr);
  // Each index i sends one 19100 with level 19200 + i, e.g. 5 gives 19205 and 0 gives 19200.
  for (int index : {5, 0, 4}) {
    bus.Log().Clear();
    dialog.form()->comboBoxChangeLogLevel->setCurrentIndex(index);
    EXPECT_EQ(bus.Log().Codes(), std::vector<int>{19100});
    EXPECT_EQ(json::GetInt(ParseJson(bus.Log().Last(19100)), "level"), 19200 + index);
  }
}

TEST_F(DevelopDialogTest, LogBatteryWritesEveryLevelThenOpensTheLog) {
  DevelopDelegate dialog(bus.Dispatcher(), nullptr);
  bus.Log().Clear();
  dialog.form()->pushButtonLogTest->click();
  // One test message per level, from 19106 down to 19102, and then 21105.
  EXPECT_EQ(bus.Log().Codes(), (std::vector<int>{19106, 19105, 19104, 19103, 19102, 21105}));
  EXPECT_EQ(json::GetString(ParseJson(bus.Log().Last(19106)), "message"), "Test Fatal Error Level Message");
  EXPECT_EQ(json::GetString(ParseJson(bus.Log().Last(19102)), "message"), "Test Debug Level Message");
}

TEST_F(DevelopDialogTest, DirListTestListsTheLibrarySnippets) {
  DevelopDelegate dialog(bus.Dispatcher(), nullptr);
  bus.Log().Clear();
  dialog.form()->pushButtonDirListTest->click();
  // The folder asked for with 13114 is the "/lib" reply joined with draggable_snippets. One 19102
  // follows for each of the 2 returned paths, in order, so the last is b.html, and 21105 comes at
  // the end.
  EXPECT_EQ(bus.Log().Codes(), (std::vector<int>{13102, 13114, 19102, 19102, 21105}));
  EXPECT_EQ(json::GetString(ParseJson(bus.Log().Last(13114)), "path"), "/lib/draggable_snippets");
  EXPECT_EQ(json::GetString(ParseJson(bus.Log().Last(19102)), "message"), "/lib/draggable_snippets/b.html");
}

}  // namespace

#include "SmallDialogsTest.moc"

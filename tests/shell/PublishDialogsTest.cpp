// The publish dialogs and the publish receiver, headless: the transfer
// dialog's two states, reports from a worker thread (each waits until the
// GUI thread has shown it), the success address shown escaped, cancel and
// close while running, the requirements dialog, and the publish flow with
// its export and the upload's start.
#include "QtTestApp.h"
#include "RecordingPeer.h"

#include "DispatcherManager.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "NetworkWiring.h"
#include "Publish.h"
#include "PublishAlertDelegate.h"
#include "PublishCancelTransferDelegate.h"
#include "PublishSuccessDelegate.h"
#include "PublishTransferDelegate.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

using shelltest::RecordingPeer;

namespace {

// Round-trips a JSON literal through ParseJson and WriteJson, so expected strings take exactly the
// form WriteJson gives the payloads the code under test writes.
std::string Params(const char* json) { return WriteJson(ParseJson(json)); }

// Runs a real DispatcherManager with seven RecordingPeers and the Publish receiver under 23000.
// Every peer appends "id:code payload" to the shared log, which is what most assertions search.
class PublishDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // App() only returns the QApplication that the global test environment made before the first
    // test.
    qttest::App();
    mainWindow.reset(new QWidget);
    // The recorders are attached before Publish is made, so every message it sends to these ids is
    // logged and answered.
    for (int id : {10000, 11000, 12000, 13000, 18000, 19000, 20000}) {
      peers.emplace_back(new RecordingPeer(&dispatcher, id, &log));
      dispatcher.Attach(id, peers.back().get());
    }
    publish = static_cast<Publish*>(networkwiring::MakePublish(&dispatcher, mainWindow.get()));
    dispatcher.Attach(23000, publish);
    // Kept as a raw pointer; TearDown still uses it before deleting publish.
    transfer = publish->transferDialog();
  }
  // Ends a still-running transfer first. It then detaches 23000 before deleting publish, so the
  // dispatcher never holds a deleted receiver. The peers are detached last; their unique_ptrs are
  // freed with the fixture.
  void TearDown() override {
    // A modal loop still open would outlive the test.
    if (transfer->isVisible()) transfer->finishTransfer();
    dispatcher.Detach(23000);
    delete publish;
    for (int id : {10000, 11000, 12000, 13000, 18000, 19000, 20000}) dispatcher.Detach(id);
  }
  RecordingPeer* Peer(int id) {
    // Must list the same ids in the same order as SetUp, because index i into peers is taken from
    // this array; an id not in it gives nullptr.
    static const int ids[] = {10000, 11000, 12000, 13000, 18000, 19000, 20000};
    for (size_t i = 0; i < 7; ++i)
      if (ids[i] == id) return peers[i].get();
    return nullptr;
  }
  // Dispatch passes the payload by reference and the receiver overwrites it with its reply, so the
  // returned string is the answer, e.g. "{}" for 23102.
  std::string Send(int code, const std::string& params) {
    std::string payload = params;
    dispatcher.Dispatch(23000, code, payload);
    return payload;
  }
  // Prefix match: "12000:12107" matches that code with any payload, while "id:code payload" also
  // pins the payload.
  bool Logged(const std::string& start) {
    for (const std::string& line : log)
      if (line.compare(0, start.size(), start) == 0) return true;
    return false;
  }

  // Declared first so it is destroyed after the peers, which keep pointers to it and to log.
  DispatcherManager dispatcher;
  std::vector<std::string> log;
  std::vector<std::unique_ptr<RecordingPeer>> peers;
  std::unique_ptr<QWidget> mainWindow;
  Publish* publish = nullptr;
  PublishTransferDelegate* transfer = nullptr;
};

}  // namespace

TEST_F(PublishDialogsTest, TransferDialogRunsAndStops) {
  EXPECT_EQ(transfer->objectName(), "DialogPublishTransfer");
  EXPECT_FALSE(transfer->windowFlags() & Qt::WindowContextHelpButtonHint);
  EXPECT_EQ(transfer->parentWidget(), nullptr);
  // Filled before starting, to show that startTransfer clears the label and the message rows.
  transfer->setMessageProgress("old");
  transfer->setNotification("row");
  transfer->startTransfer();
  EXPECT_TRUE(transfer->isRunning());
  EXPECT_EQ(transfer->messageLabel()->text(), "");
  EXPECT_EQ(transfer->messages()->rowCount(), 0);
  // A 0..0 range is QProgressBar's busy indicator.
  EXPECT_EQ(transfer->progressBar()->minimum(), 0);
  EXPECT_EQ(transfer->progressBar()->maximum(), 0);
  EXPECT_FALSE(transfer->retryButton()->isEnabled());
  EXPECT_TRUE(transfer->cancelButton()->isEnabled());
  // While a transfer runs, the main window is disabled.
  EXPECT_FALSE(mainWindow->isEnabled());

  // Only "notification" adds a row; an empty one adds none.
  EXPECT_EQ(Send(23102, Params(R"({"notification":"a.html"})")), "{}");
  // Each report answers "{}" whatever it carries. Of these four, only the first adds a row, and
  // the "progress" one replaces the label text.
  EXPECT_EQ(Send(23102, Params(R"({"notification":""})")), "{}");
  EXPECT_EQ(Send(23102, Params(R"({"progress":"Uploading"})")), "{}");
  EXPECT_EQ(Send(23102, "{}"), "{}");
  EXPECT_EQ(transfer->messages()->rowCount(), 1);
  EXPECT_EQ(transfer->messages()->item(0, 0)->text(), "a.html");
  EXPECT_EQ(transfer->messageLabel()->text(), "Uploading");

  // The stop report accepts an empty payload and still answers "{}". Afterwards the bar's minimum
  // is -1, Retry is on and the transfer no longer runs.
  EXPECT_EQ(Send(23104, ""), "{}");
  EXPECT_EQ(transfer->progressBar()->minimum(), -1);
  EXPECT_TRUE(transfer->retryButton()->isEnabled());
  EXPECT_FALSE(transfer->isRunning());
}

TEST_F(PublishDialogsTest, ReportsFromAWorkerWaitUntilShownAndTheAddressIsEscaped) {
  // Shown so that the success report has a visible dialog to hide.
  transfer->startTransfer();
  transfer->show();
  std::atomic<int> step{0};
  // The worker sends both reports through the same dispatcher, then sets step to 1 and then 2.
  // Each Dispatch returns only once the GUI thread has handled it.
  std::thread worker([&] {
    std::string payload = Params(R"({"progress":"Communicating","notification":"index.html"})");
    dispatcher.Dispatch(23000, 23102, payload);
    step = 1;
    payload = Params(R"({"url":"https://s.example/a?x=1&y=<b>\"q\""})");
    dispatcher.Dispatch(23000, 23103, payload);
    step = 2;
  });
  // The GUI thread must not block in join before step is 2, because the worker's reports wait on
  // it.
  ASSERT_TRUE(qttest::WaitFor([&] { return step.load() == 2; }));
  worker.join();
  EXPECT_EQ(transfer->messages()->rowCount(), 1);
  // The success report hides the transfer dialog and enables the main window again.
  EXPECT_FALSE(transfer->isVisible());
  EXPECT_TRUE(mainWindow->isEnabled());
  PublishSuccessDelegate* success = publish->successDialog();
  EXPECT_TRUE(success->isVisible());
  // url() keeps the raw address, while the label shows it escaped ("<b>" becomes "&lt;b&gt;").
  // Because the label does not open links itself, the address reaches a browser only through the
  // dialog's own handling.
  EXPECT_EQ(success->url(), "https://s.example/a?x=1&y=<b>\"q\"");
  QString text = success->linkLabel()->text();
  EXPECT_FALSE(text.contains("<b>"));
  EXPECT_TRUE(text.contains("&lt;b&gt;"));
  EXPECT_FALSE(success->linkLabel()->openExternalLinks());
  // Copy puts the unescaped address on the clipboard.
  success->findChild<QPushButton*>("pushButtonCopyLink")->click();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), success->url());
  // Another scheme is shown as text, not as a link.
  success->setSuccessUrl("javascript:alert(1)");
  EXPECT_FALSE(success->linkLabel()->text().contains("href"));
  // Closed so that no visible dialog carries over into TearDown.
  success->close();
}

TEST_F(PublishDialogsTest, EscapeAndCloseWhileRunningAskFirst) {
  transfer->startTransfer();
  transfer->show();
  PublishCancelTransferDelegate* cancel = publish->cancelDialog();
  // "No": the upload goes on, the dialog stays.
  QTimer::singleShot(50, [cancel] { cancel->noButton()->click(); });
  // sendEvent is synchronous and the confirmation blocks inside it until answered. The click is
  // therefore queued first, and the 50 ms timer fires during that wait.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(transfer, &escape);
  EXPECT_TRUE(transfer->isVisible());
  EXPECT_TRUE(transfer->isRunning());
  // After "No", nothing reaches 12000 under 12107.
  EXPECT_FALSE(Logged("12000:12107"));

  QTimer::singleShot(50, [cancel] { cancel->noButton()->click(); });
  // close() goes through the same confirmation as Escape, so "No" keeps the dialog open.
  transfer->close();
  EXPECT_TRUE(transfer->isVisible());

  // "Yes": progress stopped, Retry on, the upload cancelled, the dialog
  // closed, in that order.
  QTimer::singleShot(50, [cancel] { cancel->yesButton()->click(); });
  // The Cancel button asks too; "Yes" hides the dialog, turns Retry on, sends 12107 to 12000 and
  // re-enables the main window.
  transfer->cancelButton()->click();
  EXPECT_FALSE(transfer->isVisible());
  EXPECT_TRUE(transfer->retryButton()->isEnabled());
  EXPECT_TRUE(Logged("12000:12107"));
  EXPECT_TRUE(mainWindow->isEnabled());
}

TEST_F(PublishDialogsTest, RequirementsDialogEndsTheActionOrOpensTheSettings) {
  PublishAlertDelegate* alert = publish->alertDialog();
  // Unlike the transfer dialog, which has no parent, the alert is a child of the main window.
  EXPECT_EQ(alert->parentWidget(), mainWindow.get());
  QTimer::singleShot(50, [alert] { alert->settingsButton()->click(); });
  // The Settings button accepts the alert and asks 18000 to open view 18201, without sending 11109
  // to 11000.
  EXPECT_EQ(publish->ShowPublishAlert(), QDialog::Accepted);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "18000:18104 " + Params(R"({"view":18201})"));
  EXPECT_FALSE(Logged("11000:11109"));

  QTimer::singleShot(50, [alert] { alert->cancelButton()->click(); });
  // Cancel rejects the alert and sends 11109 to 11000.
  EXPECT_EQ(publish->ShowPublishAlert(), QDialog::Rejected);
  EXPECT_TRUE(Logged("11000:11109"));

  // Cleared so that the 11109 below can only come from the Escape case.
  log.clear();
  QTimer::singleShot(50, [alert] {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(alert, &escape);
  });
  // Escape rejects as Cancel does; the result is not checked, only the message.
  publish->ShowPublishAlert();
  EXPECT_TRUE(Logged("11000:11109"));
}

TEST_F(PublishDialogsTest, StartPublishStagesTheExportThenStartsTheUpload) {
  // 13102 gives the work folder, 13116 echoes the name it is asked about, and 13114 lists one
  // staged page. The expected paths follow from these: "/tmp/work" + "/upload/layouts" goes to
  // 13106, + "/Shop" to the export 10108, and the layouts folder with slug and email to 12103.
  Peer(13000)->answer = [](int code, const std::string& params) -> std::string {
    if (code == 13102) return Params(R"({"path":"/tmp/work"})");
    if (code == 13116) return params;
    if (code == 13114) return Params(R"({"paths":["/tmp/work/upload/layouts/Shop/home.html"]})");
    return "{}";
  };
  Peer(10000)->answer = [](int code, const std::string&) -> std::string {
    if (code == 10100) return Params(R"({"layout_name":"Shop","user_email":"a@b.c","slug_id":"shop"})");
    if (code == 10108) return Params(R"({"success":true})");
    return "{}";
  };
  // The upload fails at once, while 12103 runs: the error must stay shown.
  Peer(12000)->answer = [this](int code, const std::string&) -> std::string {
    if (code == 12103) {
      // Reports sent back into publish on the same thread, while it is still handling its own
      // 12103 call.
      std::string p = Params(R"({"progress":"Error while connecting to QVault","notification":"No password"})");
      dispatcher.Dispatch(23000, 23102, p);
      // Dispatch left the reply in p, so it is emptied before the stop report.
      p = "";
      dispatcher.Dispatch(23000, 23104, p);
    }
    return "{}";
  };
  // Send(23100) does not return while the transfer dialog runs, so this timer ends it; without it
  // the test would hang.
  QTimer::singleShot(100, [this] { transfer->finishTransfer(); });
  // Start publish answers with an empty payload.
  EXPECT_EQ(Send(23100, ""), "");
  EXPECT_TRUE(Logged("13000:13106 " + Params(R"({"path":"/tmp/work/upload/layouts"})")));
  EXPECT_TRUE(Logged("10000:10108 " + Params(R"({"path":"/tmp/work/upload/layouts/Shop"})")));
  EXPECT_TRUE(
      Logged("12000:12103 " + Params(R"({"path":"/tmp/work/upload/layouts","slug_id":"shop","userEmail":"a@b.c"})")));
  // The error sent during 12103 is still shown after the start returns, so starting the upload
  // does not reset the label or rows afterwards.
  EXPECT_EQ(transfer->messageLabel()->text(), "Error while connecting to QVault");
  ASSERT_EQ(transfer->messages()->rowCount(), 1);
  EXPECT_EQ(transfer->messages()->item(0, 0)->text(), "No password");
  EXPECT_TRUE(transfer->retryButton()->isEnabled());

  // An export that fails uploads nothing and says so.
  log.clear();
  Peer(10000)->answer = [](int code, const std::string&) -> std::string {
    if (code == 10100) return Params(R"({"layout_name":"???","user_email":"a@b.c","slug_id":"shop"})");
    if (code == 10111) return Params(R"({"projectName":"Fallback"})");
    if (code == 10108) return Params(R"({"success":false})");
    return "{}";
  };
  Peer(13000)->answer = [](int code, const std::string& params) -> std::string {
    if (code == 13102) return Params(R"({"path":"/tmp/work"})");
    if (code == 13116) return params.find("???") != std::string::npos ? Params(R"({"fileName":""})") : params;
    return "{}";
  };
  QTimer::singleShot(100, [this] { transfer->finishTransfer(); });
  Send(23100, "");
  EXPECT_TRUE(Logged("10000:10108 " + Params(R"({"path":"/tmp/work/upload/layouts/Fallback"})")));
  // A failed export stops the flow before any upload message to 12000.
  EXPECT_FALSE(Logged("12000:12103"));
  EXPECT_TRUE(transfer->retryButton()->isEnabled());
  EXPECT_EQ(transfer->messages()->item(0, 0)->text(), "The project could not be exported for publishing.");
}

TEST_F(PublishDialogsTest, AccountCheckAndPublishProjectChooseTheirStep) {
  // An empty slug_id, with 20000 answering a stored password.
  Peer(10000)->answer = [](int code, const std::string&) -> std::string {
    if (code == 10100) return Params(R"({"user_email":"a@b.c","slug_id":""})");
    if (code == 10103) return Params(R"({"changes":false})");
    return "{}";
  };
  Peer(20000)->replies[20108] = Params(R"({"password":"pw"})");
  // Rejects the requirements dialog in case 23105 opens it, so the call cannot block.
  QTimer::singleShot(50, [this] { publish->alertDialog()->reject(); });
  // With no slug, the account check answers "{}" and does not send 11110.
  EXPECT_EQ(Send(23105, ""), "{}");
  EXPECT_FALSE(Logged("11000:11110"));
  // 23106 answers "{}" and sends 11107 to 11000.
  EXPECT_EQ(Send(23106, ""), "{}");
  EXPECT_TRUE(Logged("11000:11107"));

  log.clear();
  Peer(10000)->answer = [](int code, const std::string&) -> std::string {
    if (code == 10100) return Params(R"({"user_email":"a@b.c","slug_id":"s"})");
    if (code == 10103) return Params(R"({"changes":false})");
    return "{}";
  };
  // With a slug present, the same check goes on to send 11110.
  EXPECT_EQ(Send(23105, ""), "{}");
  EXPECT_TRUE(Logged("11000:11110"));
}

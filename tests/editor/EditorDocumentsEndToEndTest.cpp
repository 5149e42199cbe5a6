// Every open, File > New and start file gives the editor a new document:
// the one before must go with everything it held (its scripts' state, its
// elements, the pictures they show). The bridge the program publishes to
// each document is the one object both see; were it the script object an
// earlier document made, it would keep that document's window reachable,
// and the first project's decoded photos stayed for the whole session.
// Each document must get one of its own: through its prototype nothing of
// an earlier document's scripts can be reached.

#include "tests/common/ProgramPage.h"
#include "tests/common/QtWait.h"
#include "EditorQt.h"
#include "TestEnv.h"

#include "PhotoProject.h"

#include <QAction>
#include <QLabel>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

QVariant Js(Loomstead& w, const QString& script) { return programtest::RunInPage(w, script); }

// Runs change, which makes the editor load anew, and waits until the new
// editor has started and stopped loading.
bool Replaced(Loomstead& w, const std::function<void()>& change) {
  Js(w, QStringLiteral("window.lsBeforeChange = true"));
  change();
  return qttest::WaitFor([&] {
    return !Js(w, QStringLiteral("window.lsBeforeChange === true")).toBool() && programtest::EditorStarted(w) &&
           !w.ui()->_waitingLabel->isVisible();
  });
}

// What the script world the page's bridge was made in sees: whether its
// document is the page's own, and what it holds under the name
// lsEarlierDocument (undefined in the page's own world).
QString SeenThroughTheBridge(Loomstead& w) {
  return Js(w, QStringLiteral("(function () { try { var global = Object.getPrototypeOf(nativeApp).constructor.constructor;"
                              " return (global('return document')() === document ? 'this document' : 'another document')"
                              " + ', mark ' + global('return typeof lsEarlierDocument')(); }"
                              " catch (e) { return 'failed: ' + e; } })()"))
      .toString();
}

TEST(EditorDocumentsEndToEnd, NoEarlierDocumentIsReachableThroughTheBridgeOfTheNext) {
  EditorApp();
  const std::string folder = testenv::MakeTempDir("editor-documents");
  const QString photos = QString::fromStdString(folder + "/photos.wvxp");
  const QString plain = QString::fromStdString(folder + "/plain.wvxp");
  {
    Loomstead maker(QStringList{QStringLiteral("loomstead")});
    ASSERT_TRUE(programtest::StartAtCanvasSize(maker)) << "the editor did not start";
    ASSERT_TRUE(photoproject::Make(maker.dispatcher(), 2, 2, photos.toStdString())) << "no photo project";
    ASSERT_TRUE(photoproject::Make(maker.dispatcher(), 2, 0, plain.toStdString())) << "no plain project";
  }

  // The program started with the photos, as from a file manager.
  Loomstead window(QStringList{QStringLiteral("loomstead"), photos});
  ASSERT_TRUE(programtest::StartAtCanvasSize(window)) << "the editor did not start with the file";

  const struct {
    const char* what;
    std::function<void()> change;
  } changes[] = {
      {"another open after the start file's", [&] { window.receiveApplicationMessage(plain); }},
      {"File > New", [&] { window.ui()->actionNew->trigger(); }},
      {"an open after File > New", [&] { window.receiveApplicationMessage(photos); }},
      {"the same project opened again", [&] { window.receiveApplicationMessage(photos); }},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.what);
    Js(window, QStringLiteral("window.lsEarlierDocument = true"));
    ASSERT_TRUE(Replaced(window, change.change)) << "the editor did not load anew";
    EXPECT_EQ(SeenThroughTheBridge(window).toStdString(), "this document, mark undefined");
    EXPECT_TRUE(Js(window, QStringLiteral("nativeApp instanceof Object")).toBool());
    // The bridge still carries the page's messages: the page read its
    // model through it and shows it.
    EXPECT_TRUE(programtest::EditorStarted(window));
  }
}

}  // namespace

// The editor page in the real program: the main window on a temporary HOME
// loads the built editor (enciphered scripts, real bridge, real receivers),
// the page starts, an edit reaches the project file through the save steps,
// and a project opened and saved again without edits keeps its project.json.

#include "tests/common/ProgramPage.h"
#include "tests/common/QtWait.h"
#include "EditorQt.h"
#include "TestEnv.h"

#include "BusCall.h"
#include "CustomMessageBox.h"
#include "DispatcherManager.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "Loomstead.h"
#include "LoomsteadUi.h"
#include "GetStartedDelegate.h"
#include "LayoutChooserDelegate.h"
#include "LayoutChooserRow.h"
#include "MultipageDelegate.h"
#include "PagesTreeWidget.h"
#include "QtMessages.h"
#include "WebBrowser.h"
#include "WireframeChooserDelegate.h"
#include "platform/Paths.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QImage>
#include <QKeyEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QCursor>
#include <QtTest/QTest>
#include <QMessageBox>
#include <QtWebKit/QWebSettings>
#include <QtWebKitWidgets/QWebFrame>
#include <QtWebKitWidgets/QWebView>
#include <QRegExp>

#include <gtest/gtest.h>

#include <algorithm>

#include <boost/filesystem.hpp>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <vector>
#include <string>

namespace {

using testenv::ReadFile;

using programtest::Shown;
using programtest::ChooseInFileDialog;
using programtest::WhileShown;

// Every link, script, image and url() of the exported site that points
// inside it names a file that exists. Answers the references that do not.
std::vector<std::string> MissingReferences(const std::string& root) {
  std::vector<std::string> missing;
  namespace fs = boost::filesystem;
  const std::regex attr(R"re((?:href|src)="([^"#?:]+)")re");
  const std::regex url(R"re(url\(["']?([^"')?#:]+)["']?\))re");
  for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
    const fs::path file = it->path();
    const std::string ext = file.extension().string();
    if (ext != ".html" && ext != ".css") continue;
    const std::string text = ReadFile(file.string());
    const std::regex& re = ext == ".html" ? attr : url;
    for (std::sregex_iterator m(text.begin(), text.end(), re), e; m != e; ++m) {
      const std::string ref = (*m)[1].str();
      if (ref.empty() || ref[0] == '/' || ref.rfind("data", 0) == 0) continue;
      const fs::path target = file.parent_path() / ref;
      if (!fs::exists(target)) missing.push_back(file.filename().string() + " -> " + ref);
    }
  }
  return missing;
}

class EditorEndToEnd : public ::testing::Test {
 protected:
  QVariant js(Loomstead& w, const QString& script) { return programtest::RunInPage(w, script); }
  bool pageStarted(Loomstead& w) { return programtest::EditorStarted(w); }
  // Shows the program's window at the size the tests click in; true once
  // the editor page has started and the start has finished: on a plain
  // start the Get Started dialog follows the editor, and is shown before a
  // test goes on as a user would see it.
  bool showStarted(Loomstead& w) {
    w.resize(1400, 900);
    w.show();
    if (!qttest::WaitFor([&] { return pageStarted(w) && w.isStartFinished(); })) return false;
    return !w.startFile().isEmpty() ||
           qttest::WaitFor([] { return programtest::Shown<GetStartedDelegate>() != nullptr; });
  }
  std::string projectJson(DispatcherManager* d, const std::string& file) {
    return programtest::ProjectJsonIn(d, file);
  }
  std::string save(DispatcherManager* d, const std::string& name) {
    BusCall(d, 11000, 11111, std::string());
    const std::string file = testenv::MakeTempDir("save") + "/" + name;
    Json::Value p(Json::objectValue);
    p["path"] = file;
    BusCall(d, 10000, 10102, p);
    return file;
  }
  QWebView* view(Loomstead& w) { return w.ui()->_webView; }
  // A point of the editor (an element of its own document, or with
  // inCanvas one of the canvas, by a selector) in the view's coordinates.
  QPoint pointOf(Loomstead& w, const QString& selector, bool inCanvas, double fx = 0.5, double fy = 0.5) {
    const QString script =
        QStringLiteral(
            "(function () { var LE = LoomsteadEditor; var d = %1 ? LE.canvas.document() : document;"
            " var el = d.querySelector('%2'); if (!el) { return ''; } var r = el.getBoundingClientRect();"
            " var f = %1 ? LE.canvas.frame().getBoundingClientRect() : { left: 0, top: 0 };"
            " return JSON.stringify({ x: f.left + r.left + r.width * %3, y: f.top + r.top + r.height * %4 }); })()")
            .arg(inCanvas ? QStringLiteral("true") : QStringLiteral("false"), selector)
            .arg(fx)
            .arg(fy);
    const QJsonObject o = QJsonDocument::fromJson(js(w, script).toString().toUtf8()).object();
    if (o.isEmpty()) return QPoint(-1, -1);
    return QPoint(static_cast<int>(o.value(QStringLiteral("x")).toDouble()),
                  static_cast<int>(o.value(QStringLiteral("y")).toDouble()));
  }
  void mouse(Loomstead& w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QWidget* target = view(w);
    QMouseEvent ev(type, at, target->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                   buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &ev);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  void click(Loomstead& w, QPoint at) {
    mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, at, Qt::NoButton);
  }
  // Presses at from, moves in steps as a hand does, releases at to.
  void dragTo(Loomstead& w, QPoint from, QPoint to) {
    mouse(w, QEvent::MouseMove, from, Qt::NoButton);
    mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= 12; ++i) mouse(w, QEvent::MouseMove, from + (to - from) * i / 12, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
  }
  bool pickHiddenWithItsAlert(Loomstead& window);
  // Drags the palette's item onto the canvas element the selector names.
  void dragFromPalette(Loomstead& w, const QString& item, const QString& target) {
    dragTo(w, pointOf(w, QStringLiteral(".ls-palette-item[data-item=\\'%1\\']").arg(item), false),
           pointOf(w, target, true));
  }
  void shot(Loomstead& w, const char* name) {
    QImage image(view(w)->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    view(w)->page()->mainFrame()->render(&painter);
    painter.end();
    QDir().mkpath(QStringLiteral(EDITOR_ARTIFACT_DIR));
    image.save(QStringLiteral(EDITOR_ARTIFACT_DIR "/") + QLatin1String(name));
  }
  bool changes(DispatcherManager* d) {
    return json::GetBool(ParseJson(BusCall(d, 10000, 10103, std::string())), "changes");
  }
  // The canvas body's background: the dark theme paints it rgb(31, 35, 40).
  static constexpr const char* kThemeBackground =
      "LoomsteadEditor.canvas.document().defaultView.getComputedStyle(LoomsteadEditor.canvas.document().body)."
      "backgroundColor";
  // Marks the running page; the answer tells when a new one has started.
  std::function<bool()> freshStart(Loomstead& w) {
    js(w, QStringLiteral("window.lsBefore = true;"));
    return [this, &w] { return !js(w, QStringLiteral("!!window.lsBefore")).toBool() && pageStarted(w); };
  }
  // file opened again with the steps the open action runs; its first page
  // is asked for once the editor has started again.
  void reopen(Loomstead& w, DispatcherManager* d, const std::string& file) {
    Json::Value open(Json::objectValue);
    open["path"] = file;
    auto reopened = freshStart(w);
    BusCall(d, 10000, 10107, open);
    BusCall(d, 11000, 11112, std::string());
    BusCall(d, 14000, 14102, std::string());
    ASSERT_TRUE(qttest::WaitFor(reopened)) << "the editor did not start again";
    js(w, QStringLiteral("LoomsteadEditor.bus.openPage([1])"));
  }
  // File > New, then a page from the Blank layout (the chooser is modal).
  void newBlankPage(Loomstead& w) {
    auto restarted = freshStart(w);
    w.ui()->actionNew->trigger();
    ASSERT_TRUE(qttest::WaitFor(restarted)) << "no new project";
    ASSERT_NO_FATAL_FAILURE(addBlankLayoutPage(w));
    qttest::WaitFor([] { return false; }, 300);
  }
  // Layouts > Add Layout, the Blank layout's row, Apply: the page "Blank"
  // is added and shown.
  void addBlankLayoutPage(Loomstead& w) {
    WhileShown<LayoutChooserDelegate>([](LayoutChooserDelegate* chooser) {
      QListWidget* list = chooser->form()->listWidgetLayoutChooser;
      for (int i = 0; i < list->count(); ++i) {
        auto* row = qobject_cast<LayoutChooserRow*>(list->itemWidget(list->item(i)));
        if (row && row->textLabel()->text().contains(QStringLiteral("Blank"))) list->item(i)->setSelected(true);
      }
      chooser->form()->pushButtonApply->click();
    });
    w.ui()->actionAddPage->trigger();
    ASSERT_TRUE(qttest::WaitFor(
        [&] {
          return js(w, QStringLiteral("LoomsteadEditor.state.currentName")).toString() == QStringLiteral("Blank");
        }))
        << "the Blank page is not shown";
  }
  // A wireframe through the Layout panel's button and the chooser.
  void applyWireframe(Loomstead& w, const QString& file) {
    js(w, QStringLiteral("LoomsteadEditor.view.showPanel('layout')"));
    click(w, pointOf(w, QStringLiteral("#ls-wireframe-button"), false));
    WireframeChooserDelegate* chooser = nullptr;
    ASSERT_TRUE(qttest::WaitFor([&] { return (chooser = Shown<WireframeChooserDelegate>()) != nullptr; }))
        << "no wireframe chooser";
    QListWidget* wireframes = chooser->findChild<QListWidget*>();
    ASSERT_NE(wireframes, nullptr);
    QListWidgetItem* wanted = nullptr;
    for (int i = 0; i < wireframes->count(); ++i)
      if (wireframes->item(i)->data(Qt::UserRole).toString() == file) wanted = wireframes->item(i);
    ASSERT_NE(wanted, nullptr) << file.toStdString();
    wireframes->scrollToItem(wanted);
    const QPoint at = wireframes->visualItemRect(wanted).center();
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent ev(t, at, wireframes->viewport()->mapToGlobal(at), Qt::LeftButton,
                     t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(wireframes->viewport(), &ev);
    }
    chooser->hide();
  }
};

TEST_F(EditorEndToEnd, StartsEditsSavesAndReopensUnchanged) {
  EditorApp();
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  DispatcherManager* d = window.dispatcher();
  ASSERT_TRUE(showStarted(window)) << "the editor did not start in the program; log: "
                                   << js(window,
                                         QStringLiteral("window.LoomsteadEditor && LoomsteadEditor.log ? "
                                                        "JSON.stringify(LoomsteadEditor.log.recent()) : 'no scripts'"))
                                          .toString()
                                          .toStdString();
  EXPECT_TRUE(qttest::WaitFor([&] { return !window.ui()->_waitingLabel->isVisible(); })) << "spinner still shown";
  EXPECT_FALSE(changes(d));
  // The library's snippets reached the palette (14101, one 14202 each).
  EXPECT_GT(js(window, QStringLiteral("LoomsteadEditor.state.snippets.length")).toInt(), 0);
  EXPECT_EQ(js(window, QStringLiteral("LoomsteadEditor.state.snippets.length")).toInt(),
            js(window, QStringLiteral("document.querySelectorAll('.ls-snippet').length")).toInt());
  EXPECT_EQ(js(window, QStringLiteral("JSON.stringify(LoomsteadEditor.log.recent().filter(function (l) { "
                                      "return l.level === 'error' || l.level === 'fatal'; }))"))
                .toString(),
            QStringLiteral("[]"));
  {
    qttest::WaitFor([] { return false; }, 500);  // web fonts of the canvas
    QImage shot(window.ui()->_webView->size(), QImage::Format_ARGB32);
    shot.fill(Qt::white);
    QPainter painter(&shot);
    window.ui()->_webView->page()->mainFrame()->render(&painter);
    painter.end();
    QDir().mkpath(QStringLiteral(EDITOR_ARTIFACT_DIR));
    shot.save(QStringLiteral(EDITOR_ARTIFACT_DIR "/end-to-end-qtwebkit.png"));
  }

  // An edit: the first column of the starter page gets span 6.
  ASSERT_TRUE(
      js(window,
         QStringLiteral(
             "(function () { var LE = LoomsteadEditor; var c = LE.state.currentPage().doc.querySelector('.qs-col');"
             " if (!c) { return false; } LE.commands.setColumnValue(c, 'base', 'span', 6); return true; })()"))
          .toBool());
  EXPECT_TRUE(changes(d)) << "the page reports its edit";
  const std::string first = save(d, "first.wvxp");
  EXPECT_FALSE(changes(d)) << "saved";
  const std::string saved = projectJson(d, first);

  // Both export layouts: every reference of the exported pages and style
  // sheets resolves inside the exported folder.
  for (int code : {10109, 10110}) {
    const std::string out = testenv::MakeTempDir("export");
    Json::Value p(Json::objectValue);
    p["path"] = out;
    p["isPreview"] = false;
    BusCall(d, 10000, code, p);
    ASSERT_TRUE(boost::filesystem::exists(out + "/index.html")) << code;
    const std::string page = ReadFile(out + "/index.html");
    EXPECT_EQ(page.find("data-ls"), std::string::npos) << page;
    EXPECT_NE(page.find(code == 10109 ? "styles/framework/quernstone.css" : "css/quernstone.css"), std::string::npos)
        << page;
    const std::string css =
        ReadFile(out + (code == 10109 ? "/styles/framework/quernstone.css" : "/css/quernstone.css"));
    EXPECT_NE(
        css.find(code == 10109 ? "url(\"../../styles/fonts/DejaVuSans.ttf\")" : "url(\"../fonts/DejaVuSans.ttf\")"),
        std::string::npos)
        << "fonts as the export's rules leave them";
    const std::string grid = code == 10109 ? ReadFile(out + "/styles/layout/grid.css") : css;
    EXPECT_NE(grid.find(".qs-span-6 { width: 50%; }"), std::string::npos) << "gridCss exported";
    const std::vector<std::string> missing = MissingReferences(out);
    EXPECT_TRUE(missing.empty()) << code << ": " << (missing.empty() ? std::string() : missing.front()) << " and "
                                 << missing.size() << " in all";
  }
  ASSERT_FALSE(saved.empty());
  const Json::Value model = ParseJson(saved);
  EXPECT_NE(json::GetString(model["pages"][0], "html").find("qs-span-6"), std::string::npos) << saved;

  // Open it again (the steps the open action runs), save without edits.
  Json::Value open(Json::objectValue);
  open["path"] = first;
  BusCall(d, 10000, 10107, open);
  BusCall(d, 11000, 11112, std::string());
  BusCall(d, 14000, 14102, std::string());
  ASSERT_TRUE(qttest::WaitFor([&] { return pageStarted(window); })) << "the editor did not start again";
  EXPECT_TRUE(
      js(window, QStringLiteral("LoomsteadEditor.canvas.document().querySelector('.qs-span-6') !== null")).toBool());
  EXPECT_FALSE(changes(d));
  const std::string second = save(d, "second.wvxp");
  EXPECT_EQ(projectJson(d, second), saved) << "project.json changed without an edit";
}

// Qt's own file dialog read a typed text with double quotes as a list of
// names: Save As of `my "best" site.wvxp` wrote best.wvxp in the
// documents folder. The name typed is the file written, and a Save As of a
// project that has a file starts in that file's folder.
TEST_F(EditorEndToEnd, SaveAsWritesTheNameTypedWithQuotes) {
  EditorApp();
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  DispatcherManager* d = window.dispatcher();
  ASSERT_TRUE(showStarted(window)) << "the editor did not start";
  if (GetStartedDelegate* welcome = Shown<GetStartedDelegate>()) welcome->normalStart();
  namespace fs = boost::filesystem;
  Json::Value documentsId(Json::objectValue);
  documentsId["path_id"] = 13204;
  const std::string documents = json::GetString(ParseJson(BusCall(d, 13000, 13102, documentsId)), "path");
  ASSERT_FALSE(documents.empty());
  const std::string work = testenv::MakeTempDir("work");
  const std::string fromHome = work.substr(testenv::Home().size() + 1);
  const struct {
    const char* what;
    std::string typed;
    std::string written;
    bool pasted;  // from the clipboard, as a file manager copies a path
  } cases[] = {
      {"a whole path", work + "/my \"best\" site.wvxp", work + "/my \"best\" site.wvxp", false},
      {"a bare name, in the folder of the project's file", "\"draft\" and \"final\"",
       work + "/\"draft\" and \"final\".wvxp", false},
      {"a path from the home folder", "~/" + fromHome + "/R&D \"quoted\" it's.wvxp",
       work + "/R&D \"quoted\" it's.wvxp", false},
      // A name quoted whole is the name inside the quotes.
      {"a bare name quoted whole", "\"wholequoted\"", work + "/wholequoted.wvxp", false},
      {"a whole path quoted whole, pasted", "\"" + work + "/pasted.wvxp\"", work + "/pasted.wvxp", true},
  };
  std::set<std::string> expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The name typed, then Enter, as a user does; a dialog still open after
    // the bound of a wait is closed so that the test ends.
    auto ticks = std::make_shared<int>(0);
    const QString typed = QString::fromStdString(c.typed);
    const bool pasted = c.pasted;
    WhileShown<QFileDialog>([typed, pasted, ticks](QFileDialog* dialog) {
      auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (!field) return;
      if ((*ticks)++ == 0) {
        QApplication::setActiveWindow(dialog);
        field->setFocus(Qt::OtherFocusReason);
        field->clear();
        if (pasted) {
          QApplication::clipboard()->setText(typed);
          QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        } else {
          QTest::keyClicks(field, typed);
        }
        QTest::keyClick(field, Qt::Key_Return);
      } else if (*ticks * 50 > testwait::kEventWaitMs) {
        dialog->reject();
      }
    });
    window.ui()->actionSave_As->trigger();
    ASSERT_TRUE(qttest::WaitFor([&] { return fs::exists(c.written); })) << "not written: " << c.written;
    expected.insert(fs::path(c.written).filename().string());
    EXPECT_NE(window.windowTitle().indexOf(QString::fromStdString(fs::path(c.written).stem().string())), -1)
        << window.windowTitle().toStdString();
    EXPECT_FALSE(changes(d)) << "saved";
    // Nothing else was written: the folder holds the files named, and the
    // documents folder no project.
    std::set<std::string> there;
    for (fs::directory_iterator it(work), end; it != end; ++it) there.insert(it->path().filename().string());
    EXPECT_EQ(there, expected);
    if (fs::exists(documents))
      for (fs::recursive_directory_iterator it(documents), end; it != end; ++it)
        EXPECT_NE(it->path().extension().string(), ".wvxp") << it->path().string();
  }
}

// On a long page a double-clicked palette item landed at the end, selected,
// while the canvas stayed at the top (3 of 3). Each time, the new element's
// box is inside the canvas the user sees.
TEST_F(EditorEndToEnd, ADoubleClickedItemIsBroughtIntoView) {
  EditorApp();
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  ASSERT_TRUE(showStarted(window)) << "the editor did not start";
  if (GetStartedDelegate* welcome = Shown<GetStartedDelegate>()) welcome->normalStart();
  // A long page: a tall block above the page's grid.
  ASSERT_TRUE(js(window, QStringLiteral("(function () { var LE = LoomsteadEditor; var d = LE.state.currentPage().doc;"
                                        " var b = d.createElement('div'); b.setAttribute('style', 'height: 5000px');"
                                        " LE.commands.insert(d.body, d.body.firstElementChild, [b]);"
                                        " return LE.canvas.document().documentElement.scrollHeight > 4000; })()"))
                  .toBool());
  js(window, QStringLiteral("LoomsteadEditor.view.showPanel('elements')"));
  const QString item = QStringLiteral(".ls-palette-item[data-item=\\'Paragraph\\']");
  // Where the selected element's box lies: in the canvas frame's own
  // viewport and in the view's.
  const QString where = QStringLiteral(
      "(function () { var LE = LoomsteadEditor; var n = LE.selection.get(); var el = n && LE.canvas.canvasOf(n);"
      " if (!el || el.tagName !== 'P') { return 'nothing new selected'; } var r = el.getBoundingClientRect();"
      " var f = LE.canvas.frame().getBoundingClientRect(); var h = LE.canvas.document().documentElement.clientHeight;"
      " var inside = r.top >= 0 && r.bottom <= h && f.top + r.bottom <= window.innerHeight && f.top >= 0;"
      " return inside ? '' : 'box ' + r.top + '-' + r.bottom + ' in a canvas of ' + h + ' at ' + f.top +"
      " ' in a view of ' + window.innerHeight; })()");
  for (int time = 1; time <= 3; ++time) {
    SCOPED_TRACE(time);
    js(window, QStringLiteral("LoomsteadEditor.selection.clear(); LoomsteadEditor.canvas.frame().contentWindow.scrollTo(0, 0);"
                              " LoomsteadEditor.canvasScroll.sync();"));
    const QPoint at = pointOf(window, item, false);
    ASSERT_NE(at, QPoint(-1, -1));
    mouse(window, QEvent::MouseButtonPress, at, Qt::LeftButton);
    mouse(window, QEvent::MouseButtonRelease, at, Qt::NoButton);
    mouse(window, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    mouse(window, QEvent::MouseButtonRelease, at, Qt::NoButton);
    EXPECT_EQ(js(window, where).toString().toStdString(), "");
  }
  shot(window, "double-clicked-into-view.png");
}

// A project file handed over at the first start that cannot be opened (a
// text file named .wvxp, an archive with a "../" entry) once left an editor
// without a project: no pages, and a dropped Row did nothing. After the
// warning the start goes on with a new project.
TEST_F(EditorEndToEnd, AFailedOpenAtTheFirstStartGoesOnWithANewProject) {
  EditorApp();
  const std::string folder = testenv::MakeTempDir("bad");
  testenv::WriteFile(folder + "/text.wvxp", "not an archive\n");
  testenv::WriteFile(folder + "/make.py",
                     "import sys, zipfile\n"
                     "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                     "    z.writestr('project.json', '{\"pages\":[{\"name\":\"Evil\",\"html\":\"<p>e</p>\"}]}')\n"
                     "    z.writestr('../evil.txt', 'out')\n");
  ASSERT_EQ(std::system(("python3 '" + folder + "/make.py' '" + folder + "/slipping.wvxp'").c_str()), 0);
  const std::pair<const char*, const char*> files[] = {{"text.wvxp", "it is not a project file."},
                                                       {"slipping.wvxp", "it is damaged."}};
  for (const auto& named : files) {
    const char* name = named.first;
    SCOPED_TRACE(name);
    const std::string bad = folder + "/" + name;
    const std::string bytes = ReadFile(bad);
    auto warnings = std::make_shared<QStringList>();
    WhileShown<CustomMessageBox>([warnings](CustomMessageBox* box) {
      warnings->append(box->text());
      box->accept();
    });
    Loomstead window(QStringList{QStringLiteral("loomstead"), QString::fromStdString(bad)});
    DispatcherManager* d = window.dispatcher();
    ASSERT_TRUE(showStarted(window)) << "the editor did not start";
    ASSERT_TRUE(qttest::WaitFor([&] { return !warnings->isEmpty(); })) << "no warning";
    EXPECT_EQ(warnings->front(), QStringLiteral("The file \"%1\" could not be opened: %2")
                                     .arg(QLatin1String(name), QLatin1String(named.second)));
    EXPECT_EQ(ReadFile(bad), bytes);
    EXPECT_FALSE(boost::filesystem::exists(platform::WorkingFolder() + "/evil.txt"));
    EXPECT_EQ(json::GetString(ParseJson(BusCall(d, 10000, 10111, std::string())), "projectName"), "New Project");
    EXPECT_EQ(js(window, QStringLiteral("LoomsteadEditor.state.currentName")).toString(), QStringLiteral("Index"));

    js(window, QStringLiteral("LoomsteadEditor.view.showPanel('elements')"));
    dragFromPalette(window, QStringLiteral("Row"), QStringLiteral(".qs-col"));
    EXPECT_TRUE(
        js(window, QStringLiteral("!!LoomsteadEditor.state.currentPage().doc.querySelector('.qs-col > .qs-row')"))
            .toBool())
        << "the dropped Row did not land: "
        << js(window, QStringLiteral("LoomsteadEditor.state.currentPage().doc.body.innerHTML")).toString().toStdString();
    EXPECT_TRUE(changes(d));
  }
}

// A new user's first page: a new project, a page from the Blank layout, a
// Row and a Heading dragged into its first column, an image from a file, a
// wireframe from the Layout panel; saved, opened again and exported, the
// page keeps the heading inside the column and links the theme.
TEST_F(EditorEndToEnd, BuildsAPageFromALayoutAsANewUserDoes) {
  EditorApp();
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  DispatcherManager* d = window.dispatcher();
  ASSERT_TRUE(showStarted(window)) << "the editor did not start";

  // File > New, then a page from the Blank layout (the chooser is modal).
  ASSERT_NO_FATAL_FAILURE(newBlankPage(window));

  // A Row dragged from the palette into the page's only column.
  js(window, QStringLiteral("LoomsteadEditor.view.showPanel('elements')"));
  dragFromPalette(window, QStringLiteral("Row"), QStringLiteral(".qs-col"));
  ASSERT_TRUE(js(window, QStringLiteral("!!LoomsteadEditor.state.currentPage().doc.querySelector('.qs-col > .qs-row')"))
                  .toBool())
      << "the row is not inside the column: "
      << js(window, QStringLiteral("LoomsteadEditor.state.currentPage().doc.body.innerHTML")).toString().toStdString();
  // A Heading into the new row's first column, an Image into its second.
  dragFromPalette(window, QStringLiteral("Heading"), QStringLiteral(".qs-col .qs-row > .qs-col"));
  EXPECT_TRUE(
      js(window,
         QStringLiteral(
             "!!LoomsteadEditor.state.currentPage().doc.querySelector('.qs-col .qs-row > .qs-col:first-child > h2')"))
          .toBool())
      << js(window, QStringLiteral("LoomsteadEditor.state.currentPage().doc.body.innerHTML")).toString().toStdString();
  dragFromPalette(window, QStringLiteral("Image"), QStringLiteral(".qs-col .qs-row > .qs-col:nth-child(2)"));
  ASSERT_TRUE(
      js(window,
         QStringLiteral(
             "!!LoomsteadEditor.state.currentPage().doc.querySelector('.qs-col .qs-row > .qs-col:nth-child(2) > img')"))
          .toBool())
      << js(window, QStringLiteral("LoomsteadEditor.state.currentPage().doc.body.innerHTML")).toString().toStdString();

  // The image's picture from a file, through the file chooser of Properties.
  const std::string pictureFile = testenv::MakeTempDir("picture") + "/red.png";
  {
    QImage red(24, 16, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(pictureFile), "PNG"));
  }
  js(window, QStringLiteral("LoomsteadEditor.view.showPanel('properties')"));
  const QString picture = QString::fromStdString(pictureFile);
  ChooseInFileDialog(picture, QDialogButtonBox::Open);
  click(window, pointOf(window, QStringLiteral("input[data-attr=\\'file\\']"), false, 0.2, 0.5));
  ASSERT_TRUE(qttest::WaitFor(
      [&] {
        return js(window,
                  QStringLiteral(
                      "/^images\\/[0-9a-f]{64}\\.png$/"
                      ".test(LoomsteadEditor.state.currentPage().doc.querySelector('img').getAttribute('src'))"))
            .toBool();
      }))
      << "the picture was not taken: "
      << js(window, QStringLiteral("document.getElementById('ls-notice').textContent")).toString().toStdString();
  // The canvas shows it: until the engine has read the file the image has
  // no size, and the drag below takes hold of it where it shows.
  ASSERT_TRUE(qttest::WaitFor([&] {
    return js(window, QStringLiteral("(function () { var i = LoomsteadEditor.canvas.document().querySelector('img');"
                                     " return !!i && i.complete && i.naturalWidth > 0; })()"))
        .toBool();
  })) << "the canvas does not show the picture";
  // The picture is a file of the project; the page holds its address.
  const std::string pictureSrc =
      js(window, QStringLiteral("LoomsteadEditor.state.currentPage().doc.querySelector('img').getAttribute('src')"))
          .toString()
          .toStdString();

  // The image moves like the other elements: dragged back into the first
  // column below the heading.
  const QPoint img = pointOf(window, QStringLiteral("img"), true);
  click(window, img);
  dragTo(window, img, pointOf(window, QStringLiteral(".qs-col .qs-row > .qs-col:first-child > h2"), true, 0.5, 0.9));
  EXPECT_TRUE(js(window, QStringLiteral("!!LoomsteadEditor.state.currentPage().doc.querySelector('.qs-col .qs-row > "
                                        ".qs-col:first-child > h2 + img')"))
                  .toBool())
      << js(window, QStringLiteral("LoomsteadEditor.state.currentPage().doc.body.innerHTML")).toString().toStdString();
  EXPECT_EQ(js(window, QStringLiteral("LoomsteadEditor.canvas.document().defaultView.getComputedStyle("
                                      "LoomsteadEditor.canvas.document().getElementById('ls-drop')).display"))
                .toString(),
            QStringLiteral("none"))
      << "the drop line stayed";

  // A wireframe through the Layout panel's button and the chooser.
  ASSERT_NO_FATAL_FAILURE(applyWireframe(window, QStringLiteral("dark.wvw")));
  EXPECT_EQ(js(window, QStringLiteral("document.getElementById('ls-wireframe-name').textContent")).toString(),
            QStringLiteral("dark"))
      << js(window, QStringLiteral("JSON.stringify(LoomsteadEditor.state.wireframe)")).toString().toStdString();
  const QString themeBackground = QString::fromLatin1(kThemeBackground);
  EXPECT_TRUE(qttest::WaitFor(
      [&] { return js(window, themeBackground).toString() == QStringLiteral("rgb(31, 35, 40)"); }))
      << "the canvas does not show the theme: " << js(window, themeBackground).toString().toStdString();
  shot(window, "new-user-page-qtwebkit.png");

  // Saved, opened again: the page and its theme are back.
  const std::string file = save(d, "first-page.wvxp");
  EXPECT_FALSE(changes(d));
  {
    const std::string project = projectJson(d, file);
    EXPECT_EQ(project.find("data:"), std::string::npos) << "the picture rides in the page";
    EXPECT_NE(project.find(pictureSrc), std::string::npos);
    const std::string unzipped = programtest::UnzippedIn(d, file);
    EXPECT_EQ(ReadFile(unzipped + "/" + pictureSrc), ReadFile(pictureFile)) << "the picture in the project file";
  }
  ASSERT_NO_FATAL_FAILURE(reopen(window, d, file));
  ASSERT_TRUE(qttest::WaitFor(
      [&] {
        return js(window, QStringLiteral("LoomsteadEditor.state.currentName")).toString() == QStringLiteral("Blank");
      }));
  EXPECT_TRUE(
      js(window, QStringLiteral(
                     "!!LoomsteadEditor.canvas.document().querySelector('.qs-col .qs-row > .qs-col:first-child > h2')"))
          .toBool());
  js(window, QStringLiteral("LoomsteadEditor.view.showPanel('layout')"));
  EXPECT_EQ(js(window, QStringLiteral("document.getElementById('ls-wireframe-name').textContent")).toString(),
            QStringLiteral("dark"));
  EXPECT_TRUE(qttest::WaitFor(
      [&] { return js(window, themeBackground).toString() == QStringLiteral("rgb(31, 35, 40)"); }))
      << "the reopened canvas does not show the theme";
  // The canvas shows the picture from the project's file again.
  const QString pictureSize = QStringLiteral(
      "(function () { var i = LoomsteadEditor.canvas.document().querySelector('img'); "
      "return i ? i.getAttribute('src') + ' ' + i.naturalWidth + 'x' + i.naturalHeight : ''; })()");
  EXPECT_TRUE(qttest::WaitFor(
      [&] { return js(window, pictureSize).toString().toStdString() == pictureSrc + " 24x16"; }))
      << js(window, pictureSize).toString().toStdString();
  EXPECT_FALSE(changes(d));
  shot(window, "new-user-page-reopened-qtwebkit.png");

  // Both export layouts: the heading inside the column, the theme linked.
  const std::regex headingInColumn(R"re(<div class="qs-col[^"]*">\s*<h2>Heading</h2>)re");
  for (int code : {10109, 10110}) {
    const std::string out = programtest::ExportedIn(d, code);
    const std::string page = ReadFile(out + "/blank.html");
    ASSERT_FALSE(page.empty()) << code;
    EXPECT_TRUE(std::regex_search(page, headingInColumn)) << page;
    EXPECT_NE(page.find("src=\"" + pictureSrc + "\""), std::string::npos) << "the page refers to its picture";
    EXPECT_EQ(page.find("data:"), std::string::npos) << "nothing inline";
    EXPECT_EQ(ReadFile(out + "/" + pictureSrc), ReadFile(pictureFile)) << "the picture beside the pages";
    const std::string theme = code == 10109 ? "styles/wireframe-theme/dark.css" : "css/wireframe-theme.css";
    EXPECT_NE(page.find("href=\"" + theme + "\""), std::string::npos) << page;
    EXPECT_NE(ReadFile(out + "/" + theme).find("#1f2328"), std::string::npos) << "the theme's style sheet: " << theme;
    const std::vector<std::string> missing = MissingReferences(out);
    EXPECT_TRUE(missing.empty()) << code << ": " << (missing.empty() ? std::string() : missing.front());
  }
}

// An SVG logo could not become a picture of the project: Choose offered no
// *.svg and the page said "That file is not an image.". Chosen through the
// file dialog, it is stored as it came, drawn on the canvas, saved, opened
// again and exported byte for byte; an .svgz is refused with its reason; a
// save that finds it gone names it as the file it was chosen from.
TEST_F(EditorEndToEnd, AnSvgLogoIsChosenSavedReopenedAndExportedAsItCame) {
  EditorApp();
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  DispatcherManager* d = window.dispatcher();
  ASSERT_TRUE(showStarted(window)) << "the editor did not start";
  ASSERT_NO_FATAL_FAILURE(newBlankPage(window));
  js(window, QStringLiteral("LoomsteadEditor.view.showPanel('elements')"));
  dragFromPalette(window, QStringLiteral("Image"), QStringLiteral(".qs-col"));
  ASSERT_TRUE(js(window, QStringLiteral("!!LoomsteadEditor.state.currentPage().doc.querySelector('img')")).toBool())
      << js(window, QStringLiteral("LoomsteadEditor.state.currentPage().doc.body.innerHTML")).toString().toStdString();

  const std::string folder = testenv::MakeTempDir("logos");
  const std::string logoFile = folder + "/logo.svg";
  const std::string logo =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- Drawn by hand -->\r\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"60\" viewBox=\"0 0 120 60\">\r\n"
      "  <rect width=\"120\" height=\"60\" rx=\"8\" fill=\"#1565c0\"/>\r\n"
      "  <circle cx=\"30\" cy=\"30\" r=\"18\" fill=\"#ffb300\"/>\r\n</svg>\r\n";
  testenv::WriteFile(logoFile, logo);
  const QString src = QStringLiteral("LoomsteadEditor.state.currentPage().doc.querySelector('img').getAttribute('src')");
  const QString notice = QStringLiteral("document.getElementById('ls-notice').textContent");

  // Choose, as a user does: the dialog offers SVG files among the pictures.
  auto filters = std::make_shared<QStringList>();
  const auto choose = [&](const std::string& path) {
    WhileShown<QFileDialog>([filters, path](QFileDialog* dialog) {
      if (filters->isEmpty()) *filters = dialog->nameFilters();
      // A file the pictures' filter does not show is chosen among all files.
      const QString all = QStringLiteral("All Files (*)");
      if (!QString::fromStdString(path).endsWith(QLatin1String(".svg")) && dialog->selectedNameFilter() != all)
        dialog->selectNameFilter(all);
      auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
      if (!field || !buttons) return;
      // Typed anew at each look: the button weighs the name when it changes,
      // and the folder's list may come after the first.
      field->clear();
      field->setText(QString::fromStdString(path));
      if (QPushButton* ok = buttons->button(QDialogButtonBox::Open)) ok->click();
    });
    click(window, pointOf(window, QStringLiteral("input[data-attr=\\'file\\']"), false, 0.2, 0.5));
  };
  js(window, QStringLiteral("LoomsteadEditor.view.showPanel('properties')"));
  choose(logoFile);
  ASSERT_TRUE(qttest::WaitFor([&] { return QRegExp(QStringLiteral("images/[0-9a-f]{64}\\.svg")).exactMatch(js(window, src).toString()); }))
      << "the logo was not taken: " << js(window, notice).toString().toStdString();
  ASSERT_FALSE(filters->isEmpty());
  EXPECT_TRUE(filters->front().startsWith(QStringLiteral("Pictures (")) && filters->front().contains(QStringLiteral(" *.svg")))
      << filters->join(QStringLiteral(";;")).toStdString();
  const std::string logoSrc = js(window, src).toString().toStdString();
  EXPECT_EQ(ReadFile(platform::WorkingFolder() + "/editor/layout/" + logoSrc), logo) << "stored as it came";
  EXPECT_EQ(js(window, QStringLiteral("document.querySelector('[data-file-name]').textContent")).toString(),
            QStringLiteral("logo.svg"));
  const QString drawn = QStringLiteral(
      "(function () { var i = LoomsteadEditor.canvas.document().querySelector('img');"
      " return i ? i.getAttribute('src') + ' ' + i.complete + ' ' + i.naturalWidth + 'x' + i.naturalHeight : ''; })()");
  EXPECT_TRUE(qttest::WaitFor([&] { return js(window, drawn).toString().toStdString() == logoSrc + " true 120x60"; }))
      << "the canvas does not show the logo: " << js(window, drawn).toString().toStdString();

  // An .svgz is refused with its reason, and the image keeps its logo.
  const std::string packed = folder + "/packed.svgz";
  ASSERT_EQ(std::system(("gzip -c '" + logoFile + "' > '" + packed + "'").c_str()), 0);
  choose(packed);
  const QString compressed = QStringLiteral(
      "That file is compressed, as an .svgz is: browsers do not show a compressed SVG from a web site's folder. "
      "Save it as a plain .svg and choose that.");
  EXPECT_TRUE(qttest::WaitFor([&] { return js(window, notice).toString() == compressed; }))
      << js(window, notice).toString().toStdString();
  EXPECT_EQ(js(window, src).toString().toStdString(), logoSrc);

  // Saved; the project file holds the logo's own bytes.
  const std::string file = save(d, "logo.wvxp");
  EXPECT_FALSE(changes(d));
  {
    const std::string unzipped = programtest::UnzippedIn(d, file);
    EXPECT_EQ(ReadFile(unzipped + "/" + logoSrc), logo) << "the logo in the project file";
  }
  // Opened again: the canvas draws it from the project's file.
  ASSERT_NO_FATAL_FAILURE(reopen(window, d, file));
  EXPECT_TRUE(qttest::WaitFor([&] { return js(window, drawn).toString().toStdString() == logoSrc + " true 120x60"; }))
      << "the reopened canvas does not show the logo: " << js(window, drawn).toString().toStdString();
  EXPECT_FALSE(changes(d));

  // Exported beside the pages, byte for byte, in both layouts.
  for (int code : {10109, 10110}) {
    SCOPED_TRACE(code);
    const std::string out = programtest::ExportedIn(d, code);
    const std::string page = ReadFile(out + "/blank.html");
    EXPECT_NE(page.find("src=\"" + logoSrc + "\""), std::string::npos) << page;
    EXPECT_EQ(ReadFile(out + "/" + logoSrc), logo) << "the logo beside the pages";
    EXPECT_TRUE(MissingReferences(out).empty());
  }
}

// A refused file chosen again got no answer at all: the file field kept
// the file, so the engine saw no change and the page heard nothing. Each
// choice of a refused file, however often, is answered with its notice,
// and a picture chosen between refusals, or the same one twice, is taken.
TEST_F(EditorEndToEnd, EveryChoiceOfAFileIsAnsweredHoweverOftenTheSameIsChosen) {
  EditorApp();
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  ASSERT_TRUE(showStarted(window)) << "the editor did not start";
  ASSERT_NO_FATAL_FAILURE(newBlankPage(window));
  js(window, QStringLiteral("LoomsteadEditor.view.showPanel('elements')"));
  dragFromPalette(window, QStringLiteral("Image"), QStringLiteral(".qs-col"));
  ASSERT_TRUE(js(window, QStringLiteral("!!LoomsteadEditor.state.currentPage().doc.querySelector('img')")).toBool());
  js(window, QStringLiteral("LoomsteadEditor.view.showPanel('properties')"));

  const std::string folder = testenv::MakeTempDir("chosen again");
  const auto write = [&](const std::string& name, const std::string& bytes, std::uintmax_t size) {
    const std::string path = folder + "/" + name;
    testenv::WriteFile(path, bytes);
    if (size > bytes.size()) boost::filesystem::resize_file(path, size);
    return QString::fromStdString(path);
  };
  const std::string pngStart("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x0f\xa0\0\0\x0b\xb8\x08\x02\0\0\0", 29);
  const QString red = QStringLiteral("%1/red.png").arg(QString::fromStdString(folder));
  {
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(red, "PNG"));
  }
  const QString src = QStringLiteral("LoomsteadEditor.state.currentPage().doc.querySelector('img').getAttribute('src')");
  const QString notice = QStringLiteral("document.getElementById('ls-notice').textContent");
  const auto choose = [&](const QString& path) {
    // The last notice is put away: only this choice's answer shows one.
    js(window, QStringLiteral("(function () { var n = document.getElementById('ls-notice');"
                              " n.textContent = ''; n.style.display = 'none'; })()"));
    WhileShown<QFileDialog>([path](QFileDialog* dialog) {
      const QString all = QStringLiteral("All Files (*)");
      if (dialog->selectedNameFilter() != all) dialog->selectNameFilter(all);
      auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
      if (!field || !buttons) return;
      field->clear();
      field->setText(path);
      if (QPushButton* ok = buttons->button(QDialogButtonBox::Open)) ok->click();
    });
    click(window, pointOf(window, QStringLiteral("input[data-attr=\\'file\\']"), false, 0.2, 0.5));
  };
  const auto answered = [&](const QString& expected) {
    return qttest::WaitFor([&] { return js(window, notice).toString() == expected; });
  };

  const struct Refused {
    const char* what;
    QString path;
    QString notice;
  } refused[] = {
      {"a PNG of 56.6 MB", write("large.png", pngStart, 56600000),
       QStringLiteral("The image is 54 MB; a project takes images up to 50 MB.")},
      {"an empty file", write("empty.png", std::string(), 0), QStringLiteral("That file is empty.")},
      {"a text", write("words.png", "Not a picture at all.\n", 0), QStringLiteral("That file is not an image.")},
  };
  const QString before = js(window, src).toString();
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.what);
    for (int time = 1; time <= 3; ++time) {
      SCOPED_TRACE(time);
      choose(r.path);
      ASSERT_TRUE(answered(r.notice)) << "notice: " << js(window, notice).toString().toStdString();
      EXPECT_EQ(js(window, src).toString(), before) << "the image took the refused file";
    }
  }

  // A picture between two refusals of the same file is taken, and the file
  // refused before is refused again after it; pictures chosen in turn are
  // each taken, the first again after the second.
  const QString blue = QStringLiteral("%1/blue.png").arg(QString::fromStdString(folder));
  {
    QImage image(32, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(blue, "PNG"));
  }
  const QString fileName = QStringLiteral("document.querySelector('[data-file-name]').textContent");
  const auto taken = [&](const char* name) {
    return qttest::WaitFor([&] {
      return js(window, fileName).toString() == QLatin1String(name) &&
             QRegExp(QStringLiteral("images/[0-9a-f]{64}\\.png")).exactMatch(js(window, src).toString());
    });
  };
  choose(refused[0].path);
  ASSERT_TRUE(answered(refused[0].notice));
  choose(red);
  ASSERT_TRUE(taken("red.png")) << "the picture was not taken: " << js(window, notice).toString().toStdString();
  const QString redSrc = js(window, src).toString();
  choose(refused[0].path);
  ASSERT_TRUE(answered(refused[0].notice));
  EXPECT_EQ(js(window, src).toString(), redSrc);
  choose(blue);
  ASSERT_TRUE(taken("blue.png")) << js(window, notice).toString().toStdString();
  EXPECT_NE(js(window, src).toString(), redSrc);
  choose(red);
  EXPECT_TRUE(taken("red.png")) << js(window, notice).toString().toStdString();
  EXPECT_EQ(js(window, src).toString(), redSrc);
}

// The row of a page in the page manager's tree.
QTreeWidgetItem* PageRow(QTreeWidget* tree, const QString& name) {
  const QList<QTreeWidgetItem*> rows = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
  return rows.isEmpty() ? nullptr : rows.first();
}

// Renames a page in the page manager as a user does: the row's editor,
// the new name typed over the old one, Enter.
void RenameRow(QTreeWidget* tree, const QString& from, const QString& to) {
  QTreeWidgetItem* row = PageRow(tree, from);
  ASSERT_NE(row, nullptr) << from.toStdString();
  tree->editItem(row, 0);
  // The editor of an earlier rename may wait for its deletion.
  QLineEdit* edit = nullptr;
  for (QLineEdit* e : tree->viewport()->findChildren<QLineEdit*>())
    if (e->isVisible()) edit = e;
  ASSERT_NE(edit, nullptr) << "no name editor";
  edit->selectAll();
  for (const QChar c : to) {
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(edit, &key);
  }
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(edit, &enter);
  ASSERT_NE(PageRow(tree, to), nullptr) << "not renamed to " << to.toStdString();
}

// The titles of an exported page.
std::vector<std::string> Titles(const std::string& html) {
  std::vector<std::string> out;
  const std::regex title("<title>([^<]*)</title>");
  for (std::sregex_iterator m(html.begin(), html.end(), title), e; m != e; ++m) out.push_back((*m)[1].str());
  return out;
}

// A new user's pages through the page manager, opened from the menu: a blank
// page and a copy of the first page, both renamed, the copy dragged to the
// top, OK. The Layout panel lists the new order right after OK (it used to
// wait for the next click in the panel), and each exported page carries its
// new name as its title (they used to keep "Blank" and the first page's).
TEST_F(EditorEndToEnd, ManagesPagesAndExportsTheirNamesAsTitles) {
  EditorApp();
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  DispatcherManager* d = window.dispatcher();
  ASSERT_TRUE(showStarted(window)) << "the editor did not start";
  js(window, QStringLiteral("LoomsteadEditor.view.showPanel('layout')"));
  const QString first = js(window, QStringLiteral("LoomsteadEditor.state.currentName")).toString();
  ASSERT_FALSE(first.isEmpty());

  bool managed = false;
  // The adds ran the open dialog modally again inside itself.
  qttest::QtMessages messages;
  WhileShown<MultipageDelegate>([&](MultipageDelegate* manager) {
    if (managed) return;
    managed = true;
    Ui_PageManagerDialog* form = manager->form();
    PagesTreeWidget* tree = form->pagesTreeWidget;
    EXPECT_EQ(tree->currentItem(), PageRow(tree, first)) << "opened on the page being edited";
    form->addBlankPushButton->click();
    ASSERT_NE(PageRow(tree, QStringLiteral("Blank")), nullptr) << "no blank page";
    EXPECT_EQ(tree->currentItem(), PageRow(tree, QStringLiteral("Blank"))) << "the page added is not selected";
    tree->setCurrentItem(PageRow(tree, first));
    form->duplicatePushButton->click();
    const QString copy = first + QStringLiteral("_1");
    EXPECT_EQ(tree->currentItem(), PageRow(tree, copy)) << "the copy is not selected";
    RenameRow(tree, QStringLiteral("Blank"), QStringLiteral("Menu"));
    RenameRow(tree, copy, QStringLiteral("Contact"));
    // The drop as the tree reports it.
    QTreeWidgetItem* contact = PageRow(tree, QStringLiteral("Contact"));
    ASSERT_NE(contact, nullptr);
    emit tree->itemDropped(contact->data(0, Qt::UserRole).toString(), QStringLiteral("{\"position\":[0]}\n"));
    form->okButton->click();
  });
  window.ui()->actionEditPage->trigger();
  ASSERT_TRUE(managed) << "no page manager";
  EXPECT_EQ(messages.containing("Recursive call"), std::vector<std::string>{});

  // Right after OK, before any other event reaches the page.
  const QString listed = js(window, QStringLiteral("Array.prototype.map.call(document.querySelectorAll("
                                                   "'#ls-panel-layout .ls-pages li'), function (li) { "
                                                   "return li.getAttribute('data-page'); }).join(',')"))
                             .toString();
  EXPECT_EQ(listed.toStdString(), "Contact," + first.toStdString() + ",Menu");
  std::string order;
  for (const Json::Value& page : json::GetArray(ParseJson(BusCall(d, 10000, 10100, std::string())), "pages"))
    order += (order.empty() ? "" : ",") + json::GetString(page, "name");
  EXPECT_EQ(order, listed.toStdString()) << "the project's order";
  shot(window, "page-manager-closed-qtwebkit.png");

  // The user's export: each page's title is its name.
  const std::string out = testenv::MakeTempDir("export");
  Json::Value p(Json::objectValue);
  p["path"] = out;
  p["isPreview"] = false;
  ASSERT_TRUE(json::GetBool(ParseJson(BusCall(d, 10000, 10108, p)), "success"));
  for (const std::string name : {std::string("Menu"), std::string("Contact"), first.toStdString()}) {
    SCOPED_TRACE(name);
    std::string file = name;
    for (char& c : file) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string html = ReadFile(out + "/" + file + ".html");
    ASSERT_FALSE(html.empty());
    EXPECT_EQ(Titles(html), std::vector<std::string>{name});
  }
}

// Runs the page manager from the Layouts menu with act inside its modal
// run; OK closes it.
void ManagePages(Loomstead& window, std::function<void(Ui_PageManagerDialog*, PagesTreeWidget*)> act) {
  auto managed = std::make_shared<bool>(false);
  WhileShown<MultipageDelegate>([managed, act](MultipageDelegate* manager) {
    if (*managed) return;  // a later page manager is the next call's
    *managed = true;
    act(manager->form(), manager->form()->pagesTreeWidget);
    manager->form()->okButton->click();
  });
  window.ui()->actionEditPage->trigger();
  ASSERT_TRUE(*managed) << "no page manager";
}

// The names of the pages, sorted: those the editor page holds, and those of
// the stored project.
std::string EditorPages(Loomstead& window) {
  return programtest::RunInPage(window, QStringLiteral("Array.from(LoomsteadEditor.state.pages.keys()).sort().join()"))
      .toString()
      .toStdString();
}
std::string ProjectPages(DispatcherManager* d) {
  std::vector<std::string> names;
  const Json::Value pages = json::GetArray(ParseJson(BusCall(d, 10000, 10100, std::string())), "pages");
  for (const Json::Value& page : pages) {
    names.push_back(json::GetString(page, "name"));
    for (const Json::Value& child : json::GetArray(page, "pages")) names.push_back(json::GetString(child, "name"));
  }
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ",") + n;
  return out;
}

// A page deleted in the page manager, then a new page given its name: the
// editor shows the new page's own text and a save writes it. The deleted
// page used to come back in the editor (it was told of the deletion before
// the project was stored, and read the page back), so the new page showed
// the old text and a save wrote it over the new page's.
TEST_F(EditorEndToEnd, APageGivenADeletedPagesNameShowsAndSavesItsOwnText) {
  EditorApp();
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  DispatcherManager* d = window.dispatcher();
  ASSERT_TRUE(showStarted(window)) << "the editor did not start";
  const QString first = js(window, QStringLiteral("LoomsteadEditor.state.currentName")).toString();
  ASSERT_FALSE(first.isEmpty());
  const QString b = QStringLiteral("B");
  auto showPage = [&](const QString& name) {
    js(window, QStringLiteral("LoomsteadEditor.pages.open('%1')").arg(name));
    return qttest::WaitFor(
        [&] { return js(window, QStringLiteral("LoomsteadEditor.state.currentName")).toString() == name; });
  };
  // A paragraph at the end of the shown page's first column, as an edit.
  auto addText = [&](const QString& text) {
    return js(window, QStringLiteral("(function () { var LE = LoomsteadEditor, doc = LE.state.currentPage().doc;"
                                     " var col = doc.querySelector('.qs-col'); if (!col) { return false; }"
                                     " var p = doc.createElement('p'); p.textContent = '%1';"
                                     " LE.commands.insert(col, null, [p]); return true; })()")
                          .arg(text))
        .toBool();
  };
  auto shownText = [&] {
    return js(window, QStringLiteral("LoomsteadEditor.canvas.document().body.textContent")).toString();
  };

  enum class Then { kBlankPage, kDuplicate, kLayout };
  const struct {
    const char* what;
    Then then;
    QString added;  // the new page's name before the rename
  } cases[] = {
      {"a blank page from the page manager", Then::kBlankPage, QStringLiteral("Blank")},
      {"a copy of the first page", Then::kDuplicate, first + QStringLiteral("_1")},
      {"a page from a layout", Then::kLayout, QStringLiteral("Blank")},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ++n;
    const QString oldText = QStringLiteral("B old text %1").arg(n);
    const QString newText = QStringLiteral("B new text %1").arg(n);

    // Page B with its own text.
    ASSERT_NO_FATAL_FAILURE(ManagePages(window, [&](Ui_PageManagerDialog* form, PagesTreeWidget* tree) {
      tree->setCurrentItem(PageRow(tree, first));
      form->addBlankPushButton->click();
      RenameRow(tree, QStringLiteral("Blank"), b);
    }));
    ASSERT_TRUE(showPage(b)) << "B is not shown";
    ASSERT_TRUE(addText(oldText));
    EXPECT_EQ(EditorPages(window), ProjectPages(d)) << "after B was added";
    // Saved: the project holds B's text.
    ASSERT_NE(projectJson(d, save(d, "with-b-" + std::to_string(n) + ".wvxp")).find(oldText.toStdString()),
              std::string::npos);

    // B deleted, then a new page.
    ASSERT_NO_FATAL_FAILURE(ManagePages(window, [&](Ui_PageManagerDialog* form, PagesTreeWidget* tree) {
      QTreeWidgetItem* row = PageRow(tree, b);
      ASSERT_NE(row, nullptr);
      tree->setCurrentItem(row);
      form->removePushButton->click();
      ASSERT_EQ(PageRow(tree, b), nullptr) << "B was not deleted";
      tree->setCurrentItem(PageRow(tree, first));
      if (c.then == Then::kBlankPage) form->addBlankPushButton->click();
      if (c.then == Then::kDuplicate) form->duplicatePushButton->click();
    }));
    EXPECT_EQ(EditorPages(window), ProjectPages(d)) << "after B was deleted";
    if (c.then == Then::kLayout) ASSERT_NO_FATAL_FAILURE(addBlankLayoutPage(window));
    EXPECT_EQ(EditorPages(window), ProjectPages(d)) << "after the new page";

    // The new page named B, opened from another page, edited and saved.
    ASSERT_NO_FATAL_FAILURE(ManagePages(
        window, [&](Ui_PageManagerDialog*, PagesTreeWidget* tree) { RenameRow(tree, c.added, b); }));
    EXPECT_EQ(EditorPages(window), ProjectPages(d)) << "after the rename";
    ASSERT_TRUE(showPage(first));
    ASSERT_TRUE(showPage(b));
    EXPECT_EQ(shownText().indexOf(oldText), -1) << "the deleted page's text is shown";
    ASSERT_TRUE(addText(newText));
    const std::string saved = projectJson(d, save(d, "deleted-then-named-" + std::to_string(n) + ".wvxp"));
    const Json::Value model = ParseJson(saved);
    std::string html;
    for (const Json::Value& page : json::GetArray(model, "pages"))
      if (json::GetString(page, "name") == "B") html = json::GetString(page, "html");
    EXPECT_NE(html.find(newText.toStdString()), std::string::npos) << html;
    EXPECT_EQ(saved.find(oldText.toStdString()), std::string::npos) << "the deleted page's text was saved";

    // B goes again for the next case.
    ASSERT_NO_FATAL_FAILURE(ManagePages(window, [&](Ui_PageManagerDialog* form, PagesTreeWidget* tree) {
      tree->setCurrentItem(PageRow(tree, b));
      form->removePushButton->click();
    }));
    EXPECT_EQ(EditorPages(window), ProjectPages(d)) << "after the second delete";
  }
}

// The working folder, where an applied wireframe's files live, is emptied at
// every start: a project saved with a wireframe, opened through File > Open
// after the program was ended and started again, is shown and exported with
// its theme.
TEST_F(EditorEndToEnd, ReopensAWireframedProjectAfterARestart) {
  EditorApp();
  const std::string file = testenv::MakeTempDir("restart") + "/themed.wvxp";
  const QString themed = QStringLiteral(
      "LoomsteadEditor.canvas.document().querySelector('link[href=\"styles/wireframe-theme/dark.css\"]') !== null");
  namespace fs = boost::filesystem;
  std::string themeFolder;
  {
    Loomstead window(QStringList{QStringLiteral("loomstead")});
    DispatcherManager* d = window.dispatcher();
    ASSERT_TRUE(showStarted(window)) << "the editor did not start";
    ASSERT_NO_FATAL_FAILURE(newBlankPage(window));
    js(window, QStringLiteral("LoomsteadEditor.view.showPanel('elements')"));
    dragFromPalette(window, QStringLiteral("Heading"), QStringLiteral(".qs-col"));
    ASSERT_TRUE(
        js(window, QStringLiteral("!!LoomsteadEditor.state.currentPage().doc.querySelector('.qs-col > h2')")).toBool())
        << js(window, QStringLiteral("LoomsteadEditor.state.currentPage().doc.body.innerHTML"))
               .toString()
               .toStdString();
    ASSERT_NO_FATAL_FAILURE(applyWireframe(window, QStringLiteral("dark.wvw")));
    ASSERT_TRUE(qttest::WaitFor(
        [&] {
          return js(window, QString::fromLatin1(kThemeBackground)).toString() == QStringLiteral("rgb(31, 35, 40)");
        }))
        << "the canvas does not show the theme";
    themeFolder = WellKnownPath(d, 13201) + "/editor/layout/styles/wireframe-theme";
    ASSERT_TRUE(fs::exists(themeFolder + "/dark.css"));
    BusCall(d, 11000, 11111, std::string());
    Json::Value p(Json::objectValue);
    p["path"] = file;
    BusCall(d, 10000, 10102, p);
    ASSERT_FALSE(changes(d)) << "not saved";
  }  // the program ends

  // Started again: the working folder is empty, the project is opened as a
  // user does, through File > Open and its file dialog.
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  DispatcherManager* d = window.dispatcher();
  ASSERT_TRUE(showStarted(window)) << "the editor did not start again";
  EXPECT_FALSE(fs::exists(themeFolder + "/dark.css")) << "the start did not empty the working folder";
  const QString name = QString::fromStdString(file);
  ChooseInFileDialog(name, QDialogButtonBox::Open);
  auto reopened = freshStart(window);
  window.ui()->actionOpen->trigger();
  ASSERT_TRUE(qttest::WaitFor(reopened)) << "the project was not opened";
  EXPECT_NE(window.windowTitle().indexOf(QStringLiteral("themed.wvxp")), -1) << window.windowTitle().toStdString();
  js(window, QStringLiteral("LoomsteadEditor.bus.openPage([1])"));
  ASSERT_TRUE(qttest::WaitFor(
      [&] {
        return js(window, QStringLiteral("LoomsteadEditor.state.currentName")).toString() == QStringLiteral("Blank");
      }));
  EXPECT_TRUE(js(window, QStringLiteral("!!LoomsteadEditor.canvas.document().querySelector('.qs-col > h2')")).toBool());
  js(window, QStringLiteral("LoomsteadEditor.view.showPanel('layout')"));
  EXPECT_EQ(js(window, QStringLiteral("document.getElementById('ls-wireframe-name').textContent")).toString(),
            QStringLiteral("dark"));
  EXPECT_TRUE(js(window, themed).toBool()) << "the canvas does not link the theme";
  EXPECT_TRUE(qttest::WaitFor(
      [&] { return js(window, QString::fromLatin1(kThemeBackground)).toString() == QStringLiteral("rgb(31, 35, 40)"); }))
      << "the canvas does not show the theme after a restart: "
      << js(window, QString::fromLatin1(kThemeBackground)).toString().toStdString();
  EXPECT_TRUE(fs::exists(themeFolder + "/dark.css")) << "the wireframe's files were not brought back";
  EXPECT_FALSE(changes(d)) << "opening changed the project";
  shot(window, "restart-reopened-qtwebkit.png");

  // The user's export (flat, the project's default) and the modular
  // layout link the theme's style sheet and hold it.
  for (int code : {10108, 10109}) {
    SCOPED_TRACE(code);
    const std::string out = testenv::MakeTempDir("export");
    Json::Value p(Json::objectValue);
    p["path"] = out;
    p["isPreview"] = false;
    const std::string reply = BusCall(d, 10000, code, p);
    if (code == 10108) EXPECT_TRUE(json::GetBool(ParseJson(reply), "success")) << reply;
    const std::string page = ReadFile(out + "/blank.html");
    ASSERT_FALSE(page.empty());
    EXPECT_TRUE(std::regex_search(page, std::regex(R"re(<div class="qs-col[^"]*">\s*<h2>Heading</h2>)re"))) << page;
    const std::string theme = code == 10109 ? "styles/wireframe-theme/dark.css" : "css/wireframe-theme.css";
    EXPECT_NE(page.find("href=\"" + theme + "\""), std::string::npos) << page;
    EXPECT_NE(ReadFile(out + "/" + theme).find("#1f2328"), std::string::npos) << "the theme's style sheet: " << theme;
    const std::vector<std::string> missing = MissingReferences(out);
    EXPECT_TRUE(missing.empty()) << (missing.empty() ? std::string() : missing.front());
  }
  EXPECT_FALSE(changes(d));
}

// The Properties panel's Hidden box clicked with the pointer left on it: the
// panel is drawn anew under the pointer and the alert's modal box opens
// inside the click. False (with the failure recorded) when it did not go so.
bool EditorEndToEnd::pickHiddenWithItsAlert(Loomstead& window) {
  const QString box = QStringLiteral("input[data-prop=\\'hidden\\']");
  js(window,
     QStringLiteral("(function () { var LE = LoomsteadEditor, n = LE.state.currentPage().doc.querySelector('img');"
                    " if (document.querySelector('%1').checked) { LE.commands.setHidden(n, LE.state.editKey, false); }"
                    " return true; })()")
         .arg(box));
  const QPoint at = pointOf(window, box, false);
  EXPECT_GE(at.x(), 0) << "no Hidden box";
  if (at.x() < 0) return false;
  QCursor::setPos(view(window)->mapToGlobal(at));
  QTest::mouseMove(window.windowHandle(), view(window)->mapTo(&window, at));
  auto alerted = std::make_shared<bool>(false);
  WhileShown<CustomMessageBox>([alerted](CustomMessageBox* alert) {
    if (*alerted) return;  // a later box is the command's
    *alerted = true;
    if (QAbstractButton* ok = alert->button(QMessageBox::Ok)) ok->click();
  });
  click(window, at);
  const bool shown = qttest::WaitFor([&] { return *alerted && !Shown<CustomMessageBox>(); });
  EXPECT_TRUE(shown) << "the alert did not show";
  const bool hidden = js(window, QStringLiteral("document.querySelector('%1').checked").arg(box)).toBool();
  EXPECT_TRUE(hidden) << "the element was not hidden";
  return shown && hidden;
}

// A picture chosen through the Properties panel's file field with the
// pointer left over the panel, then a command that opens a modal dialog
// (what Ctrl+S on a project never saved, Ctrl+N and Ctrl+O run): the dialog
// takes the pointer from the view while the panel has been drawn anew under
// it, and the next pick clicks the new field where the old one was. Nothing
// faults, the dialog shows and the project keeps its picture. So too after
// the panel's Hidden box, which draws the panel anew under the pointer and
// then opens its alert inside the click. The pointer enters the window
// through the window system, as a user's does.
TEST_F(EditorEndToEnd, ADialogRightAfterAPictureIsChosenLeavesTheProjectWhole) {
  EditorApp();
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  DispatcherManager* d = window.dispatcher();
  ASSERT_TRUE(showStarted(window)) << "the editor did not start";
  ASSERT_NO_FATAL_FAILURE(newBlankPage(window));
  js(window, QStringLiteral("LoomsteadEditor.view.showPanel('elements')"));
  dragFromPalette(window, QStringLiteral("Image"), QStringLiteral(".qs-col"));
  ASSERT_TRUE(js(window, QStringLiteral("!!LoomsteadEditor.state.currentPage().doc.querySelector('img')")).toBool());
  js(window, QStringLiteral("LoomsteadEditor.view.showPanel('properties')"));
  const QString srcNow =
      QStringLiteral("LoomsteadEditor.state.currentPage().doc.querySelector('img').getAttribute('src')");

  struct Case {
    const char* what;
    std::function<QAction*(Loomstead&)> command;
    bool fileDialog;   // else the save question
    bool hiddenAlert;  // the pick is the panel's Hidden box and its alert, not a picture
  };
  const Case cases[] = {
      {"Save on a project never saved: Save As", [](Loomstead& w) { return w.ui()->actionSave; }, true, false},
      {"New: the save question", [](Loomstead& w) { return w.ui()->actionNew; }, false, false},
      {"Open: the save question", [](Loomstead& w) { return w.ui()->actionOpen; }, false, false},
      {"Hidden's alert, then Save As", [](Loomstead& w) { return w.ui()->actionSave; }, true, true},
      {"Hidden's alert, then New", [](Loomstead& w) { return w.ui()->actionNew; }, false, true},
  };
  const std::string pictures = testenv::MakeTempDir("pictures");
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.hiddenAlert && !pickHiddenWithItsAlert(window)) return;
    if (!c.hiddenAlert) {
      const QString name = QStringLiteral("photo%1.png").arg(++n);
      const std::string pictureFile = pictures + "/" + name.toStdString();
      {
        QImage picture(24 + n, 16, QImage::Format_RGB32);
        picture.fill(QColor(60 * n, 0, 0));
        ASSERT_TRUE(picture.save(QString::fromStdString(pictureFile), "PNG"));
      }
      const QPoint field = pointOf(window, QStringLiteral("input[data-attr=\\'file\\']"), false, 0.2, 0.5);
      ASSERT_GE(field.x(), 0) << "no file field";
      QCursor::setPos(view(window)->mapToGlobal(field));
      QTest::mouseMove(window.windowHandle(), view(window)->mapTo(&window, field));
      ChooseInFileDialog(QString::fromStdString(pictureFile), QDialogButtonBox::Open);
      click(window, field);
      ASSERT_TRUE(qttest::WaitFor([&] {
        return js(window, QStringLiteral("document.querySelector('[data-file-name]').textContent")).toString() == name;
      })) << "the picture was not taken";
    }
    const QString src = js(window, srcNow).toString();
    // The engine's collector runs within seconds by itself (the users saw
    // the fault after waiting too): the field drawn over is freed now.
    QWebSettings::clearMemoryCaches();

    auto answered = std::make_shared<bool>(false);
    if (c.fileDialog) {
      WhileShown<QFileDialog>([answered](QFileDialog* dialog) {
        if (*answered) return;  // a later file dialog is the next pick's
        *answered = true;
        dialog->reject();
      });
    } else {
      WhileShown<CustomMessageBox>([answered](CustomMessageBox* box) {
        if (*answered) return;
        *answered = true;
        if (QAbstractButton* cancel = box->button(QMessageBox::Cancel)) cancel->click();
      });
    }
    // The window active and the view holding the focus, as after the
    // user's click.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    view(window)->setFocus();
    c.command(window)->trigger();
    EXPECT_TRUE(qttest::WaitFor([&] { return *answered && !Shown<QFileDialog>() && !Shown<CustomMessageBox>(); }))
        << "the dialog did not show";
    EXPECT_TRUE(pageStarted(window));
    EXPECT_EQ(js(window, srcNow).toString(), src);
    EXPECT_TRUE(changes(d));
  }

  // The project is whole: saved, it holds the last picture.
  const std::string src = js(window, srcNow).toString().toStdString();
  const std::string file = save(d, "after-dialogs.wvxp");
  const std::string unzipped = testenv::MakeTempDir("unzip");
  Json::Value p(Json::objectValue);
  p["zipfile"] = file;
  p["path"] = unzipped;
  BusCall(d, 13000, 13112, p);
  EXPECT_NE(ReadFile(unzipped + "/project.json").find(src), std::string::npos);
  EXPECT_EQ(ReadFile(unzipped + "/" + src), ReadFile(pictures + "/photo3.png"));
}

}  // namespace

namespace {

// At each hiding of the spinner: the framework's style sheets of the canvas
// loaded, of all ("8/8").
class SheetsWhenSpinnerGoes : public QObject {
 public:
  SheetsWhenSpinnerGoes(Loomstead& window) : QObject(window.ui()->_waitingLabel), m_window(window) {
    window.ui()->_waitingLabel->installEventFilter(this);
  }
  std::vector<std::string> seen;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide && m_window.isVisible())
      seen.push_back(programtest::RunInPage(m_window, QStringLiteral(
                                                          "(function () { var d = window.LoomsteadEditor && "
                                                          "LoomsteadEditor.canvas.document(); if (!d) { return 'none'; }"
                                                          " var l = d.querySelectorAll('link[data-ls-fw]');"
                                                          " return Array.prototype.filter.call(l, function (x) {"
                                                          " return x.sheet !== null; }).length + '/' + l.length; })()"))
                         .toString()
                         .toStdString());
    return false;
  }

 private:
  Loomstead& m_window;
};

}  // namespace

// The spinner goes once the canvas can be drawn and clicked: until its
// style sheets have loaded the engine draws nothing of it and a double
// click reaches only its root. The start and a project opened again both
// once stopped the spinner before the sheets were in, which only the events
// the spinner's steps ran used to hide.
TEST_F(EditorEndToEnd, TheSpinnerGoesOnceTheCanvasHasItsStyleSheets) {
  EditorApp();
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  DispatcherManager* d = window.dispatcher();
  auto* sheets = new SheetsWhenSpinnerGoes(window);
  ASSERT_TRUE(showStarted(window)) << "the editor did not start";
  if (GetStartedDelegate* welcome = programtest::Shown<GetStartedDelegate>()) welcome->normalStart();
  const std::string file = save(d, "sheets.wvxp");
  js(window, QStringLiteral("window.lsBefore = true;"));
  Json::Value open(Json::objectValue);
  open["path"] = file;
  BusCall(d, 10000, 10107, open);
  BusCall(d, 11000, 11112, std::string());
  ASSERT_TRUE(qttest::WaitFor(
      [&] { return !js(window, QStringLiteral("!!window.lsBefore")).toBool() && pageStarted(window); }));
  ASSERT_EQ(sheets->seen.size(), 2u);
  EXPECT_EQ(sheets->seen[0], "8/8") << "at the start";
  EXPECT_EQ(sheets->seen[1], "8/8") << "with the project opened again";
}

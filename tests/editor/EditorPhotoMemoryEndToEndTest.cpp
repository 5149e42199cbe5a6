// The memory of the program (main window, the editor page in QtWebKit, the
// real receivers) follows the photos it shows: a page of 20 camera photos
// scrolled 150 wheel clicks down and back stays under 400 MB, and once File
// > New or another open has replaced it the program comes back within 15%
// of where it sat with that project before any photo was shown. Its copies
// and pictures follow the screen's size: ctest runs it also on a virtual
// 3840 x 2160 screen at 192 DPI (the offscreen platform's one screen is
// 800 x 600). There the engine once kept every photo decoded (427 MB) and
// the program stayed at 1.26x after them: the C library's heaps of the
// copy-making threads kept what no trim gave back.

#include "tests/common/ProgramPage.h"
#include "tests/common/QtWait.h"
#include "EditorQt.h"
#include "TestEnv.h"

#include "EngineMemory.h"
#include "GetStartedDelegate.h"
#include "PeakMeter.h"
#include "PhotoProject.h"

#include <QAction>
#include <QLabel>
#include <QApplication>
#include <QWheelEvent>
#include <QtWebKitWidgets/QWebFrame>
#include <QtWebKitWidgets/QWebView>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class EditorPhotoMemoryEndToEnd : public ::testing::Test {
 protected:
  QVariant js(Loomstead& w, const QString& script) { return programtest::RunInPage(w, script); }
  bool start(Loomstead& w) { return programtest::StartAtCanvasSize(w); }
  // Runs change, which makes the editor load anew, and waits until the new
  // editor has started and stopped loading.
  bool replaced(Loomstead& w, const std::function<void()>& change) {
    js(w, QStringLiteral("window.lsBeforeChange = true"));
    change();
    return qttest::WaitFor([&] {
      return !js(w, QStringLiteral("window.lsBeforeChange === true")).toBool() && programtest::EditorStarted(w) &&
             !w.ui()->_waitingLabel->isVisible();
    });
  }
  // Every photo inside the canvas's window is drawn.
  bool windowDrawn(Loomstead& w) {
    return js(w, QStringLiteral("(function (d) { var h = d.defaultView.innerHeight, i = d.images;"
                                " for (var k = 0; k < i.length; k++) { var r = i[k].getBoundingClientRect();"
                                " if (r.bottom > 0 && r.top < h && (!i[k].getAttribute('src') || !i[k].complete ||"
                                " !i[k].naturalWidth || /ls-held/.test(i[k].className))) { return false; } }"
                                " return i.length > 0; })(LoomsteadEditor.canvas.document())"))
        .toBool();
  }
  // Turns the wheel over the canvas clicks notches (down when positive),
  // the view painted after each and the photos it brings into the window
  // drawn.
  bool scroll(Loomstead& w, int clicks) {
    QWebView* view = w.ui()->_webView;
    const QString r =
        js(w, QStringLiteral("(function () { var r = LoomsteadEditor.canvas.frame().getBoundingClientRect();"
                             " return Math.round(r.left + r.width / 2) + ',' + Math.round(r.top + 200); })()"))
            .toString();
    const double zoom = view->zoomFactor();
    const QPoint at(qRound(r.section(QLatin1Char(','), 0, 0).toInt() * zoom),
                    qRound(r.section(QLatin1Char(','), 1, 1).toInt() * zoom));
    for (int i = 0; i < std::abs(clicks); ++i) {
      QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, clicks > 0 ? -120 : 120), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(view, &wheel);
      view->repaint();
      if (!qttest::WaitFor([&] { return windowDrawn(w); })) return false;
      view->repaint();
    }
    return true;
  }
  int pageY(Loomstead& w) {
    return js(w, QStringLiteral("LoomsteadEditor.canvas.document().defaultView.pageYOffset")).toInt();
  }
  // The resident size once it has come down to bound, or as it stands after
  // the wait.
  double settledMb(double boundMb) {
    qttest::WaitFor([&] { return PeakMeter::ProcessMb() <= boundMb; });
    return PeakMeter::ProcessMb();
  }
  // The resident size once what came before the editor's document has been
  // given back, as the program gives it back a second after the load.
  double releasedMb() {
    EngineMemory::release();
    return PeakMeter::ProcessMb();
  }
};

TEST_F(EditorPhotoMemoryEndToEnd, PhotoMemoryGoesBackOnceThePhotosAreNoLongerShown) {
  EditorApp();
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  DispatcherManager* d = window.dispatcher();
  ASSERT_TRUE(start(window)) << "the editor did not start";

  const std::string folder = testenv::MakeTempDir("photo-memory");
  const QString photos = QString::fromStdString(folder + "/photos.wvxp");
  const QString plain = QString::fromStdString(folder + "/plain.wvxp");
  ASSERT_TRUE(photoproject::Make(d, 3, 20, photos.toStdString())) << "no photo project";
  ASSERT_TRUE(photoproject::Make(d, 3, 0, plain.toStdString())) << "no plain project";

  // Where the program sits with each project when no photo was shown.
  ASSERT_TRUE(replaced(window, [&] { window.ui()->actionNew->trigger(); }));
  const double newMb = releasedMb();
  ASSERT_TRUE(replaced(window, [&] { window.receiveApplicationMessage(plain); }));
  const double plainMb = releasedMb();

  const struct {
    const char* what;
    std::function<void()> change;
    double aloneMb;
  } afters[] = {
      {"File > New", [&] { window.ui()->actionNew->trigger(); }, newMb},
      {"another open", [&] { window.receiveApplicationMessage(plain); }, plainMb},
  };
  for (const auto& after : afters) {
    SCOPED_TRACE(after.what);
    PeakMeter peak;
    ASSERT_TRUE(replaced(window, [&] { window.receiveApplicationMessage(photos); }));
    ASSERT_TRUE(qttest::WaitFor([&] { return windowDrawn(window); })) << "the photos were not drawn";
    ASSERT_TRUE(scroll(window, 150)) << "a step of the scroll was not drawn";
    EXPECT_GT(pageY(window), 3000) << "the page was not scrolled through";
    ASSERT_TRUE(scroll(window, -150)) << "a step of the scroll back was not drawn";
    EXPECT_EQ(pageY(window), 0);
    const double shownMb = PeakMeter::ProcessMb();
    EXPECT_LT(PeakMeter::ProcessPeakMb(), 400) << "shown " << shownMb << " MB, without photos " << after.aloneMb;

    ASSERT_TRUE(replaced(window, after.change));
    const double afterMb = settledMb(after.aloneMb * 1.15);
    EXPECT_LE(afterMb, after.aloneMb * 1.15)
        << "after " << afterMb << " MB, with that project alone " << after.aloneMb << " MB, photos shown " << shownMb;
  }
}

}  // namespace

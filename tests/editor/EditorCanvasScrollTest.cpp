// The canvas scrolls with the wheel and the keys as QtWebKit delivers them
// from real input events, although the canvas frame has no scrollbar of its
// own (see editor/src/view/canvas-scroll.js).

#include "EditorQt.h"
#include "harness/EditorHarness.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QImage>
#include <QMouseEvent>
#include <QWebView>
#include <QWheelEvent>

#include <memory>

namespace {

const char kTallPage[] =
    "FakeProgram.configure({ model: Fx.model({ breakpoints: ['480'], pages: [Fx.page('Index', "
    "'<div class=\"qs-container\">' + Fx.qsRow([6, 6]) + '</div><div style=\"height: 5000px\">tall</div>')] }) });";

class EditorCanvasScroll : public ::testing::Test {
 protected:
  void SetUp() override {
    EditorApp();
    h.reset(new EditorHarness);
    QString error;
    ASSERT_TRUE(h->start(QString::fromUtf8(kTallPage), &error)) << error.toStdString();
    h->view()->show();
    QApplication::processEvents();
    h->js(QStringLiteral("LoomsteadEditor.canvas.setWidth(481)"));
  }
  int PageY() { return h->js(QStringLiteral("LoomsteadEditor.canvas.document().defaultView.pageYOffset")).toInt(); }
  int BarY() { return h->js(QStringLiteral("document.getElementById('ls-vscroll').scrollTop")).toInt(); }
  // A point inside the canvas, in the view's coordinates.
  QPoint InCanvas() {
    const QString r =
        h->js(QStringLiteral("(function () { var r = LoomsteadEditor.canvas.frame().getBoundingClientRect();"
                             " return Math.round(r.left + r.width / 2) + ',' + Math.round(r.top + 200); })()"))
            .toString();
    return QPoint(r.section(QLatin1Char(','), 0, 0).toInt(), r.section(QLatin1Char(','), 1, 1).toInt());
  }
  void Wheel(QPoint at, int notches) {
    QWheelEvent ev(at, h->view()->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(h->view(), &ev);
    QApplication::processEvents();
  }
  void Key(int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(h->view(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(h->view(), &release);
    QApplication::processEvents();
  }
  std::unique_ptr<EditorHarness> h;
};

TEST_F(EditorCanvasScroll, TheWheelOverTheCanvasScrollsThePageAndTheBar) {
  ASSERT_EQ(0, PageY());
  // The 480px rules stay off one pixel above the breakpoint on a tall page.
  EXPECT_FALSE(
      h->js(QStringLiteral("LoomsteadEditor.canvas.document().defaultView.matchMedia('(max-width: 480px)').matches"))
          .toBool());
  Wheel(InCanvas(), 2);
  EXPECT_GT(PageY(), 0);
  EXPECT_EQ(PageY(), BarY());
  const int down = PageY();
  Wheel(InCanvas(), -1);
  EXPECT_LT(PageY(), down);
  EXPECT_TRUE(h->scriptErrors().isEmpty()) << h->scriptErrors().join(QStringLiteral("; ")).toStdString();
}

TEST_F(EditorCanvasScroll, KeysInTheCanvasScrollThePage) {
  const QPoint at = InCanvas();
  QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(h->view(), &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(h->view(), &release);
  QApplication::processEvents();
  Key(Qt::Key_End);
  const int bottom = h->js(QStringLiteral("(function (d) { return d.documentElement.scrollHeight - "
                                          "d.defaultView.innerHeight; })(LoomsteadEditor.canvas.document())"))
                         .toInt();
  EXPECT_GT(bottom, 4000);
  EXPECT_EQ(bottom, PageY());
  Key(Qt::Key_Home);
  EXPECT_EQ(0, PageY());
  Key(Qt::Key_PageDown);
  EXPECT_GT(PageY(), 0);
  h->waitFor(QStringLiteral("false"), 100);
  EXPECT_EQ(PageY(), BarY());
  EXPECT_TRUE(h->scriptErrors().isEmpty()) << h->scriptErrors().join(QStringLiteral("; ")).toStdString();
}

// The canvas shows white where the page paints nothing, and the window's
// colour beside a frame narrower than the stage. The frame fills itself
// only under a page that does not fill its root opaquely (a scroll would
// paint that fill at every frame, under the page's own).
TEST_F(EditorCanvasScroll, TheCanvasIsWhiteUnderThePageWhetherThePageFillsItOrNot) {
  const struct {
    const char* page;
    const char* bodyBackground;  // set on the page's body, "" for the framework's white
    const char* frameFill;
  } pages[] = {
      {"the framework's white body", "", "rgba(0, 0, 0, 0)"},
      {"a transparent body", "transparent", "rgb(255, 255, 255)"},
      {"a translucent body", "rgba(255, 0, 0, 0.02)", "rgb(255, 255, 255)"},
  };
  for (const auto& p : pages) {
    SCOPED_TRACE(p.page);
    h->js(QStringLiteral("(function (LE) { var b = LE.canvas.document().body;"
                         " if ('%1') b.style.setProperty('background', '%1', 'important');"
                         " else b.style.removeProperty('background'); LE.canvas.applyStyles(); })(LoomsteadEditor)")
              .arg(QString::fromUtf8(p.bodyBackground)));
    const QStringList box =
        h->js(QStringLiteral("(function () { var f = LoomsteadEditor.canvas.frame(); var r = f.getBoundingClientRect();"
                             " return [getComputedStyle(f).backgroundColor, r.left, r.right, r.top].join(';'); })()"))
            .toString()
            .split(QLatin1Char(';'));
    ASSERT_EQ(4, box.size());
    EXPECT_EQ(p.frameFill, box[0].toStdString());
    const qreal zoom = h->view()->zoomFactor();
    const int y = qRound((box[3].toDouble() + 300) * zoom);
    const QImage shot = h->view()->grab().toImage();
    const int inside = qRound((box[1].toDouble() + box[2].toDouble()) / 2 * zoom);
    const int beside = qRound((box[1].toDouble() - 4) * zoom);
    ASSERT_TRUE(shot.rect().contains(inside, y) && shot.rect().contains(beside, y));
    // White, or nearly under the faint red (the window's colour is 235 green).
    EXPECT_NEAR(255, shot.pixelColor(inside, y).green(), 6) << "inside the frame, below the page's text";
    EXPECT_EQ("#e9ebee", shot.pixelColor(beside, y).name().toStdString()) << "the stage left of the frame";
  }
  EXPECT_TRUE(h->scriptErrors().isEmpty()) << h->scriptErrors().join(QStringLiteral("; ")).toStdString();
}

}  // namespace

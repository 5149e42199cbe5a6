// Every picture the canvas shows gets the gate's copy at the width it is
// drawn, backgrounds and srcset candidates included: the canvas tells the
// program how it draws each (14107) before the gate makes the copy, and a
// background's load, which comes as soon as its element is styled, waits
// for that. A copy drawn narrower than the picture is a PNG of the drawn
// width inside an SVG of the picture's own size.

#include "EditorQt.h"
#include "EditorNetworkAccess.h"
#include "CopyWrapper.h"
#include "harness/EditorHarness.h"
#include "tests/common/QtWait.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestJpegs.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>

#include <cmath>
#include <memory>

namespace {

TEST(EditorDrawnWidths, BackgroundsAndSrcsetCandidatesAreCopiedAsWideAsTheyAreDrawn) {
  EditorApp();
  // A photo of 2000 x 1500 a file address names, outside the project: each
  // case loads it by an address of its own.
  const QString folder = QString::fromStdString(testenv::MakeTempDir("drawn"));
  const QString file = folder + QStringLiteral("/photo.jpg");
  {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    const std::string jpeg = testjpegs::Gradient(2000, 1500, 7);
    out.write(jpeg.data(), static_cast<qint64>(jpeg.size()));
  }
  const QString photo = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
  const struct Case {
    const char* what;
    const char* name;  // the address's query: the case's own load
    QString html;      // %1: the address
    double width;      // the width it is drawn at, CSS pixels
  } cases[] = {
      {"a background covering a box of 120 x 80", "cover",
       QStringLiteral("<div style=\"width: 120px; height: 80px; background: url(%1) center / cover\"></div>"), 120},
      {"a background fitted inside a box of 120 x 60", "contain",
       QStringLiteral("<div style=\"width: 120px; height: 60px; background-image: url(%1); background-size: "
                      "contain\"></div>"),
       80},
      {"a background half its box's width", "half",
       QStringLiteral("<div style=\"width: 300px; height: 100px; background-image: url(%1); background-size: 50% "
                      "auto\"></div>"),
       150},
      {"a background 45 high", "high",
       QStringLiteral("<div style=\"width: 300px; height: 100px; background-image: url(%1); background-size: auto "
                      "45px\"></div>"),
       60},
      {"a style sheet's background covering a box of 90 x 90", "sheet",
       QStringLiteral("<style>.sheet { background: url(%1) center / cover; }</style>"
                      "<div class=\"sheet\" style=\"width: 90px; height: 90px\"></div>"),
       120},
      {"a srcset's candidate shown 64 wide", "srcset",
       QStringLiteral("<p><img srcset=\"%1 2x\" width=\"64\" alt=\"\"></p>"), 64},
  };
  QString body;
  for (const Case& c : cases) body += c.html.arg(photo + QStringLiteral("?") + QLatin1String(c.name));
  EditorHarness h;
  h.useScaledCopies(1920);
  h.view()->show();
  QString error;
  ASSERT_TRUE(h.start(QStringLiteral("FakeProgram.configure({ model: Fx.model({ pages: [Fx.page('Index', '%1')] "
                                     "}) });")
                          .arg(body),
                      &error))
      << error.toStdString();
  auto* gate = qobject_cast<EditorNetworkAccess*>(h.view()->page()->networkAccessManager());
  ASSERT_NE(gate, nullptr);
  const auto answered = [&](const QString& address) {
    return gate->answers().copied.contains(address) || gate->answers().boxed.contains(address);
  };
  const double scale = h.view()->zoomFactor() * h.view()->devicePixelRatioF();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString address = photo + QStringLiteral("?") + QLatin1String(c.name);
    ASSERT_TRUE(qttest::WaitFor([&] { return answered(address); })) << "the canvas did not load it";
    EXPECT_TRUE(gate->answers().copied.contains(address)) << "boxed";
    // The gate answers the same address again as it answered the canvas:
    // at the width the canvas told.
    std::unique_ptr<QNetworkReply> reply(gate->get(QNetworkRequest(QUrl(address))));
    ASSERT_TRUE(qttest::WaitFor([&] { return reply->isFinished(); }));
    const QByteArray answer = reply->readAll();
    ASSERT_TRUE(answer.startsWith("<svg")) << "not the drawn width's copy: " << answer.left(16).toHex().toStdString();
    EXPECT_TRUE(answer.contains(" width=\"2000\" height=\"1500\"")) << "the picture's own size around it";
    const QImage drawing = QImage::fromData(copywrapper::DrawingOf(answer), "PNG");
    EXPECT_NEAR(drawing.width(), std::ceil(c.width * scale), 1);
  }
  EXPECT_TRUE(h.scriptErrors().isEmpty()) << h.scriptErrors().join(QStringLiteral("; ")).toStdString();
}

}  // namespace

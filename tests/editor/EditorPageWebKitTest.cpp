// Runs the editor page's test files in QtWebKit, the engine of the program.
// Each test file runs in a fresh view (see harness/EditorHarness.h): the
// fake program, the fixtures and the test file, the five bundles in the
// program's order, 14106, then the file's tests and its screenshots. Each
// file finds window.TEST_HANG, the address of a loopback server that accepts
// connections and never answers, started and stopped with its view.

#include "EditorQt.h"
#include "EventWait.h"
#include "TestEnv.h"
#include "harness/EditorHarness.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QHostAddress>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTcpServer>
#include <QWebFrame>
#include <QWebView>

#include <cctype>
#include <string>
#include <vector>

namespace {

std::vector<std::string> TestFiles() {
  std::vector<std::string> out;
  QDir dir(QStringLiteral(EDITOR_TEST_JS_DIR));
  for (const QString& f : dir.entryList(QStringList() << QStringLiteral("*.test.js"), QDir::Files, QDir::Name))
    out.push_back(f.toStdString());
  return out;
}

class EditorPageWebKit : public ::testing::TestWithParam<std::string> {};

TEST_P(EditorPageWebKit, TestFilePasses) {
  EditorApp();
  // Connections it accepts wait in its queue, never read nor answered,
  // until it is destroyed after the view.
  QTcpServer hanging;
  ASSERT_TRUE(hanging.listen(QHostAddress::LocalHost, 0));
  EditorHarness h;
  const QString testFile = QStringLiteral(EDITOR_TEST_JS_DIR) + QLatin1Char('/') + QString::fromStdString(GetParam());
  const QString prelude = QStringLiteral("window.TEST_HANG = 'http://127.0.0.1:%1/';\n").arg(hanging.serverPort()) +
                          EditorHarness::readText(testFile);
  QString error;
  ASSERT_TRUE(h.start(prelude, &error)) << error.toStdString();

  h.waitFor(QStringLiteral("T.settled()"), testwait::kEventWaitMs);
  h.waitFor(QStringLiteral("false"), h.js(QStringLiteral("T.settleMs")).toInt());
  const QString resultText = h.js(QStringLiteral("JSON.stringify(T.run())")).toString();
  const QJsonObject result = QJsonDocument::fromJson(resultText.toUtf8()).object();
  ASSERT_FALSE(result.isEmpty()) << "no results: " << resultText.toStdString();
  EXPECT_GT(result.value(QStringLiteral("count")).toInt(), 0);
  QJsonArray failed = result.value(QStringLiteral("failed")).toArray();
  if (h.js(QStringLiteral("T.later.length")).toInt() > 0) {
    h.waitFor(QStringLiteral("T.laterReady()"), testwait::kEventWaitMs);
    h.waitFor(QStringLiteral("false"), h.js(QStringLiteral("T.laterQuietMs()")).toInt());
    const QJsonObject second =
        QJsonDocument::fromJson(h.js(QStringLiteral("JSON.stringify(T.run(true))")).toString().toUtf8()).object();
    for (const QJsonValue& f : second.value(QStringLiteral("failed")).toArray()) failed.append(f);
  }
  for (const QJsonValue& f : failed) {
    const QJsonObject o = f.toObject();
    ADD_FAILURE() << o.value(QStringLiteral("name")).toString().toStdString() << ": "
                  << o.value(QStringLiteral("message")).toString().toStdString();
  }

  // Screenshots at the widths the file asks for, kept as test artifacts.
  const QJsonArray widths =
      QJsonDocument::fromJson(h.js(QStringLiteral("JSON.stringify(T.screenshotWidths)")).toString().toUtf8()).array();
  const QString shots = QStringLiteral(EDITOR_ARTIFACT_DIR);
  QDir().mkpath(shots);
  for (const QJsonValue& w : widths) {
    h.js(QStringLiteral("T.showWidth(%1)").arg(w.toInt()));
    QImage image(h.view()->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    h.frame()->render(&painter);
    painter.end();
    const QString base = QString::fromStdString(GetParam()).section(QLatin1Char('.'), 0, 0);
    image.save(shots + QStringLiteral("/%1-qtwebkit-%2.png").arg(base).arg(w.toInt()));
  }
  EXPECT_TRUE(h.scriptErrors().isEmpty())
      << "script errors: " << h.scriptErrors().join(QStringLiteral("; ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, EditorPageWebKit, ::testing::ValuesIn(TestFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string n;
                           for (char c : info.param) n += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
                           return n;
                         });

}  // namespace

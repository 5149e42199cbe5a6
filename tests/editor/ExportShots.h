// The canvas beside a browser: an element's drawing on the canvas, the open
// project exported to a folder, and headless Chromium's drawing of the
// export's elements (element_shots.py), for the tests that compare them.
#pragma once

#include "ReceivedProjects.h"
#include "tests/common/ProgramPage.h"
#include "tests/common/QtWait.h"
#include "TestEnv.h"

#include "ExportDelegate.h"
#include "Loomstead.h"
#include "LoomsteadUi.h"

#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QStringList>

#include <cmath>
#include <string>

namespace exportshots {

// The canvas's drawing of the element id, in device pixels.
inline QImage CanvasShot(Loomstead& window, const char* id) {
  QRectF box;
  if (!received::CanvasBox(window, id, &box)) return QImage();
  const QRect r(std::lround(box.x()), std::lround(box.y()), std::lround(box.width()), std::lround(box.height()));
  return received::Shot(window).copy(r);
}

// Exports the open project to a new folder through File > Export; the path
// of its index.html, empty when none was written.
inline std::string Export(Loomstead& window) {
  const std::string out = testenv::MakeTempDir("export");
  auto* exporter = window.findChild<ExportDelegate*>();
  if (!exporter) return std::string();
  exporter->setFolderPrompt([out](QWidget*, const QString&, const QString&) { return QString::fromStdString(out); });
  programtest::WhileShown<ExportDelegate>([](ExportDelegate* done) { done->accept(); });
  window.ui()->actionExport->trigger();
  // The site goes into a folder named after the project.
  std::string page;
  qttest::WaitFor([&] {
    QDirIterator it(QString::fromStdString(out), {QStringLiteral("index.html")}, QDir::Files,
                    QDirIterator::Subdirectories);
    page = it.hasNext() ? it.next().toStdString() : std::string();
    return !page.empty() && !testenv::ReadFile(page).empty();
  });
  return page;
}

enum class Chromium { Drew, Missing, Failed, TooLong };

// Chromium's drawing of each element of ids in page at zoom, one PNG an id
// in folder.
inline Chromium BrowserShots(const std::string& page, double zoom, const std::string& folder, const QStringList& ids) {
  QStringList arguments{QString::fromStdString(testenv::SourceDir() + "/tests/editor/element_shots.py"),
                        QString::fromStdString(page), QString::number(zoom), QString::fromStdString(folder)};
  arguments << ids;
  QProcess chromium;
  chromium.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  chromium.start(QStringLiteral("python3"), arguments);
  if (!chromium.waitForFinished(120000)) return Chromium::TooLong;
  if (chromium.exitCode() == 77) return Chromium::Missing;
  return chromium.exitCode() == 0 ? Chromium::Drew : Chromium::Failed;
}

}  // namespace exportshots

// In a test's body: Chromium's drawing of ids, or the test ends (skipped
// where no Chromium is installed).
#define EXPORTSHOTS_TAKE(page, zoom, folder, ids)                                               \
  do {                                                                                          \
    const exportshots::Chromium taken = exportshots::BrowserShots(page, zoom, folder, ids);      \
    ASSERT_NE(taken, exportshots::Chromium::TooLong) << "Chromium took more than two minutes"; \
    if (taken == exportshots::Chromium::Missing) GTEST_SKIP() << "no Chromium";                 \
    ASSERT_EQ(taken, exportshots::Chromium::Drew) << "Chromium's drawing failed";              \
  } while (false)

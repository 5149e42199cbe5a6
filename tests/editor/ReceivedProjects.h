// Received project files made in a test, and the program opening them as a
// user does: the main window shown, the first start's welcome answered,
// File > Open and its file dialog; any message box the open shows (a
// picture it refused) is answered and its text kept.
#pragma once

#include "tests/common/ProgramPage.h"
#include "tests/common/QtWait.h"

#include "GetStartedDelegate.h"
#include "Loomstead.h"
#include "LoomsteadUi.h"
#include "TestEnv.h"
#include "interfaces/ZipArchiver.h"
#include "text/JsonText.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QtWebKitWidgets/QWebFrame>
#include <QtWebKitWidgets/QWebView>
#include <QMessageBox>
#include <QTimer>

#include <json/json.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

namespace received {

// A real picture: a PNG of one colour.
inline std::string SmallPng(unsigned seed, int width = 40, int height = 30) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(qRgb(static_cast<int>(seed * 37 % 256), static_cast<int>(seed * 11 % 256), 200));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// A project file of one page ("Index") holding html, with pictures as files
// of its "images" folder (by name) and the model's other members; answers
// its path.
inline std::string Project(const std::string& name, const std::string& html,
                           const std::map<std::string, std::string>& images = {},
                           const Json::Value& members = Json::Value(Json::objectValue)) {
  const std::string folder = testenv::MakeTempDir("received");
  Json::Value page(Json::objectValue);
  page["name"] = "Index";
  page["headerContent"] = "";
  page["html"] = html;
  Json::Value project(Json::objectValue);
  project["framework"] = "quernstone";
  project["layout_name"] = "Received";
  project["pages"].append(page);
  for (const std::string& member : members.getMemberNames()) project[member] = members[member];
  testenv::WriteFile(folder + "/project.json", WriteJson(project));
  for (const auto& image : images) testenv::WriteFile(folder + "/images/" + image.first, image.second);
  const std::string file = testenv::MakeTempDir("files") + "/" + name + ".wvxp";
  return ZipArchiver().Zip(file, folder) ? file : std::string();
}

// Answers every message box shown from now on (its default button), and
// keeps their texts.
class BoxAnswerer {
 public:
  BoxAnswerer() {
    m_timer.setInterval(50);
    QObject::connect(&m_timer, &QTimer::timeout, [this]() {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible()) continue;
        m_texts += box->text().toStdString() + "\n";
        box->done(box->defaultButton() ? box->buttonRole(box->defaultButton()) : QMessageBox::Ok);
      }
    });
    m_timer.start();
  }
  const std::string& texts() const { return m_texts; }

 private:
  QTimer m_timer;
  std::string m_texts;
};

// Shows the window and waits for the editor and the end of the start; the
// welcome of a first start is answered with a plain start.
inline bool Start(Loomstead& window) {
  window.resize(1400, 900);
  window.show();
  if (!qttest::WaitFor([&] { return programtest::EditorStarted(window) && window.isStartFinished(); })) return false;
  if (!qttest::WaitFor([] { return programtest::Shown<GetStartedDelegate>() != nullptr; })) return false;
  programtest::Shown<GetStartedDelegate>()->normalStart();
  return qttest::WaitFor([] { return programtest::Shown<GetStartedDelegate>() == nullptr; });
}

// File > Open of file, through its dialog; true once the editor shows it.
inline bool Open(Loomstead& window, const std::string& file) {
  programtest::RunInPage(window, QStringLiteral("window.lsBefore = true;"));
  programtest::ChooseInFileDialog(QString::fromStdString(file), QDialogButtonBox::Open);
  window.ui()->actionOpen->trigger();
  const QString name = QString::fromStdString(file.substr(file.rfind('/') + 1));
  return qttest::WaitFor([&] {
    return !programtest::RunInPage(window, QStringLiteral("!!window.lsBefore")).toBool() &&
           programtest::EditorStarted(window) && window.windowTitle().contains(name);
  });
}

// Every picture of the canvas (count of them) has ended its load; the
// first that has not is scrolled into the window, as a user scrolls to it.
inline bool CanvasPicturesLoaded(Loomstead& window, int count) {
  return programtest::RunInPage(
             window,
             QStringLiteral("(function () { var i = LoomsteadEditor.canvas.document().querySelectorAll('img');"
                            " if (i.length !== %1) { return false; } for (var k = 0; k < i.length; k++) {"
                            " if (!i[k].getAttribute('src') || !i[k].complete) { i[k].scrollIntoView();"
                            " return false; } } return true; })()")
                 .arg(count))
      .toBool();
}

// The view as drawn: the engine decodes what it draws.
inline QImage Shot(Loomstead& window) {
  QWebView* view = window.ui()->_webView;
  QImage image(view->size(), QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  view->page()->mainFrame()->render(&painter);
  return image;
}

// The box of the canvas element id in the view, in device pixels, after it
// is scrolled into the window; false when there is no such element.
inline bool CanvasBox(Loomstead& window, const char* id, QRectF* box) {
  const QStringList at =
      programtest::RunInPage(window, QStringLiteral("(function () { var LE = LoomsteadEditor, f = LE.canvas.frame();"
                                                    " var el = LE.canvas.document().getElementById('%1');"
                                                    " if (!el) { return ''; } el.scrollIntoView();"
                                                    " var o = f.getBoundingClientRect(), r = el.getBoundingClientRect();"
                                                    " return [o.left + f.clientLeft + r.left, o.top + f.clientTop +"
                                                    " r.top, r.width, r.height].join(' '); })()")
                                         .arg(QLatin1String(id)))
          .toString()
          .split(QLatin1Char(' '));
  if (at.size() != 4) return false;
  const qreal zoom = window.ui()->_webView->zoomFactor();
  *box = QRectF(at[0].toDouble() * zoom, at[1].toDouble() * zoom, at[2].toDouble() * zoom, at[3].toDouble() * zoom);
  return true;
}

// Whether the box of the canvas element id is drawn (not all white), after
// it is scrolled into the window.
inline bool Drawn(Loomstead& window, const char* id) {
  QRectF box;
  if (!CanvasBox(window, id, &box)) return false;
  const QImage image = Shot(window);
  const QRect r = box.toAlignedRect().intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (image.pixel(x, y) != qRgb(255, 255, 255)) return true;
  return false;
}

// The resident size of process pid, in kB (0 once it is gone).
inline long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, 6, "VmRSS:") == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

// pid and every process below it.
inline std::vector<pid_t> Tree(pid_t pid) {
  std::vector<pid_t> tree{pid};
  for (size_t i = 0; i < tree.size(); ++i) {
    const std::string tasks = "/proc/" + std::to_string(tree[i]) + "/task";
    const QStringList threads = QDir(QString::fromStdString(tasks)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& thread : threads) {
      std::ifstream children(tasks + "/" + thread.toStdString() + "/children");
      pid_t child = 0;
      while (children >> child) tree.push_back(child);
    }
  }
  return tree;
}

}  // namespace received

// Linked into the program's own main() to make the cold-start benchmark's
// program side: the program as a user starts it, ended when the editor has
// shown its current page and stopped the spinner (14105 hides the waiting
// label) and the web view has been painted with the canvas showing its
// page, as the editor anchor ends (BareView.h): 0 when the editor started,
// 4 when the label went without a started editor; the report line names the
// window and its title. A warning box shown before that (a start file the
// program refused to open) ends it too, with 5, its text in the report.
// Nothing else of the
// program changes.
#include "BareView.h"
#include "SpinnerSign.h"

#include <QApplication>
#include <QMessageBox>

#include <unistd.h>

namespace {

class WarningEnds : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* box = qobject_cast<QMessageBox*>(watched);
    if (box && event->type() == QEvent::Show) {
      bareview::Report(box, QStringLiteral("alert=%1").arg(box->text().left(60).replace(QLatin1Char(' '),
                                                                                          QLatin1Char('_'))));
      _exit(5);
    }
    return false;
  }
};

[[maybe_unused]] const bool g_watching = [] {
  spinnersign::WatchProgram(
      [](QWebView* view, bool started) {
        if (!view) _exit(4);
        QWidget* window = view->window();
        // The title names the project file that was opened (blanks as "_").
        bareview::Report(view, QStringLiteral("window=%1x%2 title=%3")
                                   .arg(window->width())
                                   .arg(window->height())
                                   .arg(window->windowTitle().replace(QLatin1Char(' '), QLatin1Char('_'))));
        if (started)
          new bareview::EndWhenPageDrawn(view, 0);
        else
          new bareview::EndAtNextPaint(view, 4);
      },
      [](const std::string&) {
        static bool installed = false;
        if (!installed && QApplication::instance()) {
          QApplication::instance()->installEventFilter(new WarningEnds);
          installed = true;
        }
      });
  return true;
}();

}  // namespace

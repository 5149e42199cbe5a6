/*
 * Runs the program's file and folder dialogs at a remembered size. Before exec(), Exec reads
 * window record 1 from the settings store over the bus, scales it to the screen and bounds it;
 * after exec() it writes the closing size back, converted to 96-DPI pixels. OpenFile and Folder
 * build a TypedNameFileDialog and hand it to Exec through Chosen.
 */
#include "FileDialog.h"

#include "BusCall.h"
#include "ScreenFit.h"
#include "TypedNameFileDialog.h"
#include "buscodes/PreferencesControllerCodes.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"

#include <QFileDialog>

namespace {

// The remembered size in 96-DPI pixels; the designed one when none was
// stored (9999) or the stored one makes no sense.
QSize RememberedSize(DispatcherManager* dispatcher) {
  // Asks the settings store for the record of the file dialogs' window id; the reply is parsed as
  // JSON.
  Json::Value params(Json::objectValue);
  params["winId"] = FileDialog::kWindowId;
  const Json::Value reply = ParseJson(BusCall(dispatcher, prefs::kId, prefs::kGetWindowInfo, params));
  const QSize designed = FileDialog::DesignedSize();
  // A missing width or height reads as 0 and falls below the half-size limit, so the designed size
  // is used. For example, with 820x520 designed, a stored 300x600 fails because 300 < 410.
  const int width = json::GetInt(reply, "width", 0);
  const int height = json::GetInt(reply, "height", 0);
  // Smaller than half the designed size is not a size anyone chose to work
  // in; 9999 is "never stored".
  if (width < designed.width() / 2 || height < designed.height() / 2 || width >= 9999 || height >= 9999)
    return designed;
  return QSize(width, height);
}

void Remember(DispatcherManager* dispatcher, const QFileDialog& dialog) {
  // Stored in 96-DPI pixels, as RememberedSize expects when it reads the size back.
  const QSize kept = screenfit::Unscaled(&dialog, dialog.size());
  Json::Value params(Json::objectValue);
  params["winId"] = FileDialog::kWindowId;
  params["width"] = kept.width();
  params["height"] = kept.height();
  BusCall(dispatcher, prefs::kId, prefs::kSetWindowInfo, params);
}

QString Chosen(DispatcherManager* dispatcher, TypedNameFileDialog& dialog) {
  // A cancelled or closed dialog gives an empty string, not the last selection.
  return FileDialog::Exec(dispatcher, dialog) == QDialog::Accepted ? dialog.chosen() : QString();
}

}  // namespace

int FileDialog::Exec(DispatcherManager* dispatcher, QFileDialog& dialog) {
  // Scaled turns the 96-DPI size into this screen's pixels before Bounded limits it.
  dialog.resize(screenfit::Bounded(&dialog, screenfit::Scaled(&dialog, RememberedSize(dispatcher))));
  const int result = dialog.exec();
  // Runs for every result, so a cancelled dialog still keeps its size.
  Remember(dispatcher, dialog);
  return result;
}

QString FileDialog::OpenFile(DispatcherManager* dispatcher, QWidget* parent, const QString& caption,
                             const QString& start, const QString& filters) {
  TypedNameFileDialog dialog(parent, caption, start, filters);
  dialog.setFileMode(QFileDialog::ExistingFile);
  return Chosen(dispatcher, dialog);
}

QString FileDialog::Folder(DispatcherManager* dispatcher, QWidget* parent, const QString& caption,
                           const QString& start) {
  TypedNameFileDialog dialog(parent, caption, start);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  return Chosen(dispatcher, dialog);
}

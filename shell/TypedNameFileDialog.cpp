#include "TypedNameFileDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>

TypedNameFileDialog::TypedNameFileDialog(QWidget* parent, const QString& caption, const QString& directory,
                                         const QString& filter)
    : QFileDialog(parent, caption, directory, filter) {}

QString TypedNameFileDialog::chosen() const {
  return m_typedPath.isEmpty() ? selectedFiles().value(0) : m_typedPath;
}

QString TypedNameFileDialog::quotedWhole(const QString& typed) {
  const QString name = typed.trimmed();
  if (name.size() < 2 || !name.startsWith(QLatin1Char('"')) || !name.endsWith(QLatin1Char('"')) ||
      name.count(QLatin1Char('"')) != 2)
    return QString();
  return name.mid(1, name.size() - 2);
}

QString TypedNameFileDialog::pathOf(const QString& typed) const {
  const QDir shown = directory();
  QString path;
  // A name in the folder shown wins over the home folder, as in Qt's own
  // reading of a name without quotes.
  if ((typed == QLatin1String("~") || typed.startsWith(QLatin1String("~/"))) && !shown.exists(typed))
    path = QDir::homePath() + typed.mid(1);
  else
    path = shown.absoluteFilePath(typed);
  path = QDir::cleanPath(path);
  const QFileInfo info(path);
  if (!defaultSuffix().isEmpty() && !info.isDir() && !info.fileName().contains(QLatin1Char('.')))
    path += QLatin1Char('.') + defaultSuffix();
  return path;
}

void TypedNameFileDialog::refuse(const QString& text) { QMessageBox::warning(this, windowTitle(), text); }

void TypedNameFileDialog::accept() {
  m_typedPath.clear();
  auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  QString typed = field && field->isVisible() ? field->text() : QString();
  // Without quotes Qt reads the name right, and a list of quoted names is
  // what a dialog for several files takes; a desktop's own dialog has no
  // such field and gives the name as typed.
  if (!typed.contains(QLatin1Char('"')) || fileMode() == ExistingFiles) {
    QFileDialog::accept();
    return;
  }
  // A name quoted whole is the name inside: a file manager copies a path
  // so, quotes included. A quote inside a name is part of it.
  const QString inside = quotedWhole(typed);
  if (!inside.isNull()) typed = inside;
  const QString path = pathOf(typed);
  const QFileInfo info(path);
  if (fileMode() == Directory || fileMode() == DirectoryOnly) {
    if (!info.isDir()) {
      refuse(tr("%1\nThere is no such folder.").arg(QDir::toNativeSeparators(path)));
      return;
    }
  } else if (info.isDir()) {
    // As for any folder name: the dialog goes into it.
    setDirectory(path);
    field->clear();
    return;
  } else if (fileMode() == ExistingFile && !info.exists()) {
    refuse(tr("%1\nThere is no such file.").arg(QDir::toNativeSeparators(path)));
    return;
  } else if (acceptMode() == AcceptSave && info.exists() && !testOption(DontConfirmOverwrite)) {
    const auto answer = QMessageBox::warning(
        this, windowTitle(), tr("%1 already exists.\nDo you want to replace it?").arg(info.fileName()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
  }
  m_typedPath = path;
  QDialog::accept();
}

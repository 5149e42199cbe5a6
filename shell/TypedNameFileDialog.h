// Qt's own file dialog, taking a typed name that holds double quotes as one
// name, as typed. Qt reads `my "best" site.wvxp` as a list of names and
// gives the first ("best"), so a save went to a file the user never named;
// a '"' is an ordinary character of a file name here. A name quoted whole,
// as a file manager copies a path, is the name inside the quotes.
//
// Threads: GUI thread only.
#pragma once

#include <QFileDialog>

class TypedNameFileDialog : public QFileDialog {
  Q_OBJECT

 public:
  TypedNameFileDialog(QWidget* parent, const QString& caption, const QString& directory,
                      const QString& filter = QString());

  // The file or folder chosen: the name typed when it held quotes, else the
  // first of selectedFiles().
  QString chosen() const;

 protected:
  void accept() override;

 private:
  // The typed text as one absolute path: "~" is the home folder, a relative
  // name is in the folder shown, and a file name without an extension gets
  // the default suffix.
  QString pathOf(const QString& typed) const;
  // The text inside the quotes of a name quoted whole (blanks around the
  // quotes aside, no other quote inside); a null string for any other.
  static QString quotedWhole(const QString& typed);
  void refuse(const QString& text);

  QString m_typedPath;  // set when accept() took the typed name itself
};

// The message box of every question and alert of the program: a QMessageBox
// with an optional "Don't show again" check box and a minimum width.
#pragma once

#include <QMessageBox>

class QCheckBox;

class CustomMessageBox : public QMessageBox {
  Q_OBJECT

 public:
  explicit CustomMessageBox(QWidget* parent = nullptr);

  // A spacer of that width in a new last row: the box gets no narrower.
  void setMinimumBoxWidth(int width);
  // Shows the check box, unchecked, in the last row.
  void showDontShowAgain();
  bool isDontShowAgainChecked() const;
  QCheckBox* dontShowAgainBox() const { return m_dontShowAgain; }

 private:
  QCheckBox* m_dontShowAgain;
};

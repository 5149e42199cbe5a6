// The message box of every question and alert of the program: a QMessageBox
// with an optional "Don't show again" check box and a minimum width.
//
// QMessageBox builds a new grid layout whenever its icon, informative text or
// details change, which drops anything added to the old one. The width and
// the check box are therefore kept here and put into whatever layout the box
// has when it is shown, so callers may set them in any order. A box taller
// than the screen has its text shortened in the middle when it is shown.
#pragma once

#include <QMessageBox>
#include <QPointer>

class QCheckBox;
class QGridLayout;
class QSpacerItem;

class CustomMessageBox : public QMessageBox {
  Q_OBJECT

 public:
  explicit CustomMessageBox(QWidget* parent = nullptr);

  // A spacer of that width in a new last row: the box gets no narrower.
  void setMinimumBoxWidth(int width);
  // Shows the check box, unchecked, in the last row (below the buttons).
  void showDontShowAgain();
  bool isDontShowAgainChecked() const;
  QCheckBox* dontShowAgainBox() const { return m_dontShowAgain; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Puts the spacer and the check box into the current layout, once per
  // layout.
  void placeExtras();
  // A text too long for the screen (a path of thousands of characters) is
  // shortened in its middle, whole characters at a time, until the box and
  // its buttons fit the screen's available area.
  void fitToScreen();

  QCheckBox* m_dontShowAgain;
  int m_minimumWidth = 0;
  bool m_offerDontShow = false;
  // The layout that holds the extras; null once QMessageBox replaced it.
  QPointer<QGridLayout> m_placedIn;
  QSpacerItem* m_spacer = nullptr;
  int m_extrasRow = -1;
};

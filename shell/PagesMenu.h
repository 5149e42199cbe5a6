// The "Layouts" menu and the sub-menus of pages that have child pages. A
// page entry that carries a sub-menu must still be clickable itself, so on a
// mouse release over the menu's own entry the sub-menu is taken off for the
// moment the base menu handles the click.
#pragma once

#include <QMenu>

class PagesMenu : public QMenu {
  Q_OBJECT

 public:
  explicit PagesMenu(QWidget* parent = nullptr);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

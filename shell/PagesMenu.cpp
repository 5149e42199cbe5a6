/*
 * Makes a menu entry that carries a sub-menu clickable itself by detaching the sub-menu while the
 * release is handled.
 */
#include "PagesMenu.h"

#include <QAction>

PagesMenu::PagesMenu(QWidget* parent) : QMenu(parent) {}

void PagesMenu::mouseReleaseEvent(QMouseEvent* event) {
  QAction* own = menuAction();
  QMenu* sub = own ? own->menu() : nullptr;
  if (own) own->setMenu(nullptr);
  QMenu::mouseReleaseEvent(event);
  if (own && sub) own->setMenu(sub);
}

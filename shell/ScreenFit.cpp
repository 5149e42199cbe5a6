#include "ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace screenfit {

namespace {

const QScreen* ScreenOf(const QWidget* widget) {
  // The widget's window, else the window of its parent, and so on.
  for (const QWidget* w = widget ? widget->window() : nullptr; w;
       w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
    const QWindow* handle = w->windowHandle();
    if (handle && handle->screen()) return handle->screen();
  }
  return QGuiApplication::primaryScreen();
}

}  // namespace

double Scale(const QWidget* widget) { return widget->window()->logicalDpiX() / 96.0; }

QRect AvailableArea(const QWidget* widget) {
  const QScreen* screen = ScreenOf(widget);
  return screen ? screen->availableGeometry() : QRect();
}

QSize Bounded(const QWidget* widget, const QSize& size) {
  const QRect area = AvailableArea(widget);
  if (area.isEmpty()) return size;
  const QWindow* handle = widget->window()->windowHandle();
  const QMargins frame = handle ? handle->frameMargins() : QMargins();
  const QSize room(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom());
  return size.boundedTo(room);
}

}  // namespace screenfit

#include "ScreenFit.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>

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

// "name@2x.png" for "name.png"; empty when no such picture exists.
QString DoubleDensity(const QString& path) {
  const int dot = path.lastIndexOf(QLatin1Char('.'));
  const int slash = path.lastIndexOf(QLatin1Char('/'));
  if (dot <= slash) return QString();
  const QString twice = path.left(dot) + QStringLiteral("@2x") + path.mid(dot);
  return QFile::exists(twice) ? twice : QString();
}

}  // namespace

double Scale(const QWidget* widget) { return widget->window()->logicalDpiX() / 96.0; }

int Scaled(const QWidget* widget, int length) { return static_cast<int>(std::lround(Scale(widget) * length)); }

QSize Scaled(const QWidget* widget, const QSize& size) {
  return QSize(Scaled(widget, size.width()), Scaled(widget, size.height()));
}

QSize Unscaled(const QWidget* widget, const QSize& size) {
  const double scale = Scale(widget);
  return QSize(static_cast<int>(std::lround(size.width() / scale)),
               static_cast<int>(std::lround(size.height() / scale)));
}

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

QIcon Icon(const QString& path) {
  // Made once a path: Qt reads both pictures whole to learn their sizes,
  // and a list of many pages shows one icon in every row. The icons go
  // with the application.
  static QHash<QString, QIcon>* made = nullptr;
  if (!made) {
    made = new QHash<QString, QIcon>;
    qAddPostRoutine([] {
      delete made;
      made = nullptr;
    });
  }
  const auto known = made->constFind(path);
  if (known != made->constEnd()) return *known;
  QIcon icon(path);
  const QString twice = DoubleDensity(path);
  if (!twice.isEmpty()) icon.addFile(twice);
  made->insert(path, icon);
  return icon;
}

QString Picture(const QWidget* widget, const QString& path) {
  const QString twice = Scale(widget) >= 1.25 ? DoubleDensity(path) : QString();
  return twice.isEmpty() ? path : twice;
}

}  // namespace screenfit

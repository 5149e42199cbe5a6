// What the dialog tests share: acting on the next modal window the way a
// user would, and pictures of the dialogs for a look by eye.
#pragma once

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <functional>

namespace dialogtest {

// Runs act(window) once a modal window other than skip is active.
inline void OnNextModal(std::function<void(QWidget*)> act, QWidget* skip = nullptr) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, act, skip] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == skip) return;
    timer->stop();
    timer->deleteLater();
    act(modal);
  });
  timer->start();
}

// With LP_DIALOG_PICTURES set to a folder, saves a picture of the widget
// there as <name>.png.
inline void Picture(QWidget* widget, const char* name) {
  const char* folder = std::getenv("LP_DIALOG_PICTURES");
  if (!folder || !*folder) return;
  QDir().mkpath(QString::fromLocal8Bit(folder));
  widget->grab().save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
}

}  // namespace dialogtest

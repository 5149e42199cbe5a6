#include "Spinner.h"

#include <QPainter>
#include <QPixmap>

int NextSpinnerAngle(int angle) { return angle >= 345 ? 0 : angle + 15; }

QPixmap SpinnerFrame(int angle) {
  // Drawn large and scaled down, for a smooth ring at the small size.
  QPixmap pixmap(720, 720);
  pixmap.fill(Qt::transparent);
  {
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(232, 232, 232));
    pen.setWidth(60);
    painter.setPen(pen);
    const QRectF ring(30.0, 30.0, 660.0, 660.0);
    painter.drawEllipse(ring);
    pen.setColor(QColor(126, 126, 126));
    painter.setPen(pen);
    painter.drawArc(ring, angle * 16, 90 * 16);
  }
  return pixmap.scaled(72, 72, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

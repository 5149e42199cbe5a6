#include "Spinner.h"

#include <QPainter>
#include <QPixmap>

#include <map>
#include <utility>

int NextSpinnerAngle(int angle) { return angle >= 345 ? 0 : angle + 15; }

namespace {

constexpr int kSize = 72;

QPixmap DrawFrame(int angle, qreal ratio) {
  // Drawn at the shown size with antialiasing: the ring is as smooth as one
  // drawn ten times larger and scaled down, for a hundredth of the pixels.
  const int side = qRound(kSize * ratio);
  QPixmap pixmap(side, side);
  pixmap.fill(Qt::transparent);
  {
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / 720.0, side / 720.0);
    QPen pen(QColor(232, 232, 232));
    pen.setWidth(60);
    painter.setPen(pen);
    const QRectF ring(30.0, 30.0, 660.0, 660.0);
    painter.drawEllipse(ring);
    pen.setColor(QColor(126, 126, 126));
    painter.setPen(pen);
    painter.drawArc(ring, angle * 16, 90 * 16);
  }
  pixmap.setDevicePixelRatio(ratio);
  return pixmap;
}

}  // namespace

QPixmap SpinnerFrame(int angle, qreal devicePixelRatio) {
  // GUI thread only, like every pixmap.
  static std::map<std::pair<int, int>, QPixmap> frames;
  const auto key = std::make_pair(angle, qRound(devicePixelRatio * 100));
  auto found = frames.find(key);
  if (found == frames.end()) found = frames.emplace(key, DrawFrame(angle, devicePixelRatio)).first;
  return found->second;
}

#include "WindowGeometry.h"

namespace windowgeometry {

namespace {

QRect Centred(int width, int height, const QRect& screen) {
  QRect r(0, 0, width, height);
  r.moveCenter(screen.center());
  return r;
}

}  // namespace

Placement Compute(const Saved& saved, const QList<QRect>& screens, const QRect& primary) {
  Placement out;
  const bool stored = saved.left != kNotStored && saved.top != kNotStored && saved.width != kNotStored &&
                      saved.height != kNotStored && saved.width > 0 && saved.height > 0;
  if (!stored) {
    out.normal = Centred(kDefaultWidth, kDefaultHeight, primary);
    out.maximised = true;
    return out;
  }

  QRect screen;
  int left = saved.left;
  int top = saved.top;
  for (const QRect& s : screens) {
    if (s.contains(left, top)) {
      screen = s;
      break;
    }
  }
  if (screen.isNull()) {
    // A monitor that is gone: the saved size in the middle of the
    // primary screen.
    screen = primary;
    const QRect moved = Centred(saved.width, saved.height, primary);
    left = moved.left();
    top = moved.top();
  }

  if (screen.width() - saved.width < 100 && screen.height() - saved.height < 100) {
    out.normal = QRect(left + 10, top + 10, kDefaultWidth, kDefaultHeight);
    out.maximised = true;
  } else if (screen.contains(QRect(left, top, saved.width, saved.height))) {
    out.normal = QRect(left, top, saved.width, saved.height);
  } else {
    out.normal = Centred(kDefaultWidth, kDefaultHeight, screen);
  }
  return out;
}

}  // namespace windowgeometry

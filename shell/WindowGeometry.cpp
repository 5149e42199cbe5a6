/*
 * Turns a stored window record into a placement for the screens there are now. AtDensity rescales
 * a record's size, but only when the mark that MarkFor built for it still repeats that size, and
 * Compute then places the result. Compute finds the first screen holding the saved corner, or uses
 * the primary screen with the size centred there, and then chooses maximised, as-saved or default
 * geometry.
 */
#include "WindowGeometry.h"

namespace windowgeometry {

namespace {

QRect Centred(const QSize& size, const QRect& screen) {
  QRect r(QPoint(0, 0), size);
  r.moveCenter(screen.center());
  return r;
}

// Densities a screen may have; a mark outside them is no mark of ours.
constexpr int kLeastDpi = 24;
constexpr int kMostDpi = 2400;

// A zero or negative side counts as nothing stored, so such a record is treated like a first
// start.
bool Stored(const Saved& saved) {
  return saved.left != kNotStored && saved.top != kNotStored && saved.width != kNotStored &&
         saved.height != kNotStored && saved.width > 0 && saved.height > 0;
}

}  // namespace

Saved MarkFor(const Saved& record, int dpi) {
  Saved mark;
  mark.top = dpi;
  mark.left = 0;
  mark.width = record.width;
  mark.height = record.height;
  return mark;
}

Saved AtDensity(const Saved& record, const Saved& mark, int dpi) {
  const int markDpi = mark.top;
  // On any mismatch, or a density outside the bounds, the record comes back unchanged and is read
  // as device pixels.
  if (!Stored(record) || mark.width != record.width || mark.height != record.height || markDpi < kLeastDpi ||
      markDpi > kMostDpi || dpi < kLeastDpi || dpi > kMostDpi)
    return record;
  Saved out = record;
  // The size is rounded to the nearest pixel, with long long keeping width times dpi from
  // overflowing. For example, width 1000 marked at 96 and read at 144 gives (144000 + 48) / 96 =
  // 1500.
  out.width = static_cast<int>((static_cast<long long>(record.width) * dpi + markDpi / 2) / markDpi);
  out.height = static_cast<int>((static_cast<long long>(record.height) * dpi + markDpi / 2) / markDpi);
  return out;
}

Placement Compute(const Saved& saved, const QList<QRect>& screens, const QRect& primary, const QSize& defaultSize) {
  Placement out;
  if (!Stored(saved)) {
    out.normal = Centred(defaultSize, primary);
    out.maximised = true;
    return out;
  }

  QRect screen;
  int left = saved.left;
  int top = saved.top;
  for (const QRect& s : screens) {
    // Where screens overlap, the first in the list that holds the corner wins.
    if (s.contains(left, top)) {
      screen = s;
      break;
    }
  }
  if (screen.isNull()) {
    // A monitor that is gone: the saved size in the middle of the
    // primary screen.
    screen = primary;
    const QRect moved = Centred(QSize(saved.width, saved.height), primary);
    left = moved.left();
    top = moved.top();
  }

  // Both spare margins must be under 100 pixels; a 1900x1040 window on a 1920x1080 screen opens
  // maximised.
  if (screen.width() - saved.width < 100 && screen.height() - saved.height < 100) {
    out.normal = QRect(QPoint(left + 10, top + 10), defaultSize);
    out.maximised = true;
  } else if (screen.contains(QRect(left, top, saved.width, saved.height))) {
    out.normal = QRect(left, top, saved.width, saved.height);
  } else {
    // A rectangle that sticks out of its screen is dropped for the default size, centred on the
    // screen the corner lies on.
    out.normal = Centred(defaultSize, screen);
  }
  return out;
}

}  // namespace windowgeometry

// Where the main window opens: the stored geometry applied to the screens
// that exist now. A pure function, so every case can be tested without a
// window manager.
#pragma once

#include <QList>
#include <QRect>
#include <QSize>

namespace windowgeometry {

// The size of the window before any geometry is restored, laid out for
// 96 DPI: the caller hands Compute() this size at the screen's density.
constexpr int kDefaultWidth = 1175;
constexpr int kDefaultHeight = 725;
// Value of a geometry member that was never stored.
constexpr int kNotStored = 9999;

struct Saved {
  int left = kNotStored;
  int top = kNotStored;
  int width = kNotStored;
  int height = kNotStored;
};

// The main window's record in the shared settings store (table tWindows),
// in the form every build has read: the corner and the size in device
// pixels, at the density the window was shown at. Beside it, under a window
// id of its own, this build keeps a density mark: the logical DPI the
// record was written at and the size it was written with. Builds that know
// no mark read the record as they always have, and rewrite it without
// touching the mark; a record whose size its mark does not repeat is
// therefore read as plain device pixels, as is one with no mark at all.
constexpr int kMainWindowId = 0;
constexpr int kDensityMarkId = 100;

// The mark for a record written at dpi, itself a record: topPos holds the
// DPI, width and height the size of the record it marks, leftPos 0.
Saved MarkFor(const Saved& record, int dpi);

// The record as it stands at dpi: a size written with a matching mark in
// proportion to the density, any other as the device pixels it holds. The
// corner is a place on the desktop and stays as it is.
Saved AtDensity(const Saved& record, const Saved& mark, int dpi);

struct Placement {
  QRect normal;  // the window's geometry when not maximised
  bool maximised = false;
};

// The rules: a saved size that (nearly) fills its screen opens maximised,
// with the default size 10 pixels right of and below the saved corner as
// the normal geometry; a saved rectangle inside its screen is used as it
// is; anything else keeps the default size. A first start (nothing stored)
// opens maximised over the default size centred on the primary screen, and
// a saved corner on no screen now is moved to the centre of the primary
// screen before the rules apply, so the window never opens off-screen.
// defaultSize is the default size where the rules keep it.
Placement Compute(const Saved& saved, const QList<QRect>& screens, const QRect& primary,
                  const QSize& defaultSize = QSize(kDefaultWidth, kDefaultHeight));

}  // namespace windowgeometry

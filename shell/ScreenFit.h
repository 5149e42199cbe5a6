// Dialog sizes on screens of any size and density. The dialogs are laid out
// for 96 DPI and grow with the screen's density, once; whatever they ask,
// they never get larger than the available area of their screen, so every
// control stays within reach.
//
// Threads: GUI thread only.
#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace screenfit {

// The logical horizontal DPI of the widget's window over 96.
double Scale(const QWidget* widget);

// The available area (without panels) of the screen the widget's window is
// on; before its first showing, that of its parent's window.
QRect AvailableArea(const QWidget* widget);

// size, cut to the available area less the window's frame.
QSize Bounded(const QWidget* widget, const QSize& size);

}  // namespace screenfit

// Sizes on screens of any size and density.
//
// The scaling model of the whole program: the program scales, Qt does not.
// Qt's own high-DPI scaling stays off (device pixel ratio 1, one pixel is
// one device pixel); fonts follow the screen's logical DPI by themselves,
// and every length the program gives in pixels (dialog and window sizes,
// fixed widths, icon sizes, the about picture) is laid out for 96 DPI and
// multiplied by Scale() once, here. Pictures exist twice, drawn for 96 DPI
// and as "@2x" copies drawn at twice the pixels; Icon() and Picture() offer
// the copy that is sharp at the asked size. The editor's web view takes
// Scale() as its zoom factor, and the page's own controls take the page's
// font, so the zoom scales them once. A size that already follows the font
// (a label's or a button's size hint) is never multiplied again, and a
// size taken from a widget that has grown at this density is not scaled
// a second time.
//
// Whatever a window asks, it never gets larger than the available area of
// its screen, so every control stays within reach.
//
// Threads: GUI thread only.
#pragma once

#include <QIcon>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace screenfit {

// The logical horizontal DPI of the widget's window over 96.
double Scale(const QWidget* widget);

// A length or size laid out for 96 DPI, at the density of the widget's
// window.
int Scaled(const QWidget* widget, int length);
QSize Scaled(const QWidget* widget, const QSize& size);

// The other way: a size shown at the density of the widget's window, in
// 96-DPI pixels. Sizes the program keeps are kept so, and come back with
// Scaled() on whatever screen the program opens next.
QSize Unscaled(const QWidget* widget, const QSize& size);

// The available area (without panels) of the screen the widget's window is
// on; before its first showing, that of its parent's window.
QRect AvailableArea(const QWidget* widget);

// size, cut to the available area less the window's frame.
QSize Bounded(const QWidget* widget, const QSize& size);

// The picture at path with its "@2x" copy beside it (when there is one):
// Qt draws whichever is sharp at the size asked. Made at the first asking
// of a path; every later one shares it (the program's pictures are its
// resources, which never change).
QIcon Icon(const QString& path);

// The picture to draw at the widget's density: the "@2x" copy from 1.25 on
// (drawn smaller where it must be), else path itself.
QString Picture(const QWidget* widget, const QString& path);

}  // namespace screenfit

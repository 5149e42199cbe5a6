// The waiting spinner of the program's web views: a light ring with a darker
// quarter that moves on 15 degrees a frame.
#pragma once

#include <QtGlobal>

class QPixmap;

// The next frame's start angle: 15 degrees on, 345 wraps to 0.
int NextSpinnerAngle(int angle);

// One 72x72 frame, the dark quarter starting at angle degrees, drawn at the
// size it is shown (times the screen's pixel ratio). The frames are drawn
// once each and kept.
QPixmap SpinnerFrame(int angle, qreal devicePixelRatio = 1.0);

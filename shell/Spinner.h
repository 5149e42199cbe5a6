// The waiting spinner of the program's web views: a light ring with a darker
// quarter that moves on 15 degrees a frame.
#pragma once

class QPixmap;

// The next frame's start angle: 15 degrees on, 345 wraps to 0.
int NextSpinnerAngle(int angle);

// One 72x72 frame, the dark quarter starting at angle degrees.
QPixmap SpinnerFrame(int angle);

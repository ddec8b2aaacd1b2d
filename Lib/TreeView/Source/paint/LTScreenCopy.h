#pragma once
// A copy of what the screen shows, for the windows that draw themselves over it (the drag image
// and the hint's animation).

#include <QImage>
#include <QRect>

// The screen's pixels in `r` (screen coordinates) as a 32-bit image; black where nothing can be read.
QImage CopyScreenArea(const QRect& r);

#pragma once
// Screens and their visible frames (the area that panels and docks leave free).
#include <QPoint>
#include <QRect>

namespace platform {

struct Screens {
    // Used when the system reports no screen at all.
    static constexpr QRect noScreenFrame{0, 0, 1440, 900};

    // The visible frame of the first screen whose frame holds the point, else of the primary screen.
    static QRect visibleFrame(QPoint point);
    // The same for the point under the pointer.
    static QRect visibleFrameUnderPointer();
    // Keeps a rectangle of the given size at least `margin` inside the frame; when it does not
    // fit, its right edge and its top edge are the ones kept inside.
    static QPoint clampedOrigin(QPoint origin, QSize size, const QRect& frame, int margin);
};

}  // namespace platform

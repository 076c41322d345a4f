/*
 * Finds the usable area of a screen and fits a window's origin into it, in Qt's desktop
 * coordinates with y growing downwards.
 */
#include "platform/Screens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace platform {

QRect Screens::visibleFrame(QPoint point) {
    const auto screens = QGuiApplication::screens();
    for (QScreen* screen : screens) {
        if (screen->geometry().contains(point)) return screen->availableGeometry();
    }
    if (QScreen* primary = QGuiApplication::primaryScreen()) return primary->availableGeometry();
    return noScreenFrame;
}

QRect Screens::visibleFrameUnderPointer() { return visibleFrame(QCursor::pos()); }

// The later clamp wins. With a frame from 0 to 1000, margin 10 and width 300, x 900 becomes 690;
// width 1200 gives -210, which keeps the right edge at 990.
QPoint Screens::clampedOrigin(QPoint origin, QSize size, const QRect& frame, int margin) {
    // The right edge wins over the left one, the top edge over the bottom one.
    int x = std::max(origin.x(), frame.x() + margin);
    x = std::min(x, frame.x() + frame.width() - size.width() - margin);
    int y = std::min(origin.y(), frame.y() + frame.height() - size.height() - margin);
    y = std::max(y, frame.y() + margin);
    return {x, y};
}

}  // namespace platform

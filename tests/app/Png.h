#pragma once
// Pictures of windows as the screen shows them, over a backdrop, saved under build/png/ (or
// $QV_PNG_DIR, where scripts/render-pngs puts each scale's pictures). A picture is taken from
// the X server, not drawn by the widget, so it shows what a user sees: without a compositor,
// corners that are only painted clear come out black.
#include <QDir>
#include <QImage>
#include <QWidget>

#include "platform/Backdrop.h"

inline QString pngFolder() {
    // QUORVANE_BUNDLE is build/Quorvane.app; the pictures go beside it.
    const QString bundle = qEnvironmentVariable("QUORVANE_BUNDLE", "build/Quorvane.app");
    const QString folder = qEnvironmentVariable("QV_PNG_DIR", QDir(bundle).absoluteFilePath("../png"));
    QDir().mkpath(folder);
    return QDir::cleanPath(folder);
}

struct Picture {
    QImage image;    // device pixels
    QRect window;    // where the window is in the image
};

// Saves the screen around a shown window, with a border of backdrop.
inline Picture writePng(QWidget* window, const QString& name, int border = 24) {
    spinUntil([] { return false; }, 100);  // the last paint reaches the screen
    const QRect frame = window->frameGeometry();
    Picture picture{Backdrop::grab(frame.adjusted(-border, -border, border, border)), {}};
    const double pixels = picture.image.width() / double(frame.width() + 2 * border);
    picture.window = QRect(QPoint(int(border * pixels), int(border * pixels)), frame.size() * pixels);
    picture.image.save(pngFolder() + "/" + name + ".png");
    return picture;
}

// Whether each corner of the window shows the backdrop (as the pixels beside the window do),
// not black or the window's own colour.
inline bool roundCorners(const Picture& p) {
    const QRect w = p.window;
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 24;
    };
    const QPoint inside[] = {w.topLeft() + QPoint(1, 1), w.topRight() + QPoint(-1, 1), w.bottomLeft() + QPoint(1, -1),
                             w.bottomRight() + QPoint(-1, -1)};
    const QPoint outside[] = {w.topLeft() + QPoint(-3, -3), w.topRight() + QPoint(3, -3), w.bottomLeft() + QPoint(-3, 3),
                              w.bottomRight() + QPoint(3, 3)};
    for (int i = 0; i < 4; ++i)
        if (!near(p.image.pixelColor(inside[i]), p.image.pixelColor(outside[i]))) return false;
    return true;
}

#pragma once
// Pictures of windows as the screen shows them, over a backdrop, saved under build/png/ (or
// $QV_PNG_DIR, where scripts/render-pngs puts each scale's pictures). A picture is taken from
// the X server, not drawn by the widget, so it shows what a user sees: without a compositor,
// corners that are only painted clear come out black.
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QWidget>
#include <QWindow>

#include "platform/Backdrop.h"
#include "support/EventLoop.h"

inline QString pngFolder() {
    // QUORVANE_BUNDLE is build/Quorvane.app; the pictures go beside it.
    const QString bundle = qEnvironmentVariable("QUORVANE_BUNDLE", "build/Quorvane.app");
    const QString folder = qEnvironmentVariable("QV_PNG_DIR", QDir(bundle).absoluteFilePath("../png"));
    QDir().mkpath(folder);
    return QDir::cleanPath(folder);
}

struct Picture {
    QImage image;  // device pixels
    QRect window;  // where the window is in the image
};

// The window's frame once the window manager has framed it and it has stayed put for 100 ms: a
// window just shown is framed and placed a moment later, and a picture taken before that is
// shifted by its title bar.
inline QRect settledFrame(QWidget* window) {
    const Qt::WindowType type = window->windowType();
    const bool decorated = !window->windowFlags().testFlag(Qt::FramelessWindowHint) && type != Qt::Popup &&
                           type != Qt::ToolTip && type != Qt::SplashScreen;
    // The platform window's own frame: QWidget keeps a copy it updates only on some events.
    const auto current = [&] {
        return window->windowHandle() ? window->windowHandle()->frameGeometry() : window->frameGeometry();
    };
    const auto framed = [&] { return !decorated || current().size() != window->size(); };
    QElapsedTimer sinceChange, total;
    sinceChange.start();
    total.start();
    QRect frame = current();
    // Also lets the last paint reach the screen.
    while ((sinceChange.elapsed() < 100 || !framed()) && total.elapsed() < 2000) {
        spinUntil([] { return false; }, 20);
        if (current() == frame) continue;
        frame = current();
        sinceChange.restart();
    }
    return frame;
}

// Saves the screen around a shown window, with a border of backdrop.
inline Picture writePng(QWidget* window, const QString& name, int border = 24) {
    const QRect frame = settledFrame(window);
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
    const QPoint outside[] = {w.topLeft() + QPoint(-3, -3), w.topRight() + QPoint(3, -3),
                              w.bottomLeft() + QPoint(-3, 3), w.bottomRight() + QPoint(3, 3)};
    for (int i = 0; i < 4; ++i)
        if (!near(p.image.pixelColor(inside[i]), p.image.pixelColor(outside[i]))) return false;
    return true;
}

// The colour most pixels of the window have in the picture: its background as the screen shows it.
inline QColor mainColour(const Picture& p) {
    QHash<QRgb, int> counts;
    const QRect w = p.window.intersected(p.image.rect());
    for (int y = w.top(); y <= w.bottom(); y += 2)
        for (int x = w.left(); x <= w.right(); x += 2) ++counts[p.image.pixel(x, y) & 0xFFFFFF];
    QRgb most = 0;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value() > counts.value(most)) most = it.key();
    return QColor(most);
}

// Whether the window came out on screen in the look asked for: its main colour is a near-grey, light
// for the light look and dark (but not the black of an undrawn window) for the dark one; the
// backdrop's colours are neither.
inline bool drawnIn(const Picture& p, bool dark) {
    const QColor seen = mainColour(p);
    if (seen.hslSaturationF() > 0.1) return false;
    return dark ? seen.lightnessF() > 0.08 && seen.lightnessF() < 0.4 : seen.lightnessF() > 0.8;
}

#pragma once
// Writes what a window shows to a PNG file under build/png/, at twice the size, over a plain
// desktop-like backdrop so rounded and translucent edges can be seen.
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

inline QString pngFolder() {
    // QUORVANE_BUNDLE is build/Quorvane.app; the pictures go beside it.
    const QString bundle = qEnvironmentVariable("QUORVANE_BUNDLE", "build/Quorvane.app");
    const QString folder = QDir(bundle).absoluteFilePath("../png");
    QDir().mkpath(folder);
    return QDir::cleanPath(folder);
}

inline QString writePng(QWidget* window, const QString& name, int border = 24) {
    constexpr int scale = 2;
    window->ensurePolished();
    const QSize size = window->size() + QSize(2 * border, 2 * border);
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    QPainter painter(&image);
    QLinearGradient backdrop(0, 0, size.width(), size.height());
    backdrop.setColorAt(0, QColor(126, 148, 178));
    backdrop.setColorAt(1, QColor(196, 182, 160));
    painter.fillRect(QRect(QPoint(0, 0), size), backdrop);
    window->render(&painter, QPoint(border, border), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    painter.end();
    const QString path = pngFolder() + "/" + name + ".png";
    image.save(path);
    return path;
}

#pragma once
// A plain window under the panels, so a picture of the screen shows what a panel leaves
// uncovered (the bare X root is black, like the clear pixels of a window without a compositor).
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include "platform/FrontWindow.h"

class Backdrop : public QWidget {
public:
    // A gradient between two colours over an area (the visible frame, by default); shown before
    // the panels, so they come above it.
    explicit Backdrop(QColor from = QColor(126, 148, 178), QColor to = QColor(196, 182, 160), QRect area = {})
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), from_(from), to_(to) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setGeometry(area.isValid() ? area : QGuiApplication::primaryScreen()->availableGeometry());
        show();
        waitUntilOnScreen(*this);
    }

    // The screen as it is shown, in device pixels, for a rectangle in points.
    static QImage grab(const QRect& points) {
        QScreen* screen = QGuiApplication::primaryScreen();
        const QPoint origin = points.topLeft() - screen->geometry().topLeft();
        return screen->grabWindow(0, origin.x(), origin.y(), points.width(), points.height()).toImage();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, from_);
        gradient.setColorAt(1, to_);
        painter.fillRect(rect(), gradient);
    }

private:
    QColor from_, to_;
};

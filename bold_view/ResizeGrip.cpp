/*
 * Draws a corner grip and resizes the window it belongs to while it is dragged. The press records
 * the window's frame and the pointer, each move works out the size from those two, and the release
 * passes the size from before the drag to onDragEnd if the size has changed.
 */
#include "bold_view/ResizeGrip.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "platform/Screens.h"

ResizeGrip::ResizeGrip(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::SizeFDiagCursor);
    setFixedSize(16, 16);
}

void ResizeGrip::setStrokeColor(const QColor& colour) {
    stroke_ = colour;
    update();
}

void ResizeGrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(stroke_, 1.3, Qt::SolidLine, Qt::RoundCap));
    const double right = width(), bottom = height();
    for (double d : {5.0, 9.0, 13.0}) painter.drawLine(QPointF(right - d, bottom - 2), QPointF(right - 2, bottom - d));
}

void ResizeGrip::mousePressEvent(QMouseEvent* event) {
    startFrame_ = window() ? window()->geometry() : QRect();
    startMouse_ = event->globalPosition().toPoint();
    event->accept();
}

void ResizeGrip::mouseMoveEvent(QMouseEvent* event) {
    QWidget* panel = window();
    if (!panel || !(event->buttons() & Qt::LeftButton)) return;
    const QPoint pointer = event->globalPosition().toPoint();
    const QRect limit = platform::Screens::visibleFrame(startFrame_.center());
    const QSize minimum = panel->minimumSize();
    // Measured from the press in global coordinates, so clamped moves do not add up to drift: 400
    // wide and 30 to the right gives 430.
    int width = startFrame_.width() + (pointer.x() - startMouse_.x());
    // The screen limit is applied last and wins over the minimum. With the frame at x 1500 and the
    // visible area ending at 1920, the width stops at 420.
    width = std::min(std::max(width, minimum.width()), limit.x() + limit.width() - startFrame_.x());
    int height = startFrame_.height() + (pointer.y() - startMouse_.y());
    height = std::min(std::max(height, minimum.height()), limit.y() + limit.height() - startFrame_.y());
    panel->setGeometry(startFrame_.x(), startFrame_.y(), width, height);
}

void ResizeGrip::mouseReleaseEvent(QMouseEvent*) {
    if (window() && window()->size() != startFrame_.size() && onDragEnd) onDragEnd(startFrame_.size());
}

#pragma once
// The bottom-right handle of the reading panel: dragging it resizes the window with its
// top-left corner fixed, never moves it.
#include <QColor>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>

class ResizeGrip : public QWidget {
    Q_OBJECT
public:
    explicit ResizeGrip(QWidget* parent = nullptr);

    // A drag changed the window's size; called with the size before the drag.
    std::function<void(QSize)> onDragEnd;
    void setStrokeColor(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRect startFrame_;
    QPoint startMouse_;
    QColor stroke_{0, 0, 0, 66};
};

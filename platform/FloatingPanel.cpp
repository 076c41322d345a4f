#include "platform/FloatingPanel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "platform/DesktopManagers.h"

namespace platform {

namespace {
Qt::WindowFlags flagsFor(FloatingPanel::Focus focus) {
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    if (focus == FloatingPanel::Focus::never) flags |= Qt::WindowDoesNotAcceptFocus;
    return flags;
}
}  // namespace

FloatingPanel::FloatingPanel(Focus focus) : QWidget(nullptr, flagsFor(focus)), focus_(focus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    // Closing the last ordinary window may end the application even while a panel is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    if (focus == Focus::never) setFocusPolicy(Qt::NoFocus);
}

void FloatingPanel::orderFront() {
    show();
    raise();
}

// The opacity stays where the fade was stopped and the fade's completion is dropped; orderFront()
// does not reset it.
void FloatingPanel::orderOut() {
    stopFade();
    hide();
}

void FloatingPanel::makeKey() {
    if (focus_ != Focus::whenAsked) return;
    show();
    raise();
    activateWindow();
}

void FloatingPanel::setFloating(bool on) {
    // Changed on the native window, so a shown panel stays shown.
    if (QWindow* window = windowHandle())
        window->setFlag(Qt::WindowStaysOnTopHint, on);
    else
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
}

// A running fade would overwrite the new value at its next step.
void FloatingPanel::setAlpha(double alpha) {
    stopFade();
    setWindowOpacity(alpha);
}

void FloatingPanel::fade(double to, double seconds, std::function<void()> done, QEasingCurve curve) {
    stopFade();
    auto* animation = new QVariantAnimation(this);
    // Starts from the present opacity, so a fade that cuts in at 0.4 goes on from 0.4 without a
    // jump.
    animation->setStartValue(windowOpacity());
    animation->setEndValue(to);
    animation->setDuration(static_cast<int>(seconds * 1000));
    animation->setEasingCurve(curve);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setWindowOpacity(value.toDouble()); });
    connect(animation, &QVariantAnimation::finished, this, [this, done = std::move(done)] {
        if (done) done();
    });
    fading_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void FloatingPanel::stopFade() {
    if (!fading_) return;
    // Disconnected before the stop, so the old animation can no longer reach setWindowOpacity() or
    // done. It deletes itself once stopped, which empties the QPointer.
    fading_->disconnect(this);
    fading_->stop();
}

void FloatingPanel::setBackground(const QColor& color) {
    background_ = color;
    update();
}

void FloatingPanel::setCornerRadius(double radius) {
    cornerRadius_ = radius;
    updateShape();
    update();
}

QList<QRect> FloatingPanel::otherShownFrames() const {
    QList<QRect> frames;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible() && qobject_cast<FloatingPanel*>(window))
            frames.push_back(window->frameGeometry());
    return frames;
}

void FloatingPanel::showEvent(QShowEvent* event) {
    // Asked at every show: a compositing manager may have started or stopped since.
    updateShape();
    QWidget::showEvent(event);
}

void FloatingPanel::resizeEvent(QResizeEvent* event) {
    // The mask is cut for one size and must follow; the painted outline is worked out anew from
    // rect() at each paint.
    if (shaped_) updateShape();
    QWidget::resizeEvent(event);
}

QPainterPath FloatingPanel::roundedShape() const {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    return shape;
}

void FloatingPanel::updateShape() {
    shaped_ = cornerRadius_ > 0 && !DesktopManagers::compositing();
    if (shaped_)
        setMask(QRegion(roundedShape().toFillPolygon().toPolygon()));
    else
        clearMask();
}

void FloatingPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (shaped_) {
        // The shape does the rounding; without a compositor alpha means nothing, and soft
        // edges would darken towards black.
        QColor solid = background_;
        solid.setAlpha(255);
        painter.fillRect(rect(), solid);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedShape(), background_);
}

void FloatingPanel::mousePressEvent(QMouseEvent* event) {
    // With the pointer at (510, 320) and the panel at (500, 300) the offset is (10, 20); moving
    // the pointer to (560, 340) then puts the panel at (550, 320).
    if (movable_ && event->button() == Qt::LeftButton) dragOffset_ = event->globalPosition().toPoint() - pos();
    QWidget::mousePressEvent(event);
}

void FloatingPanel::mouseMoveEvent(QMouseEvent* event) {
    if (dragOffset_) move(event->globalPosition().toPoint() - *dragOffset_);
    QWidget::mouseMoveEvent(event);
}

void FloatingPanel::mouseReleaseEvent(QMouseEvent* event) {
    dragOffset_.reset();
    QWidget::mouseReleaseEvent(event);
}

}  // namespace platform

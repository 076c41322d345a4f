#include "platform/FloatingPanel.h"

#include <QPainter>
#include <QPainterPath>
#include <QWindow>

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
    setAttribute(Qt::WA_QuitOnClose, false);
    if (focus == Focus::never) setFocusPolicy(Qt::NoFocus);
}

void FloatingPanel::orderFront() {
    show();
    raise();
}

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
    if (QWindow* window = windowHandle()) window->setFlag(Qt::WindowStaysOnTopHint, on);
    else setWindowFlag(Qt::WindowStaysOnTopHint, on);
}

void FloatingPanel::setAlpha(double alpha) {
    stopFade();
    setWindowOpacity(alpha);
}

void FloatingPanel::fade(double to, double seconds, std::function<void()> done, QEasingCurve curve) {
    stopFade();
    auto* animation = new QVariantAnimation(this);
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
    fading_->disconnect(this);
    fading_->stop();
}

void FloatingPanel::setBackground(const QColor& color) {
    background_ = color;
    update();
}

void FloatingPanel::setCornerRadius(double radius) {
    cornerRadius_ = radius;
    update();
}

void FloatingPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    painter.fillPath(shape, background_);
}

}  // namespace platform

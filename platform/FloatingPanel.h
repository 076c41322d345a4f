#pragma once
// A frameless window that floats above others and shows without taking the focus from the
// application in front; its controls act on the first click. Panels paint their own rounded
// background, fade in and out, and are created once and shown again. Without a compositing
// manager the rounded corners are cut out of the window's shape, as clear pixels would show black.
#include <QColor>
#include <QEasingCurve>
#include <QList>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>

namespace platform {

class FloatingPanel : public QWidget {
    Q_OBJECT
public:
    enum class Focus {
        never,     // never takes the keyboard focus (chip, toast)
        whenAsked  // becomes the active window when makeKey() is called (reading panel)
    };
    explicit FloatingPanel(Focus focus = Focus::never);

    // Shows the panel on top, without activating it.
    void orderFront();
    // Hides the panel at once.
    void orderOut();
    // Activates the panel so it receives the keyboard (Focus::whenAsked only).
    void makeKey();
    // Above every normal window (true) or among them (false).
    void setFloating(bool on);

    double alpha() const { return windowOpacity(); }
    void setAlpha(double alpha);
    // Animates the alpha; a newer fade replaces this one and drops its completion.
    void fade(double to, double seconds, std::function<void()> done = {}, QEasingCurve curve = QEasingCurve::Linear);

    // A drag that starts on the panel itself (not on a control) moves the window.
    void setMovableByBackground(bool on) { movable_ = on; }

    void setBackground(const QColor& color);
    void setCornerRadius(double radius);

    // The frames of the floating panels on screen, this one left out.
    QList<QRect> otherShownFrames() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void stopFade();
    QPainterPath roundedShape() const;
    void updateShape();

    Focus focus_;
    QColor background_{Qt::transparent};
    double cornerRadius_ = 0;
    bool shaped_ = false;  // the corners are cut out of the window, not painted clear
    QPointer<QVariantAnimation> fading_;
    bool movable_ = false;
    std::optional<QPoint> dragOffset_;  // pointer position inside the window while dragging
};

}  // namespace platform

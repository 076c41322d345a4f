#pragma once
// A frameless window that floats above others and shows without taking the focus from the
// application in front; its controls act on the first click. Panels paint their own rounded
// background, fade in and out, and are created once and shown again.
#include <QColor>
#include <QEasingCurve>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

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
    void fade(double to, double seconds, std::function<void()> done = {},
              QEasingCurve curve = QEasingCurve::Linear);

    void setBackground(const QColor& color);
    void setCornerRadius(double radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void stopFade();

    Focus focus_;
    QColor background_{Qt::transparent};
    double cornerRadius_ = 0;
    QPointer<QVariantAnimation> fading_;
};

}  // namespace platform

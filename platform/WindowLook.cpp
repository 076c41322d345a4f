#include "platform/WindowLook.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QWindow>
#include <algorithm>

namespace platform::WindowLook {

namespace {

// The desktop's style, with a border that shows round an empty check box on a dark ground too
// (the style's own border is a shade darker than the ground, which on dark rows is black).
class Style : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (element != PE_IndicatorCheckBox || option->palette.color(QPalette::Window).lightness() >= 128) return;
        QColor edge = option->palette.color(QPalette::WindowText);
        edge.setAlphaF(option->state & State_Enabled ? 0.55f : 0.4f);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(edge, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        painter->restore();
    }
};

void useStyle() {
    static const bool used = [] {
        QApplication::setStyle(new Style);
        return true;
    }();
    Q_UNUSED(used);
}

// Secondary texts (subtitles, notes) of a disabled control fade as its title does.
void greySecondTexts(QPalette& p) {
    p.setColor(QPalette::Disabled, QPalette::PlaceholderText, p.color(QPalette::Disabled, QPalette::WindowText));
}

}  // namespace

QPalette palette(Look look) {
    QPalette p = QApplication::style()->standardPalette();
    if (!isDark(look)) {
        greySecondTexts(p);
        return p;
    }
    const QColor window(40, 40, 42), base(30, 30, 32), text(236, 236, 236);
    // Disabled controls keep the dark ground; only their text fades.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, window);
        p.setColor(group, QPalette::Button, QColor(58, 58, 60));
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::PlaceholderText, QColor(160, 160, 164));
        p.setColor(group, QPalette::Light, QColor(80, 80, 82));
        p.setColor(group, QPalette::Midlight, QColor(66, 66, 68));
        p.setColor(group, QPalette::Mid, QColor(52, 52, 54));
        p.setColor(group, QPalette::Dark, QColor(20, 20, 22));
        p.setColor(group, QPalette::Shadow, Qt::black);
        p.setColor(group, QPalette::Highlight, QColor(38, 110, 200));
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::Link, QColor(100, 160, 255));
    }
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 124));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 124));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 124));
    greySecondTexts(p);
    return p;
}

QFont sized(QFont font, double pixels, QFont::Weight weight) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    font.setPointSizeF(pixels * 72.0 / dpi);
    font.setWeight(weight);
    return font;
}

QSize roomOnScreen(const QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    // The window manager's frame once the window has been shown; before, room for a title bar.
    QMargins frame = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    if (frame.isNull()) frame = QMargins(4, 32, 4, 4);
    const int side = std::max(frame.left(), frame.right()), edge = std::max(frame.top(), frame.bottom());
    return screen->availableGeometry().size() - QSize(2 * side, 2 * edge);
}

void keepOnScreen(QWidget* window) {
    if (!window->isVisible() || !window->screen()) return;
    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    const QPoint at(std::clamp(frame.x(), area.x(), std::max(area.x(), area.x() + area.width() - frame.width())),
                    std::clamp(frame.y(), area.y(), std::max(area.y(), area.y() + area.height() - frame.height())));
    if (at != frame.topLeft()) window->move(at);
}

void follow(QWidget* window) {
    useStyle();
    window->setPalette(palette(Appearance::shared().look()));
    QObject::connect(&Appearance::shared(), &Appearance::changed, window,
                     [window] { window->setPalette(palette(Appearance::shared().look())); });
}

void followInApplication() {
    static const bool following = [] {
        useStyle();
        QApplication::setPalette(palette(Appearance::shared().look()));
        QObject::connect(&Appearance::shared(), &Appearance::changed, qApp, [] {
            QApplication::setPalette(palette(Appearance::shared().look()));
            // Qt does not tell every window (the tray menu kept its old look): each is told here.
            for (QWidget* window : QApplication::topLevelWidgets()) {
                QEvent change(QEvent::ApplicationPaletteChange);
                QCoreApplication::sendEvent(window, &change);
            }
        });
        return true;
    }();
    Q_UNUSED(following);
}

}  // namespace platform::WindowLook

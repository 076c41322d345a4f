/*
 * Builds the light or dark palette and keeps a window in step with the desktop's look. follow()
 * applies palette() once and again on each change signal.
 */
#include "platform/WindowLook.h"

#include <QApplication>
#include <QStyle>

namespace platform::WindowLook {

QPalette palette(Look look) {
    // Starts from the style's own palette, which is the whole answer for a light look. In the dark
    // one, roles not set below, such as LinkVisited, keep the style's colours.
    QPalette p = QApplication::style()->standardPalette();
    if (!isDark(look)) return p;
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
    // Must follow the loop, which gives the disabled group the bright text too: 236 there becomes
    // 120 here, while the backgrounds stay.
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 124));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 124));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 124));
    return p;
}

void follow(QWidget* window) {
    window->setPalette(palette(Appearance::system().look()));
    // Passing the window as context ends the connection when the window is destroyed, so the
    // captured pointer isn't used after that. The look is read afresh at each change.
    QObject::connect(&Appearance::system(), &Appearance::changed, window,
                     [window] { window->setPalette(palette(Appearance::system().look())); });
}

}  // namespace platform::WindowLook

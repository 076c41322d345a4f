#include "onboarding/WelcomeLook.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>

#include "platform/Appearance.h"
#include "platform/Symbols.h"
#include "platform/WindowLook.h"

namespace WelcomeLook {

const Colors& colors() {
    static const Colors light{QColor(236, 236, 236), QColor(255, 255, 255), QColor(255, 255, 255),
                              QColor(0, 0, 0, 217),  QColor(0, 0, 0, 128),  QColor(0, 0, 0, 26),
                              QColor(52, 199, 89),   QColor(255, 255, 255), QColor(230, 230, 230)};
    static const Colors dark{QColor(50, 50, 50),         QColor(30, 30, 30),         QColor(30, 30, 30),
                             QColor(255, 255, 255, 217), QColor(255, 255, 255, 140), QColor(255, 255, 255, 26),
                             QColor(48, 209, 88),        QColor(101, 101, 101),      QColor(125, 125, 125)};
    return platform::Appearance::shared().isDark() ? dark : light;
}

QColor faded(QColor color, double opacity) {
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

QString css(const QColor& color) {
    return QString("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

QFont typeface(double pixels, QFont::Weight weight) { return platform::WindowLook::sized(QFont(), pixels, weight); }

QFont typeface(Style style) {
    switch (style) {
    case Style::title3: return typeface(15);
    case Style::callout: return typeface(12);
    case Style::caption: return typeface(10);
    case Style::headline: return typeface(13, QFont::DemiBold);
    case Style::body: return typeface(13);
    }
    return typeface(13);
}

QLabel* label(const QString& text, const QFont& face, const QColor& color, bool wraps) {
    auto* made = new QLabel(text);
    made->setFont(face);
    QPalette palette = made->palette();
    palette.setColor(QPalette::WindowText, color);
    made->setPalette(palette);
    made->setWordWrap(wraps);
    return made;
}

double pixelRatio() { return qApp->devicePixelRatio(); }

QPixmap symbolImage(const QString& name, double pointSize, const QColor& tint) {
    return platform::Symbols::image(name, pointSize, QFont::Normal, tint, pixelRatio());
}

QLabel* symbol(const QString& name, double pointSize, const QColor& tint) {
    auto* made = new QLabel;
    made->setPixmap(symbolImage(name, pointSize, tint));
    return made;
}

QVBoxLayout* column(QWidget* owner, QMargins margins) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    return layout;
}

void add(QVBoxLayout* layout, int spaceAbove, QWidget* widget, Qt::Alignment alignment) {
    if (spaceAbove > 0) layout->addSpacing(spaceAbove);
    layout->addWidget(widget, 0, alignment);
}

}  // namespace WelcomeLook

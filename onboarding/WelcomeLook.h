#pragma once
// The welcome window's look: its colours for the desktop's look, its type sizes, and the makers
// of its labels, symbols and columns. Main thread only.
#include <QColor>
#include <QFont>
#include <QMargins>
#include <QPixmap>
#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace WelcomeLook {

// The platform colours the window is drawn in, for the desktop's look.
struct Colors {
    QColor window, control, text, label, secondary, quaternary, green, button, buttonDown;
};
const Colors& colors();

QColor faded(QColor color, double opacity);
QString css(const QColor& color);

// The text styles of the layout, in pixels.
enum class Style { title3, callout, caption, headline, body };
QFont typeface(double pixels, QFont::Weight weight = QFont::Normal);
QFont typeface(Style style);

QLabel* label(const QString& text, const QFont& face, const QColor& color, bool wraps = false);

// Images are drawn for the sharpest screen, before the window knows which one it is on.
double pixelRatio();
QPixmap symbolImage(const QString& name, double pointSize, const QColor& tint);
QLabel* symbol(const QString& name, double pointSize, const QColor& tint);

// A column without spacing of its own, and a widget put in it under a space.
QVBoxLayout* column(QWidget* owner, QMargins margins = {});
void add(QVBoxLayout* layout, int spaceAbove, QWidget* widget, Qt::Alignment alignment = {});

}  // namespace WelcomeLook

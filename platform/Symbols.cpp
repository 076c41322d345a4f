#include "platform/Symbols.h"

#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <array>
#include <cmath>
#include <functional>

namespace platform {

namespace {

struct Pen {
    QPainter& painter;
    QRectF box;     // the square the symbol is drawn in
    double stroke;  // line width for the weight
    QColor colour;
    int litLayer;  // -1: every layer at full colour

    // Maps unit coordinates to the box, y growing downwards: in a box 20 wide starting at 1, x 0.5
    // gives 11.
    QPointF at(double x, double y) const { return {box.left() + x * box.width(), box.top() + y * box.height()}; }
    // Layers other than the lit one keep 35% of the colour's own alpha, so a tint at 0.8 drops to
    // 0.28.
    QColor layer(int index) const {
        QColor c = colour;
        if (litLayer >= 0 && index != litLayer) c.setAlphaF(c.alphaF() * 0.35);
        return c;
    }
    void line(QPointF a, QPointF b, const QColor& c, double width) const {
        painter.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawLine(a, b);
    }
    // The outline in the same colour rounds the corners and widens the shape by 0.3 of a stroke on
    // each side.
    void fill(const QPolygonF& shape) const {
        painter.setPen(QPen(colour, stroke * 0.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(colour);
        painter.drawPolygon(shape);
    }
};

using Draw = std::function<void(const Pen&)>;

// Bar heights as fractions of the box. Their number is also the layer count that SymbolView steps
// through.
constexpr std::array<double, 5> waveHeights{0.3, 0.62, 0.95, 0.55, 0.3};

void waveform(const Pen& p) {
    // Bar centres lie 0.21 of the width apart, so the cap at 0.12 keeps heavy weights from closing
    // the gaps.
    const double width = std::min(p.stroke, p.box.width() * 0.12);
    for (size_t i = 0; i < waveHeights.size(); ++i) {
        // Spreads the centres evenly from 0.08 to 0.92; the middle bar, index 2, lands on 0.5.
        const double x = 0.08 + 0.84 * static_cast<double>(i) / (waveHeights.size() - 1);
        const double h = waveHeights[i] / 2;
        p.line(p.at(x, 0.5 - h), p.at(x, 0.5 + h), p.layer(static_cast<int>(i)), width);
    }
}

void play(const Pen& p) { p.fill({p.at(0.25, 0.12), p.at(0.88, 0.5), p.at(0.25, 0.88)}); }

void pause(const Pen& p) {
    const QColor c = p.colour;
    p.painter.setPen(Qt::NoPen);
    p.painter.setBrush(c);
    // The bars span 0.2 to 0.42 and 0.58 to 0.8, which is symmetric about the middle.
    for (double x : {0.2, 0.58}) {
        QRectF bar(p.at(x, 0.14), p.at(x + 0.22, 0.86));
        p.painter.drawRoundedRect(bar, bar.width() * 0.25, bar.width() * 0.25);
    }
}

void backward(const Pen& p) {
    p.fill({p.at(0.5, 0.2), p.at(0.06, 0.5), p.at(0.5, 0.8)});
    p.fill({p.at(0.94, 0.2), p.at(0.5, 0.5), p.at(0.94, 0.8)});
}

void forward(const Pen& p) {
    p.fill({p.at(0.06, 0.2), p.at(0.5, 0.5), p.at(0.06, 0.8)});
    p.fill({p.at(0.5, 0.2), p.at(0.94, 0.5), p.at(0.5, 0.8)});
}

void xmark(const Pen& p) {
    p.line(p.at(0.2, 0.2), p.at(0.8, 0.8), p.colour, p.stroke);
    p.line(p.at(0.8, 0.2), p.at(0.2, 0.8), p.colour, p.stroke);
}

void counterclockwise(const Pen& p) {
    const QRectF ring(p.at(0.15, 0.15), p.at(0.85, 0.85));
    p.painter.setPen(QPen(p.colour, p.stroke, Qt::SolidLine, Qt::RoundCap));
    p.painter.setBrush(Qt::NoBrush);
    // Qt counts in sixteenths of a degree, counterclockwise from three o'clock: the arc runs from
    // 100 to 390 degrees and leaves a gap of 70 at the upper right.
    p.painter.drawArc(ring, 100 * 16, 290 * 16);
    // The arrow head at the arc's start, pointing left.
    const QPointF tip = p.at(0.5 - 0.35 * std::cos(80 * M_PI / 180) - 0.02, 0.15);
    // The x of tip comes to 0.5 - 0.35 * 0.174 - 0.02, about 0.42, just left of where the arc
    // starts. The offsets are fractions of the box, so the head scales with it.
    p.fill({tip + QPointF(-p.box.width() * 0.16, 0), tip + QPointF(p.box.width() * 0.06, -p.box.height() * 0.14),
            tip + QPointF(p.box.width() * 0.06, p.box.height() * 0.14)});
}

void letterA(const Pen& p, double scale) {
    QFont font = p.painter.font();
    // A pixel size ties the letter to the box whatever the screen's resolution; Qt rejects a size
    // of 0, hence the minimum of 1.
    font.setPixelSize(std::max(1, static_cast<int>(p.box.height() * scale)));
    font.setBold(true);
    p.painter.setFont(font);
    p.painter.setPen(p.colour);
    p.painter.drawText(p.box, Qt::AlignCenter, QStringLiteral("A"));
}

void circle(const Pen& p) {
    p.painter.setPen(QPen(p.colour, p.stroke));
    p.painter.setBrush(Qt::NoBrush);
    p.painter.drawEllipse(QRectF(p.at(0.1, 0.1), p.at(0.9, 0.9)));
}

// The colour is a parameter of its own because checkCircleFill cuts the tick out instead of
// painting it.
void check(const Pen& p, const QColor& c) {
    QPainterPath tick;
    tick.moveTo(p.at(0.3, 0.52));
    tick.lineTo(p.at(0.45, 0.67));
    tick.lineTo(p.at(0.71, 0.36));
    p.painter.setPen(QPen(c, p.stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.painter.setBrush(Qt::NoBrush);
    p.painter.drawPath(tick);
}

void checkCircleFill(const Pen& p) {
    p.painter.setPen(Qt::NoPen);
    p.painter.setBrush(p.colour);
    p.painter.drawEllipse(QRectF(p.at(0.06, 0.06), p.at(0.94, 0.94)));
    // Clear makes the pixels under the tick transparent whatever its colour, so the background
    // shows through. This relies on painting into a pixmap with alpha, as layered does, and the
    // mode must be set back afterwards.
    p.painter.setCompositionMode(QPainter::CompositionMode_Clear);
    check(p, Qt::black);
    p.painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void checkCircle(const Pen& p) {
    circle(p);
    check(p, p.colour);
}

void triangle(const Pen& p, bool filled) {
    const QPolygonF shape{p.at(0.5, 0.1), p.at(0.94, 0.88), p.at(0.06, 0.88)};
    if (filled)
        p.fill(shape);
    else {
        p.painter.setPen(QPen(p.colour, p.stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.painter.setBrush(Qt::NoBrush);
        p.painter.drawPolygon(shape);
    }
    if (filled) p.painter.setCompositionMode(QPainter::CompositionMode_Clear);
    const QColor mark = filled ? QColor(Qt::black) : p.colour;
    p.line(p.at(0.5, 0.4), p.at(0.5, 0.6), mark, p.stroke);
    p.line(p.at(0.5, 0.75), p.at(0.5, 0.75), mark, p.stroke * 1.1);
    p.painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// The theme's information icon is a bulb in Adwaita: a failure needs its exclamation mark.
void exclamationCircle(const Pen& p) {
    circle(p);
    p.line(p.at(0.5, 0.3), p.at(0.5, 0.56), p.colour, p.stroke);
    p.line(p.at(0.5, 0.71), p.at(0.5, 0.71), p.colour, p.stroke * 1.1);
}

// A screen's outline with its menu bar along the top.
void menubarRectangle(const Pen& p) {
    const QRectF screen(p.at(0.06, 0.2), p.at(0.94, 0.8));
    const double radius = screen.height() * 0.14;
    p.painter.setPen(QPen(p.colour, p.stroke));
    p.painter.setBrush(Qt::NoBrush);
    p.painter.drawRoundedRect(screen, radius, radius);
    p.painter.setPen(Qt::NoPen);
    p.painter.setBrush(p.colour);
    QPainterPath bar;
    bar.addRoundedRect(screen, radius, radius);
    p.painter.drawPath(bar.intersected([&] {
        QPainterPath top;
        top.addRect(QRectF(screen.topLeft(), QPointF(screen.right(), screen.top() + screen.height() * 0.28)));
        return top;
    }()));
}

const QHash<QString, Draw>& drawn() {
    static const QHash<QString, Draw> table{
        {"waveform", waveform},
        {"play.fill", play},
        {"pause.fill", pause},
        {"backward.fill", backward},
        {"forward.fill", forward},
        {"xmark", xmark},
        {"arrow.counterclockwise", counterclockwise},
        {"textformat.size.smaller", [](const Pen& p) { letterA(p, 0.62); }},
        {"textformat.size.larger", [](const Pen& p) { letterA(p, 0.95); }},
        {"circle", circle},
        {"checkmark.circle", checkCircle},
        {"checkmark.circle.fill", checkCircleFill},
        {"exclamationmark.circle", exclamationCircle},
        {"exclamationmark.triangle", [](const Pen& p) { triangle(p, false); }},
        {"exclamationmark.triangle.fill", [](const Pen& p) { triangle(p, true); }},
        {"menubar.rectangle", menubarRectangle},
    };
    return table;
}

// Symbols that come from the icon theme (freedesktop naming).
const QHash<QString, QString>& themed() {
    static const QHash<QString, QString> table{
        {"bookmark", "user-bookmarks-symbolic"},
        {"bookmark.slash", "edit-delete-symbolic"},
        {"gearshape", "preferences-system-symbolic"},
        {"keyboard", "input-keyboard-symbolic"},
        {"text.cursor", "insert-text-symbolic"},
        {"trash", "user-trash-symbolic"},
        {"magnifyingglass", "edit-find-symbolic"},
        {"lock", "changes-prevent-symbolic"},
        {"doc.on.clipboard", "edit-paste-symbolic"},
        {"arrow.triangle.2.circlepath", "view-refresh-symbolic"},
        {"arrow.right", "go-next-symbolic"},
        {"pencil", "document-edit-symbolic"},
        {"minus.circle", "list-remove-symbolic"},
        {"chevron.right", "go-next-symbolic"},
        {"arrow.down.circle", "folder-download-symbolic"},
        {"arrow.down.app", "system-software-install-symbolic"},
        {"ellipsis", "view-more-symbolic"},
        {"pause.circle", "media-playback-pause-symbolic"},
        {"text.badge.xmark", "edit-clear-symbolic"},
        {"bold", "format-text-bold-symbolic"},
    };
    return table;
}

// For 18 points the base is 2, giving 2.5 from DemiBold and 2.9 from Bold. Bold must be tested
// first, since it passes the other test as well.
double strokeFor(double pointSize, QFont::Weight weight) {
    const double base = pointSize / 9.0;
    if (weight >= QFont::Bold) return base * 1.45;
    if (weight >= QFont::DemiBold) return base * 1.25;
    return base;
}

}  // namespace

// Leaves room around the point size and rounds up to whole units: 11 points give 14.3, so 15.
int Symbols::side(double pointSize) { return static_cast<int>(std::ceil(pointSize * 1.3)); }

// At least 1 for any name, known or not, because SymbolView takes a remainder by it.
int Symbols::layers(const QString& name) { return name == "waveform" ? static_cast<int>(waveHeights.size()) : 1; }

QPixmap Symbols::image(const QString& name, double pointSize, QFont::Weight weight, const QColor& tint,
                       double devicePixelRatio) {
    return layered(name, pointSize, weight, tint, -1, devicePixelRatio);
}

QPixmap Symbols::layered(const QString& name, double pointSize, QFont::Weight weight, const QColor& tint, int litLayer,
                         double devicePixelRatio) {
    const int s = side(pointSize);
    const int pixels = static_cast<int>(std::ceil(s * devicePixelRatio));
    if (auto draw = drawn().find(name); draw != drawn().end()) {
        QPixmap pixmap(pixels, pixels);
        pixmap.setDevicePixelRatio(devicePixelRatio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const double inset = strokeFor(pointSize, weight) / 2;
        (*draw)(Pen{painter, QRectF(0, 0, s, s).adjusted(inset, inset, -inset, -inset), strokeFor(pointSize, weight),
                    tint, litLayer});
        return pixmap;
    }
    const auto themeName = themed().find(name);
    if (themeName == themed().end()) return {};
    // Without a desktop theme Qt only knows hicolor, which has no symbolic icons.
    static const bool themeSet = [] {
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == "hicolor")
            QIcon::setFallbackThemeName("Adwaita");
        return true;
    }();
    Q_UNUSED(themeSet);
    const QIcon icon = QIcon::fromTheme(*themeName);
    if (icon.isNull()) return {};
    QPixmap pixmap = icon.pixmap(QSize(s, s), devicePixelRatio);
    // Symbolic icons are one colour: repaint it in the tint.
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), tint);
    return pixmap;
}

SymbolView::SymbolView(QWidget* parent) : QWidget(parent) {
    // Five layers at 140 ms each make one round of the waveform last 0.7 seconds.
    timer_.setInterval(140);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Runs 0 to 4 and back to 0 for the waveform. A symbol with one layer stays at 0, at full
        // colour, though it is still repainted.
        litLayer_ = (litLayer_ + 1) % Symbols::layers(name_);
        update();
    });
}

void SymbolView::setSymbol(const QString& name, double pointSize, QFont::Weight weight, const QColor& tint) {
    name_ = name;
    pointSize_ = pointSize;
    weight_ = weight;
    tint_ = tint;
    // The size hint follows the point size, so the layout has to hear of the change as well as the
    // painting.
    updateGeometry();
    update();
}

// Turning it on again while it runs starts over from the first layer; turning it off brings every
// layer back to full colour.
void SymbolView::setVariableColor(bool on) {
    if (on) {
        litLayer_ = 0;
        timer_.start();
    } else {
        timer_.stop();
        litLayer_ = -1;
    }
    update();
}

void SymbolView::setOpacity(double opacity) {
    opacity_ = opacity;
    update();
}

QSize SymbolView::sizeHint() const { return {Symbols::side(pointSize_), Symbols::side(pointSize_)}; }

void SymbolView::paintEvent(QPaintEvent*) {
    // Rendered anew for each paint at the widget's current pixel ratio, so the setters have no
    // cached image to drop.
    const QPixmap pixmap = Symbols::layered(name_, pointSize_, weight_, tint_, litLayer_, devicePixelRatioF());
    if (pixmap.isNull()) return;
    QPainter painter(this);
    painter.setOpacity(opacity_);
    // Measured from the pixmap and not from the size hint, because a theme icon may come smaller
    // than asked for and must still be centred.
    const QSize logical = pixmap.deviceIndependentSize().toSize();
    painter.drawPixmap(QPoint((width() - logical.width()) / 2, (height() - logical.height()) / 2), pixmap);
}

}  // namespace platform

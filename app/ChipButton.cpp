/*
 * Draws two borderless controls by hand, a push button and a combo box, that work the same way:
 * event handlers store a colour in layer_ and request a repaint, and paintEvent lays that colour
 * down as a pill before drawing the content over it. Entering and leaving go through setHover,
 * while a press stores the brighter colour directly. Once a press or an open list ends, the real
 * pointer position decides between hover and rest. Mouse handlers still call the Qt base class,
 * which keeps clicks and the list working; paintEvent does not, so no native frame appears.
 */
#include "app/ChipButton.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
const QColor hoverColor = QColor::fromRgbF(1, 1, 1, 0.24f);
const QColor pressedColor = QColor::fromRgbF(1, 1, 1, 0.32f);

// The radius is half the height, so a 30 by 30 control gets a circle of radius 15. The painter
// ends on return, before paintEvent opens its own on the same widget; Qt allows one active painter
// per widget.
void paintPill(QWidget* control, const QColor& colour) {
    if (colour.alpha() == 0) return;
    QPainter painter(control);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(control->rect());
    QPainterPath pill;
    pill.addRoundedRect(area, area.height() / 2, area.height() / 2);
    painter.fillPath(pill, colour);
}

bool pointerInside(QWidget* control) { return control->rect().contains(control->mapFromGlobal(QCursor::pos())); }
}  // namespace

ChipButton::ChipButton(QWidget* parent) : QPushButton(parent) {
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
}

void ChipButton::setHover(bool on) {
    // restingColor is read here alone, so a new value shows only after the next setHover(false).
    layer_ = on ? hoverColor : restingColor;
    update();
}

QSize ChipButton::sizeHint() const {
    // A missing icon gives QSize(), which is -1 by -1, so the text wins both maxima. Icon and text
    // are centred over each other, hence the larger of the two and not their sum.
    const QSize image = icon().isNull() ? QSize() : iconSize();
    const int textWidth = text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(text());
    return {std::max(image.width(), textWidth), std::max(image.height(), fontMetrics().height())};
}

void ChipButton::enterEvent(QEnterEvent* event) {
    setHover(true);
    QPushButton::enterEvent(event);
}

void ChipButton::leaveEvent(QEvent* event) {
    setHover(false);
    QPushButton::leaveEvent(event);
}

void ChipButton::mousePressEvent(QMouseEvent* event) {
    layer_ = pressedColor;
    update();
    QPushButton::mousePressEvent(event);
}

void ChipButton::mouseReleaseEvent(QMouseEvent* event) {
    // The base class emits clicked in this call, so the slots run while the pressed colour is
    // still stored. A release after dragging off the button goes to rest, not hover.
    QPushButton::mouseReleaseEvent(event);
    setHover(pointerInside(this));
}

void ChipButton::paintEvent(QPaintEvent*) {
    paintPill(this, layer_);
    QPainter painter(this);
    painter.setOpacity(isEnabled() ? 1.0 : 0.35);
    if (!icon().isNull()) {
        const QPixmap image = icon().pixmap(iconSize(), devicePixelRatioF());
        // The pixmap holds device pixels: 60 across at ratio 2 is 30 logical, which centres at x =
        // 0 in a 30 wide button. Using 60 would put it at -15.
        const QSize logical = image.deviceIndependentSize().toSize();
        painter.drawPixmap(QPoint((width() - logical.width()) / 2, (height() - logical.height()) / 2), image);
    }
    if (!text().isEmpty()) {
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
}

ChipPopUp::ChipPopUp(QWidget* parent) : QComboBox(parent) {
    setFocusPolicy(Qt::NoFocus);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

void ChipPopUp::setHover(bool on) {
    layer_ = on ? hoverColor : QColor(Qt::transparent);
    update();
}

QSize ChipPopUp::sizeHint() const {
    // Room for the widest title and the small arrows, as a borderless pop-up button has.
    int widest = 0;
    for (int i = 0; i < count(); ++i) widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(i)));
    const QSize platform(widest + 30, fontMetrics().height() + 4);
    // A widest title of 60 gives 60 + 30 + 4 = 94. paintEvent takes 8 + 16 off that, leaving 70,
    // so the title is not elided at this width.
    return {platform.width() + 4, std::max(platform.height(), 24)};
}

QPointF ChipPopUp::arrowsCentre() const {
    // Left inset, title, a gap of 6 and half the arrows' width. With a title of 80 in a control 60
    // wide, 96.5 is capped to 50, inside the 16 that paintEvent keeps free of text on the right.
    const double afterTitle = 8 + fontMetrics().horizontalAdvance(currentText()) + 6 + 2.5;
    return {std::min(afterTitle, width() - 10.0), height() / 2.0};
}

void ChipPopUp::enterEvent(QEnterEvent* event) {
    setHover(true);
    QComboBox::enterEvent(event);
}

void ChipPopUp::leaveEvent(QEvent* event) {
    setHover(false);
    QComboBox::leaveEvent(event);
}

void ChipPopUp::mousePressEvent(QMouseEvent* event) {
    layer_ = pressedColor;
    update();
    QComboBox::mousePressEvent(event);
}

void ChipPopUp::hidePopup() {
    // The pressed colour ends here, as this class has no release handler of its own. No mouse
    // event is at hand, which is why the pointer is looked up globally.
    QComboBox::hidePopup();
    setHover(pointerInside(this));
}

void ChipPopUp::paintEvent(QPaintEvent*) {
    paintPill(this, layer_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.setFont(font());
    const QRect area = rect().adjusted(8, 0, -16, 0);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(currentText(), Qt::ElideRight, area.width()));
    // The up-and-down arrows of a pop-up button.
    const QPointF c = arrowsCentre();
    painter.setPen(QPen(palette().color(QPalette::ButtonText), 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF{c + QPointF(-2.5, -1.5), c + QPointF(0, -4), c + QPointF(2.5, -1.5)});
    painter.drawPolyline(QPolygonF{c + QPointF(-2.5, 1.5), c + QPointF(0, 4), c + QPointF(2.5, 1.5)});
}

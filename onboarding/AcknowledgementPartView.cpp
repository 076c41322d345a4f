/*
 * Draws a component's row and shows or hides its notices beneath it. A click reaches
 * AcknowledgementPartView::toggle, which flips the button's open state and then makes the notices'
 * visibility follow it. That state lives in the button alone: painting, the accessible interface
 * and the view all read it from there. Notice widgets are made on the first opening and afterwards
 * only hidden or shown.
 */
#include "onboarding/AcknowledgementPartView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "platform/WindowLook.h"

namespace {

constexpr int rowPadding = 9;
constexpr int gap = 8;
constexpr int chevronSize = 10;
// The least space left between the name and the licence before the licence is shortened.
constexpr int minimumSpacer = 12;
// Kept clear at both ends, so the keyboard's ring touches neither the chevron nor the licence.
constexpr int ringRoom = 6;

QString hint(bool open) { return open ? "Hides the license text" : "Shows the license text"; }

// Screen readers hear the row as "name, licence", whether it is open, and what pressing it does.
class RowAccessible : public QAccessibleWidget {
public:
    explicit RowAccessible(AcknowledgementRowButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text kind) const override {
        const bool open = row()->isOpen();
        switch (kind) {
        case QAccessible::Value: return open ? "Expanded" : "Collapsed";
        case QAccessible::Description: return hint(open);
        default: return QAccessibleWidget::text(kind);
        }
    }
    // Both flags are given along with expandable, so exactly one of expanded and collapsed is set
    // at any time.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = row()->isOpen();
        state.collapsed = !row()->isOpen();
        return state;
    }

private:
    // The cast holds because rowAccessible, the one place that makes this interface, checks the
    // class name first.
    AcknowledgementRowButton* row() const { return static_cast<AcknowledgementRowButton*>(widget()); }
};

// Qt passes the meta-object's class name, so the literal has to change with the class, or rows
// fall back to the plain button interface. Returning null leaves other objects to the other
// factories.
QAccessibleInterface* rowAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("AcknowledgementRowButton") && object->isWidgetType())
        return new RowAccessible(static_cast<AcknowledgementRowButton*>(object));
    return nullptr;
}

// A notice as a selectable monospaced block on a faint rounded ground.
class NoticeBlock : public QLabel {
public:
    explicit NoticeBlock(const QString& text) : QLabel(text) {
        setFont(platform::WindowLook::sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), 11));
        // Notices are shown literally: automatic detection could take angle brackets in a licence
        // for markup.
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setContentsMargins(12, 12, 12, 12);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A twentieth of the text colour, so the ground follows light and dark palettes alike.
        QColor ground = palette().color(QPalette::WindowText);
        ground.setAlphaF(0.05);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(shape, ground);
        // The painter must be finished before QLabel opens its own on the same widget; the text
        // then lands on top of the ground.
        painter.end();
        QLabel::paintEvent(event);
    }
};

}  // namespace

// Keeps a reference to the part, not a copy, so the caller's part has to stay in place for as long
// as the row is measured or painted.
AcknowledgementRowButton::AcknowledgementRowButton(const AcknowledgementPart& part, QWidget* parent)
    : QAbstractButton(parent), part_(part) {
    // A static's initialiser runs once, so the factory is installed with the first row and not
    // again for later ones. The comma supplies a value, as installFactory returns none.
    static const bool installed = (QAccessible::installFactory(rowAccessible), true);
    (void)installed;
    setAccessibleName(part.name + ", " + part.license);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The new state is stored before the event goes out, because a screen reader may answer by
// querying state() at once.
void AcknowledgementRowButton::setOpen(bool open) {
    open_ = open;
    // The event carries which flags changed, not their new values. Opening or closing flips both,
    // hence both are set here.
    QAccessibleStateChangeEvent change(this, [] {
        QAccessible::State s;
        s.expanded = s.collapsed = true;
        return s;
    }());
    QAccessible::updateAccessibility(&change);
    update();
}

QSize AcknowledgementRowButton::sizeHint() const {
    // The 200 pixels are an allowance for the chevron, the gaps and the licence, which can shrink.
    // The height is binding under the fixed vertical policy: a 16-pixel font gives 16 + 2 · 9 =
    // 34.
    return {fontMetrics().horizontalAdvance(part_.name) + 200, fontMetrics().height() + 2 * rowPadding};
}

void AcknowledgementRowButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics = fontMetrics();
    const int baseline = rowPadding + metrics.ascent();
    const QColor secondary = palette().color(QPalette::PlaceholderText);

    // The chevron points right while closed, down while open.
    const QPointF centre(ringRoom + chevronSize / 2.0, baseline - metrics.xHeight() / 2.0);
    painter.save();
    painter.translate(centre);
    // With y pointing down, 90 degrees turns clockwise: the tip at (2, 0) moves to (0, 2). The
    // origin is already the chevron's centre, so it turns on the spot.
    if (open_) painter.rotate(90);
    painter.setPen(QPen(secondary, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF{{-2, -4}, {2, 0}, {-2, 4}});
    painter.restore();

    const int nameLeft = ringRoom + chevronSize + gap;
    const int nameWidth = metrics.horizontalAdvance(part_.name);
    // The name comes first and the licence gets what remains. At width 400 with a name of 120,
    // nameLeft is 6 + 10 + 8 = 24, leaving 400 - 24 - 120 - 12 - 6 = 238.
    const int licenseRoom = std::max(0, width() - nameLeft - nameWidth - minimumSpacer - ringRoom);
    const QString license = metrics.elidedText(part_.license, Qt::ElideMiddle, licenseRoom);
    const QString name = metrics.elidedText(part_.name, Qt::ElideRight, width() - nameLeft);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(nameLeft, baseline, name);
    painter.setPen(secondary);
    // Measured after shortening, so the text drawn ends at the right margin.
    painter.drawText(width() - ringRoom - metrics.horizontalAdvance(license), baseline, license);
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel insets centre the one-pixel line on whole pixels, which keeps its
        // straight edges crisp.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 1.5, -0.5, -1.5), 4, 4);
    }
}

AcknowledgementPartView::AcknowledgementPartView(AcknowledgementPart part, QWidget* parent)
    : QWidget(parent), part_(std::move(part)), button_(new AcknowledgementRowButton(part_, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(button_);
    connect(button_, &QAbstractButton::clicked, this, &AcknowledgementPartView::toggle);
}

void AcknowledgementPartView::toggle() {
    button_->setOpen(!button_->isOpen());
    // Rows never opened cost no notice widgets. The layout hands each block to notices_ as its
    // parent, which then deletes it.
    if (!notices_) {
        notices_ = new QWidget(this);
        auto* stack = new QVBoxLayout(notices_);
        stack->setContentsMargins(0, 0, 0, 12);
        stack->setSpacing(8);
        for (const QString& notice : part_.notices) stack->addWidget(new NoticeBlock(notice));
        layout()->addWidget(notices_);
    }
    // Needed on the first opening too: a child added to a window already on screen stays hidden
    // until shown.
    notices_->setVisible(button_->isOpen());
}

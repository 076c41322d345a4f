/*
 * Paints the rounded boxes and progress dots, sizes the sample text to its width, and lets a
 * widget stand as one element for screen readers. The painted widgets keep their colours and draw
 * from them on each paint. The screen reader part works through a mark: combineForScreenReaders
 * sets a property on the widget, and a factory registered with Qt looks for that property when the
 * widget's accessible element is made.
 */
#include "onboarding/WelcomeWidgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <cmath>
#include <memory>

#include "onboarding/WelcomeLook.h"

namespace WelcomeWidgets {
namespace {

// A widget that screen readers take as one element: its own name, none of its children.
class CombinedElement : public QAccessibleWidget {
public:
    explicit CombinedElement(QWidget* widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

const char* const combinedProperty = "combinedForScreenReaders";

// Returning null leaves the widget to Qt's other factories, so unmarked widgets keep their usual
// elements. Box declares no Q_OBJECT and therefore reports its class as QWidget, which is the name
// tested here.
QAccessibleInterface* combinedElement(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (className != "QWidget" || !widget || !widget->property(combinedProperty).toBool()) return nullptr;
    return new CombinedElement(widget);
}

}  // namespace

Box::Box(QColor fill, std::optional<QColor> border, double radius) : fill_(fill), border_(border), radius_(radius) {}

void Box::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double r = radius_ < 0 ? height() / 2.0 : radius_;  // negative: a capsule
    painter.setPen(border_ ? QPen(*border_, 1) : Qt::NoPen);
    painter.setBrush(fill_);
    // A one-pixel pen is centred on its path. Moving the path in by half a pixel keeps the border
    // sharp and inside the widget: at a width of 100 it runs from 0.5 to 99.5 and covers 0 to 100.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

Box* framed(QColor fill, double radius) { return new Box(fill, WelcomeLook::colors().quaternary, radius); }

Dots::Dots(int count, QColor accent) : count_(count), accent_(accent) {
    // Gaps lie only between dots: three dots take 3 * 7 + 2 * 7 = 35 across, and paintEvent puts
    // them at 0, 14 and 28.
    setFixedSize(count * dot + (count - 1) * gap, dot);
}

void Dots::setCurrent(int index) {
    current_ = index;
    update();
}

void Dots::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < count_; ++i) {
        painter.setBrush(i == current_ ? accent_ : WelcomeLook::faded(WelcomeLook::colors().secondary, 0.35));
        painter.drawEllipse(QRectF(i * (dot + gap), 0, dot, dot));
    }
}

SampleText::SampleText(const QString& text, const QColor& ink) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QString("QTextEdit { background: transparent; color: %1; }").arg(WelcomeLook::css(ink)));
    setFont(WelcomeLook::typeface(17));
    document()->setDocumentMargin(0);
    // The text goes in before the line spacing, since the spacing is merged into the blocks that
    // exist at that moment.
    setPlainText(text);
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    QTextBlockFormat spaced;
    spaced.setLineHeight(6, QTextBlockFormat::LineDistanceHeight);
    all.mergeBlockFormat(spaced);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Lays out a copy, so asking about a width doesn't disturb the document on show. Rounding up keeps
// the last line whole: 61.2 becomes 62.
int SampleText::heightForWidth(int width) const {
    std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->setTextWidth(width);
    return static_cast<int>(std::ceil(copy->size().height()));
}

void SampleText::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    // The size hint depends on the current width, so a new width can make the height stale. The
    // layout is asked again only when the two differ, which lets the resizing settle.
    if (height() != heightForWidth(width())) updateGeometry();
}

void combineForScreenReaders(QWidget* widget, const QString& name) {
    // A static local, so the factory is registered once however many widgets are combined.
    static const bool installed = (QAccessible::installFactory(combinedElement), true);
    Q_UNUSED(installed);
    // The mark comes before the name: naming can make the element at once, and Qt keeps the one it
    // made first.
    widget->setProperty(combinedProperty, true);
    widget->setAccessibleName(name);
}

}  // namespace WelcomeWidgets

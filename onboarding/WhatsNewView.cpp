/*
 * Shows the release notes as a scrolling column, newest or oldest first just as the list gives
 * them. The constructor builds everything once: each note becomes a block with a heading row and
 * one row per item, with dividers between blocks. Heading rows bring their own accessible element,
 * and bullets are painted, so a screen reader hears whole headings and plain items.
 */
#include "onboarding/WhatsNewView.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "onboarding/InfoText.h"

namespace {

constexpr int columnWidth = 560;

// A note's heading row: for screen readers one heading element that reads its texts together,
// so the date is heard once, with the version.
class HeadingRow : public QWidget {
public:
    // Registers the factory before the row can be asked for its accessible element; a row asked
    // earlier would get Qt's ordinary one.
    explicit HeadingRow(QString spoken) : spoken_(std::move(spoken)) { installAccessibility(); }
    const QString& spoken() const { return spoken_; }

private:
    class Accessible : public QAccessibleWidget {
    public:
        explicit Accessible(HeadingRow* row) : QAccessibleWidget(row, QAccessible::Heading) {}
        int childCount() const override { return 0; }
        QAccessibleInterface* child(int) const override { return nullptr; }
        int indexOfChild(const QAccessibleInterface*) const override { return -1; }
        // Only the name is replaced, by the text kept in the row; other texts come from the base
        // class. The cast holds because the constructor takes nothing but a HeadingRow.
        QString text(QAccessible::Text t) const override {
            return t == QAccessible::Name ? static_cast<HeadingRow*>(widget())->spoken() : QAccessibleWidget::text(t);
        }
    };

    static void installAccessibility() {
        static const bool installed = [] {
            QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
                // HeadingRow has no Q_OBJECT, so qobject_cast can't pick it out and dynamic_cast
                // does. Other objects get null, and Qt goes on to its next factory.
                auto* row = dynamic_cast<HeadingRow*>(object);
                return row ? new Accessible(row) : nullptr;
            });
            return true;
        }();
        Q_UNUSED(installed);
    }

    QString spoken_;
};

// The spoken text joins title and date with a comma; without a date it is the title alone, and no
// date label is made.
QWidget* headingRow(const ReleaseNote& note) {
    const QString title = "Version " + note.version;
    auto* row = new HeadingRow(note.date.isEmpty() ? title : title + ", " + note.date);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* version = new QLabel(title);
    QFont font = version->font();
    // Scales the default font instead of fixing a size: 10 points become 14.
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setWeight(QFont::DemiBold);
    version->setFont(font);
    layout->addWidget(version, 0, Qt::AlignBottom);
    if (!note.date.isEmpty()) {
        auto* date = InfoText::secondary(note.date);
        date->setWordWrap(false);
        // Both labels sit on the row's bottom edge; one unit of margin lifts the smaller date text
        // towards the version's baseline.
        date->setContentsMargins(0, 0, 0, 1);
        layout->addWidget(date, 0, Qt::AlignBottom);
    }
    layout->addStretch();
    return row;
}

// The bullet is drawn, not written, so screen readers read only the item.
class Bullet : public QWidget {
public:
    // Member initialisers run before the constructor's body, so glyph is already set when its
    // width is measured here.
    Bullet() { setFixedWidth(fontMetrics().horizontalAdvance(glyph)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::PlaceholderText));
        // drawText takes the baseline as y, so the ascent puts the top of the line at the widget's
        // top.
        painter.drawText(0, fontMetrics().ascent(), glyph);
    }

private:
    const QString glyph = QStringLiteral("•");
};

QWidget* itemRow(const QString& item) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* bullet = new Bullet;
    // One line high and aligned to the top, the bullet stays beside the first line when a long
    // item wraps.
    bullet->setFixedHeight(bullet->fontMetrics().height());
    layout->addWidget(bullet, 0, Qt::AlignTop);
    layout->addWidget(InfoText::selectable(item), 1);
    return row;
}

}  // namespace

// The notes are moved into notes_, so the body must read that field; the parameter no longer holds
// them.
WhatsNewView::WhatsNewView(QList<ReleaseNote> notes, QWidget* parent) : QScrollArea(parent), notes_(std::move(notes)) {
    setFrameShape(QFrame::NoFrame);
    // The page follows the viewport's width, so texts wrap again on a resize instead of running
    // out sideways, where there is no scroll bar.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* page = new QWidget;
    auto* outer = new QHBoxLayout(page);
    outer->setContentsMargins(24, 24, 24, 24);
    auto* column = new QWidget;
    // The column takes the width first, up to 560, and the stretch at the end gets the rest. In a
    // viewport of 700, the margins leave 652, so 92 stay free on the right.
    column->setMaximumWidth(columnWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(24);
    if (notes_.isEmpty())
        stack->addWidget(InfoText::secondary("The list couldn't be loaded. Download Quorvane again from " +
                                             InfoText::webSite() + "."));
    for (const ReleaseNote& note : notes_) {
        stack->addWidget(block(note));
        if (note != notes_.last()) stack->addWidget(InfoText::divider());
    }
    // Takes the spare height when the notes are shorter than the view, so they stay at the top
    // with their spacing unchanged.
    stack->addStretch();
    outer->addWidget(column, 1);
    outer->addStretch(0);
    setWidget(page);
}

// A note without items gives a block with just its heading.
QWidget* WhatsNewView::block(const ReleaseNote& note) {
    auto* block = new QWidget;
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(headingRow(note));
    for (const QString& item : note.items) layout->addWidget(itemRow(item));
    return block;
}

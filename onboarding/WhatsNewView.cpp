/*
 * Lays out release notes as one scrolling column, in the order given. The constructor adds a block
 * for each note, and block() stacks a headingRow() and then an itemRow() for each item. Everything
 * is built once from the list passed in; an empty list shows a message with the download site
 * instead.
 */
#include "onboarding/WhatsNewView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "onboarding/InfoText.h"

namespace {

constexpr int columnWidth = 560;

QWidget* headingRow(const ReleaseNote& note) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* version = new QLabel("Version " + note.version);
    QFont title = version->font();
    title.setPointSizeF(title.pointSizeF() * 1.4);
    title.setWeight(QFont::DemiBold);
    version->setFont(title);
    // Version and date are two labels on screen; the spoken name of the first joins them with a
    // comma, which is left out when there is no date.
    version->setAccessibleName(note.date.isEmpty() ? version->text() : version->text() + ", " + note.date);
    layout->addWidget(version, 0, Qt::AlignBottom);
    if (!note.date.isEmpty()) {
        auto* date = InfoText::secondary(note.date);
        date->setWordWrap(false);
        // Both labels are aligned by their bottom edge; the extra pixel lifts the smaller date
        // towards the heading's baseline.
        date->setContentsMargins(0, 0, 0, 1);
        layout->addWidget(date, 0, Qt::AlignBottom);
    }
    layout->addStretch();
    return row;
}

// The bullet is drawn, not written, so screen readers read only the item.
class Bullet : public QWidget {
public:
    Bullet() { setFixedWidth(fontMetrics().horizontalAdvance(glyph)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::PlaceholderText));
        // drawText() takes the baseline as y, so the ascent puts the glyph's line at the top of
        // the widget.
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
    // One text line high and aligned to the top, the bullet stays beside the first line of an item
    // that wraps.
    bullet->setFixedHeight(bullet->fontMetrics().height());
    layout->addWidget(bullet, 0, Qt::AlignTop);
    layout->addWidget(InfoText::selectable(item), 1);
    return row;
}

}  // namespace

WhatsNewView::WhatsNewView(QList<ReleaseNote> notes, QWidget* parent) : QScrollArea(parent), notes_(std::move(notes)) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* page = new QWidget;
    auto* outer = new QHBoxLayout(page);
    outer->setContentsMargins(24, 24, 24, 24);
    auto* column = new QWidget;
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
    stack->addStretch();
    outer->addWidget(column, 1);
    // Takes the width left once the column has reached its maximum: 652 pixels inside the margins
    // give 560 to the column and 92 to its right.
    outer->addStretch(0);
    setWidget(page);
}

QWidget* WhatsNewView::block(const ReleaseNote& note) {
    auto* block = new QWidget;
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(headingRow(note));
    for (const QString& item : note.items) layout->addWidget(itemRow(item));
    return block;
}

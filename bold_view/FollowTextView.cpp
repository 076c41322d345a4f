#include "bold_view/FollowTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

FollowTextView::FollowTextView(QWidget* parent) : QTextEdit(parent), overlay_(new QScrollBar(Qt::Vertical, this)) {
    setReadOnly(true);
    // Selected with the mouse only: a text selectable by keyboard draws a caret, and a caret of
    // width 0 still shows at scale 1.5. The panel's keys select all and copy.
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view's own scroll bar would take width from the text and change its wrapping.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    overlay_->setStyleSheet(
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(128,128,128,120); border-radius: 4px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }");
    overlay_->hide();
    QScrollBar* own = verticalScrollBar();
    connect(own, &QScrollBar::rangeChanged, overlay_, [this, own](int min, int max) {
        overlay_->setRange(min, max);
        overlay_->setPageStep(own->pageStep());
        overlay_->setVisible(max > min);
    });
    connect(own, &QScrollBar::valueChanged, overlay_, &QScrollBar::setValue);
    connect(overlay_, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
    setUndoRedoEnabled(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet("QTextEdit { background: transparent; }");
}

void FollowTextView::setHighlight(platform::TextRange range, const QColor& colour) {
    highlight_ = range;
    highlightColour_ = colour;
    viewport()->update();
}

void FollowTextView::setUnderline(platform::TextRange range, const QColor& colour) {
    underline_ = range;
    underlineColour_ = colour;
    viewport()->update();
}

std::vector<QRectF> FollowTextView::lineRects(platform::TextRange range) const {
    std::vector<QRectF> rects;
    if (range.length <= 0) return rects;
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    for (QTextBlock block = document()->findBlock(static_cast<int>(range.location));
         block.isValid() && block.position() < range.end(); block = block.next()) {
        const QTextLayout* lines = block.layout();
        const QPointF origin = layout->blockBoundingRect(block).topLeft();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const int lineStart = block.position() + line.textStart();
            const int lineEnd = lineStart + line.textLength();
            const int from = std::max<int>(lineStart, static_cast<int>(range.location));
            const int to = std::min<int>(lineEnd, static_cast<int>(range.end()));
            if (from >= to) continue;
            const double x1 = line.cursorToX(from - block.position());
            const double x2 = line.cursorToX(to - block.position());
            rects.emplace_back(origin + QPointF(std::min(x1, x2), line.y()), QSizeF(std::abs(x2 - x1), line.height()));
        }
    }
    return rects;
}

QRectF FollowTextView::rangeRect(platform::TextRange range) const {
    QRectF bounds;
    for (const QRectF& r : lineRects(range)) bounds = bounds.isNull() ? r : bounds.united(r);
    return bounds;
}

std::optional<int> FollowTextView::glyphIndexAt(QPoint viewportPoint) const {
    const QPointF point = QPointF(viewportPoint) + scrollOffset();
    const int cursor = document()->documentLayout()->hitTest(point, Qt::FuzzyHit);
    if (cursor < 0) return std::nullopt;
    // The nearest glyph lies on either side of the nearest caret position.
    for (int index : {cursor, cursor - 1}) {
        if (index < 0 || index >= document()->characterCount() - 1) continue;
        for (const QRectF& glyph : lineRects({index, 1}))
            if (glyph.adjusted(-6, -4, 6, 4).contains(point)) return index;
    }
    return std::nullopt;
}

QPointF FollowTextView::scrollOffset() const {
    return {static_cast<double>(horizontalScrollBar()->value()), static_cast<double>(verticalScrollBar()->value())};
}

void FollowTextView::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-scrollOffset());
        // One path of rounded line rectangles, a little wider than the glyphs.
        QPainterPath shape;
        for (const QRectF& r : lineRects(highlight_)) shape.addRoundedRect(r.adjusted(-3, 0, 3, 0), 4, 4);
        painter.fillPath(shape.simplified(), highlightColour_);
    }
    QTextEdit::paintEvent(event);
    if (underline_.length <= 0) return;
    QPainter painter(viewport());
    painter.translate(-scrollOffset());
    painter.setPen(QPen(underlineColour_, 2.0, Qt::SolidLine, Qt::FlatCap));
    for (const QRectF& r : lineRects(underline_)) painter.drawLine(QPointF(r.left(), r.bottom() - 2), QPointF(r.right(), r.bottom() - 2));
}

void FollowTextView::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    overlay_->setGeometry(width() - 10, 2, 8, height() - 4);
}

void FollowTextView::mousePressEvent(QMouseEvent* event) {
    singleClick_ = true;
    QTextEdit::mousePressEvent(event);
}

void FollowTextView::mouseDoubleClickEvent(QMouseEvent* event) {
    singleClick_ = false;
    QTextEdit::mouseDoubleClickEvent(event);
}

void FollowTextView::mouseReleaseEvent(QMouseEvent* event) {
    QTextEdit::mouseReleaseEvent(event);
    // A drag that selected text is not a jump.
    if (!clickJumps || !singleClick_ || textCursor().hasSelection() || event->button() != Qt::LeftButton) return;
    if (const std::optional<int> index = glyphIndexAt(event->position().toPoint()); index && onClickAt)
        onClickAt(*index);
}

/*
 * Shows a read-only text, paints a highlight under its glyphs and an underline over them, and
 * turns a plain click on a glyph into a callback. Painting and hit testing both rest on lineRects,
 * which maps characters to rectangles in document coordinates; the scroll offset converts between
 * those and the viewport. Qt lays the document out lazily and asking for a block's rectangle
 * forces the layout down to it, so the searches avoid asking about blocks further down than they
 * need.
 */
#include "bold_view/FollowTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <functional>

#include "bold_view/PacedLayout.h"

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
    // The hidden bar stays the source of truth: the overlay copies its range and page step, and
    // shows only when there is something to scroll.
    connect(own, &QScrollBar::rangeChanged, overlay_, [this, own](int min, int max) {
        overlay_->setRange(min, max);
        overlay_->setPageStep(own->pageStep());
        overlay_->setVisible(max > min);
    });
    // The two bars drive each other. This doesn't loop, since a scroll bar emits valueChanged only
    // when its value really changes.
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

namespace {
// The first line of a block for which below(line) holds; lines run down the block in text order.
int firstLine(const QTextLayout* lines, const std::function<bool(const QTextLine&)>& below) {
    // Halving needs a test that is false for the first lines and true from some line on. The
    // result equals the line count when no line passes, so callers must check it before using it
    // as an index.
    int low = 0, high = lines->lineCount();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (below(lines->lineAt(middle)))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}
}  // namespace

// When no block reaches the height, the result is the last block, so callers can't take it as
// proof that the height lies inside the text.
QTextBlock FollowTextView::blockReaching(double y) const {
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    const auto reaches = [&](int number) {
        return layout->blockBoundingRect(document()->findBlockByNumber(number)).bottom() > y;
    };
    // Steps that double from the top, then halving: a block's rectangle lays the text out down to
    // it, so a search that starts in the middle laid out half of a long text for a line near its top.
    // They stay within what is laid out already when the height is there.
    const QTextBlock notLaidOut = PacedLayout::firstNotLaidOut(document());
    // The last block that has lines. It is -1 both when no block has any and when all have, and
    // then the search may run to the end of the document.
    const int laidOut = notLaidOut.isValid() ? notLaidOut.blockNumber() - 1 : -1;
    const int last = laidOut >= 0 && reaches(laidOut) ? laidOut : document()->blockCount() - 1;
    int low = 0, high = 0;
    // The tried blocks are 0, 1, 3, 7, 15 and so on. If 7 falls short and 15 reaches the height,
    // low is 8 and the halving below covers 8 to 15.
    for (int step = 1; high < last && !reaches(high); step *= 2) {
        low = high + 1;
        high = std::min(high + step, last);
    }
    while (low < high) {
        const int middle = (low + high) / 2;
        if (reaches(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return document()->findBlockByNumber(low);
}

// With no area given, every line of the range is measured, which lays the text out down to the
// range's end. Painting passes the visible area to avoid that.
std::vector<QRectF> FollowTextView::lineRects(platform::TextRange range, const QRectF& within) const {
    std::vector<QRectF> rects;
    if (range.length <= 0) return rects;
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    QTextBlock block = document()->findBlock(static_cast<int>(range.location));
    if (!within.isNull()) {
        const QTextBlock reaching = blockReaching(within.top());
        // A range that starts far above the area skips the blocks that end before it.
        if (reaching.position() > block.position()) block = reaching;
        // Starting below the area: asking where would lay the text out down to it.
        if (block.position() > blockReaching(within.bottom()).position()) return rects;
    }
    for (; block.isValid() && block.position() < range.end(); block = block.next()) {
        const QTextLayout* lines = block.layout();
        // This call must come before the lines are counted: it lays the block out, and until then
        // the block has no lines to find.
        const QPointF origin = layout->blockBoundingRect(block).topLeft();
        if (!within.isNull() && origin.y() > within.bottom()) break;
        // Both conditions, ending after the range's start and reaching down to the area's top,
        // stay true once they hold, as the search requires.
        int i = firstLine(lines, [&](const QTextLine& line) {
            return block.position() + line.textStart() + line.textLength() > range.location &&
                   (within.isNull() || origin.y() + line.y() + line.height() >= within.top());
        });
        for (; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const int lineStart = block.position() + line.textStart();
            const int lineEnd = lineStart + line.textLength();
            if (lineStart >= range.end()) break;
            if (!within.isNull() && origin.y() + line.y() > within.bottom()) return rects;
            // Clips the range to this line: for a range of 10 to 25 and a line of 20 to 40, the
            // part is 20 to 25. The line itself counts from the start of its block, hence the
            // subtraction below.
            const int from = std::max<int>(lineStart, static_cast<int>(range.location));
            const int to = std::min<int>(lineEnd, static_cast<int>(range.end()));
            if (from >= to) continue;
            const double x1 = line.cursorToX(from - block.position());
            const double x2 = line.cursorToX(to - block.position());
            // In right-to-left text x falls as the position rises, so the left edge is the smaller
            // of the two.
            rects.emplace_back(origin + QPointF(std::min(x1, x2), line.y()), QSizeF(std::abs(x2 - x1), line.height()));
        }
    }
    return rects;
}

platform::TextRange FollowTextView::nearbyRange(double pages) const {
    const double page = viewport()->height();
    // With one page, a viewport 600 high and a scroll offset of 1000, the span runs from 400 to
    // 2200.
    const double top = scrollOffset().y() - pages * page, bottom = scrollOffset().y() + (1 + pages) * page;
    const auto at = [this](double y, bool end) {
        const QTextBlock block = blockReaching(y);
        if (!block.isValid()) return end ? document()->characterCount() - 1 : 0;
        const QTextLayout* lines = block.layout();
        const double origin = document()->documentLayout()->blockBoundingRect(block).top();
        const int i = firstLine(lines, [&](const QTextLine& line) { return origin + line.y() + line.height() > y; });
        // The height lies below the block's last line. A start then moves on to the next block,
        // while an end stops before this block's separator.
        if (i >= lines->lineCount()) return block.position() + block.length() - (end ? 1 : 0);
        const QTextLine line = lines->lineAt(i);
        return block.position() + line.textStart() + (end ? line.textLength() : 0);
    };
    // The end is never let before the start, so the length can't be negative.
    const int from = at(top, false), to = std::max(from, at(bottom, true));
    return {from, to - from};
}

// An empty range gives a null rectangle.
QRectF FollowTextView::rangeRect(platform::TextRange range) const {
    QRectF bounds;
    for (const QRectF& r : lineRects(range)) bounds = bounds.isNull() ? r : bounds.united(r);
    return bounds;
}

bool FollowTextView::isLaidOut(platform::TextRange range) const {
    // Qt lays the paragraphs out in order, so the last one's lines tell.
    const QTextBlock last = document()->findBlock(static_cast<int>(range.end() - (range.length > 0 ? 1 : 0)));
    return !last.isValid() || last.layout()->lineCount() > 0;
}

// The hit test gives a caret position, even for a point far from any glyph. For caret 5,
// characters 5 and 4 are tried in turn, and a point near neither gives none.
std::optional<int> FollowTextView::glyphIndexAt(QPoint viewportPoint) const {
    const QPointF point = QPointF(viewportPoint) + scrollOffset();
    const int cursor = document()->documentLayout()->hitTest(point, Qt::FuzzyHit);
    if (cursor < 0) return std::nullopt;
    // The nearest glyph lies on either side of the nearest caret position.
    for (int index : {cursor, cursor - 1}) {
        // The document's last character is its closing paragraph separator, which has no glyph.
        if (index < 0 || index >= document()->characterCount() - 1) continue;
        for (const QRectF& glyph : lineRects({index, 1}))
            if (glyph.adjusted(-6, -4, 6, 4).contains(point)) return index;
    }
    return std::nullopt;
}

QRectF FollowTextView::shownArea() const { return QRectF(scrollOffset(), QSizeF(viewport()->size())); }

QPointF FollowTextView::scrollOffset() const {
    return {static_cast<double>(horizontalScrollBar()->value()), static_cast<double>(verticalScrollBar()->value())};
}

void FollowTextView::paintEvent(QPaintEvent* event) {
    {
        // The inner scope ends this painter before the base class opens its own on the same
        // viewport. Painting first puts the shape behind the glyphs.
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-scrollOffset());
        // One path of rounded line rectangles, a little wider than the glyphs.
        QPainterPath shape;
        for (const QRectF& r : lineRects(highlight_, shownArea())) shape.addRoundedRect(r.adjusted(-3, 0, 3, 0), 4, 4);
        // Merging the rectangles into one outline matters where neighbouring lines overlap: the
        // path's default odd-even fill would leave those parts empty.
        painter.fillPath(shape.simplified(), highlightColour_);
    }
    QTextEdit::paintEvent(event);
    if (underline_.length <= 0) return;
    QPainter painter(viewport());
    painter.translate(-scrollOffset());
    painter.setPen(QPen(underlineColour_, 2.0, Qt::SolidLine, Qt::FlatCap));
    // The pen is 2 thick and centred 2 above the line's bottom, so for a bottom of 100 it covers
    // 97 to 99.
    for (const QRectF& r : lineRects(underline_, shownArea()))
        painter.drawLine(QPointF(r.left(), r.bottom() - 2), QPointF(r.right(), r.bottom() - 2));
}

void FollowTextView::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    // At a width of 300 the bar spans 290 to 298, which leaves 2 free at the right edge.
    overlay_->setGeometry(width() - 10, 2, 8, height() - 4);
}

void FollowTextView::mousePressEvent(QMouseEvent* event) {
    singleClick_ = true;
    QTextEdit::mousePressEvent(event);
}

void FollowTextView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends this event in place of the second press, so the release that follows it doesn't
    // count as another jump.
    singleClick_ = false;
    QTextEdit::mouseDoubleClickEvent(event);
}

void FollowTextView::mouseReleaseEvent(QMouseEvent* event) {
    // The base class goes first, so that the selection tested below is the final one.
    QTextEdit::mouseReleaseEvent(event);
    // A drag that selected text is not a jump.
    if (!clickJumps || !singleClick_ || textCursor().hasSelection() || event->button() != Qt::LeftButton) return;
    if (const std::optional<int> index = glyphIndexAt(event->position().toPoint()); index && onClickAt)
        onClickAt(*index);
}

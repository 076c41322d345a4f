#pragma once
// The reading panel's text: selectable, not editable, with the lit sentence drawn as a rounded
// shape behind the glyphs, a thick underline for Increase Contrast, and sentence clicks.
#include <QColor>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <functional>
#include <optional>
#include <vector>

#include "platform/Unicode.h"

class FollowTextView : public QTextEdit {
    Q_OBJECT
public:
    explicit FollowTextView(QWidget* parent = nullptr);

    // A character index was clicked (only while clickJumps is on).
    std::function<void(int)> onClickAt;
    bool clickJumps = false;

    // The range drawn behind the text as one rounded shape; an empty range draws nothing.
    void setHighlight(platform::TextRange range, const QColor& colour);
    void setUnderline(platform::TextRange range, const QColor& colour);
    platform::TextRange highlightRange() const { return highlight_; }
    const QColor& highlightColour() const { return highlightColour_; }
    platform::TextRange underlineRange() const { return underline_; }

    // Rectangles of a range's glyphs, one per line, in document coordinates; with an area, only
    // those of the lines that cross it.
    std::vector<QRectF> lineRects(platform::TextRange range, const QRectF& within = {}) const;
    QRectF rangeRect(platform::TextRange range) const;
    // Whether a range's lines are laid out yet: asking for them lays out all the text before them.
    bool isLaidOut(platform::TextRange range) const;
    // The character whose glyph is at (or within 6 points across, 4 up or down of) a viewport point.
    std::optional<int> glyphIndexAt(QPoint viewportPoint) const;
    // The characters on the visible lines and on those within some viewport heights of them.
    platform::TextRange nearbyRange(double pages) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointF scrollOffset() const;
    // The visible part of the document, in its coordinates.
    QRectF shownArea() const;
    // The first block whose bottom is below a height of the document.
    QTextBlock blockReaching(double y) const;

    platform::TextRange highlight_;
    QColor highlightColour_;
    platform::TextRange underline_;
    QColor underlineColour_;
    bool singleClick_ = false;
    QScrollBar* overlay_;  // a thin scroller over the text that takes no width from it
};

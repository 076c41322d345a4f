// The layout of the reading panel: its text written in its look, the parts placed in the window,
// and the window's size, fitted to the text or chosen by the user.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextFrame>
#include <QThread>
#include <algorithm>

#include "bold_view/BoldPanel.h"
#include "bold_view/BoldPanelLook.h"
#include "platform/Screens.h"
#include "reading/Log.h"
#include "reading/Prefs.h"

namespace {
using namespace BoldPanelLook;
using platform::Look;

// Enough characters to fill a screen at ordinary widths: the rest cannot change what is seen first.
constexpr qsizetype screenful = 40'000;
// Above this many characters the text is written on the writer's thread (a megabyte takes a
// second or more), so the program goes on meanwhile.
constexpr qsizetype writtenAside = 200'000;

// A long text's first screenful, styled as styling all of it would: cut at a space past it, where
// no word's bold start depends on what follows.
BoldText::StyledText styledBeginning(const QString& text, const BoldText::Style& style) {
    qsizetype cut = screenful;
    while (cut < text.size() && !platform::Unicode::isWhiteSpace(text.at(cut).unicode())) ++cut;
    return BoldText::attributed(text.left(cut), style, std::nullopt).prefix(screenful);
}

// The beginning's look over the whole text.
BoldText::StyledText styledWhole(const BoldText::StyledText& beginning, const QString& text, double fraction) {
    BoldText::StyledText whole = beginning;
    whole.text = text;
    whole.heads = BoldText::boldStarts(text, fraction);
    return whole;
}
}  // namespace

void BoldPanel::resizeEvent(QResizeEvent* event) {
    FloatingPanel::resizeEvent(event);
    layoutContent();
}

void BoldPanel::layoutContent() {
    const int w = width(), h = height();
    // The title's left edge on the text's; the header as tall as the title and status lines.
    header_->setGeometry(30, 6, w - 30 - 16, 44);
    const int bar = barHeightFor(w);
    textView_->setGeometry(0, headerHeight, w, h - headerHeight - bar);
    bar_->setGeometry(0, h - bar, w, bar);
    bar_->layout()->setContentsMargins(30, 0, 28, bar - barHeight);
    const QSize hint = hintLabel_->sizeHint();
    if (hintFitsBeside(w))
        hintLabel_->setGeometry(w - 28 - hint.width(), (barHeight - hint.height()) / 2, hint.width(), hint.height());
    else
        hintLabel_->setGeometry(30, barHeight - 6, w - 30 - 28, hint.height());
    barSeparator_->setGeometry(0, 0, w, 1);
    grip_->move(w - 3 - grip_->width(), h - 3 - grip_->height());
    grip_->raise();
    keepDimmed();  // the lines wrap anew
}

QRect BoldPanel::ownVisibleFrame() const {
    return screen() ? platform::Screens::visibleFrame(geometry().center()) : geometry();
}

void BoldPanel::render() {
    const QString theme = Prefs::boldTheme();
    const Look drawnIn = look();
    setBackground(BoldText::paper(theme, isDark(drawnIn)));

    const BoldText::Style current = BoldText::Style::current();
    const BoldText::Style style{fraction_, size_, current.spacing, current.font};
    QTextDocument* document = textView_->document();
    // No dimming while the text is replaced: the scroll that clearing it makes must not dim anew.
    dimmedSpan_ = {};
    textView_->setExtraSelections({});
    // A long text is styled whole on the writer's thread; here only what is seen first.
    styled_ =
        text_.size() <= writtenAside ? BoldText::attributed(text_, style, std::nullopt) : styledBeginning(text_, style);
    // The text's insets, and room under the last line.
    document->setDocumentMargin(0);
    QTextFrameFormat frame = document->rootFrame()->frameFormat();
    frame.setLeftMargin(30);
    frame.setRightMargin(30);
    frame.setTopMargin(10);
    frame.setBottomMargin(10 + 22);
    writeText(drawnIn, frame);
    styleControls(drawnIn, theme);
    QPalette text = textView_->palette();
    QColor selection = QApplication::palette().color(QPalette::Highlight);
    selection.setAlphaF(0.5f);
    text.setColor(QPalette::Highlight, selection);
    text.setBrush(QPalette::HighlightedText, Qt::NoBrush);  // selected words keep their inks
    textView_->setPalette(text);
    updatePlayButton();
    applyHighlight();
}

void BoldPanel::writeText(const Look drawnIn, const QTextFrameFormat& frame) {
    const std::uint64_t generation = ++written_;
    QTextDocument* document = textView_->document();
    styled_.writeTo(*document, drawnIn, frame);
    if (text_.size() <= writtenAside) return;
    if (!writer_) writer_ = std::make_unique<platform::SerialQueue>("quorvane.bold-text");
    QThread* main = thread();
    writer_->async([self = QPointer<BoldPanel>(this), beginning = styled_, text = text_, fraction = fraction_, drawnIn,
                    frame, generation, main, font = document->defaultFont(), option = document->defaultTextOption(),
                    designMetrics = document->useDesignMetrics()] {
        BoldText::StyledText styled = styledWhole(beginning, text, fraction);
        auto* written = new QTextDocument;
        written->setDefaultFont(font);
        written->setDefaultTextOption(option);
        written->setUseDesignMetrics(designMetrics);
        written->setDocumentMargin(0);
        written->setUndoRedoEnabled(false);
        styled.writeTo(*written, drawnIn, frame);
        written->moveToThread(main);
        platform::Dispatch::post([self, written, styled = std::move(styled), generation]() mutable {
            if (self)
                self->takeWritten(written, std::move(styled), generation);
            else
                delete written;
        });
    });
}

void BoldPanel::takeWritten(QTextDocument* written, BoldText::StyledText styled, std::uint64_t generation) {
    if (generation != written_) {
        delete written;
        return;
    }
    styled_ = std::move(styled);
    QScrollBar* scroll = textView_->verticalScrollBar();
    const int top = scroll->value();
    const QTextCursor selection = textView_->textCursor();
    const int anchor = selection.anchor(), position = selection.position();
    // The view deletes only the document it made itself; the ones put in here go when replaced.
    QTextDocument* shown = textView_->document();
    const bool putInHere = shown->parent() == textView_;
    written->setParent(textView_);
    dimmedSpan_ = {};
    textView_->setExtraSelections({});
    pacer_ = PacedLayout::attach(written);
    textView_->setDocument(written);
    // After the view's own handler, which sets the scroll bar's end from the size.
    connect(written->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] {
        if (litAwaitsLayout_) keepLitInView();
    });
    if (putInHere) delete shown;
    QTextCursor restored(written);
    restored.setPosition(std::min(anchor, written->characterCount() - 1));
    restored.setPosition(std::min(position, written->characterCount() - 1), QTextCursor::KeepAnchor);
    textView_->setTextCursor(restored);
    scroll->setValue(top);
    applyHighlight();
    keepLitInView();
}

void BoldPanel::relayout() {
    const QTextCursor selection = textView_->textCursor();
    const int anchor = selection.anchor(), position = selection.position();
    render();
    if (!userSized_) setGeometry(fittedFrame(ownVisibleFrame(), y()));
    QTextCursor restored(textView_->document());
    restored.setPosition(std::min(anchor, textView_->document()->characterCount() - 1));
    restored.setPosition(std::min(position, textView_->document()->characterCount() - 1), QTextCursor::KeepAnchor);
    textView_->setTextCursor(restored);
    keepLitInView();
}

QRect BoldPanel::fittedFrame(const QRect& visible, std::optional<int> keepingTop) const {
    const double rememberedWidth = Prefs::readerWidth();
    const double rememberedHeight = Prefs::readerHeight();
    double width = 0, wanted = 0;
    if (rememberedWidth > 0) {
        width = std::min(std::max(rememberedWidth, 600.0), visible.width() - 16.0);
        wanted = rememberedHeight > 0 ? rememberedHeight : 0;
    } else {
        width = std::min(std::max(size_ * 34, 640.0), visible.width() - 80.0);
    }
    // The window is never narrower than its minimum: placed for less, it would overhang its margin.
    width = std::max(width, double(minimumWidth()));
    const double text = textHeight(width - 60, visible.height());
    const double bar = barHeightFor(static_cast<int>(width));
    if (rememberedWidth <= 0 || wanted == 0) wanted = visible.height() * 0.75;
    const double cap = std::max(std::min(visible.height() - 16.0, wanted), double(floorHeight));
    const double content = std::max(text + headerHeight + 20 + 30 + bar, double(floorHeight));
    const double height = std::min(cap, content);
    QPointF origin;
    if (!keepingTop) {
        origin = {visible.x() + visible.width() / 2.0 - width / 2,
                  visible.y() + visible.height() / 2.0 - height / 2 - visible.height() * 0.05};
    } else {
        origin = {double(x()), double(*keepingTop)};
    }
    const QSize frameSize(static_cast<int>(width), static_cast<int>(height));
    return {platform::Screens::clampedOrigin(origin.toPoint(), frameSize, visible, 8), frameSize};
}

double BoldPanel::textHeight(double width, double upTo) const {
    if (text_.isEmpty()) return 0;
    // The rest cannot change the height.
    const bool cut = text_.size() > screenful;
    const double height = measuredHeight(cut ? styled_.prefix(screenful) : styled_, width, upTo);
    // Unless the beginning does not fill a screen after all (a long run of very narrow characters).
    if (cut && height <= upTo + 1)
        return measuredHeight(styled_.text.size() < text_.size() ? styledWhole(styled_, text_, fraction_) : styled_,
                              width, upTo);
    return height;
}

// Measured on a document of its own, written as the view's is but without the view's insets, and
// only as far as one screen: the layout runs block by block as far as asked.
double BoldPanel::measuredHeight(const BoldText::StyledText& styled, double width, double upTo) const {
    const QTextDocument* shown = textView_->document();
    QTextDocument copy;
    copy.setDefaultFont(shown->defaultFont());
    copy.setDefaultTextOption(shown->defaultTextOption());
    copy.setUseDesignMetrics(shown->useDesignMetrics());
    copy.setDocumentMargin(0);
    QTextFrameFormat frame = shown->rootFrame()->frameFormat();
    frame.setMargin(0);
    styled.writeTo(copy, look(), frame);
    copy.setTextWidth(width);
    QAbstractTextDocumentLayout* layout = copy.documentLayout();
    for (QTextBlock block = copy.begin(); block.isValid(); block = block.next()) {
        const double bottom = layout->blockBoundingRect(block).bottom();
        if (bottom > upTo + 1) return bottom;
    }
    return layout->documentSize().height();
}

void BoldPanel::userResized(QSize from) {
    if (QWidget::size() == from) return;
    userSized_ = true;
    double remembered = 0;
    if (std::abs(height() - from.height()) >= 1) {
        remembered = height();
    } else if (const auto reader = Prefs::readerSize(); reader && reader->height > 0) {
        remembered = reader->height;
    }
    Prefs::setReaderSize(Prefs::Size{double(width()), remembered});
    Log::write(QString("reader window: resized to %1 x %2").arg(width()).arg(height()) +
               (remembered == 0 ? " (height stays automatic)" : ""));
}

void BoldPanel::zoom() {
    if (!Prefs::readerSize() && !userSized_) return;
    Prefs::setReaderSize(std::nullopt);
    userSized_ = false;
    Log::write("reader window: size back to automatic");
    relayout();
}

void BoldPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click on the header (not on one of its controls) sizes the panel automatically.
    if (event->button() == Qt::LeftButton && event->position().y() < headerHeight) zoom();
    FloatingPanel::mouseDoubleClickEvent(event);
}

#include "bold_view/BoldPanel.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QThread>
#include <QTextBlock>
#include <QTextFrame>
#include <algorithm>

#include "platform/Announcer.h"
#include "platform/Screens.h"
#include "platform/Symbols.h"
#include "platform/WindowLook.h"
#include "platform/Workspace.h"
#include "reading/Log.h"
#include "reading/Prefs.h"
#include "reading/Voices.h"

namespace {
using platform::Look;
using platform::TextRange;
using Kind = BoldPanel::FollowState::Kind;

constexpr int headerHeight = 56;
constexpr int barHeight = 52;   // the bar's row of controls
constexpr int hintGap = 12;     // at least between the controls and the hint beside them
constexpr int floorHeight = 190;
constexpr double fadeIn = 0.18;
constexpr double fadeOut = 0.14;
constexpr double scrollSeconds = 0.35;
// Enough characters to fill a screen at ordinary widths: the rest cannot change what is seen first.
constexpr qsizetype screenful = 40'000;
// Above this many characters the text is written on the writer's thread (a megabyte takes a
// second or more), so the program goes on meanwhile.
constexpr qsizetype writtenAside = 200'000;
const QString closeReasonKeys = QStringLiteral("Esc or Ctrl+W");

QColor secondaryInk(Look look) { return isDark(look) ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128); }
QColor tertiaryInk(Look look) { return isDark(look) ? QColor(255, 255, 255, 64) : QColor(0, 0, 0, 66); }
QColor controlInk(Look look) { return isDark(look) ? QColor(238, 238, 238) : QColor(38, 38, 38); }

QIcon symbolIcon(const QString& name, double points, QFont::Weight weight, const QColor& tint) {
    return QIcon(platform::Symbols::image(name, points, weight, tint, 2.0));
}

QString controlSheet(Look look, const QString& theme) {
    const bool dark = isDark(look), warm = theme == "warm";
    const QString ink = controlInk(look).name();
    // On the warm paper the controls take its tone, as white ones would stand out from it.
    const QString face = dark ? "rgba(255,255,255,28)" : warm ? "#fbf6ec" : "white";
    const QString edge = dark ? "rgba(255,255,255,44)" : warm ? "rgba(110,80,30,70)" : "rgba(0,0,0,46)";
    const QString pressed = dark ? "rgba(255,255,255,60)" : warm ? "rgba(110,80,30,36)" : "rgba(0,0,0,24)";
    const QString accent = BoldText::Theme::accent().name();
    return QString("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 6px; padding: 3px 10px; }"
                   "QPushButton:pressed { background: %4; }"
                   "QPushButton:disabled { color: %5; }"
                   "QPushButton#accent { background: %6; color: white; border: 1px solid %6; }"
                   "QPushButton#accent:disabled { background: %7; }"
                   "QPushButton#borderless { background: transparent; border: none; padding: 0; }"
                   "QPushButton#segment { padding: 3px 8px; }"
                   "QComboBox { color: %1; background: %2; border: 1px solid %3; border-radius: 6px; padding: 2px 8px; }"
                   "QComboBox::drop-down { border: none; width: 18px; }"
                   "QComboBox::down-arrow { image: none; }")
        .arg(ink, face, edge, pressed, secondaryInk(look).name(QColor::HexArgb), accent,
             BoldText::Theme::accent().lighter(130).name());
}

// Sizes are the desktop's logical pixels, as in every other window.
void setFontSize(QWidget* widget, double pixels, QFont::Weight weight = QFont::Normal) {
    widget->setFont(platform::WindowLook::sized(widget->font(), pixels, weight));
}

// The parts of a run outside a sentence: before it, after it, either, both or none.
std::vector<TextRange> subtract(TextRange sentence, TextRange run) {
    const auto inside = [](qsizetype at, TextRange r) { return at >= r.location && at < r.end(); };
    if (!inside(run.location, sentence) && !inside(sentence.location, run)) return {run};
    std::vector<TextRange> parts;
    if (run.location < sentence.location) parts.push_back({run.location, sentence.location - run.location});
    if (run.end() > sentence.end()) parts.push_back({sentence.end(), run.end() - sentence.end()});
    return parts;
}

// The entry of the size table nearest to a size; a tie keeps the smaller one.
double nearestSize(double size) {
    double best = BoldText::sizes[0];
    for (double s : BoldText::sizes)
        if (std::abs(s - size) < std::abs(best - size)) best = s;
    return best;
}

int amountSegment(double fraction) {
    if (std::abs(fraction - 0.35) < 0.001) return 0;
    if (std::abs(fraction - 0.55) < 0.001 && std::abs(fraction - 0.45) >= 0.001) return 2;
    return 1;
}
}  // namespace

BoldPanel::BoldPanel()
    : FloatingPanel(Focus::whenAsked),
      textView_(new FollowTextView(this)),
      grip_(new ResizeGrip(this)),
      header_(new QWidget(this)),
      afterRead_(new QSpacerItem(16, 0)),
      titleLabel_(new QLabel("Bold view")),
      statusLabel_(new platform::TailLabel),
      amountControl_(new FirstClickSegments(FirstClickSegments::Tracking::selectOne)),
      sizeControl_(new FirstClickSegments(FirstClickSegments::Tracking::momentary)),
      readButton_(new FirstClickButton),
      closeButton_(new FirstClickButton),
      bar_(new QWidget(this)),
      barSeparator_(new QFrame(bar_)),
      backButton_(new FirstClickButton),
      playButton_(new FirstClickButton),
      forwardButton_(new FirstClickButton),
      speedPopup_(new FirstClickPopUp),
      findButton_(new FirstClickButton("Copy words to find")),
      hintLabel_(new platform::TailLabel("Space pauses. Arrows move by sentence. Esc closes.")) {
    resize(680, 400);
    setMinimumSize(600, floorHeight);
    setMovableByBackground(true);
    setCornerRadius(10);
    setWindowTitle("Bold view");
    setAccessibleName("Bold view");
    setBackground(BoldText::Theme::paper().resolved(platform::Appearance::shared().look()));

    connect(qApp, &QGuiApplication::applicationStateChanged, this, &BoldPanel::followActivation);
    followActivation();
    connect(&platform::Appearance::shared(), &platform::Appearance::changed, this, [this] {
        if (isShown_) relayout();
    });

    buildHeader();
    textView_->setToolTip(QString());
    textView_->onClickAt = [self = QPointer<BoldPanel>(this)](int at) {
        if (self) self->clicked(at);
    };
    connect(textView_->verticalScrollBar(), &QScrollBar::valueChanged, this, &BoldPanel::keepDimmed);
    buildBar();
    grip_->setAccessibleName(QString());
    grip_->setToolTip("Drag to resize. Double-click the top of the window to size it automatically again.");
    grip_->onDragEnd = [self = QPointer<BoldPanel>(this)](QSize from) {
        if (self) self->userResized(from);
    };
    grip_->raise();
    applyMode();
}

BoldPanel::~BoldPanel() { stopWatching(); }

void BoldPanel::followActivation() {
    setFloating(QGuiApplication::applicationState() != Qt::ApplicationActive);
}

void BoldPanel::buildHeader() {
    setFontSize(titleLabel_, 13, QFont::DemiBold);
    setFontSize(statusLabel_, 12);
    // The status line goes under the title, so the controls beside them leave it room enough.
    auto* titles = new QWidget;
    auto* titleRow = new QVBoxLayout(titles);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(1);
    titleRow->addWidget(titleLabel_);
    titleRow->addWidget(statusLabel_);
    titles->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    for (const auto& [title, fraction] : BoldText::amounts) {
        const int percent = static_cast<int>(fraction * 100 + 1e-9);
        amountControl_->addSegment(title, {}, QString("Make about %1% of each word bold").arg(percent), title);
    }
    amountControl_->setAccessibleName("How much of each word is bold");
    amountControl_->setSelectedTint(BoldText::Theme::accent());
    connect(amountControl_, &FirstClickSegments::activated, this, &BoldPanel::pickAmount);

    sizeControl_->addSegment({}, {}, QString("Smaller text (Ctrl+%1)").arg(QChar(0x2212)), "Smaller text");
    sizeControl_->addSegment({}, {}, "Larger text (Ctrl++)", "Larger text");
    connect(sizeControl_, &FirstClickSegments::activated, this, &BoldPanel::pickSize);

    readButton_->setText("Read aloud");
    readButton_->setObjectName("accent");
    readButton_->setShortcut(Qt::Key_Return);
    readButton_->setToolTip("Read it aloud while each sentence lights up (from your selection, if you made one)");
    connect(readButton_, &QPushButton::clicked, this, &BoldPanel::tapRead);

    closeButton_->setObjectName("borderless");
    closeButton_->setAccessibleName("Close");
    closeButton_->setToolTip("Close (Esc)");
    connect(closeButton_, &QPushButton::clicked, this, &BoldPanel::tapClose);

    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(titles, 1);
    row->addSpacing(10);
    row->addWidget(amountControl_);
    row->addSpacing(10);
    row->addWidget(sizeControl_);
    row->addSpacing(10);
    row->addWidget(readButton_);
    row->addItem(afterRead_);
    row->addWidget(closeButton_);
}

void BoldPanel::buildBar() {
    backButton_->setAccessibleName("Back one sentence");
    backButton_->setToolTip("Back one sentence");
    backButton_->setFixedWidth(30);
    forwardButton_->setAccessibleName("Forward one sentence");
    forwardButton_->setToolTip("Forward one sentence");
    forwardButton_->setFixedWidth(30);
    playButton_->setObjectName("accent");
    playButton_->setFixedWidth(118);
    for (double speed : Voices::speeds) speedPopup_->addItem(QString::asprintf("%g", speed) + QChar(0x00D7), speed);
    speedPopup_->setAccessibleName("Speed");
    speedPopup_->setToolTip("Speed");
    speedPopup_->setFixedWidth(76);
    findButton_->setToolTip(
        "Copies the first words of this sentence. In your document, press Ctrl F and paste to find this spot.");
    setFontSize(hintLabel_, 12);
    connect(backButton_, &QPushButton::clicked, this, &BoldPanel::tapBack);
    connect(playButton_, &QPushButton::clicked, this, &BoldPanel::tapPlay);
    connect(forwardButton_, &QPushButton::clicked, this, &BoldPanel::tapForward);
    connect(speedPopup_, &QComboBox::activated, this, &BoldPanel::pickSpeed);
    connect(findButton_, &QPushButton::clicked, this, &BoldPanel::tapFind);

    auto* row = new QHBoxLayout(bar_);
    row->setContentsMargins(30, 0, 28, 0);
    row->setSpacing(8);
    for (QWidget* control : std::initializer_list<QWidget*>{backButton_, playButton_, forwardButton_, speedPopup_, findButton_})
        row->addWidget(control, 0, Qt::AlignVCenter);
    row->addStretch(1);
    hintLabel_->setParent(bar_);  // placed by layoutContent(): beside the controls or under them
    barSeparator_->setFrameShape(QFrame::HLine);
    barSeparator_->setFrameShadow(QFrame::Plain);
}

void BoldPanel::resizeEvent(QResizeEvent* event) {
    FloatingPanel::resizeEvent(event);
    layoutContent();
}

bool BoldPanel::hintFitsBeside(int width) const {
    const int controls = bar_->layout()->sizeHint().width();  // with the bar's insets
    return controls + hintGap + hintLabel_->sizeHint().width() <= width;
}

int BoldPanel::barHeightFor(int width) const {
    if (mode_ != Mode::follow) return 0;
    return hintFitsBeside(width) ? barHeight : barHeight + hintLabel_->sizeHint().height() + 4;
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
    if (hintFitsBeside(w)) hintLabel_->setGeometry(w - 28 - hint.width(), (barHeight - hint.height()) / 2, hint.width(), hint.height());
    else hintLabel_->setGeometry(30, barHeight - 6, w - 30 - 28, hint.height());
    barSeparator_->setGeometry(0, 0, w, 1);
    grip_->move(w - 3 - grip_->width(), h - 3 - grip_->height());
    grip_->raise();
    keepDimmed();  // the lines wrap anew
}

platform::Look BoldPanel::look() const {
    const QString theme = Prefs::store().text("boldTheme").value_or("auto");
    return BoldText::appearance(theme).value_or(platform::Appearance::shared().look());
}

QRect BoldPanel::ownVisibleFrame() const {
    return screen() ? platform::Screens::visibleFrame(geometry().center()) : geometry();
}

void BoldPanel::render() {
    const QString theme = Prefs::store().text("boldTheme").value_or("auto");
    const Look drawnIn = look();
    setBackground(BoldText::paper(theme, isDark(drawnIn)));

    const BoldText::Style current = BoldText::Style::current();
    const BoldText::Style style{fraction_, size_, current.spacing, current.font};
    QTextDocument* document = textView_->document();
    // No dimming while the text is replaced: the scroll that clearing it makes must not dim anew.
    dimmedSpan_ = {};
    textView_->setExtraSelections({});
    styled_ = BoldText::attributed(text_, style, std::nullopt);
    // The text's insets, and room under the last line.
    document->setDocumentMargin(0);
    QTextFrameFormat frame = document->rootFrame()->frameFormat();
    frame.setLeftMargin(30);
    frame.setRightMargin(30);
    frame.setTopMargin(10);
    frame.setBottomMargin(10 + 22);
    writeText(drawnIn, frame);

    setStyleSheet(controlSheet(drawnIn, theme));
    QPalette labels = palette();
    labels.setColor(QPalette::WindowText, secondaryInk(drawnIn));
    for (QLabel* label : {titleLabel_, static_cast<QLabel*>(statusLabel_), static_cast<QLabel*>(hintLabel_)})
        label->setPalette(labels);
    QPalette text = textView_->palette();
    QColor selection = QApplication::palette().color(QPalette::Highlight);
    selection.setAlphaF(0.5f);
    text.setColor(QPalette::Highlight, selection);
    text.setBrush(QPalette::HighlightedText, Qt::NoBrush);  // selected words keep their inks
    textView_->setPalette(text);
    grip_->setStrokeColor(tertiaryInk(drawnIn));
    barSeparator_->setStyleSheet(QString("color: %1;").arg(tertiaryInk(drawnIn).name(QColor::HexArgb)));

    const QColor ink = controlInk(drawnIn);
    sizeControl_->segment(0)->setIcon(symbolIcon("textformat.size.smaller", 12, QFont::Normal, ink));
    sizeControl_->segment(1)->setIcon(symbolIcon("textformat.size.larger", 12, QFont::Normal, ink));
    readButton_->setIcon(symbolIcon("play.fill", 11, QFont::Normal, Qt::white));
    closeButton_->setIcon(symbolIcon("xmark", 12, QFont::DemiBold, secondaryInk(drawnIn)));
    backButton_->setIcon(symbolIcon("backward.fill", 12, QFont::Normal, ink));
    forwardButton_->setIcon(symbolIcon("forward.fill", 12, QFont::Normal, ink));
    updatePlayButton();
    applyHighlight();
}

void BoldPanel::writeText(const Look drawnIn, const QTextFrameFormat& frame) {
    const std::uint64_t generation = ++written_;
    QTextDocument* document = textView_->document();
    if (styled_.text.size() <= writtenAside) {
        styled_.writeTo(*document, drawnIn, frame);
        return;
    }
    styled_.prefix(screenful).writeTo(*document, drawnIn, frame);
    if (!writer_) writer_ = std::make_unique<platform::SerialQueue>("quorvane.bold-text");
    QThread* main = thread();
    writer_->async([self = QPointer<BoldPanel>(this), styled = styled_, drawnIn, frame, generation, main,
                    font = document->defaultFont(), option = document->defaultTextOption(),
                    designMetrics = document->useDesignMetrics()] {
        auto* written = new QTextDocument;
        written->setDefaultFont(font);
        written->setDefaultTextOption(option);
        written->setUseDesignMetrics(designMetrics);
        written->setDocumentMargin(0);
        written->setUndoRedoEnabled(false);
        styled.writeTo(*written, drawnIn, frame);
        written->moveToThread(main);
        platform::Dispatch::post([self, written, generation] {
            if (self) self->takeWritten(written, generation);
            else delete written;
        });
    });
}

void BoldPanel::takeWritten(QTextDocument* written, std::uint64_t generation) {
    if (generation != written_) {
        delete written;
        return;
    }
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
    textView_->setDocument(written);
    if (putInHere) delete shown;
    QTextCursor restored(written);
    restored.setPosition(std::min(anchor, written->characterCount() - 1));
    restored.setPosition(std::min(position, written->characterCount() - 1), QTextCursor::KeepAnchor);
    textView_->setTextCursor(restored);
    scroll->setValue(top);
    applyHighlight();
    if (highlighted_ >= 0 && highlighted_ < static_cast<int>(sentences_.size()))
        keepInView(sentences_[highlighted_].range);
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
    if (highlighted_ >= 0 && highlighted_ < static_cast<int>(sentences_.size()))
        keepInView(sentences_[highlighted_].range);
}

void BoldPanel::applyMode() {
    const bool follow = mode_ == Mode::follow;
    titleLabel_->setText(follow ? "Follow along" : "Bold view");
    statusLabel_->setVisible(follow);
    // A hidden button would hand the keyboard on to its neighbour (the close button): it goes to the text.
    if (follow && readButton_->hasFocus()) textView_->setFocus();
    readButton_->setVisible(!follow);
    afterRead_->changeSize(follow ? 0 : 16, 0);  // no room kept for the hidden button
    header_->layout()->invalidate();
    bar_->setVisible(follow);
    layoutContent();
    textView_->clickJumps = follow;
    textView_->setToolTip(follow ? "Click a sentence to read from there" : QString());
    setAccessibleName(follow ? "Follow along" : "Bold view");
    if (follow) setFollowState(followState_);
    applyHighlight();
}

QRect BoldPanel::fittedFrame(const QRect& visible, std::optional<int> keepingTop) const {
    const double rememberedWidth = Prefs::store().number("readerWidth").value_or(0);
    const double rememberedHeight = Prefs::store().number("readerHeight").value_or(0);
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
    if (cut && height <= upTo + 1) return measuredHeight(styled_, width, upTo);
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

void BoldPanel::present(const QString& text, const std::vector<Sentence>& sentences, Mode mode, double fraction,
                        double size, double speed) {
    text_ = text;
    sentences_ = sentences;
    fraction_ = fraction;
    size_ = nearestSize(size);
    mode_ = mode;
    highlighted_ = -1;
    followState_ = FollowState::loading();
    amountControl_->setSelectedSegment(amountSegment(fraction));
    setSpeed(speed);
    render();
    applyMode();

    const bool alreadyVisible = isShown_ && isVisible();
    const QRect visible = alreadyVisible && screen() ? platform::Screens::visibleFrame(geometry().center())
                                                     : platform::Screens::visibleFrameUnderPointer();
    userSized_ = false;
    setGeometry(fittedFrame(visible, alreadyVisible ? std::optional<int>(y()) : std::nullopt));
    textView_->verticalScrollBar()->setValue(0);
    textView_->setTextCursor(QTextCursor(textView_->document()));

    const QTextDocument* document = textView_->document();
    const double used = document->documentLayout()->documentSize().height() - 10 - 32;
    Log::write(QString("reader window: %1 chars, text %2 pt tall, text area %3 pt, visible %4 pt, window %5 x %6")
                   .arg(text_.size())
                   .arg(static_cast<int>(std::max(used, 0.0)))
                   .arg(static_cast<int>(document->documentLayout()->documentSize().height()))
                   .arg(textView_->viewport()->height())
                   .arg(width())
                   .arg(height()));

    const bool wasShown = isShown_;
    isShown_ = true;
    startWatching();
    if (!wasShown) setAlpha(0);
    if (!isActiveWindow()) {
        const auto front = platform::Workspace::shared().frontmostApplication();
        cameFrom_ = front ? front->window : 0;
    }
    makeKey();
    followActivation();
    textView_->setFocus();
    fade(1, fadeIn, {}, QEasingCurve::OutQuad);
}

void BoldPanel::dismiss() {
    if (!isShown_) return;
    isShown_ = false;
    stopWatching();
    // With the keyboard here, nothing would have it once the panel hides: it goes back.
    if (isActiveWindow() && cameFrom_)
        platform::Workspace::shared().activate(cameFrom_, static_cast<std::uint32_t>(winId()));
    cameFrom_ = 0;
    QPointer<BoldPanel> self(this);
    fade(0, fadeOut, [self] {
        if (self && !self->isShown_) self->orderOut();
    });
}

void BoldPanel::applyStyle(const BoldText::Style& style) {
    fraction_ = style.fraction;
    size_ = nearestSize(style.size);
    amountControl_->setSelectedSegment(amountSegment(fraction_));
    if (isShown_) relayout();
    else render();
}

void BoldPanel::setSpeed(double speed) {
    for (int i = 0; i < speedPopup_->count(); ++i) {
        if (std::abs(speedPopup_->itemData(i).toDouble() - speed) < 0.001) {
            speedPopup_->setCurrentIndex(i);
            return;
        }
    }
}

void BoldPanel::setFollowState(FollowState state) {
    followState_ = state;
    const int n = static_cast<int>(sentences_.size());
    switch (state.kind) {
    case Kind::playing:
        statusLabel_->setText(QString("Sentence %1 of %2").arg(state.index + 1).arg(n));
        highlight(state.index);
        updatePlayButton();
        return;
    case Kind::loading:
        statusLabel_->setText("Getting the voice ready");
        updatePlayButton();
        return;
    case Kind::paused:
        statusLabel_->setText(QString("Paused at sentence %1 of %2").arg(state.index + 1).arg(n));
        if (state.index != highlighted_) highlight(state.index);  // moved while paused: where it goes on
        break;
    case Kind::finished:
    case Kind::stopped:
        statusLabel_->setText(state.kind == Kind::finished ? "Finished" : "Stopped");
        if (highlighted_ != -1) {
            highlighted_ = -1;
            applyHighlight();
        }
        break;
    }
    updatePlayButton();
    platform::Announcer::announce(this, statusLabel_->text(), platform::Announcer::Priority::medium);
}

void BoldPanel::switchToFollow() {
    if (mode_ == Mode::follow) return;
    mode_ = Mode::follow;
    followState_ = FollowState::loading();
    applyMode();
    // The panel grows downwards by the bar; its top stays put.
    if (!userSized_) setGeometry(fittedFrame(ownVisibleFrame(), y()));
}

void BoldPanel::highlight(int index) {
    if (index != highlighted_) {
        highlighted_ = index;
        applyHighlight();
    }
    if (index >= 0 && index < static_cast<int>(sentences_.size())) keepInView(sentences_[index].range);
}

void BoldPanel::updatePlayButton() {
    const Kind kind = followState_.kind;
    const bool again = kind == Kind::finished || kind == Kind::stopped;
    const bool paused = kind == Kind::paused;
    playButton_->setText(again ? "Read again" : paused ? "Resume" : "Pause");
    playButton_->setIcon(
        symbolIcon(again ? "arrow.counterclockwise" : paused ? "play.fill" : "pause.fill", 11, QFont::Normal, Qt::white));
    playButton_->setEnabled(kind != Kind::loading);
    backButton_->setEnabled(kind != Kind::loading);
    forwardButton_->setEnabled(kind != Kind::loading);
}

void BoldPanel::applyHighlight() {
    textView_->setExtraSelections({});
    dimmedSpan_ = {};
    textView_->setHighlight({}, Qt::transparent);
    textView_->setUnderline({}, Qt::transparent);
    if (mode_ != Mode::follow || highlighted_ < 0 || highlighted_ >= static_cast<int>(sentences_.size())) return;
    const TextRange lit = sentences_[highlighted_].range;
    const Look drawnIn = look();
    const QString theme = Prefs::store().text("boldTheme").value_or("auto");
    textView_->setHighlight(lit, BoldText::highlight(theme, isDark(drawnIn)));
    if (platform::Appearance::shared().increaseContrast()) {
        textView_->setUnderline(lit, BoldText::Theme::accent());
        return;
    }
    dimNearby();
}

// Dims everything but the lit sentence, run by run, keeping each run's own ink: only near the
// visible lines, so the cost stays that of a page; scrolling dims further (keepDimmed).
void BoldPanel::dimNearby() {
    const TextRange lit = sentences_[highlighted_].range;
    const double alpha = isDark(look()) ? 0.7 : 0.8;
    QColor strong = styled_.strong.resolved(look()), soft = styled_.soft.resolved(look());
    strong.setAlphaF(static_cast<float>(alpha));
    soft.setAlphaF(static_cast<float>(alpha));
    dimmedSpan_ = textView_->nearbyRange(1);
    QList<QTextEdit::ExtraSelection> dimmed;
    QTextDocument* document = textView_->document();
    const auto dim = [&](TextRange run, const QColor& faded) {
        for (const TextRange part : subtract(lit, run)) {
            QTextEdit::ExtraSelection selection;
            selection.cursor = QTextCursor(document);
            selection.cursor.setPosition(static_cast<int>(part.location));
            selection.cursor.setPosition(static_cast<int>(part.end()), QTextCursor::KeepAnchor);
            selection.format.setForeground(faded);
            // With a (clear) background Qt draws every run, even where its edge touches the last.
            selection.format.setBackground(QColor(Qt::transparent));
            dimmed.push_back(selection);
        }
    };
    const std::vector<TextRange>& heads = styled_.heads;
    auto head = std::partition_point(heads.begin(), heads.end(),
                                     [&](TextRange h) { return h.end() <= dimmedSpan_.location; });
    for (qsizetype at = dimmedSpan_.location; at < dimmedSpan_.end();) {
        const bool inHead = head != heads.end() && head->location <= at;
        const qsizetype end = std::min(dimmedSpan_.end(), inHead                ? head->end()
                                                          : head != heads.end() ? head->location
                                                                                : dimmedSpan_.end());
        dim({at, end - at}, inHead ? strong : soft);
        if (inHead && end == head->end()) ++head;
        at = end;
    }
    textView_->setExtraSelections(dimmed);
}

void BoldPanel::keepDimmed() {
    if (dimmedSpan_.length <= 0) return;
    const TextRange shown = textView_->nearbyRange(0);
    if (shown.location < dimmedSpan_.location || shown.end() > dimmedSpan_.end()) dimNearby();
}

void BoldPanel::keepInView(TextRange range) {
    const QRectF r = textView_->rangeRect(range);
    if (r.isNull()) return;
    QScrollBar* scroll = textView_->verticalScrollBar();
    const QRectF v(0, scroll->value(), textView_->viewport()->width(), textView_->viewport()->height());
    if (r.top() >= v.top() + 8 && r.bottom() <= v.bottom() - 30) return;  // comfortably visible
    const double lead = r.height() > 0.6 * v.height() ? 8 : v.height() / 3;
    // The scroll bar's end stands for the document's: asking the document would lay all of it out.
    const int target = static_cast<int>(std::min(double(scroll->maximum()), std::max(r.top() - lead, 0.0)));
    if (scrolling_) scrolling_->stop();
    if (platform::Appearance::shared().reduceMotion()) {
        scroll->setValue(target);
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(scroll->value());
    animation->setEndValue(target);
    animation->setDuration(static_cast<int>(scrollSeconds * 1000));
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation, &QVariantAnimation::valueChanged, scroll, [scroll](const QVariant& value) { scroll->setValue(value.toInt()); });
    scrolling_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void BoldPanel::startWatching() {
    if (watching_) return;
    qApp->installEventFilter(this);
    watching_ = true;
}

void BoldPanel::stopWatching() {
    if (!watching_) return;
    qApp->removeEventFilter(this);
    watching_ = false;
}

bool BoldPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this) return false;
    return handleKey(static_cast<QKeyEvent*>(event));
}

bool BoldPanel::handleKey(QKeyEvent* key) {
    // Ctrl stands where the Mac has Command; Meta (Super) where it has Control.
    const Qt::KeyboardModifiers considered = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const Qt::KeyboardModifiers modifiers = key->modifiers() & considered;
    const int code = key->key();
    const bool moving = code == Qt::Key_Space || code == Qt::Key_Left || code == Qt::Key_Right ||
                        code == Qt::Key_Up || code == Qt::Key_Down;
    // A focused button or pop-up keeps its own Space and arrows, and so does a held modifier.
    if (moving && (QApplication::focusWidget() != textView_ || modifiers != Qt::NoModifier)) return false;
    if (code == Qt::Key_Escape) {
        close(true, closeReasonKeys);
        return true;
    }
    if (moving) {
        if (mode_ != Mode::follow) return false;
        if (code == Qt::Key_Space) tapPlay();
        else if (code == Qt::Key_Left || code == Qt::Key_Up) tapBack();
        else tapForward();
        return true;
    }
    const bool plus = code == Qt::Key_Plus || code == Qt::Key_Equal;
    if (plus && modifiers == (Qt::ShiftModifier | Qt::ControlModifier)) {
        step(+1);
        return true;
    }
    if (modifiers != Qt::ControlModifier) return false;
    switch (code) {
    case Qt::Key_W: close(true, closeReasonKeys); return true;
    case Qt::Key_C: textView_->copy(); return true;
    case Qt::Key_A: textView_->selectAll(); return true;
    case Qt::Key_Equal:
    case Qt::Key_Plus: step(+1); return true;
    case Qt::Key_Minus: step(-1); return true;
    default: return false;
    }
}

void BoldPanel::step(int delta) {
    const auto found = std::find(BoldText::sizes.begin(), BoldText::sizes.end(), size_);
    const int current = found == BoldText::sizes.end() ? 1 : static_cast<int>(found - BoldText::sizes.begin());
    const int next = current + delta;
    if (next < 0 || next >= static_cast<int>(BoldText::sizes.size())) {
        QApplication::beep();
        return;
    }
    size_ = BoldText::sizes[next];
    relayout();
    if (onSizeChange) onSizeChange(size_);
}

int BoldPanel::sentenceAt(qsizetype index) const {
    if (sentences_.empty()) return 0;
    const auto found = std::partition_point(sentences_.begin(), sentences_.end(),
                                            [index](const Sentence& s) { return s.range.end() <= index; });
    return static_cast<int>(std::min(found - sentences_.begin(), std::ptrdiff_t(sentences_.size()) - 1));
}

void BoldPanel::clicked(int at) {
    if (mode_ != Mode::follow || sentences_.empty() || !onJump) return;
    onJump(sentenceAt(at));
}

void BoldPanel::close(bool byUser, const QString& why) {
    const bool wasFollowing = mode_ == Mode::follow;
    if (isShown_) Log::write("reader window closed: " + why);
    dismiss();
    if (byUser && wasFollowing && onClose) onClose();
}

void BoldPanel::pickAmount(int segment) {
    if (segment < 0 || segment > 2) return;
    fraction_ = BoldText::amounts[segment].second;
    relayout();
    if (onAmountChange) onAmountChange(fraction_);
}

void BoldPanel::pickSize(int segment) { step(segment == 0 ? -1 : +1); }

void BoldPanel::tapRead() {
    const QTextCursor selection = textView_->textCursor();
    const int length = selection.selectionEnd() - selection.selectionStart();
    const int start = length == 0 ? 0 : sentenceAt(selection.selectionStart());
    if (onFollow) onFollow(start);
}

void BoldPanel::tapPlay() {
    switch (followState_.kind) {
    case Kind::playing:
    case Kind::paused:
        if (onPauseResume) onPauseResume();
        break;
    case Kind::finished:
    case Kind::stopped:
        if (onReadAgain) onReadAgain();
        break;
    case Kind::loading: break;
    }
}

void BoldPanel::tapBack() {
    if (onBack) onBack();
}

void BoldPanel::tapForward() {
    if (onForward) onForward();
}

void BoldPanel::tapFind() {
    if (onFind) onFind();
}

void BoldPanel::pickSpeed(int index) {
    const QVariant speed = speedPopup_->itemData(index);
    if (speed.typeId() == QMetaType::Double && onSpeed) onSpeed(speed.toDouble());
}

void BoldPanel::tapClose() { close(true, "close button"); }

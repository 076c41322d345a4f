// The panel's making, its showing and putting away, and the switch between its two modes.
#include "bold_view/BoldPanel.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QLayout>
#include <QScrollBar>

#include "bold_view/BoldPanelLook.h"
#include "platform/Screens.h"
#include "platform/Workspace.h"
#include "reading/Log.h"
#include "reading/Prefs.h"

namespace {
using namespace BoldPanelLook;

constexpr double fadeIn = 0.18;
constexpr double fadeOut = 0.14;

// The entry of the size table nearest to a size; a tie keeps the smaller one.
double nearestSize(double size) {
    double best = BoldText::sizes[0];
    for (double s : BoldText::sizes)
        if (std::abs(s - size) < std::abs(best - size)) best = s;
    return best;
}

// The segment to show as chosen: 0.35 gives 0, 0.55 gives 2, and everything else, 0.45 and
// unlisted amounts such as 0.5 included, gives the middle one. The small tolerance allows for
// rounding in the fraction.
int amountSegment(double fraction) {
    if (std::abs(fraction - 0.35) < 0.001) return 0;
    if (std::abs(fraction - 0.55) < 0.001 && std::abs(fraction - 0.45) >= 0.001) return 2;
    return 1;
}
}  // namespace

// Members are initialised in the order the class declares them, not the order written here. bar_
// must stay declared before barSeparator_, which takes it as its parent.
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

    // The signal tells of later changes only, so the present state is applied by hand straight
    // after.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &BoldPanel::followActivation);
    followActivation();
    // A hidden panel can skip this, because present() renders afresh before it shows.
    connect(&platform::Appearance::shared(), &platform::Appearance::changed, this, [this] {
        if (isShown_) relayout();
    });

    buildHeader();
    textView_->setToolTip(QString());
    // The weak pointer lets a callback that outlives the panel do nothing.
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
    // The grip was created before the header and the bar, and later siblings lie on top, so it has
    // to be raised to stay within reach of the pointer.
    grip_->raise();
    // Comes after both builders, since it uses the header's layout without a test for null.
    applyMode();
}

// Ends the watching that present() began when the panel is destroyed without a dismiss().
BoldPanel::~BoldPanel() { stopWatching(); }

void BoldPanel::followActivation() { setFloating(QGuiApplication::applicationState() != Qt::ApplicationActive); }

// A theme with a look of its own decides; otherwise the platform's present look does.
platform::Look BoldPanel::look() const {
    const QString theme = Prefs::boldTheme();
    return BoldText::appearance(theme).value_or(platform::Appearance::shared().look());
}

void BoldPanel::applyMode() {
    const bool follow = mode_ == Mode::follow;
    titleLabel_->setText(follow ? "Follow along" : "Bold view");
    statusLabel_->setVisible(follow);
    // A hidden button would hand the keyboard on to its neighbour (the close button): it goes to the text.
    if (follow && readButton_->hasFocus()) textView_->setFocus();
    readButton_->setVisible(!follow);
    afterRead_->changeSize(follow ? 0 : 16, 0);  // no room kept for the hidden button
    // A layout does not notice a spacer's new size by itself; without this the old gap would stay.
    header_->layout()->invalidate();
    bar_->setVisible(follow);
    layoutContent();
    textView_->clickJumps = follow;
    textView_->setToolTip(follow ? "Click a sentence to read from there" : QString());
    setAccessibleName(follow ? "Follow along" : "Bold view");
    // Puts the stored state into the label and buttons. present() and switchToFollow() set it to
    // loading beforehand, so the state of an earlier read does not come back.
    if (follow) setFollowState(followState_);
    applyHighlight();
}

void BoldPanel::present(const QString& text, const std::vector<Sentence>& sentences, Mode mode, double fraction,
                        double size, double speed) {
    text_ = text;
    sentences_ = sentences;
    fraction_ = fraction;
    size_ = nearestSize(size);
    mode_ = mode;
    // Cleared along with the new sentences: the old index would point into a list that is gone. -1
    // means no sentence is lit.
    highlighted_ = -1;
    followState_ = FollowState::loading();
    amountControl_->setSelectedSegment(amountSegment(fraction));
    setSpeed(speed);
    // Rendered before applyMode(), whose highlight has to go onto the new text.
    render();
    applyMode();

    // A panel already on view keeps its screen and its top edge; otherwise it opens on the screen
    // under the pointer.
    const bool alreadyVisible = isShown_ && isVisible();
    const QRect visible = alreadyVisible && screen() ? platform::Screens::visibleFrame(geometry().center())
                                                     : platform::Screens::visibleFrameUnderPointer();
    // A size the user dragged holds for one text; the next present() goes back to the automatic
    // size.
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
    // Starts from clear only when it was not shown, so new text in an open panel does not make it
    // blink.
    if (!wasShown) setAlpha(0);
    // Noted before makeKey(), after which the front window could be the panel itself. If the panel
    // already has the keyboard, the window noted earlier is kept. Zero means there is none to go
    // back to.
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
    // Cleared before the fade begins: a second dismiss() then returns at once, and the end of the
    // fade can tell whether the panel was shown again.
    isShown_ = false;
    stopWatching();
    // With the keyboard here, nothing would have it once the panel hides: it goes back.
    if (isActiveWindow() && cameFrom_)
        platform::Workspace::shared().activate(cameFrom_, static_cast<std::uint32_t>(winId()));
    cameFrom_ = 0;
    QPointer<BoldPanel> self(this);
    // present() may run during the fade and show the panel again, and hiding it at the end would
    // then take the new text away.
    fade(0, fadeOut, [self] {
        if (self && !self->isShown_) self->orderOut();
    });
}

void BoldPanel::applyStyle(const BoldText::Style& style) {
    fraction_ = style.fraction;
    size_ = nearestSize(style.size);
    amountControl_->setSelectedSegment(amountSegment(fraction_));
    if (isShown_)
        relayout();
    else
        render();
}

void BoldPanel::close(bool byUser, const QString& why) {
    // onClose is called last, once the panel counts as not shown, and only for a close by the user
    // in follow mode. A close asked for by the app is not reported back to it.
    const bool wasFollowing = mode_ == Mode::follow;
    if (isShown_) Log::write("reader window closed: " + why);
    dismiss();
    if (byUser && wasFollowing && onClose) onClose();
}

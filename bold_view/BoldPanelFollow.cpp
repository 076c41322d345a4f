// Follow along in the reading panel: the bar of reading controls, the state of the read it
// shows, and the sentence being heard lit up and kept in view.
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <algorithm>

#include "bold_view/BoldPanel.h"
#include "bold_view/BoldPanelLook.h"
#include "platform/Announcer.h"
#include "reading/Prefs.h"
#include "reading/Voices.h"

namespace {
using namespace BoldPanelLook;
using platform::Look;
using platform::TextRange;
using Kind = BoldPanel::FollowState::Kind;

constexpr int hintGap = 12;  // at least between the controls and the hint beside them
constexpr double scrollSeconds = 0.35;

// The parts of a run outside a sentence: before it, after it, either, both or none.
std::vector<TextRange> subtract(TextRange sentence, TextRange run) {
    // Ranges take in their start but not their end. Two of them overlap when either one's start
    // lies inside the other, which is what the next test asks. A run from 10 to 20 around a
    // sentence from 14 to 17 gives 10 to 14 and 17 to 20; a run wholly inside the sentence gives
    // nothing.
    const auto inside = [](qsizetype at, TextRange r) { return at >= r.location && at < r.end(); };
    if (!inside(run.location, sentence) && !inside(sentence.location, run)) return {run};
    std::vector<TextRange> parts;
    if (run.location < sentence.location) parts.push_back({run.location, sentence.location - run.location});
    if (run.end() > sentence.end()) parts.push_back({sentence.end(), run.end() - sentence.end()});
    return parts;
}
}  // namespace

void BoldPanel::buildBar() {
    backButton_->setAccessibleName("Back one sentence");
    backButton_->setToolTip("Back one sentence");
    backButton_->setFixedWidth(30);
    forwardButton_->setAccessibleName("Forward one sentence");
    forwardButton_->setToolTip("Forward one sentence");
    forwardButton_->setFixedWidth(30);
    playButton_->setObjectName("accent");
    playButton_->setFixedWidth(118);
    // Each entry carries its speed as a double, which setSpeed() compares and pickSpeed() hands
    // on; the text is only for show.
    for (double speed : Voices::speeds) speedPopup_->addItem(Voices::speedText(speed), speed);
    speedPopup_->setAccessibleName("Speed");
    speedPopup_->setToolTip("Speed");
    speedPopup_->setFixedWidth(76);
    findButton_->setToolTip(
        "Copies the first words of this sentence. In your document, press Ctrl F and paste to find this spot.");
    setFontSize(hintLabel_, 12);
    connect(backButton_, &QPushButton::clicked, this, &BoldPanel::tapBack);
    connect(playButton_, &QPushButton::clicked, this, &BoldPanel::tapPlay);
    connect(forwardButton_, &QPushButton::clicked, this, &BoldPanel::tapForward);
    // activated comes from the user's choice and not from setCurrentIndex(), so a speed set
    // through setSpeed() is not reported back through onSpeed.
    connect(speedPopup_, &QComboBox::activated, this, &BoldPanel::pickSpeed);
    connect(findButton_, &QPushButton::clicked, this, &BoldPanel::tapFind);

    auto* row = new QHBoxLayout(bar_);
    row->setContentsMargins(30, 0, 28, 0);
    row->setSpacing(8);
    for (QWidget* control :
         std::initializer_list<QWidget*>{backButton_, playButton_, forwardButton_, speedPopup_, findButton_})
        row->addWidget(control, 0, Qt::AlignVCenter);
    row->addStretch(1);
    hintLabel_->setParent(bar_);  // placed by layoutContent(): beside the controls or under them
    barSeparator_->setFrameShape(QFrame::HLine);
    barSeparator_->setFrameShadow(QFrame::Plain);
}

// With controls 420 wide and a hint of 300, the panel must be at least 732 wide for them to share
// a row.
bool BoldPanel::hintFitsBeside(int width) const {
    const int controls = bar_->layout()->sizeHint().width();  // with the bar's insets
    return controls + hintGap + hintLabel_->sizeHint().width() <= width;
}

// View mode has no bar and gets no height. In follow mode a panel too narrow for the hint gets a
// taller bar, with the hint's height and 4 more.
int BoldPanel::barHeightFor(int width) const {
    if (mode_ != Mode::follow) return 0;
    return hintFitsBeside(width) ? barHeight : barHeight + hintLabel_->sizeHint().height() + 4;
}

// Compared with a small tolerance, as the values are doubles. A speed that is not in the list
// leaves the present choice standing.
void BoldPanel::setSpeed(double speed) {
    for (int i = 0; i < speedPopup_->count(); ++i) {
        if (std::abs(speedPopup_->itemData(i).toDouble() - speed) < 0.001) {
            speedPopup_->setCurrentIndex(i);
            return;
        }
    }
}

// Stores the state first, because updatePlayButton() reads it from there. Playing and loading
// return before the announcement, so a screen reader is not made to speak at every new sentence;
// paused, finished and stopped are announced.
void BoldPanel::setFollowState(FollowState state) {
    followState_ = state;
    const int n = static_cast<int>(sentences_.size());
    switch (state.kind) {
    case Kind::playing:
        // Indexes count from 0 and the label from 1, so index 0 reads "Sentence 1".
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
        // The end of a read puts the light out but does not scroll, so the reader keeps their
        // place.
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
    // Set before applyMode(), which passes it on to the label and buttons. The text is not
    // rendered again here, only its mode and the frame change.
    followState_ = FollowState::loading();
    applyMode();
    // The panel grows downwards by the bar; its top stays put.
    if (!userSized_) setGeometry(fittedFrame(ownVisibleFrame(), y()));
}

// The styling is redone only for another sentence, but the view is checked on every call, so a
// repeat of the same index brings back a sentence that was scrolled away.
void BoldPanel::highlight(int index) {
    if (index != highlighted_) {
        highlighted_ = index;
        applyHighlight();
    }
    keepLitInView();
}

void BoldPanel::updatePlayButton() {
    const Kind kind = followState_.kind;
    const bool again = kind == Kind::finished || kind == Kind::stopped;
    const bool paused = kind == Kind::paused;
    playButton_->setText(again ? "Read again" : paused ? "Resume" : "Pause");
    playButton_->setIcon(symbolIcon(again    ? "arrow.counterclockwise"
                                    : paused ? "play.fill"
                                             : "pause.fill",
                                    11, QFont::Normal, Qt::white));
    // While loading, all three controls are off and the middle one shows "Pause".
    playButton_->setEnabled(kind != Kind::loading);
    backButton_->setEnabled(kind != Kind::loading);
    forwardButton_->setEnabled(kind != Kind::loading);
}

void BoldPanel::applyHighlight() {
    // Everything is cleared before the test below, so view mode, no lit sentence and an index past
    // the end all leave plain text. The emptied span also stops keepDimmed() from dimming on a
    // scroll.
    textView_->setExtraSelections({});
    dimmedSpan_ = {};
    textView_->setHighlight({}, Qt::transparent);
    textView_->setUnderline({}, Qt::transparent);
    if (mode_ != Mode::follow || highlighted_ < 0 || highlighted_ >= static_cast<int>(sentences_.size())) return;
    const TextRange lit = sentences_[highlighted_].range;
    const Look drawnIn = look();
    const QString theme = Prefs::boldTheme();
    textView_->setHighlight(lit, BoldText::highlight(theme, isDark(drawnIn)));
    // With increased contrast the other text keeps its full ink and the lit sentence is underlined
    // instead. dimmedSpan_ stays empty, so scrolling dims nothing either.
    if (platform::Appearance::shared().increaseContrast()) {
        textView_->setUnderline(lit, BoldText::Theme::accent());
        return;
    }
    dimNearby();
}

// Dims everything but the lit sentence, run by run, keeping each run's own ink: only near the
// visible lines, so the cost stays that of a page; scrolling dims further (keepDimmed).
void BoldPanel::dimNearby() {
    // Needs highlighted_ to be a valid index; applyHighlight() tests that before it calls here.
    const TextRange lit = sentences_[highlighted_].range;
    const double alpha = isDark(look()) ? 0.7 : 0.8;
    QColor strong = styled_.strong.resolved(look()), soft = styled_.soft.resolved(look());
    strong.setAlphaF(static_cast<float>(alpha));
    soft.setAlphaF(static_cast<float>(alpha));
    // Remembered so that keepDimmed() can tell when the view has moved past what is dimmed.
    dimmedSpan_ = textView_->nearbyRange(1);
    QList<QTextEdit::ExtraSelection> dimmed;
    QTextDocument* document = textView_->document();
    const auto dimWithin = [&](qsizetype from, qsizetype to, const QColor& faded) {
        QTextEdit::ExtraSelection selection;
        selection.cursor = QTextCursor(document);
        selection.cursor.setPosition(static_cast<int>(from));
        selection.cursor.setPosition(static_cast<int>(to), QTextCursor::KeepAnchor);
        selection.format.setForeground(faded);
        // With a (clear) background Qt draws every run, even where its edge touches the last.
        selection.format.setBackground(QColor(Qt::transparent));
        dimmed.push_back(selection);
    };
    // A paragraph at a time: Qt measures a selection across paragraphs by the whole document's
    // frame, which lays all of a long text out.
    const auto dim = [&](TextRange run, const QColor& faded) {
        for (const TextRange part : subtract(lit, run))
            for (QTextBlock block = document->findBlock(static_cast<int>(part.location));
                 block.isValid() && block.position() < part.end(); block = block.next()) {
                const qsizetype from = std::max<qsizetype>(part.location, block.position());
                // A block's length counts its closing separator, and the 1 taken off keeps the
                // selection inside the paragraph. A block at 100 of length 21 and a part from 90
                // to 150 give 100 to 120. An empty paragraph gives from equal to to and is
                // skipped.
                const qsizetype to = std::min<qsizetype>(part.end(), block.position() + block.length() - 1);
                if (from < to) dimWithin(from, to, faded);
            }
    };
    const std::vector<TextRange>& heads = styled_.heads;
    // Finds the first bold head that ends after the span begins, by halving, so the heads must be
    // in order and apart. A head that starts before the span and reaches into it is found too.
    auto head =
        std::partition_point(heads.begin(), heads.end(), [&](TextRange h) { return h.end() <= dimmedSpan_.location; });
    // Walks the span in turns of head and rest, each faded in its own ink. For a span from 0 to 20
    // with heads at 0 to 3 and 8 to 10, the pieces are 0 to 3 strong, 3 to 8 soft, 8 to 10 strong
    // and 10 to 20 soft.
    for (qsizetype at = dimmedSpan_.location; at < dimmedSpan_.end();) {
        const bool inHead = head != heads.end() && head->location <= at;
        const qsizetype end = std::min(dimmedSpan_.end(), inHead                ? head->end()
                                                          : head != heads.end() ? head->location
                                                                                : dimmedSpan_.end());
        dim({at, end - at}, inHead ? strong : soft);
        if (inHead && end == head->end()) ++head;
        at = end;
    }
    // The new list replaces the old one whole, so fades do not pile up as the view moves.
    textView_->setExtraSelections(dimmed);
}

// Runs at each move of the scroll bar. As long as the visible text lies inside the dimmed span, it
// costs one comparison and nothing is rebuilt.
void BoldPanel::keepDimmed() {
    if (dimmedSpan_.length <= 0) return;
    const TextRange shown = textView_->nearbyRange(0);
    if (shown.location < dimmedSpan_.location || shown.end() > dimmedSpan_.end()) dimNearby();
}

void BoldPanel::keepLitInView() {
    // Each call decides afresh, so a wait left over from an earlier sentence does not scroll later
    // to the wrong place.
    litAwaitsLayout_ = false;
    if (highlighted_ < 0 || highlighted_ >= static_cast<int>(sentences_.size())) return;
    const TextRange range = sentences_[highlighted_].range;
    // Without a pacer there are no layout slices to wait for, and the sentence is measured at
    // once.
    if (pacer_ && !textView_->isLaidOut(range)) {
        litAwaitsLayout_ = true;
        return;
    }
    const QRectF r = textView_->rangeRect(range);
    if (r.isNull()) return;
    QScrollBar* scroll = textView_->verticalScrollBar();
    const QRectF v(0, scroll->value(), textView_->viewport()->width(), textView_->viewport()->height());
    // In a view 300 tall scrolled to 1000, the sentence has to lie between 1008 and 1270 to be
    // left alone.
    if (r.top() >= v.top() + 8 && r.bottom() <= v.bottom() - 30) return;  // comfortably visible
    // The scroll bar does not reach it until the layout's next size report.
    if (pacer_ && r.bottom() > scroll->maximum() + v.height()) {
        litAwaitsLayout_ = true;
        return;
    }
    // An ordinary sentence lands a third of the way down, with some text before it in sight; one
    // taller than 60% of the view goes near the top so that more of it fits. In a view 300 tall, a
    // sentence at 1400 scrolls to 1300 if it is 40 tall and to 1392 if it is 200 tall.
    const double lead = r.height() > 0.6 * v.height() ? 8 : v.height() / 3;
    // The scroll bar's end stands for the document's: asking the document would lay all of it out.
    const int target = static_cast<int>(std::min(double(scroll->maximum()), std::max(r.top() - lead, 0.0)));
    // Two animations at once would both move the scroll bar. A stopped one deletes itself, and the
    // QPointer then turns null, so a finished scroll is not touched here.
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
    connect(animation, &QVariantAnimation::valueChanged, scroll,
            [scroll](const QVariant& value) { scroll->setValue(value.toInt()); });
    scrolling_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Relies on the sentences being in text order. A place between two sentences belongs to the next
// one, and a place after the last to the last: with ends at 10 and 25, place 10 gives index 1 and
// so does place 40. No sentences gives 0.
int BoldPanel::sentenceAt(qsizetype index) const {
    if (sentences_.empty()) return 0;
    const auto found = std::partition_point(sentences_.begin(), sentences_.end(),
                                            [index](const Sentence& s) { return s.range.end() <= index; });
    return static_cast<int>(std::min(found - sentences_.begin(), std::ptrdiff_t(sentences_.size()) - 1));
}

// Only reports the sentence. The light moves when the shell answers with setFollowState().
void BoldPanel::clicked(int at) {
    if (mode_ != Mode::follow || sentences_.empty() || !onJump) return;
    onJump(sentenceAt(at));
}

void BoldPanel::tapPlay() {
    // The panel does not change its own state here; the button keeps its label until
    // setFollowState() is called.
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
    // An index without an entry gives an empty value, whose type is not Double, so nothing is
    // reported.
    const QVariant speed = speedPopup_->itemData(index);
    if (speed.typeId() == QMetaType::Double && onSpeed) onSpeed(speed.toDouble());
}

#pragma once
// The floating reader window of the Bold view: one text with the start of every word in bold,
// in Bold view (plain reading) or Follow along (a bar of reading controls and the sentence
// being heard lit up). It never speaks: it reports every intent through its callback slots
// and the app shell drives it.
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QSpacerItem>
#include <QVariantAnimation>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "bold_view/BoldText.h"
#include "bold_view/FirstClick.h"
#include "bold_view/FollowTextView.h"
#include "bold_view/PacedLayout.h"
#include "bold_view/ResizeGrip.h"
#include "platform/Dispatch.h"
#include "platform/FloatingPanel.h"
#include "platform/TailLabel.h"
#include "reading/Sentences.h"

class BoldPanel : public platform::FloatingPanel {
    Q_OBJECT
public:
    enum class Mode { view, follow };

    struct FollowState {
        enum class Kind { playing, paused, loading, finished, stopped };
        Kind kind = Kind::loading;
        int index = 0;  // for playing and paused

        static FollowState playing(int i) { return {Kind::playing, i}; }
        static FollowState paused(int i) { return {Kind::paused, i}; }
        static FollowState loading() { return {Kind::loading, 0}; }
        static FollowState finished() { return {Kind::finished, 0}; }
        static FollowState stopped() { return {Kind::stopped, 0}; }
        bool operator==(const FollowState& other) const {
            if (kind != other.kind) return false;
            return (kind != Kind::playing && kind != Kind::paused) || index == other.index;
        }
    };

    BoldPanel();
    ~BoldPanel() override;

    // The callback slots, filled once by the app shell.
    std::function<void(int)> onFollow;  // "Read aloud" in view mode, with the sentence to start from
    std::function<void()> onPauseResume;
    std::function<void()> onBack;
    std::function<void()> onForward;
    std::function<void()> onReadAgain;  // play after the read finished or stopped
    std::function<void(int)> onJump;    // a sentence was clicked in follow mode
    std::function<void(double)> onSpeed;
    std::function<void()> onClose;  // closed by the user while following
    std::function<void(double)> onAmountChange;
    std::function<void(double)> onSizeChange;
    std::function<void()> onFind;  // "Copy words to find"

    void present(const QString& text, const std::vector<Sentence>& sentences, Mode mode, double fraction, double size,
                 double speed);
    void dismiss();
    void applyStyle(const BoldText::Style& style);
    void setSpeed(double speed);
    void setFollowState(FollowState state);
    void switchToFollow();
    // Back to the automatic size, when the user had chosen one.
    void zoom();

    bool isShown() const { return isShown_; }
    Mode mode() const { return mode_; }
    const std::vector<Sentence>& sentences() const { return sentences_; }
    const QString& text() const { return text_; }

    // Views for the shell's PNG pictures and the tests.
    double fraction() const { return fraction_; }
    double textSize() const { return size_; }
    int highlighted() const { return highlighted_; }
    FollowState followState() const { return followState_; }
    bool userSized() const { return userSized_; }
    FollowTextView* textView() const { return textView_; }
    QLabel* titleLabel() const { return titleLabel_; }
    platform::TailLabel* statusLabel() const { return statusLabel_; }
    FirstClickSegments* amountControl() const { return amountControl_; }
    FirstClickSegments* sizeControl() const { return sizeControl_; }
    FirstClickButton* readButton() const { return readButton_; }
    FirstClickButton* closeButton() const { return closeButton_; }
    QWidget* bar() const { return bar_; }
    FirstClickButton* backButton() const { return backButton_; }
    FirstClickButton* playButton() const { return playButton_; }
    FirstClickButton* forwardButton() const { return forwardButton_; }
    FirstClickPopUp* speedPopup() const { return speedPopup_; }
    FirstClickButton* findButton() const { return findButton_; }
    platform::TailLabel* hintLabel() const { return hintLabel_; }
    ResizeGrip* grip() const { return grip_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Above other applications' windows only while another application is active.
    void followActivation();
    void buildHeader();
    void buildBar();
    void layoutContent();
    // Whether the bar's hint fits beside its controls at a panel width, and the bar's height.
    bool hintFitsBeside(int width) const;
    int barHeightFor(int width) const;
    platform::Look look() const;

    void render();
    // The view's document for the styled text: written here for a short text; for a long one,
    // its first screenful here and the whole of it styled and written on the writer's thread,
    // put in when done.
    void writeText(const platform::Look drawnIn, const QTextFrameFormat& frame);
    void takeWritten(QTextDocument* written, BoldText::StyledText styled, std::uint64_t generation);
    // The controls' style sheet, inks and icons for the look the text is drawn in.
    void styleControls(platform::Look drawnIn, const QString& theme);
    void relayout();
    void applyMode();
    QRect fittedFrame(const QRect& visible, std::optional<int> keepingTop) const;
    double textHeight(double width, double upTo) const;
    double measuredHeight(const BoldText::StyledText& styled, double width, double upTo) const;
    void userResized(QSize from);
    QRect ownVisibleFrame() const;

    void highlight(int index);
    void updatePlayButton();
    void applyHighlight();
    void dimNearby();
    void keepDimmed();
    // Scrolls to the lit sentence unless it is comfortably visible; in a long text not laid out
    // that far yet, once the layout's slices report they got there (asking now would lay out all
    // the text before it at once: a second for the middle of 5 MB).
    void keepLitInView();
    void startWatching();
    void stopWatching();
    bool handleKey(QKeyEvent* key);
    void step(int delta);
    void clicked(int at);
    void close(bool byUser, const QString& why);
    int sentenceAt(qsizetype index) const;

    void pickAmount(int segment);
    void pickSize(int segment);
    void tapRead();
    void tapPlay();
    void tapBack();
    void tapForward();
    void tapFind();
    void pickSpeed(int index);
    void tapClose();

    bool isShown_ = false;
    Mode mode_ = Mode::view;
    std::vector<Sentence> sentences_;
    QString text_;
    BoldText::StyledText styled_;     // as the text view shows it (a long one's beginning until written whole)
    platform::TextRange dimmedSpan_;  // where the runs outside the lit sentence are dimmed
    double fraction_ = 0.45;
    double size_ = 20;
    int highlighted_ = -1;
    FollowState followState_ = FollowState::loading();
    bool watching_ = false;
    bool userSized_ = false;
    std::uint32_t cameFrom_ = 0;  // the window that had the keyboard before the panel took it

    FollowTextView* textView_;
    ResizeGrip* grip_;
    QWidget* header_;
    QSpacerItem* afterRead_;  // owned by the header's layout
    QLabel* titleLabel_;
    platform::TailLabel* statusLabel_;
    FirstClickSegments* amountControl_;
    FirstClickSegments* sizeControl_;
    FirstClickButton* readButton_;
    FirstClickButton* closeButton_;
    QWidget* bar_;
    QFrame* barSeparator_;
    FirstClickButton* backButton_;
    FirstClickButton* playButton_;
    FirstClickButton* forwardButton_;
    FirstClickPopUp* speedPopup_;
    FirstClickButton* findButton_;
    platform::TailLabel* hintLabel_;
    QPointer<QVariantAnimation> scrolling_;
    QPointer<PacedLayout> pacer_;  // of the long text's document, once shown
    bool litAwaitsLayout_ = false;
    std::uint64_t written_ = 0;  // the text last asked to be written; older writes are dropped
    std::unique_ptr<platform::SerialQueue> writer_;
};

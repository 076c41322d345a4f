/*
 * Drives a real reader panel on the test desktop and checks what a user would see and what the
 * panel reports back. A test presents a text with its sentences, moves the panel through follow
 * states, and sends keys and clicks through the X server or calls the controls directly. The panel
 * answers through its callback slots, which the tests fill with counters and lists. Sentence
 * ranges link the text, the lit highlight, the dimmed rest and the scroll position. Sizes, themes
 * and remembered window sizes pass through shared preferences, so they are put back between or
 * within tests. The last tests use very long texts, which the panel writes and lays out in slices
 * while the event loop runs.
 */
#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

#include "PanelText.h"
#include "bold_view/BoldPanel.h"
#include "platform/A11yMonitor.h"
#include "platform/FakePortal.h"
#include "platform/FrontWindow.h"
#include "reading/Prefs.h"
#include "support/EventLoop.h"
#include "support/LogLines.h"
#include "support/QtPrinters.h"

using Mode = BoldPanel::Mode;
using State = BoldPanel::FollowState;
using platform::TextRange;

namespace {
QRect visible() { return QGuiApplication::primaryScreen()->availableGeometry(); }
// The condition is never true, so the event loop runs for the full time. Animations, timers and
// input go on meanwhile, which a plain sleep would hold up.
void wait(int ms) {
    spinUntil([] { return false; }, ms);
}

// Five copies of the sample text, enough to need scrolling. It is tidied before it is split, so
// the sentence ranges fit the text that is shown.
QString longText() {
    QString text;
    for (int i = 0; i < 5; ++i) text += panelText() + "\n";
    return BoldText::tidy(text);
}

// Paragraphs of two sentences each, to at least `size` characters.
QString paragraphsOf(qsizetype size) {
    const QString paragraph =
        "Each word starts with a few letters in bold, so the eye finds its footing quickly. "
        "When the voice reads along, the sentence being heard lights up.\n";
    QString text;
    while (text.size() < size) text += paragraph;
    // The result can be longer than asked by up to one paragraph, and it ends in a line break.
    return text;
}

// Keeps one panel and the sentences last presented. A remembered size would override the automatic
// one that many tests measure, so it is cleared both before and after.
class BoldPanelTest : public testing::Test {
protected:
    void SetUp() override {
        Prefs::registerDefaults();
        Prefs::setReaderSize(std::nullopt);
        QCursor::setPos(visible().center());
    }
    void TearDown() override { Prefs::setReaderSize(std::nullopt); }

    // Splits the text and keeps the sentences, so a test can compare the panel's ranges with its
    // own. The bold amount is 0.45, the middle choice, and the speed is normal. An ASSERT here
    // ends just this function, not the calling test.
    void show(const QString& text, Mode mode, double size = 20) {
        sentences = Sentences::split(text);
        panel.present(text, sentences, mode, 0.45, size, 1.0);
        ASSERT_TRUE(waitUntilOnScreen(panel));
    }
    // The middle of a sentence's first line, on the screen.
    QPoint screenPointOf(int sentence) {
        // Line rectangles are in document coordinates, so the scroll value is taken off before
        // mapping to the screen. The result holds as long as the view does not scroll, so tests
        // let a running scroll finish first.
        FollowTextView* view = panel.textView();
        const QRectF line = view->lineRects(sentences[sentence].range).front();
        const QPointF inViewport = line.center() - QPointF(0, view->verticalScrollBar()->value());
        return view->viewport()->mapToGlobal(inViewport.toPoint());
    }
    // The key goes to whichever window has the keyboard, so the panel must be active before this
    // is used. The short wait lets the event arrive and be handled.
    void key(const QString& keys) {
        xdotool({"key", keys});
        wait(60);
    }

    DesktopLock desktop;  // presenting activates the panel; the tests type and click
    BoldPanel panel;
    std::vector<Sentence> sentences;
};
}  // namespace

TEST_F(BoldPanelTest, EachPlayingStateLightsItsSentenceAndKeepsItInView) {
    show(longText(), Mode::follow);
    const int n = static_cast<int>(sentences.size());
    // More than 20 sentences keep the four chosen indexes apart and in order.
    ASSERT_GT(n, 20);
    // The first sentence, one close by, a far jump to the middle and the very end.
    for (int i : {0, 3, n / 2, n - 1}) {
        panel.setFollowState(State::playing(i));
        EXPECT_EQ(panel.highlighted(), i);
        EXPECT_EQ(panel.textView()->highlightRange(), sentences[i].range);
        // Indexes count from zero, the status line from one: index 3 reads "Sentence 4 of" the
        // total.
        EXPECT_EQ(panel.statusLabel()->text(), QString("Sentence %1 of %2").arg(i + 1).arg(n));
        EXPECT_EQ(panel.playButton()->text(), "Pause");
        wait(450);  // the scroll
        // The sentence's rectangle and the scroll value are both in document coordinates, so the
        // visible part runs from the scroll value to that plus the viewport's height.
        const QRectF lit = panel.textView()->rangeRect(sentences[i].range);
        const double top = panel.textView()->verticalScrollBar()->value();
        EXPECT_GE(lit.top(), top) << i;
        EXPECT_LE(lit.bottom(), top + panel.textView()->viewport()->height()) << i;
    }
}

TEST_F(BoldPanelTest, StatesSetTheStatusLineThePlayButtonAndTheAnnouncement) {
    show(panelText(), Mode::follow);
    const int n = static_cast<int>(sentences.size());
    // No state has been set yet. A panel presented for following starts out waiting for the voice,
    // with its play and move buttons disabled.
    EXPECT_EQ(panel.statusLabel()->text(), "Getting the voice ready");
    EXPECT_FALSE(panel.playButton()->isEnabled());
    EXPECT_FALSE(panel.backButton()->isEnabled());
    EXPECT_FALSE(panel.forwardButton()->isEnabled());

    // Created after the panel is shown, so it collects what is announced from the first state
    // change on.
    A11yMonitor monitor;
    panel.setFollowState(State::playing(3));
    panel.setFollowState(State::paused(3));
    EXPECT_EQ(panel.highlighted(), 3) << "a pause keeps the sentence lit";
    EXPECT_EQ(panel.playButton()->text(), "Resume");
    EXPECT_TRUE(panel.playButton()->isEnabled());
    const QString pausedLine = QString("Paused at sentence 4 of %1").arg(n);
    EXPECT_EQ(panel.statusLabel()->text(), pausedLine);
    ASSERT_TRUE(monitor.waitFor(pausedLine));
    EXPECT_EQ(monitor.find(pausedLine)->politeness, 1);

    panel.setFollowState(State::finished());
    EXPECT_EQ(panel.highlighted(), -1);
    // An empty range stands for no highlight.
    EXPECT_EQ(panel.textView()->highlightRange().length, 0);
    EXPECT_EQ(panel.playButton()->text(), "Read again");
    EXPECT_TRUE(monitor.waitFor("Finished"));
    panel.setFollowState(State::stopped());
    EXPECT_EQ(panel.statusLabel()->text(), "Stopped");
    panel.setFollowState(State::playing(0));
    EXPECT_EQ(panel.highlighted(), 0);
    // Looks through everything collected over the whole run, so an announcement that came late is
    // found too.
    for (const auto& a : monitor.announcements())
        EXPECT_FALSE(a.text.startsWith("Sentence")) << "playing is not announced";
}

TEST_F(BoldPanelTest, OtherSentencesAreDimmedOrTheLitOneUnderlinedWithIncreaseContrast) {
    show(panelText(), Mode::follow);
    panel.setFollowState(State::playing(1));
    const TextRange lit = sentences[1].range;
    // The lit sentence stands out because the others are drawn fainter, as extra selections over
    // the text. The document's own formats are not what is checked here.
    const auto dimmed = panel.textView()->extraSelections();
    ASSERT_FALSE(dimmed.isEmpty());
    for (const auto& s : dimmed) {
        EXPECT_NEAR(s.format.foreground().color().alphaF(), 0.8, 0.01);
        // A dimmed run may touch the lit sentence but not reach into it. With a lit range of 40 to
        // 90, a run may end at 40 or start at 90.
        const bool outside = s.cursor.selectionEnd() <= lit.location || s.cursor.selectionStart() >= lit.end();
        EXPECT_TRUE(outside) << s.cursor.selectionStart();
    }
    // Together the runs start at the first character and end at the last, so no text at either end
    // stays at full strength.
    EXPECT_EQ(dimmed.front().cursor.selectionStart(), 0);
    EXPECT_EQ(dimmed.back().cursor.selectionEnd(), panel.text().size());
    EXPECT_EQ(panel.textView()->underlineRange().length, 0);

    Prefs::boldTheme.set("dark");
    // Setting the preference alone is not enough here: the style is read again and applied, after
    // which the dark theme dims to 0.7 where the first one had 0.8.
    panel.applyStyle(BoldText::Style::current());
    EXPECT_NEAR(panel.textView()->extraSelections().front().format.foreground().color().alphaF(), 0.7, 0.01);
    Prefs::boldTheme.remove();

    FakePortal portal;
    // With more contrast asked for, fainter text would work against the reader, so the dims go
    // away and the lit sentence is underlined instead.
    portal.set("contrast", 1);
    panel.setFollowState(State::playing(2));
    EXPECT_TRUE(panel.textView()->extraSelections().isEmpty());
    EXPECT_EQ(panel.textView()->underlineRange(), sentences[2].range);
}

TEST_F(BoldPanelTest, AClickOnASentenceReportsItsIndexButADragDoesNot) {
    show(panelText(), Mode::follow);
    std::vector<int> jumps;
    panel.onJump = [&](int i) { jumps.push_back(i); };
    panel.setFollowState(State::playing(0));
    // Lets the scroll to the first sentence end, since the click point is worked out from the
    // current scroll value.
    wait(400);
    clickAt(screenPointOf(2));
    ASSERT_TRUE(spinUntil([&] { return !jumps.empty(); }, 2000));
    EXPECT_EQ(jumps, std::vector<int>{2});

    const QPoint from = screenPointOf(1);
    // Presses 30 pixels left of the middle and releases 40 pixels right of it, 70 pixels in all,
    // so the gesture selects text within the same line.
    xdotool({"mousemove", "--sync", QString::number(from.x() - 30), QString::number(from.y())});
    xdotool({"mousedown", "1"});
    xdotool({"mousemove", "--sync", QString::number(from.x() + 40), QString::number(from.y())});
    xdotool({"mouseup", "1"});
    wait(300);
    EXPECT_TRUE(panel.textView()->textCursor().hasSelection());
    EXPECT_EQ(jumps.size(), 1u) << "a drag that selects is not a jump";

    // Calling an empty std::function throws, so the panel has to check the slot before it reports
    // a click.
    panel.onJump = {};
    clickAt(screenPointOf(2));  // nothing to report to
    wait(200);
    EXPECT_EQ(jumps.size(), 1u);
}

TEST_F(BoldPanelTest, ClicksInViewModeDoNotJump) {
    show(panelText(), Mode::view);
    int jumps = 0;
    // The slot is filled on purpose, so the zero below comes from the mode and not from a missing
    // receiver.
    panel.onJump = [&](int) { ++jumps; };
    clickAt(screenPointOf(1));
    wait(300);
    EXPECT_EQ(jumps, 0);
}

TEST_F(BoldPanelTest, KeysReportTheirIntentsInFollowMode) {
    show(panelText(), Mode::follow);
    ASSERT_TRUE(spinUntil([&] { return panel.isActiveWindow(); }, 3000)) << "presenting makes the panel key";
    int pauses = 0, again = 0, backs = 0, forwards = 0, closes = 0;
    std::vector<double> sizes;
    panel.onPauseResume = [&] { ++pauses; };
    panel.onReadAgain = [&] { ++again; };
    panel.onBack = [&] { ++backs; };
    panel.onForward = [&] { ++forwards; };
    panel.onClose = [&] { ++closes; };
    panel.onSizeChange = [&](double s) { sizes.push_back(s); };

    key("space");  // still loading: swallowed, nothing asked
    // The sum covers both meanings Space can have, pausing and reading again.
    EXPECT_EQ(pauses + again, 0);
    panel.setFollowState(State::playing(1));
    key("space");
    EXPECT_EQ(pauses, 1);
    for (const char* k : {"Left", "Up"}) key(k);
    for (const char* k : {"Right", "Down"}) key(k);
    EXPECT_EQ(backs, 2);
    EXPECT_EQ(forwards, 2);
    // After the end Space changes its meaning: it asks to read again, and the pause count is left
    // alone.
    panel.setFollowState(State::finished());
    key("space");
    EXPECT_EQ(again, 1);

    key("ctrl+equal");
    key("ctrl+shift+equal");
    key("ctrl+alt+equal");  // passed on
    key("ctrl+minus");
    // From the starting size of 20 the two larger steps give 24 and 28, and the smaller step
    // returns to 24. The combination with Alt adds no entry.
    EXPECT_EQ(sizes, (std::vector<double>{24, 28, 24}));
    key("shift+Left");  // a modifier: not a sentence move
    EXPECT_EQ(backs, 2);

    key("Escape");
    // Closing fades the panel out, so it stays visible for a moment and the test waits before it
    // counts the closing.
    EXPECT_TRUE(spinUntil([&] { return !panel.isVisible(); }, 2000));
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(panel.isShown());
    EXPECT_TRUE(logMessages().contains("reader window closed: Esc or Ctrl+W"));
}

TEST_F(BoldPanelTest, InViewModeSpaceAndArrowsReachNoSlotAndCtrlWCloses) {
    show(panelText(), Mode::view);
    ASSERT_TRUE(spinUntil([&] { return panel.isActiveWindow(); }, 3000));
    int calls = 0;
    // The five slots hold copies of one lambda that share the same counter, so a call to any of
    // them shows up.
    panel.onPauseResume = panel.onBack = panel.onForward = panel.onReadAgain = panel.onClose = [&] { ++calls; };
    for (const char* k : {"space", "Left", "Right", "Up", "Down"}) key(k);
    EXPECT_EQ(calls, 0);
    key("ctrl+w");
    EXPECT_TRUE(spinUntil([&] { return !panel.isVisible(); }, 2000));
    EXPECT_EQ(calls, 0) << "closing in view mode calls no slot";
}

TEST_F(BoldPanelTest, AfterAClickOnAnyControlTheKeysStillDriveThePanel) {
    show(panelText(), Mode::view);
    ASSERT_TRUE(spinUntil([&] { return panel.isActiveWindow(); }, 3000));
    int pauses = 0, backs = 0, forwards = 0, closes = 0;
    // Does what the application would do when asked to read: it switches the mode and sets a
    // playing state. Without a state the keys would be swallowed as during loading.
    panel.onFollow = [&](int) {
        panel.switchToFollow();
        panel.setFollowState(State::playing(0));
    };
    panel.onPauseResume = [&] { ++pauses; };
    panel.onBack = [&] { ++backs; };
    panel.onForward = [&] { ++forwards; };
    panel.onClose = [&] { ++closes; };
    const auto click = [&](QWidget* control) {
        clickAt(control->mapToGlobal(control->rect().center()));
        wait(150);
    };

    // The clicked button has the focus and is then hidden. The focus must not wander to another
    // button, or Space would press that one instead of pausing.
    click(panel.readButton());  // hidden by the switch to Follow along
    ASSERT_EQ(panel.mode(), Mode::follow);
    key("space");
    EXPECT_EQ(pauses, 1);
    EXPECT_TRUE(panel.isShown()) << "Space must not press the close button";
    EXPECT_EQ(closes, 0);

    click(panel.backButton());
    EXPECT_EQ(backs, 1);
    key("space");
    EXPECT_EQ(pauses, 2) << "Space pauses, it does not press the clicked button again";
    EXPECT_EQ(backs, 1);
    click(panel.forwardButton());
    key("Left");
    EXPECT_EQ(backs, 2) << "the arrows move by sentence after a click";
    // Clicks on the amount and size segments are followed by an arrow and Space, to show that
    // these controls do not hold on to the keys either.
    click(panel.amountControl()->segment(2));
    click(panel.sizeControl()->segment(0));
    key("Right");
    EXPECT_EQ(forwards, 2);
    key("space");
    EXPECT_EQ(pauses, 3);

    key("Escape");
    EXPECT_TRUE(spinUntil([&] { return !panel.isVisible(); }, 2000));
    EXPECT_EQ(closes, 1);
}

TEST_F(BoldPanelTest, TheKeyboardsRingShowsOnTheAccentFilledControls) {
    show(panelText(), Mode::view);
    ASSERT_TRUE(spinUntil([&] { return panel.isActiveWindow(); }, 3000));
    // The panel was presented with the amount 0.45, so the middle segment is the checked one and
    // has the accent ground.
    QPushButton* medium = panel.amountControl()->segment(1);
    ASSERT_TRUE(medium->isChecked());
    for (QPushButton* control : {medium, static_cast<QPushButton*>(panel.readButton())}) {
        // Goes through the controls by keyboard, because a ring meant for keyboard users need not
        // show after a click. The limit of 20 steps ends the loop if the control can't be reached.
        for (int step = 0; step < 20 && !control->hasFocus(); ++step) key("Tab");
        ASSERT_TRUE(control->hasFocus()) << control->text().toStdString();
        // The ring, at the edge, against the accent ground inside it.
        const QImage image = control->grab().toImage();
        // Both points lie at half height, away from the corners: one pixel in for the ring, five
        // pixels in for the ground.
        const QColor ring = image.pixelColor(1, image.height() / 2);
        const QColor ground = image.pixelColor(5, image.height() / 2);
        EXPECT_GT(std::abs(ring.lightness() - ground.lightness()), 60)
            << control->text().toStdString() << ": " << ring.name().toStdString() << " on "
            << ground.name().toStdString();
    }
}

TEST_F(BoldPanelTest, AFocusedSpeedPopUpKeepsItsArrowsAndEscStillCloses) {
    show(panelText(), Mode::follow);
    ASSERT_TRUE(spinUntil([&] { return panel.isActiveWindow(); }, 3000));
    panel.setFollowState(State::playing(0));
    int moves = 0;
    std::vector<double> speeds;
    // Back and forward share one counter, so an arrow that gets past the pop-up is noticed in
    // either direction.
    panel.onBack = panel.onForward = [&] { ++moves; };
    panel.onSpeed = [&](double s) { speeds.push_back(s); };
    panel.speedPopup()->setFocus();
    // The pop-up stands at normal speed, so one step down picks 1.1×. The choice is reported once,
    // and the sentence does not move.
    key("Down");
    EXPECT_EQ(moves, 0);
    EXPECT_EQ(panel.speedPopup()->currentText(), "1.1×");
    EXPECT_EQ(speeds, std::vector<double>{1.1});
    key("Escape");
    EXPECT_TRUE(spinUntil([&] { return !panel.isVisible(); }, 2000));
}

TEST_F(BoldPanelTest, SizeStepsStopAtBothEndsOfTheTable) {
    show(panelText(), Mode::view, 28);
    std::vector<double> sizes;
    panel.onSizeChange = [&](double s) { sizes.push_back(s); };
    // Already at the largest size, so the click changes nothing and reports nothing.
    panel.sizeControl()->segment(1)->click();
    EXPECT_EQ(panel.textSize(), 28);
    EXPECT_TRUE(sizes.empty());
    // Four clicks but three reports: 24, 20 and 17, while the fourth finds the smallest size
    // already in use.
    for (int i = 0; i < 4; ++i) panel.sizeControl()->segment(0)->click();
    EXPECT_EQ(panel.textSize(), 17);
    EXPECT_EQ(sizes, (std::vector<double>{24, 20, 17}));
}

TEST_F(BoldPanelTest, PresentRoundsTheSizeAndSelectsTheAmount) {
    struct Case {
        double given, used;
    } cases[] = {{18.5, 17}, {22, 20}, {22.5, 24}, {26, 24}, {40, 28}, {0, 17}};
    for (const Case& c : cases) {
        panel.present("Some words.", Sentences::split("Some words."), Mode::view, 0.45, c.given, 1.0);
        EXPECT_EQ(panel.textSize(), c.used) << c.given;
    }
    struct Amount {
        double fraction;
        int segment;
    } amounts[] = {{0.35, 0}, {0.45, 1}, {0.55, 2}, {0.5, 1}, {0.3504, 0}};
    for (const Amount& a : amounts) {
        panel.present("Some words.", Sentences::split("Some words."), Mode::view, a.fraction, 20, 1.35);
        EXPECT_EQ(panel.amountControl()->selectedSegment(), a.segment) << a.fraction;
    }
    EXPECT_EQ(panel.speedPopup()->currentText(), "1.35×");
    double picked = 0;
    panel.onAmountChange = [&](double f) { picked = f; };
    // A click both reports the new amount and changes the panel's own, without anyone having to
    // present the text again.
    panel.amountControl()->segment(2)->click();
    EXPECT_EQ(picked, 0.55);
    EXPECT_EQ(panel.fraction(), 0.55);
}

TEST_F(BoldPanelTest, TheAutomaticSizeFollowsTheTextSizeAndTheTextWithinItsBounds) {
    const QRect v = visible();
    show("A short text.", Mode::view, 20);
    // The width grows with the text: 34 times the text size, so 20 gives 680. The screen's width
    // less 80 is the upper limit.
    EXPECT_EQ(panel.width(), std::min(680, v.width() - 80));
    EXPECT_EQ(panel.height(), 190) << "a short text gets the floor";
    EXPECT_NEAR(panel.x() + panel.width() / 2.0, v.x() + v.width() / 2.0, 1);
    // The panel sits above the middle by a twentieth of the screen's height. On an area 1000 high
    // starting at 0, a panel of 190 gets its top at 500 - 95 - 50 = 355.
    EXPECT_NEAR(panel.y(), v.y() + v.height() / 2.0 - panel.height() / 2.0 - v.height() * 0.05, 1);

    show("A short text.", Mode::view, 17);
    // 34 times 17 would be 578, so a lower limit of 640 applies here. At 28 the product is 952
    // again.
    EXPECT_EQ(panel.width(), 640);
    show("A short text.", Mode::view, 28);
    EXPECT_EQ(panel.width(), std::min(952, v.width() - 80));

    show(panelText(), Mode::view, 20);
    const int medium = panel.height();
    EXPECT_GT(medium, 190);
    show(longText(), Mode::view, 20);
    EXPECT_GT(panel.height(), medium);
    // A long text stops growing the panel at three quarters of the visible height, and the rest is
    // scrolled.
    EXPECT_EQ(panel.height(), static_cast<int>(v.height() * 0.75));

    // Following adds the bar below, the top edge staying put.
    show(panelText(), Mode::view, 20);
    // Remembered before the switch. The text area keeps its height and the panel grows downwards
    // by exactly the bar, so the words do not move under the reader's eyes.
    const int top = panel.y();
    panel.switchToFollow();
    EXPECT_EQ(panel.y(), top);
    EXPECT_EQ(panel.height(), medium + panel.bar()->height());
    EXPECT_GE(panel.bar()->height(), 52);
    EXPECT_EQ(panel.mode(), Mode::follow);
    EXPECT_EQ(panel.titleLabel()->text(), "Follow along");

    // A second present while shown keeps the top and left edges.
    panel.move(panel.x() - 40, panel.y() - 30);
    const QPoint corner = panel.pos();
    panel.present(longText(), Sentences::split(longText()), Mode::view, 0.45, 20, 1.0);
    EXPECT_EQ(panel.pos(), corner);
    EXPECT_TRUE(logMessages()
                    .filter(QRegularExpression("^reader window: \\d+ chars, text \\d+ pt tall, text area \\d+ pt, "
                                               "visible \\d+ pt, window \\d+ x \\d+$"))
                    .size() > 0);
}

TEST_F(BoldPanelTest, TheStatusLineAndTheHintAreShownWholeFromTheNarrowestPanelUp) {
    // Trimmed so that the last copy leaves no trailing space. With 120 sentences the status line
    // has three digits twice, which makes it one of the longer ones.
    const QString text = QString("One more short sentence. ").repeated(120).trimmed();
    show(text, Mode::follow, 20);
    ASSERT_EQ(sentences.size(), 120u);
    panel.setFollowState(State::paused(119));
    ASSERT_EQ(panel.statusLabel()->text(), "Paused at sentence 120 of 120");
    // 600 is the narrowest the panel gets, then comes the automatic width and a wide one.
    for (int width : {600, panel.width(), 1000}) {
        panel.resize(width, panel.height());
        spinUntil([&] { return panel.width() == width; }, 1000);
        // The label can shorten what it draws, so the text it shows is compared with the text it
        // was given.
        EXPECT_EQ(panel.statusLabel()->shownText(), panel.statusLabel()->text()) << width;
        EXPECT_EQ(panel.hintLabel()->shownText(), panel.hintLabel()->text()) << width;
        // Nothing of the hint under a control or out of the bar.
        const QRect hint = panel.hintLabel()->geometry();
        EXPECT_TRUE(panel.bar()->rect().contains(hint)) << width;
        EXPECT_FALSE(hint.intersects(panel.findButton()->geometry())) << width;
        // The two labels may have different parents, so both edges are mapped into the panel
        // before they are compared: the status line has to end where the amount control begins or
        // sooner.
        EXPECT_LE(panel.statusLabel()->mapTo(&panel, QPoint(panel.statusLabel()->width(), 0)).x(),
                  panel.amountControl()->mapTo(&panel, QPoint(0, 0)).x())
            << width;
    }
}

TEST_F(BoldPanelTest, TheWarmThemeTintsTheControlsAndTheHighlight) {
    const auto face = [&] {
        // With the amount at 0.45 the middle segment is selected, so this one shows the plain face
        // of a control. The point is near the left edge at half height.
        QPushButton* less = panel.amountControl()->segment(0);  // not selected
        return less->grab().toImage().pixelColor(4, less->height() / 2);
    };
    show(panelText(), Mode::follow);
    panel.setFollowState(State::playing(0));
    const QColor lightFace = face(), lightHighlight = panel.textView()->highlightColour();
    // Presenting again picks up the changed theme, so the second pair of colours is taken after a
    // fresh show.
    Prefs::boldTheme.set("warm");
    show(panelText(), Mode::follow);
    panel.setFollowState(State::playing(0));
    const QColor warmFace = face(), warmHighlight = panel.textView()->highlightColour();
    Prefs::boldTheme.remove();
    EXPECT_EQ(lightFace, QColor(Qt::white));
    EXPECT_NE(warmFace, lightFace);
    // A neutral colour has equal red and blue, so the difference measures warmth. White, the light
    // face, gives 0.
    EXPECT_GT(warmFace.red() - warmFace.blue(), 8) << "a warm tone";
    EXPECT_NE(warmHighlight, lightHighlight);
    EXPECT_GT(warmHighlight.red() - warmHighlight.blue(), 40) << "a warm tone";
}

TEST_F(BoldPanelTest, ARememberedSizeIsUsedAndBoundsTheHeight) {
    const QRect v = visible();
    // A stored height of 0 means that the height stays automatic. The width of 500 is below the
    // minimum and is raised to 600.
    Prefs::setReaderSize(Prefs::Size{500, 0});
    show(panelText(), Mode::view);
    EXPECT_EQ(panel.width(), 600);
    // Larger than the screen in both directions, so the panel is held to the visible area less 16
    // pixels. The long text fills that height.
    Prefs::setReaderSize(Prefs::Size{2000, 5000});
    show(longText(), Mode::view);
    EXPECT_EQ(panel.width(), v.width() - 16);
    EXPECT_EQ(panel.height(), v.height() - 16);
    // The width is used as stored, but two short lines of text do not need 900, so the height
    // falls to the usual floor of 190.
    Prefs::setReaderSize(Prefs::Size{700, 900});
    show("A short text.", Mode::view);
    EXPECT_EQ(panel.size(), QSize(700, 190)) << "a remembered height is only an upper bound";
}

TEST_F(BoldPanelTest, DraggingTheGripRemembersTheSizeForTheNextShow) {
    show(panelText(), Mode::view);
    const QSize before = panel.size();
    const QPoint grip = panel.grip()->mapToGlobal(panel.grip()->rect().center());
    xdotool({"mousemove", "--sync", QString::number(grip.x()), QString::number(grip.y())});
    xdotool({"mousedown", "1"});
    // Two moves, the second measured from the same starting point. The panel should end 100 wider
    // and 50 higher, the place of the release, and not the sum of both moves.
    xdotool({"mousemove", "--sync", QString::number(grip.x() + 60), QString::number(grip.y() + 40)});
    xdotool({"mousemove", "--sync", QString::number(grip.x() + 100), QString::number(grip.y() + 50)});
    xdotool({"mouseup", "1"});
    // Waits for the size to be stored, which tells that the drag has been handled to its end.
    ASSERT_TRUE(spinUntil([&] { return Prefs::readerSize().has_value(); }, 2000));
    EXPECT_EQ(panel.size(), before + QSize(100, 50));
    EXPECT_EQ(*Prefs::readerSize(), (Prefs::Size{double(before.width() + 100), double(before.height() + 50)}));
    EXPECT_TRUE(panel.userSized());
    EXPECT_TRUE(logMessages().contains(
        QString("reader window: resized to %1 x %2").arg(before.width() + 100).arg(before.height() + 50)));

    panel.dismiss();
    show(panelText(), Mode::view);
    EXPECT_EQ(panel.width(), before.width() + 100);
    // The size is remembered, but the mark that the user sized the panel belongs to the showing in
    // which the drag happened.
    EXPECT_FALSE(panel.userSized());

    // A double click on the header goes back to the automatic size; one on the text does not.
    const QPoint text = panel.textView()->viewport()->mapToGlobal(QPoint(300, 60));
    xdotool({"mousemove", "--sync", QString::number(text.x()), QString::number(text.y())});
    xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
    wait(300);
    EXPECT_TRUE(Prefs::readerSize().has_value());
    const QPoint header = panel.mapToGlobal(QPoint(20, 28));
    xdotool({"mousemove", "--sync", QString::number(header.x()), QString::number(header.y())});
    xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
    EXPECT_TRUE(spinUntil([] { return !Prefs::readerSize().has_value(); }, 2000));
    // Back to the automatic width for a text size of 20, without presenting the text again.
    EXPECT_EQ(panel.width(), 680);
    EXPECT_TRUE(logMessages().contains("reader window: size back to automatic"));
}

TEST_F(BoldPanelTest, AWidthOnlyResizeKeepsTheHeightAutomatic) {
    show(panelText(), Mode::view);
    const QSize before = panel.size();
    const QPoint grip = panel.grip()->mapToGlobal(panel.grip()->rect().center());
    xdotool({"mousemove", "--sync", QString::number(grip.x()), QString::number(grip.y())});
    xdotool({"mousedown", "1"});
    // The pointer moves sideways only, so the user has chosen a width but no height. The stored 0
    // lets the next text still find its own height.
    xdotool({"mousemove", "--sync", QString::number(grip.x() + 80), QString::number(grip.y())});
    xdotool({"mouseup", "1"});
    ASSERT_TRUE(spinUntil([&] { return Prefs::readerSize().has_value(); }, 2000));
    EXPECT_EQ(Prefs::readerSize()->height, 0);
    EXPECT_TRUE(logMessages().contains(QString("reader window: resized to %1 x %2 (height stays automatic)")
                                           .arg(before.width() + 80)
                                           .arg(before.height())));
}

TEST_F(BoldPanelTest, ReadAloudStartsFromTheSelectedSentence) {
    show(panelText(), Mode::view);
    std::vector<int> starts;
    panel.onFollow = [&](int i) { starts.push_back(i); };
    // Sets the selection through a cursor, from its start to its end, and then presses the read
    // button. A length of 0 leaves a bare cursor and no selection.
    auto select = [&](qsizetype from, qsizetype length) {
        QTextCursor cursor(panel.textView()->document());
        cursor.setPosition(static_cast<int>(from));
        cursor.setPosition(static_cast<int>(from + length), QTextCursor::KeepAnchor);
        panel.textView()->setTextCursor(cursor);
        panel.readButton()->click();
    };
    select(0, 0);
    select(sentences[2].range.location + 3, 5);
    select(panel.text().size() - 1, 1);
    // No selection starts from the first sentence, one inside the third gives index 2, and one on
    // the very last character still finds the last sentence.
    EXPECT_EQ(starts, (std::vector<int>{0, 2, static_cast<int>(sentences.size()) - 1}));
}

TEST_F(BoldPanelTest, CloseButtonCallsOnCloseOnceWhileFollowing) {
    int closes = 0;
    panel.onClose = [&] { ++closes; };
    show(panelText(), Mode::view);
    panel.closeButton()->click();
    // In view mode nothing is being read, so closing has nothing to report. Once following, the
    // same button reports once.
    EXPECT_EQ(closes, 0);
    show(panelText(), Mode::follow);
    panel.closeButton()->click();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(panel.isShown());
    EXPECT_TRUE(logMessages().contains("reader window closed: close button"));
}

TEST_F(BoldPanelTest, APresentDuringTheFadeOutKeepsThePanelUp) {
    show(panelText(), Mode::view);
    panel.dismiss();
    // Long enough for the fade to begin and short enough for it to be still running when the text
    // is presented again.
    wait(50);
    panel.present(panelText(), sentences, Mode::view, 0.45, 20, 1.0);
    // An old fade that had not been cancelled would have finished by now and hidden the panel, or
    // left it partly transparent.
    wait(400);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(panel.isShown());
    EXPECT_DOUBLE_EQ(panel.alpha(), 1.0);
}

TEST_F(BoldPanelTest, DrivingTheShownPanelTakesNoFocusFromTheApplicationInFront) {
    show(panelText(), Mode::view);
    // Reads the flag from the window itself each time, since it changes as the application gains
    // and loses the foreground.
    auto floating = [&] { return panel.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint); };
    EXPECT_TRUE(spinUntil([&] { return !floating(); }, 2000)) << "among other windows while we are active";
    FrontWindow front;
    ASSERT_EQ(activeWindow(), front.id());
    EXPECT_TRUE(spinUntil(floating, 2000)) << "above them while another application is active";
    // These calls come while the user works in another window. None of them may activate the
    // panel, or typing would land in the wrong place.
    panel.switchToFollow();
    panel.setFollowState(State::playing(2));
    panel.setFollowState(State::paused(2));
    panel.setSpeed(1.5);
    panel.applyStyle({0.55, 24, 1.4, "serif"});
    wait(300);
    EXPECT_EQ(activeWindow(), front.id());
}

TEST_F(BoldPanelTest, ClosingByKeyGivesTheKeyboardBackToTheWindowItCameFrom) {
    FrontWindow front;
    ASSERT_EQ(activeWindow(), front.id());
    // The second round starts from the state the first one has to leave behind: the other window
    // in front and active.
    for (const char* closing : {"Escape", "ctrl+w"}) {
        SCOPED_TRACE(closing);
        show(panelText(), Mode::follow);
        ASSERT_TRUE(spinUntil([&] { return panel.isActiveWindow(); }, 3000));
        key(closing);
        ASSERT_TRUE(spinUntil([&] { return !panel.isVisible(); }, 2000));
        EXPECT_TRUE(spinUntil([&] { return activeWindow() == front.id(); }, 2000)) << activeWindow().toStdString();
    }
}

TEST_F(BoldPanelTest, WithReduceMotionTheLitSentenceIsScrolledToAtOnce) {
    FakePortal portal;
    portal.set("reduced-motion", 1);
    show(longText(), Mode::follow);
    // The last sentence is the farthest from the top, so an animated scroll could not be there
    // already when the position is read on the next lines.
    const int last = static_cast<int>(sentences.size()) - 1;
    panel.setFollowState(State::playing(last));
    QScrollBar* scroll = panel.textView()->verticalScrollBar();
    // No animation: the sentence is in view at once, a third of the way down.
    const QRectF lit = panel.textView()->rangeRect(sentences[last].range);
    const double height = panel.textView()->viewport()->height();
    EXPECT_GT(scroll->value(), 0);
    // The sentence should stand a third of the viewport below its top, so a viewport 600 high
    // leaves 200 above it. Near the end of the text the scroll bar's maximum is reached first,
    // hence the smaller of the two.
    EXPECT_NEAR(scroll->value(), std::min<double>(scroll->maximum(), lit.top() - height / 3), 1);
    const int before = scroll->value();
    panel.setFollowState(State::playing(last));  // already comfortably visible: stays
    EXPECT_EQ(scroll->value(), before);
}

TEST_F(BoldPanelTest, ScrollingAwayFromTheLitSentenceKeepsTheRestDimmed) {
    QString text;
    // Thirty copies make the text long enough that its beginning is far outside the part dimmed
    // around the last sentence.
    for (int i = 0; i < 30; ++i) text += panelText() + "\n";
    FakePortal portal;
    portal.set("reduced-motion", 1);
    show(BoldText::tidy(text), Mode::follow);
    const int last = static_cast<int>(sentences.size()) - 1;
    panel.setFollowState(State::playing(last));
    QScrollBar* scroll = panel.textView()->verticalScrollBar();
    ASSERT_GT(scroll->value(), 0);
    const TextRange lit = sentences[last].range;
    // Both ends of the visible lines are dimmed, or lit.
    const auto covers = [&](TextRange shown) {
        const auto dimmed = panel.textView()->extraSelections();
        // A position counts as covered when it is in the lit sentence or in one of the dimmed
        // runs. Ends are exclusive, so the last character looked at is one before the end.
        const auto covered = [&](qsizetype at) {
            if (at >= lit.location && at < lit.end()) return true;
            return std::any_of(dimmed.begin(), dimmed.end(), [at](const QTextEdit::ExtraSelection& s) {
                return at >= s.cursor.selectionStart() && at < s.cursor.selectionEnd();
            });
        };
        return covered(shown.location) && covered(shown.end() - 1);
    };
    EXPECT_TRUE(covers(panel.textView()->nearbyRange(0)));
    EXPECT_GT(panel.textView()->extraSelections().front().cursor.selectionStart(), 0) << "far runs wait for the scroll";
    // No event loop runs between this and the checks, so the dims must be extended as part of the
    // scroll itself. Otherwise undimmed text would show for a moment.
    scroll->setValue(0);
    EXPECT_EQ(panel.textView()->extraSelections().front().cursor.selectionStart(), 0);
    EXPECT_TRUE(covers(panel.textView()->nearbyRange(0)));
    // The extended runs must still leave the lit sentence out, although it is now far from the
    // visible part.
    for (const auto& s : panel.textView()->extraSelections())
        EXPECT_TRUE(s.cursor.selectionEnd() <= lit.location || s.cursor.selectionStart() >= lit.end());
}

TEST_F(BoldPanelTest, ATextOfTwoMegabytesIsShownWhole) {
    QString text = "Beginning here.";
    const QString filler = " Each word starts with a few letters in bold, so the eye finds its footing quickly.";
    while (text.size() < 2'000'000) text += filler;
    text += " Farewell.";
    show(text, Mode::follow);
    // Qt counts the closing paragraph mark as a character, hence one more than the text has. The
    // text is written in slices, so this count tells when the last one is in.
    ASSERT_TRUE(spinUntil([&] { return panel.textView()->document()->characterCount() == text.size() + 1; }, 60000));
    QTextDocument* document = panel.textView()->document();
    EXPECT_EQ(document->toPlainText(), text);
    QTextCursor first(document);
    // A cursor reports the format of the character before it, so position 1 is needed to ask about
    // the first letter.
    first.setPosition(1);  // after the "B" of "Beginning"
    EXPECT_EQ(first.charFormat().fontWeight(), QFont::Bold) << "the first word's start";
    QTextCursor end(document);
    // "Farewell." has nine characters, so its F is at the size less 9 and the cursor stands one
    // further on.
    end.setPosition(static_cast<int>(text.size() - 8));  // after "F" of "Farewell."
    EXPECT_EQ(end.charFormat().fontWeight(), QFont::Bold) << "the last word's start";
    panel.setFollowState(State::playing(static_cast<int>(sentences.size()) - 1));
    EXPECT_EQ(panel.highlighted(), static_cast<int>(sentences.size()) - 1);
    const TextRange lit = panel.textView()->highlightRange();
    EXPECT_TRUE(text.mid(lit.location, lit.length).contains("Farewell")) << lit.location;
    // The dims near the end keep the bold starts' ink apart from the rest's there too.
    wait(1000);  // the scroll to the lit sentence
    // The search includes the space before the word, so one is added to land on the E.
    const int each = static_cast<int>(text.lastIndexOf(" Each")) + 1;
    const auto dims = panel.textView()->extraSelections();
    // Finds the dimmed run that contains a position, or the end of the list when the character is
    // not dimmed. The list is copied once above, so the iterators stay comparable.
    const auto dimAt = [&](int at) {
        return std::find_if(dims.begin(), dims.end(), [&](const QTextEdit::ExtraSelection& s) {
            return s.cursor.selectionStart() <= at && at < s.cursor.selectionEnd();
        });
    };
    ASSERT_NE(dimAt(each), dims.end());
    ASSERT_NE(dimAt(each + 3), dims.end());
    EXPECT_NE(dimAt(each)->format.foreground().color(), dimAt(each + 3)->format.foreground().color())
        << "\"Ea\" of the last \"Each\" is a bold start, \"ch\" is not";
}

// A long text is laid out a slice at a time while the program goes on; the result is the layout
// Qt makes in one go, and the scroll bar reaches the whole text.
TEST_F(BoldPanelTest, ALongTextLaidOutInSlicesEndsAsLaidOutAtOnce) {
    // The paragraphs end in a line break, so the last word becomes a paragraph of its own, and its
    // layout marks the end of the whole.
    const QString text = paragraphsOf(600'000) + "Farewell.";
    show(text, Mode::follow);
    panel.setFollowState(State::playing(0));
    FollowTextView* view = panel.textView();
    ASSERT_TRUE(spinUntil([&] { return view->document()->characterCount() == text.size() + 1; }, 60000));
    QTextDocument* shown = view->document();
    // A paragraph without a layout has no lines. Slices go from the top down, so lines in the last
    // paragraph mean that the layout has reached the end.
    ASSERT_TRUE(spinUntil([&] { return shown->lastBlock().layout()->lineCount() > 0; }, 60000))
        << "the layout stopped short of the end";

    const std::unique_ptr<QTextDocument> copy(shown->clone());
    // The settings that decide where lines break and how high they are get copied over one by one.
    // If one differed, the two layouts would differ for a reason that has nothing to do with
    // slicing.
    copy->setDefaultFont(shown->defaultFont());
    copy->setDefaultTextOption(shown->defaultTextOption());
    copy->setUseDesignMetrics(shown->useDesignMetrics());
    copy->setDocumentMargin(shown->documentMargin());
    copy->rootFrame()->setFrameFormat(shown->rootFrame()->frameFormat());
    copy->documentLayout()->setPaintDevice(shown->documentLayout()->paintDevice());
    copy->setPageSize(shown->pageSize());
    // Asking for the size makes the copy lay itself out to the end in one go, which gives the
    // measure to compare with.
    const QSizeF whole = copy->documentLayout()->documentSize();
    EXPECT_EQ(shown->documentLayout()->documentSize(), whole);
    // A sample of the paragraphs, 397 apart, keeps the comparison quick and still finds a drift
    // that builds up along the way.
    for (int n = 0; n < shown->blockCount(); n += 397)
        EXPECT_EQ(shown->documentLayout()->blockBoundingRect(shown->findBlockByNumber(n)),
                  copy->documentLayout()->blockBoundingRect(copy->findBlockByNumber(n)))
            << "paragraph " << n;
    // The scroll bar should end where the last viewport's worth of text begins. One pixel is
    // allowed for rounding, and the wait is there because the bar may be updated after the layout.
    const int end = static_cast<int>(whole.height()) - view->viewport()->height();
    EXPECT_TRUE(spinUntil([&] { return std::abs(view->verticalScrollBar()->maximum() - end) <= 1; }, 2000))
        << view->verticalScrollBar()->maximum() << " for " << end;
}

// Started from its middle, as a read picked up there is, a long text comes into view at the lit
// sentence once laid out that far, with the program going on meanwhile.
TEST_F(BoldPanelTest, ALongTextStartedFromItsMiddleScrollsToTheLitSentence) {
    const QString text = paragraphsOf(600'000);
    show(text, Mode::follow);
    const int middle = static_cast<int>(sentences.size()) / 2;
    panel.setFollowState(State::playing(middle));
    FollowTextView* view = panel.textView();
    // The conditions build on one another: the text has to be written in full and laid out as far
    // as the sentence before its rectangle means anything. Then the sentence has to lie inside the
    // viewport from top to bottom.
    const auto litInView = [&] {
        if (view->document()->characterCount() != text.size() + 1 || !view->isLaidOut(sentences[middle].range))
            return false;
        const QRectF lit = view->rangeRect(sentences[middle].range);
        const double top = view->verticalScrollBar()->value();
        return lit.top() >= top && lit.bottom() <= top + view->viewport()->height();
    };
    EXPECT_TRUE(spinUntil(litInView, 60000)) << view->verticalScrollBar()->value();
    EXPECT_EQ(view->highlightRange(), sentences[middle].range);
}

TEST_F(BoldPanelTest, TheProgramGoesOnWhileALargeTextIsWrittenAndItsBeginningShowsAtOnce) {
    QString text = "Beginning here.";
    const QString filler = " Each word starts with a few letters in bold, so the eye finds its footing quickly.";
    while (text.size() < 1'000'000) text += filler;
    text += " Farewell.";
    // Starts out true, so the check below also fails if the timer never fires.
    bool whole = true;  // when the event posted with the text ran
    // Queued before the text is presented and run when show first lets the event loop go. If
    // presenting wrote the whole text in one go, this would find it complete.
    QTimer::singleShot(0, [&] { whole = panel.textView()->document()->characterCount() == text.size() + 1; });
    show(text, Mode::view);
    EXPECT_FALSE(whole) << "the program waited for the whole text";
    EXPECT_TRUE(panel.textView()->document()->toPlainText().startsWith("Beginning here. Each word"));
    ASSERT_TRUE(spinUntil([&] { return panel.textView()->document()->characterCount() == text.size() + 1; }, 60000));
    EXPECT_EQ(panel.textView()->document()->toPlainText(), text);

    // A newer text wins over one still being written.
    panel.present(text, sentences, Mode::view, 0.45, 20, 1.0);
    // The short text comes while the long one is still being written. The wait gives left-over
    // slices time to arrive, and any that did would show up in the final text.
    show("A short one.", Mode::view);
    wait(3000);
    EXPECT_EQ(panel.textView()->document()->toPlainText(), "A short one.");
}

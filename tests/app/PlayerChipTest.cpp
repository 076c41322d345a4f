/*
 * Drives the one shared player chip on a real screen and reads back its texts, places, log lines
 * and visibility. Most tests feed it a state, a voice and a speed with update, show it at a point,
 * then use its controls or hide it. Because the chip outlives each test, the fixture empties its
 * callbacks beforehand, and afterwards cancels a waiting hide and orders it out. Fades, delayed
 * hides and screen clicks need the event loop, so tests spin it before checking their effect.
 */
#include <QAbstractItemView>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

#include "app/PlayerChip.h"
#include "platform/FakePortal.h"
#include "platform/FrontWindow.h"
#include "platform/Screens.h"
#include "support/EventLoop.h"
#include "support/LogLines.h"

using State = VoiceEngine::State;

namespace {
// The area panels leave free; the placement tests measure against it, not the full screen.
QRect visible() { return QGuiApplication::primaryScreen()->availableGeometry(); }
// One past the last row, unlike QRect::bottom(), which is y + height - 1: for y 0 and height 44
// this gives 44 and bottom() 43. Gaps such as 28 and 8 then come out exact.
int bottomOf(const QRect& r) { return r.y() + r.height(); }
int rightOf(const QRect& r) { return r.x() + r.width(); }

// The condition never holds, so the loop runs for the whole time and timers and fades carry on.
void wait(int ms) {
    spinUntil([] { return false; }, ms);
}

// The chip is one per process, as in the application.
PlayerChip& chip() {
    // Built at the first call, inside a test, and never deleted, so no widget is destroyed by
    // static cleanup at exit.
    static PlayerChip* shared = new PlayerChip;
    return *shared;
}

// Gives each test a chip without old callbacks and leaves it hidden, with no hide waiting.
class PlayerChipTest : public testing::Test {
protected:
    // As a member it is built before SetUp and destroyed after TearDown, so it covers both.
    DesktopLock desktop;
    void SetUp() override {
        // Tests install lambdas that hold references to their local variables. One left in place
        // would write to variables that are gone when a later test clicks the same control.
        chip().onPauseResume = {};
        chip().onBack = {};
        chip().onStop = {};
        chip().onVoice = {};
        chip().onSpeed = {};
    }
    void TearDown() override {
        // A hide that is still waiting would otherwise go off during the next test and take its
        // chip away. The pointer is tested because there may be no hide to cancel.
        if (chip().hideWork) chip().hideWork->cancel();
        chip().orderOut();
    }
};
}  // namespace

TEST_F(PlayerChipTest, ControlsAreInOrderWithTheirTextsAndSizes) {
    PlayerChip& c = chip();
    EXPECT_EQ(c.backButton()->toolTip(), "Back one sentence");
    EXPECT_EQ(c.backButton()->accessibleName(), "Back one sentence");
    EXPECT_EQ(c.playPauseButton()->toolTip(), "Pause");
    EXPECT_EQ(c.closeButton()->toolTip(), "Stop");
    EXPECT_EQ(c.closeButton()->accessibleName(), "Stop");
    EXPECT_EQ(c.backButton()->size(), QSize(30, 30));
    EXPECT_EQ(c.voicePopup()->toolTip(), "Voice (your choice is remembered)");
    EXPECT_EQ(c.voicePopup()->accessibleName(), "Voice");
    EXPECT_EQ(c.speedPopup()->toolTip(), "Speed (your choice is remembered)");
    EXPECT_EQ(c.speedPopup()->accessibleName(), "Speed");
    EXPECT_EQ(c.wave()->symbol(), "waveform");

    QStringList speeds;
    for (int i = 0; i < c.speedPopup()->count(); ++i) speeds << c.speedPopup()->itemText(i);
    // The order matters beyond the looks: other tests pick by index, where 4 is 1.35× and 7 is 2×.
    EXPECT_EQ(speeds, QStringList({"0.85×", "1×", "1.1×", "1.2×", "1.35×", "1.5×", "1.75×", "2×", "2.5×", "3×"}));
    EXPECT_EQ(c.voicePopup()->itemText(0), "Heart");
    // An item carries the voice's id as its data and a longer description as its tooltip; the id
    // is what onVoice reports.
    EXPECT_EQ(c.voicePopup()->itemData(0).toString(), "af_heart");
    EXPECT_EQ(c.voicePopup()->itemData(2, Qt::ToolTipRole).toString(), "Nicole, American, soft");

    // Left to right: wave, back, play, voice, speed, (separator), close.
    const QList<QWidget*> order{c.wave(),       c.backButton(), c.playPauseButton(),
                                c.voicePopup(), c.speedPopup(), c.closeButton()};
    // Positions are compared after show, when the controls have their places.
    c.show(visible().center());
    for (int i = 1; i < order.size(); ++i) EXPECT_LT(order[i - 1]->x(), order[i]->x()) << i;
    EXPECT_EQ(c.height(), 44);
    EXPECT_GE(c.width(), 300);
}

TEST_F(PlayerChipTest, ThePopUpArrowsFollowTheShownTitle) {
    PlayerChip& c = chip();
    c.show(visible().center());
    for (ChipPopUp* popup : {c.speedPopup(), c.voicePopup()}) {
        // The first, second and last entries give titles of different widths, so arrows at a fixed
        // place would fail.
        for (int i : {0, 1, popup->count() - 1}) {
            popup->setCurrentIndex(i);
            // The title starts 8 pixels in. One 40 pixels wide ends at 48, so the arrows, which
            // reach 2.5 to each side of their centre, must begin between 52 and 56, with the
            // centre between 54.5 and 58.5.
            const double titleEnd = 8 + popup->fontMetrics().horizontalAdvance(popup->currentText());
            const double arrowsLeft = popup->arrowsCentre().x() - 2.5;
            EXPECT_GE(arrowsLeft - titleEnd, 4) << popup->currentText().toStdString();
            EXPECT_LE(arrowsLeft - titleEnd, 8) << popup->currentText().toStdString();
            EXPECT_LE(popup->arrowsCentre().x() + 2.5, popup->width()) << popup->currentText().toStdString();
        }
    }
}

TEST_F(PlayerChipTest, ControlsReportToTheirSlotsAndLog) {
    PlayerChip& c = chip();
    int pauses = 0, backs = 0, stops = 0;
    QString voice;
    double speed = 0;
    c.onPauseResume = [&] { ++pauses; };
    c.onBack = [&] { ++backs; };
    c.onStop = [&] { ++stops; };
    c.onVoice = [&](const QString& id) { voice = id; };
    c.onSpeed = [&](double s) { speed = s; };
    // Must come before the clicks: back and play are enabled only while speaking or paused, and
    // click() on a disabled button does nothing.
    c.update(State::speaking(), "af_heart", 1.0);
    c.show(visible().center());

    c.backButton()->click();
    c.playPauseButton()->click();
    // The signal is emitted by hand because setCurrentIndex does not emit activated, which stands
    // for a choice by the user.
    emit c.voicePopup()->activated(9);  // the user picks "Emma"
    emit c.speedPopup()->activated(7);  // and "2×"
    c.closeButton()->click();

    EXPECT_EQ(backs, 1);
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(voice, "bf_emma");
    EXPECT_DOUBLE_EQ(speed, 2.0);
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(c.isVisible()) << "stop orders the chip out at once";
    const QStringList log = logMessages();
    for (const char* line : {"chip: back clicked", "chip: pause clicked", "chip: voice bf_emma picked",
                             "chip: speed 2.0 picked", "chip: close clicked"})
        EXPECT_TRUE(log.contains(line)) << line;

    // The log keeps both decimals of 1.35 but writes 2 as 2.0. The pop-up still reports although
    // the chip has been ordered out.
    emit c.speedPopup()->activated(4);
    EXPECT_TRUE(logMessages().contains("chip: speed 1.35 picked"));
}

TEST_F(PlayerChipTest, StateChangesTheButtonsAndTheWaveform) {
    PlayerChip& c = chip();
    // The columns vary separately: preparing moves the wave while the buttons stay disabled, and
    // paused enables them while the wave rests.
    struct Case {
        State state;
        bool enabled;
        QString playTip;
        bool moving;
    } cases[] = {
        {State::speaking(), true, "Pause", true},   {State::paused(), true, "Resume", false},
        {State::preparing(), false, "Pause", true}, {State::idle(), false, "Pause", false},
        {State::loading(), false, "Pause", false},  {State::failed("The voice could not load."), false, "Pause", false},
    };
    for (const Case& k : cases) {
        c.update(k.state, "af_heart", 1.0);
        // The kind's number only labels a failure, to tell which row it came from.
        const int i = static_cast<int>(k.state.kind);
        EXPECT_EQ(c.playPauseButton()->isEnabled(), k.enabled) << i;
        EXPECT_EQ(c.backButton()->isEnabled(), k.enabled) << i;
        EXPECT_EQ(c.playPauseButton()->toolTip(), k.playTip) << i;
        EXPECT_EQ(c.playPauseButton()->accessibleName(), k.playTip) << i;
        EXPECT_EQ(c.wave()->isVariableColorRunning(), k.moving) << i;
        EXPECT_DOUBLE_EQ(c.wave()->opacity(), k.moving ? 1.0 : 0.6) << i;
    }
}

// No onPauseResume is set, so the chip itself turns the button over at each click. The last update
// passes the same state as the first and must still undo the third click, so update may not skip a
// state that seems unchanged.
TEST_F(PlayerChipTest, PauseShowsResumeAtOnceUntilTheVoiceSaysOtherwise) {
    PlayerChip& c = chip();
    c.update(State::speaking(), "af_heart", 1.0);
    c.playPauseButton()->click();
    EXPECT_TRUE(c.showingPaused());
    EXPECT_EQ(c.playPauseButton()->toolTip(), "Resume");
    c.playPauseButton()->click();
    EXPECT_EQ(c.playPauseButton()->toolTip(), "Pause");
    EXPECT_TRUE(logMessages().contains("chip: resume clicked"));
    c.playPauseButton()->click();
    c.update(State::speaking(), "af_heart", 1.0);
    EXPECT_EQ(c.playPauseButton()->toolTip(), "Pause");
}

TEST_F(PlayerChipTest, UpdateSelectsByIdAndSpeedAndKeepsTheSelectionForUnknownOnes) {
    PlayerChip& c = chip();
    c.update(State::idle(), "bm_george", 1.35);
    EXPECT_EQ(c.voicePopup()->currentText(), "George");
    EXPECT_EQ(c.speedPopup()->currentText(), "1.35×");
    // Neither value is in the lists, so both pop-ups keep what the first update chose.
    c.update(State::idle(), "xx_nobody", 1.3);
    EXPECT_EQ(c.voicePopup()->currentText(), "George");
    EXPECT_EQ(c.speedPopup()->currentText(), "1.35×");
    // The speed is matched with some tolerance: 1.0004 is 0.0004 off and still selects 1×.
    c.update(State::idle(), "af_heart", 1.0004);
    EXPECT_EQ(c.voicePopup()->currentText(), "Heart");
    EXPECT_EQ(c.speedPopup()->currentText(), "1×");
}

TEST_F(PlayerChipTest, WithReduceMotionTheWaveStandsStillButIsOpaqueWhileSpeaking) {
    FakePortal portal;
    // Set before the updates, so that the change from idle to speaking already happens under
    // reduced motion.
    portal.set("reduced-motion", 1);
    PlayerChip& c = chip();
    c.update(State::idle(), "af_heart", 1.0);
    c.update(State::speaking(), "af_heart", 1.0);
    EXPECT_FALSE(c.wave()->isVariableColorRunning());
    // Opacity follows the state, not the movement: full while speaking even though the wave stands
    // still, 0.6 once paused.
    EXPECT_DOUBLE_EQ(c.wave()->opacity(), 1.0);
    c.update(State::paused(), "af_heart", 1.0);
    EXPECT_DOUBLE_EQ(c.wave()->opacity(), 0.6);
}

TEST_F(PlayerChipTest, PlacedBelowThePointOrAboveItNearTheBottomAlwaysInsideTheVisibleFrame) {
    PlayerChip& c = chip();
    const QRect v = visible();
    c.show(v.center());
    EXPECT_EQ(c.y(), v.center().y() + 28) << "top edge 28 below the point";
    // One pixel of tolerance, since halves are lost when a centre is rounded to whole pixels.
    EXPECT_NEAR(c.x() + c.width() / 2.0, v.center().x(), 1);

    // Below this point there are 10 pixels, but the chip needs 28 + 44 = 72, so it goes above.
    // With the bottom at 800 the point is at 790 and the chip spans 718 to 762.
    const QPoint nearBottom(v.center().x(), bottomOf(v) - 10);
    c.show(nearBottom);
    EXPECT_EQ(bottomOf(c.geometry()), nearBottom.y() - 28) << "bottom edge 28 above the point";

    // Centred here, a chip at least 300 wide would stick out by about half its width, so it is
    // pushed back to 8 pixels from the edge.
    c.show({rightOf(v) - 1, v.center().y()});
    EXPECT_EQ(rightOf(c.geometry()), rightOf(v) - 8);
    c.show({v.x(), v.y()});  // the top of the screen
    EXPECT_EQ(c.x(), v.x() + 8);
    EXPECT_GE(c.y(), v.y() + 8);
    EXPECT_TRUE(v.contains(c.geometry()));
}

TEST_F(PlayerChipTest, AStaleHideIsOvertakenByANewerShow) {
    PlayerChip& c = chip();
    c.show(visible().center());
    c.hide(0.4);
    // The first hide is due at 400 ms and the new show comes at 200 ms. The second wait ends at
    // about 1000 ms, so a hide that was still alive would have shown itself in the visibility or
    // the alpha.
    wait(200);
    c.show(visible().center());
    wait(800);
    EXPECT_TRUE(c.isVisible());
    EXPECT_DOUBLE_EQ(c.alpha(), 1.0);
}

TEST_F(PlayerChipTest, HideWaitsThenFadesOut) {
    PlayerChip& c = chip();
    c.show(visible().center());
    c.hide(0.3);
    // Half of the 300 ms delay, when the chip must not have gone yet.
    wait(150);
    EXPECT_TRUE(c.isVisible());
    EXPECT_TRUE(spinUntil([&] { return !c.isVisible(); }, 2000));
}

TEST_F(PlayerChipTest, AnImmediateHideDuringTheFadeInEndsOrderedOut) {
    PlayerChip& c = chip();
    c.show(visible().center());
    // No events run between the two calls, so the hide meets a fade-in that has not finished. The
    // end of that fade must not bring the chip back.
    c.hide(0);
    EXPECT_TRUE(spinUntil([&] { return !c.isVisible(); }, 2000));
}

TEST_F(PlayerChipTest, NeverTakesTheFocusEvenWhenClicked) {
    FrontWindow front;
    PlayerChip& c = chip();
    int backs = 0;
    c.onBack = [&] { ++backs; };
    c.update(State::speaking(), "af_heart", 1.0);
    c.show(visible().center());
    // The click below goes to a place on the screen, so the chip has to be there first.
    ASSERT_TRUE(waitUntilOnScreen(c));
    EXPECT_EQ(activeWindow(), front.id());
    clickAt(c.backButton()->mapToGlobal(c.backButton()->rect().center()));
    // The click arrives through the event loop, so the callback is waited for before the focus is
    // checked again.
    EXPECT_TRUE(spinUntil([&] { return backs == 1; }));
    EXPECT_EQ(activeWindow(), front.id());
}

TEST_F(PlayerChipTest, AVoicePickedFromItsMenuIsReportedWithoutTakingTheFocus) {
    FrontWindow front;
    PlayerChip& c = chip();
    QString voice;
    c.onVoice = [&](const QString& id) { voice = id; };
    c.update(State::speaking(), "af_heart", 1.0);
    c.show(visible().center());
    ASSERT_TRUE(waitUntilOnScreen(c));
    ChipPopUp* popup = c.voicePopup();
    clickAt(popup->mapToGlobal(popup->rect().center()));
    QAbstractItemView* menu = popup->view();
    ASSERT_TRUE(spinUntil([&] { return menu->isVisible(); }));
    // The list counts as visible as soon as Qt shows it; the pause gives it time to reach the
    // screen before the click.
    wait(200);
    // visualRect is in the viewport's coordinates, so the viewport, not the list, maps it to the
    // screen.
    const QRect item = menu->visualRect(menu->model()->index(2, 0));
    clickAt(menu->viewport()->mapToGlobal(item.center()));
    EXPECT_TRUE(spinUntil([&] { return !voice.isEmpty(); }));
    EXPECT_EQ(voice, popup->itemData(2).toString());
    EXPECT_EQ(activeWindow(), front.id());
}

namespace {
// The mean lightness (0-255) of what a widget shows.
int meanLightness(QWidget* widget) {
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // 64 bits, since 255 for each pixel would overflow an int beyond about 8.4 million pixels.
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) sum += QColor(image.pixel(x, y)).lightness();
    // The lower bound of 1 avoids a division by zero for an empty image, which gives 0.
    return static_cast<int>(sum / std::max<qint64>(1, qint64(image.width()) * image.height()));
}
}  // namespace

TEST_F(PlayerChipTest, ItsListsAreDarkLikeThePillInALightAndADarkDesktop) {
    FakePortal portal;
    chip().show(visible().center());
    for (uint scheme : {0u, 1u}) {
        portal.set("color-scheme", scheme);
        for (ChipPopUp* popup : {chip().voicePopup(), chip().speedPopup()}) {
            EXPECT_EQ(QFontInfo(popup->font()).pixelSize(), 12) << "12 logical pixels, not 12 points";
            popup->showPopup();
            ASSERT_TRUE(spinUntil([&] { return popup->view()->isVisible(); }));
            // The window around the list, so that its frame and margins count towards the mean
            // too.
            QWidget* list = popup->view()->window();
            EXPECT_LT(meanLightness(list), 90) << "scheme " << scheme << ": a dark list";
            EXPECT_GT(popup->view()->palette().color(QPalette::Text).lightness(), 200) << "light text";
            // Called through QComboBox, where hidePopup is public; being virtual, it still runs an
            // override. Each list is closed before the next one opens.
            static_cast<QComboBox*>(popup)->hidePopup();
        }
    }
}

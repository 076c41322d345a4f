// The delegate's reading control and feedback on a stand-in voice and capture, with the real
// chip, panel, toast and hot keys on the test display.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>

#include "DelegateStandIns.h"
#include "app/PlayerChip.h"
#include "app/Toast.h"
#include "bold_view/BoldPanel.h"
#include "onboarding/WelcomeWindowController.h"
#include "platform/AppBus.h"
#include "platform/FrontWindow.h"
#include "platform/LoginItem.h"
#include "reading/AppActions.h"
#include "reading/Prefs.h"
#include "reading/Support.h"
#include "settings/SettingsWindowController.h"
#include "support/EventLoop.h"
#include "support/ForgetPrefs.h"
#include "support/LogLines.h"
#include "support/QtPrinters.h"
#include "support/Undo.h"
#include "window_kit/MenuIcon.h"
#include "window_kit/ShortcutStore.h"

using State = VoiceEngine::State;
using Activity = AppDelegate::Activity;
using FollowState = BoldPanel::FollowState;

namespace {

// The condition is false every time, so spinUntil runs for its full limit while events are still
// served. Tests use this to give something unwanted, such as a second capture, the time to show up
// before they assert that it did not.
void wait(int ms) {
    spinUntil([] { return false; }, ms);
}

// Sentences are counted from 0, so these are 0, 1 and 2. Tests stop at 1 because a stop there
// leaves something to carry on, and they search the voice's requests for "second one" and "third
// one", so changing the wording breaks them.
const QString threeSentences = "The first one is here. The second one follows it. The third one ends it.";

// Long enough to be split on a thread of its own, its first sentences those of threeSentences.
QString largeText() {
    // The base text is 72 code units and each added sentence 39, so the loop stops after 3,845
    // additions at 150,027. The result must stay above 150,000, or the tests that expect the split
    // to happen on another thread would start at once.
    QString text = threeSentences;
    while (text.size() <= 150'000) text += " Another sentence keeps the text going.";
    return text;
}

class AppDelegateTest : public testing::Test {
protected:
    DesktopLock desktop;  // the chip and the toast go to the screen under the pointer
    StandIns standIns;
    std::unique_ptr<AppDelegate> app;

    void SetUp() override {
        placeModelFile();
        forgetPrefs({Prefs::sameKeyStops, Prefs::rememberPlace, Prefs::showPlayer, Prefs::playerPlace, Prefs::voice,
                     Prefs::speed, Prefs::debugSnapshots, Prefs::historyIntroShown, Prefs::boldAmount,
                     Prefs::boldTheme});
        Prefs::welcomeShown.set(true);  // a returning user: no welcome window over the tests
        ReadingHistory::shared().clear();
        // Every text becomes the same short tone. Tests that have to act in the middle of a
        // sentence set a longer one, and those that run through many sentences a shorter one.
        standIns.speech->say = [](const QString&) { return tone(0.4); };
        app = std::make_unique<AppDelegate>(standIns.services());
        app->applicationDidFinishLaunching();
        // The launch warms the voice up, which already counts as one request. Starting a test
        // before that is over would mix the warm-up with the read under test. If this assertion
        // fails, the test body is skipped but TearDown still runs.
        ASSERT_TRUE(spinUntil([&] { return engine().state() == State::idle(); }, 10000));
        // A notice left from the launch would be taken for the test's own by toastText().
        app->toast().orderOut();
    }
    // The check for null is needed because a test may end with the delegate already destroyed, as
    // the one on trying shortcuts does.
    void TearDown() override {
        if (app) app->engine().stop();
        app.reset();
    }

    VoiceEngine& engine() { return app->engine(); }
    // This waits for the state and gives false if the time runs out. After a stop, wait for idle()
    // before calling it again, or the old read could still satisfy it.
    bool speaking() {
        return spinUntil([&] { return engine().state() == State::speaking(); });
    }
    bool idle() {
        return spinUntil([&] { return engine().state() == State::idle(); });
    }
    // The first request after `before` in this voice style (1 "af_heart", 2 "bf_emma"); a
    // sentence of the old read may still be under way when the voice changes.
    std::optional<StandInSpeech::Request> firstInStyle(std::size_t before, float style) {
        std::optional<StandInSpeech::Request> found;
        spinUntil([&] {
            // The list is copied anew on each poll since requests arrive while the loop runs.
            // Starting at `before` leaves out earlier requests, and the test on `found` keeps the
            // first match. If none comes in time the result is empty.
            const std::vector<StandInSpeech::Request> r = standIns.speech->requests();
            for (std::size_t i = before; i < r.size() && !found; ++i)
                if (r[i].style == style) found = r[i];
            return found.has_value();
        });
        return found;
    }
    // Whether the voice has been asked for a text holding these words.
    testing::AssertionResult spoken(const QString& words) {
        // The texts are joined by line breaks so that words can't match across the end of one
        // request and the start of the next. Requests from the whole test are searched, the
        // warm-up included, so the words must be ones not spoken earlier.
        if (spinUntil([&] { return standIns.speech->texts().join('\n').contains(words); }))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "the voice was asked for: " << standIns.speech->texts().join(" | ").toStdString();
    }
    // Sets what the next capture will return, with nullopt for nothing selected, and presses the
    // key. The capture comes after the shortcut method has returned, so this waits for the count
    // to rise and then 30 ms more for the delegate to act on the text. It gives false when no
    // capture follows, so a press that is meant to stop without one must call the shortcut
    // directly.
    bool selectAndPress(const std::optional<QString>& text, void (AppDelegate::*shortcut)()) {
        standIns.selection->text = text;
        const int before = standIns.selection->captures;
        (app.get()->*shortcut)();
        return spinUntil([&] { return standIns.selection->captures > before; }) && (wait(30), true);
    }
    // A hidden toast counts as empty, whatever its label still holds, so comparing with "" means
    // that no notice is on screen.
    QString toastText() { return app->toast().isVisible() ? app->toast().label()->text() : QString(); }
    // Quits and launches again on the same stand-ins, as a later start of the program.
    void relaunch() {
        // The old delegate is destroyed before the new one is made. Assigning the new one straight
        // to app would build it while the old one was still alive, and both would want the same
        // hot keys. This does not wait for the voice to become idle.
        app->engine().stop();
        app.reset();
        app = std::make_unique<AppDelegate>(standIns.services());
        app->applicationDidFinishLaunching();
    }
    ReadingHistory::Place remember(const QString& title, int count, int at) { return rememberRead(title, count, at); }
};

}  // namespace

// SetUp has already launched the delegate, so the test only looks at what the launch left behind.
TEST_F(AppDelegateTest, LaunchShowsTheTrayIconAndLogsTheLaunch) {
    ASSERT_NE(app->statusItem(), nullptr);
    EXPECT_EQ(app->statusItem()->toolTip(), "Quorvane");
    EXPECT_TRUE(app->statusItem()->isVisible());
    EXPECT_TRUE(app->launched());
    EXPECT_TRUE(logMessages().contains("Quorvane launched, accessibility trusted: true"));
    EXPECT_TRUE(logMessages().contains("open at login: off"));
    EXPECT_FALSE(Prefs::openAtLoginSettled.isStored()) << "decided only for a copy in Applications";
}

TEST_F(AppDelegateTest, ReadShortcutReadsTheSelectionAndTheSameKeyStopsIt) {
    ASSERT_TRUE(selectAndPress(threeSentences, &AppDelegate::readShortcut));
    ASSERT_TRUE(speaking());
    EXPECT_EQ(app->activity(), Activity::reading);
    EXPECT_TRUE(spinUntil([&] { return app->chip().isVisible(); }));

    // Pressed directly and not through selectAndPress, which would wait in vain for a second
    // capture.
    app->readShortcut();
    wait(100);
    EXPECT_EQ(standIns.selection->captures, 1) << "a busy read aloud stops without a capture";
    EXPECT_EQ(app->activity(), Activity::none);
    ASSERT_TRUE(idle());
    // The 600 ms limit tells this apart from a read that ends by itself, after which the chip
    // stays up for more than a second.
    EXPECT_TRUE(spinUntil([&] { return !app->chip().isVisible(); }, 600)) << "the chip hides at once";
    ASSERT_TRUE(app->lastStopped());
    // Sentence 0 was being spoken when the key stopped it, and two more were left, so the place is
    // kept.
    EXPECT_EQ(app->lastStopped()->at, 0);
    EXPECT_FALSE(app->lastStopped()->following);
}

// With the preference off, a press during a read captures again and starts over with the new text,
// so the count reaches 2 where the test above stays at 1.
TEST_F(AppDelegateTest, WithSameKeyStopsOffTheNewSelectionReplacesTheRead) {
    Prefs::sameKeyStops.set(false);
    ASSERT_TRUE(selectAndPress(threeSentences, &AppDelegate::readShortcut));
    ASSERT_TRUE(speaking());
    ASSERT_TRUE(selectAndPress(QString("A new text to read."), &AppDelegate::readShortcut));
    EXPECT_EQ(standIns.selection->captures, 2);
    EXPECT_TRUE(spoken("A new text to"));
    EXPECT_EQ(app->currentRead()->text, "A new text to read.");
}

// Reading aloud and Follow along exclude each other: the read key captures during Follow along,
// where it does not stop it, and the activity moves from following to reading with the panel gone.
TEST_F(AppDelegateTest, ReadShortcutDuringFollowAlongClosesThePanelFirst) {
    ASSERT_TRUE(selectAndPress(threeSentences, &AppDelegate::followShortcut));
    ASSERT_TRUE(speaking());
    EXPECT_EQ(app->activity(), Activity::following);
    EXPECT_TRUE(app->panel().isShown());
    ASSERT_TRUE(selectAndPress(QString("Read this aloud."), &AppDelegate::readShortcut));
    EXPECT_EQ(app->activity(), Activity::reading);
    EXPECT_FALSE(app->panel().isShown());
    EXPECT_TRUE(spoken("this aloud"));
}

// The three presses show a text, replace it with another and then close the panel, because the
// third selection equals the text shown once its trailing line break is tidied away. Comparing the
// raw selection would replace the text with itself and leave the panel open.
TEST_F(AppDelegateTest, BoldShortcutOnTheSameTextClosesAndOnAnotherReplaces) {
    ASSERT_TRUE(selectAndPress(QString("Shown in bold."), &AppDelegate::boldShortcut));
    ASSERT_TRUE(app->panel().isShown());
    EXPECT_EQ(app->panel().mode(), BoldPanel::Mode::view);
    ASSERT_TRUE(selectAndPress(QString("Another text."), &AppDelegate::boldShortcut));
    EXPECT_EQ(app->panel().text(), "Another text.");
    ASSERT_TRUE(selectAndPress(QString("Another text.\n"), &AppDelegate::boldShortcut));
    EXPECT_FALSE(app->panel().isShown()) << "the tidied text is the one shown";
}

TEST_F(AppDelegateTest, FollowShortcutWithNothingSelectedStopsFollowingWithoutAHint) {
    ASSERT_TRUE(selectAndPress(threeSentences, &AppDelegate::followShortcut));
    ASSERT_TRUE(speaking());
    // An empty selection normally brings a hint. While Follow along is on, its own key means stop,
    // so the hint has to stay away.
    ASSERT_TRUE(selectAndPress(std::nullopt, &AppDelegate::followShortcut));
    EXPECT_EQ(app->activity(), Activity::none);
    EXPECT_FALSE(app->panel().isShown());
    EXPECT_TRUE(idle());
    EXPECT_EQ(toastText(), "");
}

TEST_F(AppDelegateTest, TwoPressesWithinTheCaptureDelayStartOneCapture) {
    standIns.selection->text = threeSentences;
    // No events are served between the two calls, so the second press comes while the first is
    // still waiting for its capture. It must be dropped, neither starting a capture of its own nor
    // stopping the read.
    app->readShortcut();
    app->readShortcut();
    ASSERT_TRUE(speaking());
    wait(100);
    EXPECT_EQ(standIns.selection->captures, 1);
}

TEST_F(AppDelegateTest, ALateCaptureIsTheOnlyOneUntilItLands) {
    // The capture takes 400 ms and the follow key comes after about 150 ms, well inside that time.
    // The pending capture keeps the purpose it began with, so the result is a read aloud and not
    // Follow along.
    standIns.selection->delayMs = 400;
    standIns.selection->text = threeSentences;
    app->readShortcut();
    wait(150);
    app->followShortcut();
    ASSERT_TRUE(speaking());
    EXPECT_EQ(standIns.selection->captures, 1);
    EXPECT_EQ(app->activity(), Activity::reading);
}

// The continue key acts according to the state and to who started the read. A read begun by
// another key is left alone while it speaks, but a paused one resumes, even with sameKeyStops off.
TEST_F(AppDelegateTest, ContinueResumesAPauseAndLeavesAnotherReadAlone) {
    ASSERT_TRUE(selectAndPress(threeSentences, &AppDelegate::readShortcut));
    ASSERT_TRUE(speaking());
    app->continueShortcut();
    EXPECT_EQ(engine().state(), State::speaking()) << "not started by Continue: nothing happens";
    engine().pauseOrResume();
    ASSERT_EQ(engine().state(), State::paused());
    Prefs::sameKeyStops.set(false);
    app->continueShortcut();
    EXPECT_TRUE(speaking()) << "a pause resumes whatever sameKeyStops says";
}

TEST_F(AppDelegateTest, ContinueCarriesOnTheLastStoppedReadAndItsOwnKeyStopsIt) {
    standIns.speech->say = [](const QString&) { return tone(0.8); };
    // The first text starts at once and the second only after its split on another thread, so
    // carrying on from a stop is checked on both paths. The trace prints the size to show which of
    // them failed.
    for (const QString& text : {threeSentences, largeText()}) {
        SCOPED_TRACE(text.size());
        ASSERT_TRUE(selectAndPress(text, &AppDelegate::readShortcut));
        // The stop has to fall in the middle sentence: index 1 is past the start, and sentence 2
        // is still to come, so the place is kept.
        ASSERT_TRUE(spinUntil([&] { return engine().current() == 1; }));
        app->stop();
        ASSERT_TRUE(app->lastStopped());
        EXPECT_EQ(app->lastStopped()->at, 1);
        // Without this wait, speaking() below could be met by the read that is just ending.
        ASSERT_TRUE(idle());

        app->continueShortcut();
        ASSERT_TRUE(speaking());
        EXPECT_EQ(engine().current(), 1) << "the stopped sentence is heard again";
        // The log counts sentences from 1, so index 1 appears as sentence 2.
        EXPECT_TRUE(logMessages().contains("continue: the last read, from sentence 2"));
        app->continueShortcut();
        EXPECT_EQ(app->activity(), Activity::none) << "started by Continue, so its key stops it";
        ASSERT_TRUE(idle());
    }
}

// Splitting a large text leaves a gap between the call and the start. A result that arrives after
// a newer start or a stop must be thrown away, or it would replace the newer read or begin one the
// user has ended.
TEST_F(AppDelegateTest, ALargeTextStartsOnceSplitUnlessANewerStartOrAStopCameMeanwhile) {
    const QString large = largeText();
    app->follow(large, std::nullopt);
    EXPECT_EQ(app->activity(), Activity::none) << "split on a thread of its own, so not yet";
    ASSERT_TRUE(spinUntil([&] { return app->activity() == Activity::following; }));
    EXPECT_EQ(app->currentRead()->text, large);
    EXPECT_TRUE(app->panel().isShown());
    ASSERT_TRUE(speaking());

    app->read(large, std::nullopt);
    app->read("A short text comes after it.", std::nullopt);
    ASSERT_TRUE(spoken("short text comes"));
    // This gives the split of the large text time to finish, so that the check below would catch
    // it replacing the short one.
    wait(300);
    EXPECT_EQ(app->currentRead()->text, "A short text comes after it.") << "the newer start wins";
    EXPECT_FALSE(app->panel().isShown()) << "Follow along ended for the read aloud";

    // Two large requests are pending when the stop comes, one for Bold view and one for Follow
    // along. The stop must cancel both, so neither the panel nor a read may appear during the
    // wait.
    app->showBold(large);
    app->follow(large, std::nullopt);
    app->stop();
    wait(300);
    EXPECT_EQ(app->activity(), Activity::none) << "the stop came after both";
    EXPECT_FALSE(app->panel().isShown());
}

// With one sentence the stop is already on the last, index 0 of 1, and carrying on would have
// nothing new to read. lastStopped() therefore stays empty.
TEST_F(AppDelegateTest, AStopOnTheLastSentenceIsNotRemembered) {
    ASSERT_TRUE(selectAndPress(QString("Only one sentence here."), &AppDelegate::readShortcut));
    ASSERT_TRUE(speaking());
    app->stop();
    EXPECT_FALSE(app->lastStopped());
}

// There are two reasons for having nothing to continue, and each has its own notice. With
// remembering on, it explains how to make a stop worth continuing; with it off, it names the
// setting and offers a button that opens the tab where it is found.
TEST_F(AppDelegateTest, ContinueWithNothingToContinueSaysHow) {
    app->continueShortcut();
    EXPECT_EQ(toastText(), "Nothing to continue yet. Stop part way through a read, then press " +
                               ShortcutStore::combo(ShortcutAction::continueListening).label + " to carry on.");
    Prefs::rememberPlace.set(false);
    app->continueShortcut();
    EXPECT_EQ(toastText(), "Turn on “Remember where I stop in long reads” in Settings, General, to continue later.");
    EXPECT_EQ(app->toast().button()->text().trimmed(), "Settings");
    app->toast().tapButton();
    QWidget* settings = SettingsWindowController::shared().window();
    EXPECT_TRUE(spinUntil([&] { return settings->isVisible(); }));
    EXPECT_EQ(SettingsWindowController::shared().selectedTab(), "General");
    // The settings window belongs to a shared controller and outlives the delegate, so it would
    // stay open into later tests.
    settings->close();
}

// This delegate has stopped nothing yet, so Continue turns to the history. Sentence 7 of 15 is
// announced as 50%, since 7 is half of the last index, 14.
TEST_F(AppDelegateTest, ContinueTakesTheNewestRememberedReadInFollowAlong) {
    remember("Notes", 15, 7);
    app->continueShortcut();
    ASSERT_TRUE(speaking());
    EXPECT_EQ(app->activity(), Activity::following);
    EXPECT_EQ(engine().current(), 7);
    EXPECT_EQ(toastText(), "Picking up where you stopped, 50% of the way through.");
}

// The hint depends on what could be continued. With an empty history it only asks for a selection,
// with a remembered read it names that read, and a stop made in this session takes precedence over
// the history.
TEST_F(AppDelegateTest, NothingSelectedGivesTheHintThatFits) {
    // A selection of blanks, tabs and line breaks counts as nothing selected.
    ASSERT_TRUE(selectAndPress(QString("  \n\t"), &AppDelegate::readShortcut));
    EXPECT_EQ(toastText(), "Select some text first, then press the shortcut.");
    EXPECT_EQ(app->activity(), Activity::none);

    // Index 14 of 15 is the last sentence, and 14 of 14 gives the 100% in the hint.
    remember("Notes", 15, 14);
    ASSERT_TRUE(selectAndPress(std::nullopt, &AppDelegate::readShortcut));
    const QString label = ShortcutStore::combo(ShortcutAction::continueListening).label;
    EXPECT_EQ(toastText(), "Select some text first, or press " + label + " to continue “Notes” at 100%.");
    EXPECT_EQ(app->toast().button()->text().trimmed(), "Continue");

    ASSERT_TRUE(selectAndPress(threeSentences, &AppDelegate::readShortcut));
    ASSERT_TRUE(speaking());
    // The stop at the first of three sentences leaves a place in this session. The next hint
    // offers that one, although “Notes” is still in the history.
    app->stop();
    ASSERT_TRUE(selectAndPress(std::nullopt, &AppDelegate::readShortcut));
    EXPECT_EQ(toastText(), "Select some text first, or press " + label + " to carry on where you stopped.");
}

// The permission is checked before any capture. A press without it prompts once and shows the
// notice.
TEST_F(AppDelegateTest, WithoutPermissionNothingIsCapturedAndTheNoticeSaysSo) {
    standIns.accessibility.trusted = false;
    app->readShortcut();
    wait(100);
    EXPECT_EQ(standIns.selection->captures, 0);
    EXPECT_EQ(standIns.accessibility.prompts, 1);
    EXPECT_EQ(toastText(), "Quorvane needs your permission to see selected text.");
    // The delegate has to notice the change by itself, as no key is pressed again. It logs it and
    // then speaks its introduction.
    standIns.accessibility.trusted = true;
    EXPECT_TRUE(spinUntil([] { return logMessages().contains("accessibility is now allowed"); }, 2500));
    EXPECT_TRUE(spoken("Select any text and press"));
}

// Both functions are static, so no delegate, display or voice has to be set up.
TEST(AppDelegateTitles, TitlesAndPercentages) {
    // The limit includes the ellipsis: a title of 31 characters is cut to 29 plus the mark, making
    // 30. Blanks before the mark are dropped, so the row with four spaces ends right after "and"
    // and comes out shorter than the limit. A page count at the very end is removed even from a
    // title that would fit, but stays when other words follow it. In the last row the accent
    // belongs to the letter before it, so limit 5 keeps four characters and the mark.
    const struct {
        QString title;
        int limit;
        QString shown;
    } titles[] = {
        {"Exactly thirty characters long", 30, "Exactly thirty characters long"},
        {"Thirty-one characters long, yes", 30, "Thirty-one characters long, y…"},
        {"Report – Page 3 of 12", 30, "Report"},
        {"Report — Page 3 of 12 extra", 30, "Report — Page 3 of 12 extra"},
        {"A title whose cut ends on a blank and more", 30, "A title whose cut ends on a b…"},
        {"Twenty-eight characters and    then more", 30, "Twenty-eight characters and…"},
        // Counted in user-perceived characters: a family emoji is one, of eight code units.
        {"Twenty-eight characters, ok 👨‍👩‍👧", 30, "Twenty-eight characters, ok 👨‍👩‍👧"},
        {"Twenty-eight characters, ok 👨‍👩‍👧 and more", 30,
         "Twenty-eight characters, ok 👨‍👩‍👧…"},
        {QString("Cafe") + QChar(0x0301) + " au lait", 5, QString("Cafe") + QChar(0x0301) + "…"},
    };
    for (const auto& t : titles) EXPECT_EQ(AppDelegate::shortTitle(t.title, t.limit), t.shown) << t.title.toStdString();

    // The percentage is the sentence index over the last index: 7 of 15 is 7 / 14, or 50, and 1 of
    // 2 is 1 / 1, or 100. A count of one or none gives 0, where the division would have a zero or
    // negative divisor, and an index past the end, as 20 of 15, is held at 100.
    const struct {
        int sentence, count, percent;
    } places[] = {{7, 15, 50}, {14, 15, 100}, {0, 1, 0}, {3, 0, 0}, {20, 15, 100}, {1, 2, 100}};
    for (const auto& p : places) {
        ReadingHistory::Place place;
        place.sentence = p.sentence;
        place.count = p.count;
        EXPECT_EQ(AppDelegate::percentage(place), p.percent) << p.sentence << " of " << p.count;
    }
}

TEST_F(AppDelegateTest, BackForwardReadAgainAndJump) {
    standIns.speech->say = [](const QString&) { return tone(0.6); };
    app->follow(threeSentences, std::nullopt);
    ASSERT_TRUE(speaking());
    // The panel's callbacks are called directly, in place of its buttons and keys. Going back from
    // the first sentence stays at 0.
    app->panel().onBack();
    EXPECT_TRUE(spinUntil([&] { return engine().current() == 0; }));
    app->panel().onJump(2);
    ASSERT_TRUE(spinUntil([&] { return engine().current() == 2; }));
    app->panel().onForward();
    wait(50);
    EXPECT_EQ(engine().current(), 2) << "forward on the last sentence does nothing";
    // When the last sentence ends by itself the panel turns to finished but Follow along stays on,
    // which is what lets onReadAgain start over from sentence 0.
    ASSERT_TRUE(spinUntil([&] { return app->panel().followState() == FollowState::finished(); }));
    EXPECT_EQ(app->activity(), Activity::following) << "the panel stays after the end";
    app->panel().onReadAgain();
    ASSERT_TRUE(speaking());
    EXPECT_EQ(engine().current(), 0);
}

TEST_F(AppDelegateTest, WithASlowVoiceSpaceAfterAMoveWhilePausedResumesAtTheNewSentence) {
    standIns.speech->synthesisTime = std::chrono::milliseconds(800);  // slower than it speaks
    app->follow(threeSentences, std::nullopt);
    ASSERT_TRUE(speaking());
    BoldPanel& panel = app->panel();
    // xdotool sends its keys to the window that has the focus, so the panel must be active first.
    // The 60 ms in key() let the event travel through the display server to the panel.
    ASSERT_TRUE(spinUntil([&] { return panel.isActiveWindow(); }, 3000));
    const auto key = [](const char* keys) {
        xdotool({"key", keys});
        wait(60);
    };
    key("space");
    ASSERT_EQ(engine().state(), State::paused());
    ASSERT_TRUE(spoken("second one"));  // made while paused, waiting in the player
    // The move takes the read from sentence 0 to 1 without starting the sound. The engine, the
    // panel's state and the highlight must agree on the new sentence, or Space would resume at a
    // place other than the one lit.
    key("Right");
    EXPECT_EQ(engine().state(), State::paused()) << "a move while paused stays paused";
    EXPECT_EQ(panel.followState(), FollowState::paused(1));
    EXPECT_EQ(panel.highlighted(), 1) << "the sentence it goes on from is lit";
    key("space");
    EXPECT_EQ(engine().state(), State::speaking()) << "one Space resumes";
    EXPECT_EQ(engine().current(), 1);
    // Waiting for the third sentence comes before the count, because by then a second request for
    // sentence 1 would have been made and would show in the list.
    ASSERT_TRUE(spoken("third one"));
    // Its audio was there already: it plays without waiting for the voice to make it again.
    EXPECT_EQ(standIns.speech->texts().filter("second one").size(), 1)
        << "made again: " << standIns.speech->texts().join(" | ").toStdString();
}

TEST_F(AppDelegateTest, AFailedVoiceStopsFollowAlongAndReadAgainStartsWhereItFailed) {
    // Putting the engine away means that the voice has to be loaded again for the next read, and
    // with the model file removed that load fails. Removing the file alone would leave the voice
    // from the launch in use.
    app->engine().putAway("test");
    removeModelFile();
    app->follow(threeSentences, std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return engine().state().kind == State::Case::failed; }));
    EXPECT_TRUE(spinUntil([&] { return app->panel().followState() == FollowState::stopped(); }));
    EXPECT_EQ(toastText(), engine().state().message);
    EXPECT_EQ(app->activity(), Activity::following);
    // The failure can come before any sentence has become current, which gives a negative index.
    // Read again then starts at 0, hence the max below.
    const int failedAt = engine().current();
    // The file has to be back before Read again, since that loads the voice once more.
    placeModelFile();
    app->panel().onReadAgain();
    ASSERT_TRUE(speaking());
    EXPECT_EQ(engine().current(), std::max(failedAt, 0));
}

TEST_F(AppDelegateTest, TheChipShowsAtThePointerAndHidesTwoSecondsAfterTheEnd) {
    // The centre leaves room on all sides, so the chip isn't pushed away from the pointer by a
    // screen edge. Its centre may differ by 2 pixels for rounding.
    standIns.pointer = QGuiApplication::primaryScreen()->availableGeometry().center();
    ASSERT_TRUE(selectAndPress(QString("Short."), &AppDelegate::readShortcut));
    ASSERT_TRUE(spinUntil([&] { return app->chip().isVisible(); }));
    EXPECT_NEAR(app->chip().geometry().center().x(), standIns.pointer.x(), 2);
    EXPECT_GT(app->chip().geometry().top(), standIns.pointer.y());
    ASSERT_TRUE(idle());
    // Together with the limit below, the chip has to go between 1.2 and 3.7 s after the voice
    // falls idle.
    wait(1200);
    EXPECT_TRUE(app->chip().isVisible()) << "still up 1 s after the end";
    EXPECT_TRUE(spinUntil([&] { return !app->chip().isVisible(); }, 2500));
    EXPECT_EQ(app->activity(), Activity::none);
}

TEST_F(AppDelegateTest, TheChipMovesToTheNewPointForANewRequest) {
    // The longer tone keeps the first read going, with its chip still up, when the second request
    // arrives.
    standIns.speech->say = [](const QString&) { return tone(1.5); };
    const QRect v = QGuiApplication::primaryScreen()->availableGeometry();
    standIns.pointer = v.center() - QPoint(200, 100);
    app->readAloudService("One sentence to start.");
    ASSERT_TRUE(spinUntil([&] { return app->chip().isVisible(); }));
    const QPoint first = app->chip().geometry().center();
    standIns.pointer = v.center() + QPoint(200, 100);
    app->readAloudService("Another one to follow.");
    EXPECT_TRUE(spinUntil([&] { return app->chip().geometry().center() != first; }));
    EXPECT_NEAR(app->chip().geometry().center().x(), standIns.pointer.x(), 2);
}

TEST_F(AppDelegateTest, PlayerPlaceTopPutsTheChipAtTheTopCentreOfThePointersScreen) {
    Prefs::playerPlace.set("top");
    const QRect v = QGuiApplication::primaryScreen()->availableGeometry();
    // The pointer is put in the bottom left corner, far from the expected place, so a chip that
    // followed it would fail both checks.
    standIns.pointer = v.bottomLeft() + QPoint(30, -30);
    // The chip hangs below its point, so a point 16 pixels above the usable area puts it close to
    // the top edge. On an area 1920 wide starting at 0, x is 960 while QRect's own centre is 959,
    // which is why the chip's position is compared with a tolerance.
    EXPECT_EQ(app->playerPoint(standIns.pointer), QPoint(v.x() + v.width() / 2, v.y() - 16));
    app->readAloudService("Read with the chip at the top.");
    ASSERT_TRUE(spinUntil([&] { return app->chip().isVisible(); }));
    EXPECT_NEAR(app->chip().geometry().center().x(), v.center().x(), 2);
    EXPECT_LT(app->chip().geometry().top(), v.y() + 60);
}

TEST_F(AppDelegateTest, WithShowPlayerOffNoChipButTheIconFollows) {
    Prefs::showPlayer.set(false);
    app->readAloudService(threeSentences);
    ASSERT_TRUE(speaking());
    wait(200);
    EXPECT_FALSE(app->chip().isVisible());
    // QIcon has no equality operator, so the cache keys are compared; copies of one icon share a
    // key. The tray icon must leave its idle look even though the chip is off.
    EXPECT_FALSE(app->statusItem()->icon().cacheKey() == MenuIcon::idle().cacheKey());
}

// A new voice makes the audio already prepared for the current sentence useless, so that sentence
// is asked for again in the new style. The pause belongs to the user and must survive the change.
TEST_F(AppDelegateTest, AVoiceChosenWhilePausedReReadsTheSentenceAndStaysPaused) {
    standIns.speech->say = [](const QString&) { return tone(0.8); };
    app->readAloudService(threeSentences);
    ASSERT_TRUE(spinUntil([&] { return engine().current() == 1; }));
    engine().pauseOrResume();
    ASSERT_EQ(engine().state(), State::paused());
    // Taken after the pause and before the change, so that the search skips what was asked for in
    // the old voice.
    const std::size_t before = standIns.speech->requests().size();
    app->chip().onVoice("bf_emma");
    const std::optional<StandInSpeech::Request> again = firstInStyle(before, 2.0f);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->text.startsWith("The second")) << again->text.toStdString();
    EXPECT_EQ(engine().state(), State::paused());
    EXPECT_EQ(Prefs::voice(), "bf_emma");
}

// With nothing being read there is no sentence to speak again, so the chip's choice sets the voice
// and makes no request. Passing true to setVoice is what adds the spoken sample.
TEST_F(AppDelegateTest, AVoiceChosenInTheChipWhileIdleOnlyChangesTheVoice) {
    app->chip().onVoice("bf_emma");
    wait(200);
    EXPECT_EQ(standIns.speech->texts().size(), 1) << "only the warm-up";
    EXPECT_EQ(engine().voice, "bf_emma");
    app->setVoice("af_heart", true);
    EXPECT_TRUE(spoken("This is how"));
}

TEST_F(AppDelegateTest, CopyWordsToFindFillsBothPasteboards) {
    app->follow(threeSentences, std::nullopt);
    ASSERT_TRUE(speaking());
    app->panel().onFind();
    ASSERT_FALSE(standIns.clipboard.items.empty());
    // The phrase is read back from the clipboard, so the test does not depend on which words are
    // chosen, only on the find board and the notice having the same ones.
    const QString phrase = QString::fromUtf8(standIns.clipboard.items[0][0].second);
    EXPECT_EQ(standIns.findBoard.items, standIns.clipboard.items);
    EXPECT_EQ(toastText(), "Copied “" + phrase + "”. In your document, press Ctrl+F and paste to find this spot.");
}

TEST_F(AppDelegateTest, ThePanelClosedByTheUserEndsFollowAlong) {
    standIns.speech->say = [](const QString&) { return tone(0.8); };
    app->follow(threeSentences, std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return engine().current() == 1; }));
    // Closing the panel counts as a stop, so the place is kept along with the fact that it was
    // Follow along.
    app->panel().onClose();
    EXPECT_EQ(app->activity(), Activity::none);
    EXPECT_TRUE(idle());
    ASSERT_TRUE(app->lastStopped());
    EXPECT_TRUE(app->lastStopped()->following);
}

TEST_F(AppDelegateTest, ShortcutsTakenByAnotherHolderAreNamedInOneNotice) {
    // The delegate's own keys are released first, as otherwise the holders could not take the
    // combinations. The holders use ids 7 and 8, apart from the delegate's.
    app->hotKey(1).unregister();
    app->hotKey(2).unregister();
    HotKey holder1(7, [] {}), holder2(8, [] {});
    ASSERT_TRUE(holder1.registerCombo(ShortcutStore::combo(ShortcutAction::read)));
    ASSERT_TRUE(holder2.registerCombo(ShortcutStore::combo(ShortcutAction::bold)));
    // Two registrations fail here, yet both names must come in a single sentence, with read before
    // bold. The third key has to work regardless.
    app->registerShortcuts();
    wait(300);
    EXPECT_EQ(toastText(), "") << "the notice waits 1 s";
    const QString expected = ShortcutStore::combo(ShortcutAction::read).label + " and " +
                             ShortcutStore::combo(ShortcutAction::bold).label +
                             " are in use by another app. Quit that app to use them here.";
    EXPECT_TRUE(spinUntil([&] { return toastText() == expected; }, 2000));
    EXPECT_TRUE(app->hotKey(3).isActive());
    EXPECT_FALSE(app->hotKey(1).isActive());
}

TEST_F(AppDelegateTest, NoVoiceFileShowsItsNoticeAndTheAppGoesOn) {
    // The delegate from SetUp has already loaded its voice, so the missing file only shows in one
    // launched after the removal. The next test's SetUp puts the file back.
    app.reset();
    removeModelFile();
    app = std::make_unique<AppDelegate>(standIns.services());
    app->applicationDidFinishLaunching();
    ASSERT_TRUE(spinUntil([&] { return engine().state().kind == State::Case::failed; }));
    app->readAloudService("Read this.");
    EXPECT_TRUE(spinUntil([&] { return toastText() == "The voice could not load."; }));
    // A read asked for while the voice is broken still counts as reading; Bold view needs no voice
    // and has to open as usual.
    EXPECT_EQ(app->activity(), Activity::reading);
    app->showBold("Still shows Bold view.");
    EXPECT_TRUE(app->panel().isShown());
}

// Here the preferences change directly, with no call on the delegate, as the settings window might
// do it. The delegate must carry both values to the engine and have the sentence under way spoken
// again.
TEST_F(AppDelegateTest, AVoiceSetInThePreferencesWhileReadingReReadsTheSentence) {
    standIns.speech->say = [](const QString&) { return tone(0.8); };
    app->readAloudService(threeSentences);
    ASSERT_TRUE(spinUntil([&] { return engine().current() == 1; }));
    const std::size_t before = standIns.speech->requests().size();
    Prefs::voice.set("bf_emma");
    Prefs::speed.set(1.2);
    const std::optional<StandInSpeech::Request> again = firstInStyle(before, 2.0f);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->text.startsWith("The second")) << again->text.toStdString();
    EXPECT_EQ(engine().voice, "bf_emma");
    EXPECT_DOUBLE_EQ(engine().speed, 1.2);
}

TEST_F(AppDelegateTest, OnlyALookChangeRestylesThePanel) {
    app->showBold("A text in Bold view.");
    Prefs::boldAmount.set(0.55);
    EXPECT_TRUE(spinUntil([&] { return app->panel().fraction() == 0.55; }));
    // A change of look goes to the panel alone. Any request beyond this count would mean that a
    // colour theme had reached the voice.
    const std::size_t before = standIns.speech->requests().size();
    Prefs::boldTheme.set("sepia");
    wait(100);
    EXPECT_EQ(standIns.speech->requests().size(), before) << "the voice is left alone";
}

// Hiding the chip must not stop the voice: only the control goes, and the read carries on.
TEST_F(AppDelegateTest, ShowPlayerTurnedOffHidesTheChipAtOnce) {
    app->readAloudService(threeSentences);
    ASSERT_TRUE(spinUntil([&] { return app->chip().isVisible(); }));
    Prefs::showPlayer.set(false);
    EXPECT_TRUE(spinUntil([&] { return !app->chip().isVisible(); }, 600));
    EXPECT_EQ(engine().state(), State::speaking());
}

// Sixteen sentences are enough for the read to be remembered, and the very short tone gets through
// them quickly.
TEST_F(AppDelegateTest, TheFirstRememberedReadIsAnnouncedOnce) {
    QStringList sentences;
    for (int i = 0; i < 16; ++i) sentences << QString("Sentence number %1 of the long read.").arg(i + 1);
    standIns.speech->say = [](const QString&) { return tone(0.05); };
    app->readAloudService(sentences.join(' '));
    EXPECT_TRUE(spinUntil([&] {
        return toastText() ==
               "Quorvane remembers where you stop in long reads, on this computer only. Find them "
               "under Continue Listening.";
    }));
}

// Both failures follow the same path: the notice must outlast another toast that appears right
// after the failure, and a second failure of the same kind must stay silent.
TEST_F(AppDelegateTest, SettingsOrAReadThatCouldNotBeSavedAreToldOnceEach) {
    const struct {
        std::function<void()> fail;
        QString notice;
    } kinds[] = {
        {[] { emit platform::Defaults::shared().saveFailed(); },
         "Quorvane couldn't save your settings. Your disk may be full."},
        {[] { ReadingHistory::shared().onSaveFailed(); },
         "Quorvane couldn't remember your place in this read. Your disk may be full."},
    };
    for (const auto& kind : kinds) {
        kind.fail();
        app->toast().show("Another notice came at once.", "bookmark", std::nullopt, 0.5);  // as the failed step may
        EXPECT_TRUE(spinUntil([&] { return toastText() == kind.notice; }, 5000)) << kind.notice.toStdString();
        // Hidden by hand, so that the check after the second failure can't see the first notice
        // still on screen.
        app->toast().orderOut();
        kind.fail();
        wait(50);
        EXPECT_EQ(toastText(), "") << "told once";
    }
}

TEST_F(AppDelegateTest, TryingAShortcutRefusesTakenOnesAndSavesAFreeOneWithoutRegistering) {
    const ScopedEnv backend("GSETTINGS_BACKEND", "keyfile");  // GNOME's shipped bindings
    // Runs on leaving the test, also after a failed ASSERT, so the shortcut saved below does not
    // reach later tests.
    const Undo defaults([] { ShortcutStore::restoreDefaults(); });
    AppActions& actions = AppActions::shared();
    // The id repeats the two numbers in decimal, 0x1800 being 6144, and must agree with them when
    // a combination is added.
    const HotKey::Combo escape{"custom-53-6144", 53, 0x1800, "Ctrl+Alt+Esc"};
    EXPECT_EQ(actions.tryShortcut(ShortcutAction::read, escape).refusal,
              "Your desktop already uses Ctrl+Alt+Esc. Pick another one.");
    // The desktop's own bindings are looked up before the delegate gives up its keys, so this
    // refusal leaves them registered.
    EXPECT_TRUE(app->hotKey(1).isActive()) << "refused before any trial";

    const HotKey::Combo k{"custom-40-6144", 40, 0x1800, "Ctrl+Alt+K"};
    HotKey holder(7, [] {});
    // Another holder is found only by trying to register, so the combination has to be really
    // taken here. The refusal must leave the stored shortcut as it was.
    ASSERT_TRUE(holder.registerCombo(k));
    const ShortcutAnswer taken = actions.tryShortcut(ShortcutAction::read, k);
    EXPECT_FALSE(taken.accepted);
    EXPECT_EQ(taken.refusal, "Another app already uses Ctrl+Alt+K. Pick another one.");
    EXPECT_EQ(ShortcutStore::combo(ShortcutAction::read).label, "Ctrl+Alt+R");
    holder.unregister();

    // Accepting stores the combination but leaves the keys off, so that pressing them while
    // recording doesn't start a read. resumeShortcuts then registers from the store, which is how
    // key 1 gets the new combination.
    EXPECT_TRUE(actions.tryShortcut(ShortcutAction::read, k).accepted);
    EXPECT_EQ(ShortcutStore::combo(ShortcutAction::read), k);
    EXPECT_FALSE(app->hotKey(1).isActive()) << "a trial leaves the keys off until recording ends";
    actions.resumeShortcuts();
    EXPECT_TRUE(app->hotKey(1).isActive());
    EXPECT_EQ(app->hotKey(1).combo(), k);
    actions.pauseShortcuts();
    EXPECT_FALSE(app->hotKey(2).isActive());
    // Restoring brings back the default combinations and registers the keys again, so no separate
    // resume is needed after the pause above.
    actions.restoreShortcuts();
    EXPECT_EQ(app->hotKey(1).combo()->label, "Ctrl+Alt+R");
    EXPECT_TRUE(app->hotKey(4).isActive());

    // The shared actions outlive the delegate. Once it is gone they must answer with a refusal and
    // not call into it.
    app.reset();
    const ShortcutAnswer gone = actions.tryShortcut(ShortcutAction::read, k);
    EXPECT_FALSE(gone.accepted);
    EXPECT_EQ(gone.refusal, "Quorvane is not ready.");
}

TEST_F(AppDelegateTest, ASampleFromTheSettingsIsReadWithTheChipAtThePointer) {
    standIns.pointer = {520, 330};
    AppActions::shared().playSample("Hello, this is the voice you chose.");
    EXPECT_TRUE(spoken("this is the voice you chose"));
    ASSERT_TRUE(spinUntil([&] { return app->chip().isVisible(); }));
    // The chip sits below the pointer and not on it, so the distance to its centre gets a wide
    // bound.
    EXPECT_LT((app->chip().frameGeometry().center() - standIns.pointer).manhattanLength(), 200);
    EXPECT_EQ(app->activity(), Activity::reading);
}

// Each case sets what an earlier run left behind and launches again. Any difference from the
// current version counts, so 99.0 brings the notice too. With no version kept, the welcome flag
// decides: set means an earlier version was used, clear means a first install. A waiting message
// from the installer replaces the update notice.
TEST_F(AppDelegateTest, TheUpdateNoticeFollowsAnyChangeOfVersionButNotAFirstInstall) {
    const QString current = Support::version();
    const struct {
        const char* name;
        std::optional<QString> last;
        bool welcomeShown;
        bool arrival;
        QString notice;
        QString logLine;
    } cases[] = {
        {"same version", current, true, false, "", ""},
        {"a lower version", "99.0", true, false, "Quorvane is updated to version " + current + ".",
         "updated from 99.0 to " + current},
        {"from before the version was kept", std::nullopt, true, false,
         "Quorvane is updated to version " + current + ".", "updated from an earlier version to " + current},
        {"a first install", std::nullopt, false, false, "", ""},
        {"the installer speaks instead", "0.9", true, true, "Quorvane is installed. Find it in your system tray.",
         "installer: told the person: installed"},
    };
    const Undo forget([] {
        forgetPrefs({Prefs::lastRunVersion, Prefs::installArrival});
        Prefs::welcomeShown.set(true);
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.last ? Prefs::lastRunVersion.set(*c.last) : Prefs::lastRunVersion.remove();
        Prefs::welcomeShown.set(c.welcomeShown);
        c.arrival ? Prefs::installArrival.set("installed") : Prefs::installArrival.remove();
        // The log goes on across launches, so only the lines from here on belong to this case.
        const qsizetype from = logMessages().size();
        relaunch();
        wait(100);
        EXPECT_EQ(toastText(), c.notice);
        if (c.notice.startsWith("Quorvane is updated")) {
            EXPECT_EQ(app->toast().button()->text().trimmed(), "What's new");
        }
        const QStringList lines = logMessages().mid(from);
        // The list must match exactly, so a line logged twice fails, and so does an update line
        // beside the installer's.
        EXPECT_EQ(lines.filter(QRegularExpression("^(updated from|installer: told)")),
                  c.logLine.isEmpty() ? QStringList() : QStringList{c.logLine});
        EXPECT_EQ(Prefs::lastRunVersion(), current);
        // A first install opens the welcome window, which belongs to a shared controller and would
        // stay over the next case.
        if (!c.welcomeShown) WelcomeWindowController::shared().window()->close();
        app->toast().orderOut();
    }
}

TEST_F(AppDelegateTest, TheHiddenIconNoticeComesAtMostOnceIn20HoursAndWaitsForAnotherNotice) {
    const Undo forget([] { Prefs::iconHiddenToldAt.remove(); });
    const double now = static_cast<double>(QDateTime::currentSecsSinceEpoch());
    const QString hidden =
        "Your desktop shows no tray icons, so the Quorvane icon is hidden. Open Quorvane from "
        "your applications menu for Settings.";
    app->statusItem()->hide();
    ASSERT_TRUE(app->iconIsHidden());
    // 19 hours is inside the 20 hour limit, so the check logs the hidden icon but shows nothing.
    Prefs::iconHiddenToldAt.set(now - 19 * 3600);
    const qsizetype from = logMessages().size();
    app->checkIconRoom();
    EXPECT_TRUE(logMessages().mid(from).contains("menu bar icon at none, hidden: true"));
    EXPECT_EQ(toastText(), "");

    // After 21 hours the notice is due, but the toast already on screen lasts 2.5 s and must be
    // left to finish. Showing the notice then stores a new time, which starts the next 20 hours.
    Prefs::iconHiddenToldAt.set(now - 21 * 3600);
    app->toast().show("Another notice.", "keyboard", std::nullopt, 2.5);
    app->checkIconRoom();
    wait(200);
    EXPECT_EQ(toastText(), "Another notice.") << "the notice waits";
    EXPECT_TRUE(spinUntil([&] { return toastText() == hidden; }, 6000));
    EXPECT_EQ(app->toast().button()->text().trimmed(), "Open Settings");
    EXPECT_GE(Prefs::iconHiddenToldAt(), now);
}

TEST_F(AppDelegateTest, ReopeningAnnouncesTheArrivalOrElseOpensTheSettings) {
    QWidget* settings = SettingsWindowController::shared().window();
    // Closes the shared window and clears the arrival even if an assertion ends the test early.
    const Undo close([settings] {
        settings->close();
        Prefs::installArrival.remove();
    });
    Prefs::installArrival.set("alreadyInstalled");
    callBus("OpenURLs", {QStringList()});  // a second launch with no link
    EXPECT_TRUE(spinUntil([&] { return toastText() == "Quorvane is already installed. It's in your system tray."; }));
    // Announcing uses the arrival up, which is why the next reopening opens the settings.
    EXPECT_FALSE(Prefs::installArrival());
    EXPECT_FALSE(settings->isVisible());

    app->applicationShouldHandleReopen();
    EXPECT_TRUE(spinUntil([&] { return settings->isVisible(); }));

    // Becoming active takes an arrival that came in meanwhile.
    app->toast().orderOut();
    settings->close();
    Prefs::installArrival.set("installed");
    FrontWindow front;  // another program has the focus
    // With no focus window the program is inactive, so showing the settings makes it active again.
    // Without this step there would be no change for the delegate to notice.
    ASSERT_TRUE(spinUntil([] { return !QGuiApplication::focusWindow(); }));
    SettingsWindowController::shared().show();
    EXPECT_TRUE(spinUntil([&] { return toastText() == "Quorvane is installed. Find it in your system tray."; }));
}

TEST_F(AppDelegateTest, TheBusTogglesTheChipAndOpenAtLogin) {
    const Undo forget([] {
        platform::LoginItem::unregister();
        Prefs::openAtLoginSettled.remove();
    });
    // The login item lives outside the process, so it is cleared here for a known start and again
    // at the end, to leave the account as it was.
    platform::LoginItem::unregister();
    app->readAloudService(threeSentences);
    ASSERT_TRUE(spinUntil([&] { return app->chip().isVisible(); }));
    // A call on the bus must have the same effect as the preference: the chip goes at once during
    // a read, and the value is stored.
    callBus("ToggleShowPlayer");
    EXPECT_TRUE(spinUntil([&] { return !app->chip().isVisible(); }, 600));
    EXPECT_FALSE(Prefs::showPlayer());
    callBus("ToggleShowPlayer");
    EXPECT_TRUE(spinUntil([&] { return Prefs::showPlayer(); }));

    callBus("ToggleLoginItem");
    EXPECT_TRUE(spinUntil([] { return platform::LoginItem::status() == platform::LoginItem::Status::enabled; }));
    // Choosing through the toggle settles the question, so a later launch has no default left to
    // decide.
    EXPECT_TRUE(Prefs::openAtLoginSettled());
    callBus("ToggleLoginItem");
    EXPECT_TRUE(spinUntil([] { return platform::LoginItem::status() == platform::LoginItem::Status::notRegistered; }));
}

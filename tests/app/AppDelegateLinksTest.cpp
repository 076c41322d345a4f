// Links and the D-Bus services as the delegate carries them out, on a stand-in voice.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

#include "DelegateStandIns.h"
#include "app/MainMenu.h"
#include "app/PlayerChip.h"
#include "app/Toast.h"
#include "bold_view/BoldPanel.h"
#include "onboarding/InfoWindowController.h"
#include "onboarding/WelcomeWindowController.h"
#include "platform/FrontWindow.h"
#include "reading/Prefs.h"
#include "settings/SettingsWindowController.h"
#include "support/EventLoop.h"
#include "support/LogLines.h"

using State = VoiceEngine::State;
using Activity = AppDelegate::Activity;

namespace {

// The condition does not come true, so the event loop runs for the full time. Tests use it before
// checking that something did not happen.
void wait(int ms) {
    spinUntil([] { return false; }, ms);
}

// The delegate is built from standIns.services(), so standIns must be declared before it. Members
// are destroyed in reverse order, which takes the delegate away first.
class AppDelegateLinksTest : public testing::Test {
protected:
    DesktopLock desktop;
    StandIns standIns;
    std::unique_ptr<AppDelegate> app = std::make_unique<AppDelegate>(standIns.services());

    // Runs before each test and sets the preferences that an earlier test may have left changed.
    // Speech is a tone, so a read does not depend on a real voice.
    void SetUp() override {
        placeModelFile();
        Prefs::debugSnapshots.remove();
        Prefs::welcomeShown.set(true);  // a returning user: no welcome window over the tests
        standIns.speech->say = [](const QString&) { return tone(0.5); };
    }
    // A read may still be running when a test ends; it is stopped before the delegate goes.
    void TearDown() override { app->engine().stop(); }

    // Returns once the engine is idle, for which it waits up to ten seconds. A failed ASSERT
    // leaves this helper but not the test that called it.
    void launch() {
        app->applicationDidFinishLaunching();
        ASSERT_TRUE(spinUntil([&] { return app->engine().state() == State::idle(); }, 10000));
    }
    // Hands all the links over in one call to openURLs, in their order. Two calls of open() are
    // therefore not the same as one call with two links.
    void open(std::initializer_list<const char*> links) {
        QStringList written;
        for (const char* link : links) written << QString::fromUtf8(link);
        app->openURLs(written);
    }
    // Counts the reads in the log. The log can hold lines from before, so tests compare with a
    // count they took earlier instead of expecting a fixed number.
    int reads() {
        int n = 0;
        for (const QString& line : logMessages()) n += line.startsWith("read #");
        return n;
    }
    // The count in "before" must be taken before the action that starts the read, or a quick start
    // would be missed.
    bool readStarted(int before) {
        return spinUntil([&] { return reads() > before; });
    }
};

}  // namespace

TEST_F(AppDelegateLinksTest, LinksBeforeLaunchWaitAndAreCarriedOutOnceAfterIt) {
    open({"quorvane://speak?text=Waiting%20to%20be%20read."});
    EXPECT_EQ(app->waitingLinks().size(), 1);
    // Time for the link to run too early, if it were going to.
    wait(100);
    EXPECT_FALSE(logMessages().contains("link speak"));
    // Taken before the launch, because the waiting link is carried out as part of it.
    const int before = reads();
    launch();
    EXPECT_TRUE(app->waitingLinks().isEmpty());
    ASSERT_TRUE(readStarted(before));
    // The read has started; a second run of the same link would get into the log during this wait,
    // and the exact count below would show it.
    wait(300);
    EXPECT_EQ(logMessages().count("link speak"), 1);
}

TEST_F(AppDelegateLinksTest, AFirstRunOpensTheWelcomeWindowAfterTheQueuedLinks) {
    // Undoes what SetUp set, so that this launch counts as the first.
    Prefs::welcomeShown.set(false);
    open({"quorvane://speak?text=Read%20before%20the%20welcome."});
    app->applicationDidFinishLaunching();
    QWidget* welcome = WelcomeWindowController::shared().window();
    // The log is looked at as soon as the window is visible, so a link line that is there by then
    // was written before or while the window opened.
    ASSERT_TRUE(spinUntil([&] { return welcome->isVisible(); }));
    EXPECT_TRUE(logMessages().contains("link speak")) << "the link ran first";
    // The window is shared by the whole process, so it is closed here and not left over the next
    // test. The preference must be set afterwards, or the next launch would show the window again.
    welcome->close();
    EXPECT_TRUE(Prefs::welcomeShown());
}

TEST_F(AppDelegateLinksTest, SpeakReadsTheTextWithTheChipAtThePointer) {
    launch();
    // Set before the link is opened, because the chip takes its place from the pointer.
    standIns.pointer = {500, 350};
    // "%20" is a space and "%2B" a plus sign, so the text shows that escapes are decoded. The
    // second "text" item must not replace the first.
    open({"quorvane://speak?text=Read%20this%20%2B%20that&text=not%20this"});
    ASSERT_TRUE(spinUntil([&] { return app->engine().state() == State::speaking(); }));
    EXPECT_EQ(app->currentRead()->text, "Read this + that") << "the first text item counts";
    EXPECT_TRUE(spinUntil([&] { return app->chip().isVisible(); }));
    // The middle of the chip may be two pixels off the pointer, which leaves room for rounding.
    EXPECT_NEAR(app->chip().geometry().center().x(), 500, 2);
}

TEST_F(AppDelegateLinksTest, PauseTwiceInOneCallPausesAndResumes) {
    launch();
    open({"quorvane://speak?text=One%20sentence.%20Another%20one."});
    ASSERT_TRUE(spinUntil([&] { return app->engine().state() == State::speaking(); }));
    // The state is checked straight after the call, without a wait: a pause must take effect
    // before openURLs returns.
    open({"quorvane://pause"});
    EXPECT_EQ(app->engine().state(), State::paused());
    // From paused, the first link resumes and the second pauses again, so the state ends where it
    // began. If one of the two were dropped, the engine would be speaking here.
    open({"quorvane://pause", "quorvane://pause"});
    EXPECT_EQ(app->engine().state(), State::paused());
    open({"quorvane://pause"});
    EXPECT_EQ(app->engine().state(), State::speaking());
    open({"quorvane://stop"});
    // Unlike a pause, the way back to idle is given time.
    EXPECT_TRUE(spinUntil([&] { return app->engine().state() == State::idle(); }));
    EXPECT_EQ(app->activity(), Activity::none);
}

TEST_F(AppDelegateLinksTest, StopEndsFollowAlongAndClosesThePanel) {
    launch();
    open({"quorvane://follow?text=Follow%20this%20along.%20And%20this."});
    ASSERT_TRUE(spinUntil([&] { return app->engine().state() == State::speaking(); }));
    EXPECT_TRUE(app->panel().isShown());
    // The activity and the panel are checked at once, so stopping must have closed the panel by
    // the time the call returns.
    open({"quorvane://stop"});
    EXPECT_EQ(app->activity(), Activity::none);
    EXPECT_FALSE(app->panel().isShown());
}

TEST_F(AppDelegateLinksTest, SettingsOpensTheWindowAndCloseWindowsClosesItOnlyForSnapshots) {
    launch();
    QWidget* settings = SettingsWindowController::shared().window();
    open({"quorvane://settings?tab=General"});
    ASSERT_TRUE(spinUntil([&] { return settings->isVisible(); }));
    EXPECT_EQ(SettingsWindowController::shared().selectedTab(), "General");
    open({"quorvane://close-windows"});
    // Gives the window time to close, so that still being visible means the link was refused.
    wait(100);
    EXPECT_TRUE(settings->isVisible()) << "only with debugSnapshots";

    Prefs::debugSnapshots.set(true);
    // Puts the panel up in Follow along, so that the next close-windows link has something it must
    // leave alone.
    open({"quorvane://follow?text=Follow%20this%20along.%20And%20this."});
    ASSERT_TRUE(spinUntil([&] { return app->engine().state() == State::speaking(); }));
    WelcomeWindowController::shared().show();
    QWidget* welcome = WelcomeWindowController::shared().window();
    ASSERT_TRUE(spinUntil([&] { return welcome->isVisible(); }));
    open({"quorvane://close-windows"});
    EXPECT_FALSE(settings->isVisible());
    EXPECT_TRUE(spinUntil([&] { return !welcome->isVisible(); }));
    EXPECT_TRUE(app->panel().isShown()) << "Follow along keeps its panel";
    // The stop ends Follow along and the second link opens the panel again, now in Bold view. In
    // that mode close-windows does close it.
    open({"quorvane://stop", "quorvane://bold?text=Bold%20words."});
    ASSERT_TRUE(spinUntil([&] { return app->panel().isShown(); }));
    open({"quorvane://close-windows"});
    EXPECT_FALSE(app->panel().isShown());
    // Takes the preference away again for tests that do not use this fixture's SetUp.
    Prefs::debugSnapshots.remove();
}

TEST_F(AppDelegateLinksTest, LinksThatNameNoCommandAreLoggedAndIgnored) {
    launch();
    const int before = reads();
    // Each case pairs a link with the exact line it must leave in the log. Without the two slashes
    // there is no host, so the first line ends after "link ".
    const struct {
        const char* link;
        const char* line;
    } cases[] = {
        {"quorvane:speak?text=Hi.", "link "},
        {"quorvane://read-everything?text=Hi.", "link read-everything"},
        {"quorvane://Speak?text=Hi.", "link Speak"},  // commands are matched with their letter case
        {"quorvane://PAUSE", "link PAUSE"},
        {"quorvane://speak", "link speak"},
        {"quorvane://speak?text", "link speak"},
        {"quorvane://put-away-voice", "link put-away-voice"},
        {"quorvane://back", "link back"},
        {"quorvane://forward", "link forward"},
    };
    // The links go in one at a time and the last line of the log is compared, so a link that went
    // on to log something more would fail.
    for (const auto& c : cases) {
        open({c.link});
        EXPECT_EQ(logMessages().last(), c.line) << c.link;
    }
    // A read could start late, so the count is compared after a pause.
    wait(200);
    EXPECT_EQ(reads(), before);
    EXPECT_EQ(app->activity(), Activity::none);
    EXPECT_FALSE(logMessages().contains("voice put away (test link)")) << "only with debugSnapshots";
}

TEST_F(AppDelegateLinksTest, HostsAreLoggedShortAndWithControlCharactersWritten) {
    launch();
    // Five megabytes of host, of which a hundred characters and an ellipsis may reach the log.
    const QString longHost = QString(5 * 1024 * 1024, 'a');
    // The second link holds a zero byte, a line break, an escape character and a mark that
    // reverses the direction of text; each must come out as a visible code. The third shows that
    // an ordinary character outside ASCII is kept.
    const struct {
        QString link;
        QString line;
    } cases[] = {
        {"quorvane://" + longHost + "?text=Hi.", "link " + QString(100, 'a') + "…"},
        {"quorvane://spe%00ak%0A%1B[2J%E2%80%AE", "link spe\\x00ak\\x0a\\x1b[2J\\u202e"},
        {"quorvane://%F0%9F%93%96book", "link 📖book"},
    };
    for (const auto& c : cases) {
        // These links are QStrings, so they go to the delegate directly; open() takes plain C
        // strings.
        app->openURLs({c.link});
        EXPECT_EQ(logMessages().last(), c.line);
    }
    // Reads the bytes of the file itself, since a zero byte might not show in the lines that
    // logMessages() returns.
    QFile log(Log::dir() + "/app.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_FALSE(log.readAll().contains('\0')) << "the log stays text";
}

TEST_F(AppDelegateLinksTest, OnlyQuorvaneLinksAreTakenAndOthersAreLoggedAsIgnored) {
    launch();
    const int before = reads();
    // Another scheme, a file link and a text with no scheme at all. The first two have the host
    // "speak", so the host alone must not be enough.
    const QString links[] = {"https://speak?text=Read%20me.", "file:///speak?text=Hi.", "speak?text=Hi."};
    for (const QString& link : links) {
        app->openURLs({link});
        EXPECT_EQ(logMessages().last(), "link ignored, not a quorvane: link: " + link);
    }
    // The same refusal by way of D-Bus. That call is answered through the event loop, so the line
    // is waited for and searched in the whole log.
    callBus("OpenURLs", {QStringList{"https://speak?text=From%20the%20bus."}});
    EXPECT_TRUE(spinUntil([&] {
        return logMessages().contains("link ignored, not a quorvane: link: https://speak?text=From%20the%20bus.");
    }));
    wait(200);
    EXPECT_EQ(reads(), before);
}

TEST_F(AppDelegateLinksTest, BrokenPercentEncodingIsReadAsWritten) {
    launch();
    // One broken escape makes the link's parser keep every escape as written.
    open({"quorvane://speak?text=Fifty%ZZ%20percent%E2%82"});
    // The text must come out with its "%20" undecoded: one bad escape ("%ZZ") affects the valid
    // ones as well.
    ASSERT_TRUE(spinUntil([&] { return app->currentRead().has_value(); }));
    EXPECT_EQ(app->currentRead()->text, "Fifty%ZZ%20percent%E2%82");
    // Here each escape is well formed, but E2 82 are two bytes of a three-byte UTF-8 character.
    // The text is decoded and the stump becomes U+FFFD.
    open({"quorvane://speak?text=Caf%C3%A9%20au%20lait%E2%82"});
    // The read from the first link is already there, so the wait is for the new text and not just
    // for a read.
    ASSERT_TRUE(spinUntil([&] { return app->currentRead()->text.startsWith("Café"); }));
    EXPECT_TRUE(app->currentRead()->text.endsWith(QChar(0xFFFD))) << "a cut-off character is replaced";
}

TEST_F(AppDelegateLinksTest, BoldWithoutATextFallsBackToTheSelection) {
    launch();
    standIns.selection->text = "The selected words.";
    // There is no text item, so the words come from the selection that was set above.
    open({"quorvane://bold"});
    ASSERT_TRUE(spinUntil([&] { return app->panel().isShown(); }));
    EXPECT_EQ(app->panel().text(), "The selected words.");
    EXPECT_EQ(app->panel().mode(), BoldPanel::Mode::view);
    // With neither a text nor a selection, the delegate must tell the user what to do.
    standIns.selection->text.reset();
    open({"quorvane://follow"});
    EXPECT_TRUE(spinUntil([&] {
        return app->toast().isVisible() &&
               app->toast().label()->text() == "Select some text first, then press the shortcut.";
    }));
}

TEST_F(AppDelegateLinksTest, ReadClipboardReadsItsTextOrSaysItHasNone) {
    launch();
    // Nothing has been put on the clipboard yet, so the link is answered with a toast.
    open({"quorvane://read-clipboard"});
    EXPECT_TRUE(spinUntil(
        [&] { return app->toast().isVisible() && app->toast().label()->text() == "The clipboard has no text."; }));
    standIns.clipboard.setText("Words on the clipboard.");
    open({"quorvane://read-clipboard"});
    // No read was started by the first link, so having a current read is proof enough that the
    // second one worked.
    ASSERT_TRUE(spinUntil([&] { return app->currentRead().has_value(); }));
    EXPECT_EQ(app->currentRead()->text, "Words on the clipboard.");
}

TEST_F(AppDelegateLinksTest, TheServicesTakeTheirTextAndAnEmptyOneDoesNothing) {
    launch();
    const int before = reads();
    // An empty text given to a service does not fall back to the selection, as a link without a
    // text does: no read starts and no panel opens.
    app->readAloudService("");
    app->boldViewService("");
    app->followAlongService("");
    wait(200);
    EXPECT_EQ(reads(), before);
    EXPECT_FALSE(app->panel().isShown());

    app->boldViewService("Shown in Bold view.");
    EXPECT_EQ(app->panel().mode(), BoldPanel::Mode::view);
    // The count from the top of the test still holds, because nothing has been read up to here.
    app->readAloudService("Read aloud while the panel stays.");
    ASSERT_TRUE(readStarted(before));
    EXPECT_TRUE(app->panel().isShown()) << "Bold view leaves a read aloud running";
    // The panel is already open in Bold view; the same panel must change to Follow along.
    app->followAlongService("Now followed along.");
    EXPECT_EQ(app->activity(), Activity::following);
    EXPECT_EQ(app->panel().mode(), BoldPanel::Mode::follow);
}

TEST_F(AppDelegateLinksTest, ACopyThatDefersHandsItsLinksOverAndLaunchesNothing) {
    // Must be set before the launch, which is when the delegate looks for another copy.
    standIns.runningCopy = platform::RunningApplication{4242, "app.quorvane.Quorvane", "/opt/Quorvane.app", "Quorvane"};
    open({"quorvane://speak?text=Hello.", "quorvane://pause"});
    app->applicationDidFinishLaunching();
    // A copy that defers must not leave traces on the desktop: no icon and no shortcut taken from
    // the copy that runs.
    EXPECT_FALSE(app->launched());
    EXPECT_EQ(app->statusItem(), nullptr);
    EXPECT_FALSE(app->hotKey(1).isActive());
    // One hand-over with both links in their order, sent to the path of the running copy.
    ASSERT_EQ(standIns.workspace.opened.size(), 1u);
    EXPECT_EQ(standIns.workspace.opened[0].second, "/opt/Quorvane.app");
    EXPECT_EQ(standIns.workspace.opened[0].first, QStringList({"quorvane://speak?text=Hello.", "quorvane://pause"}));
    EXPECT_TRUE(logMessages().contains("another Quorvane is already open at /opt/Quorvane.app, so this copy quits"));

    // A running copy whose place is not known: the log shows "?" for it and nothing is opened, so
    // the count stays at one. A second delegate is needed because the first has already been
    // through its launch.
    standIns.runningCopy->bundlePath.clear();
    AppDelegate another(standIns.services());
    another.applicationDidFinishLaunching();
    EXPECT_TRUE(logMessages().contains("another Quorvane is already open at ?, so this copy quits"));
    EXPECT_EQ(standIns.workspace.opened.size(), 1u) << "without a place, the links stay";
}

TEST_F(AppDelegateLinksTest, ACopyWhoseHandOverIsNotAnsweredAsksAgainAndRunsWhenTheOtherHasGone) {
    standIns.runningCopy = platform::RunningApplication{4242, "app.quorvane.Quorvane", "/opt/Quorvane.app", "Quorvane"};
    // The first two hand-overs go unanswered, so the delegate has to ask again.
    standIns.workspace.answers = {false, false};
    // Earlier tests write the same lines to the log, so this one looks at what comes after this
    // point.
    const qsizetype from = logMessages().size();
    open({"quorvane://pause"});
    app->applicationDidFinishLaunching();
    ASSERT_TRUE(spinUntil([&] { return standIns.workspace.opened.size() == 2; }));
    EXPECT_FALSE(app->launched()) << "still waiting for the copy that holds the name";
    // With the other copy gone, the delegate must finish its own launch without a third hand-over
    // and then carry out the link it still holds.
    standIns.runningCopy.reset();  // it quit without answering: the name is free
    ASSERT_TRUE(spinUntil([&] { return app->launched(); }));
    EXPECT_EQ(standIns.workspace.opened.size(), 2u);
    EXPECT_TRUE(spinUntil([&] { return logMessages().mid(from).contains("link pause"); }));
    // It asked twice, but the message about the other copy may appear once.
    EXPECT_EQ(logMessages().mid(from).filter("another Quorvane is already open at /opt/Quorvane.app").size(), 1);
}

TEST(MainMenu, ItsMenusItemsAndKeys) {
    // The callback that opens the settings is not needed here, so it does nothing.
    QMenuBar* bar = MainMenu::build([] {});
    QStringList titles;
    for (QAction* menu : bar->actions()) titles << menu->text();
    EXPECT_EQ(titles, QStringList({"Quorvane", "Edit", "Window"}));
    QStringList items;
    // Lays all the menus out as one list, with "-" for a separator. An item without a shortcut
    // ends in a space, as "About Quorvane " does below.
    for (QAction* menu : bar->actions())
        for (QAction* item : menu->menu()->actions())
            items << (item->isSeparator() ? "-" : item->text() + " " + item->shortcut().toString());
    EXPECT_EQ(items, QStringList({"About Quorvane ", "-", "Settings… Ctrl+,", "-", "Hide Quorvane Ctrl+H",
                                  "Quit Quorvane Ctrl+Q", "Undo Ctrl+Z", "Redo Ctrl+Shift+Z", "-", "Cut Ctrl+X",
                                  "Copy Ctrl+C", "Paste Ctrl+V", "Select All Ctrl+A", "Close Ctrl+W"}));
    // The bar was built without a parent, so the test has to delete it.
    delete bar;
}

namespace {
// Real key presses go to whichever window is active, so it first waits for the right one. If that
// fails no keys are sent, but the ASSERT leaves just this helper and the test goes on.
void typeIn(QWidget* window, const QString& keys) {
    ASSERT_TRUE(spinUntil([&] { return window->isActiveWindow(); }, 3000)) << window->windowTitle().toStdString();
    xdotool({"key", keys});
    // xdotool may return before the window has handled the keys.
    wait(200);
}
}  // namespace

TEST(MainMenu, ItsKeysAndEscWorkInEveryOwnWindow) {
    // Key presses need the desktop to themselves, and this test has no fixture to hold the lock.
    DesktopLock desktop;
    Prefs::welcomeShown.set(true);
    int settingsOpened = 0;
    // Counts the calls as well as opening the window, so the test can tell that one key press
    // opened it once.
    QMenuBar* bar = MainMenu::build([&] {
        ++settingsOpened;
        SettingsWindowController::shared().show();
    });
    QWidget* settings = SettingsWindowController::shared().window();
    QWidget* welcome = WelcomeWindowController::shared().window();
    QWidget* whatsNew = WhatsNewWindowController::shared().window();
    QWidget* thanks = AcknowledgementsWindowController::shared().window();
    // Windows open and close through the event loop, so both checks wait up to three seconds.
    const auto showing = [](QWidget* window) { return spinUntil([&] { return window->isVisible(); }, 3000); };
    const auto hidden = [](QWidget* window) { return spinUntil([&] { return !window->isVisible(); }, 3000); };

    // This window stays open until the Hide check near the end, which needs a second window
    // besides the active one.
    WelcomeWindowController::shared().show();
    // Pressed in a window other than the settings, which shows that the shortcut belongs to the
    // application and not to one window.
    typeIn(welcome, "ctrl+comma");
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_TRUE(showing(settings));
    typeIn(settings, "ctrl+w");
    EXPECT_TRUE(hidden(settings));

    // The same key in the two information windows. The title in the message tells which one
    // failed.
    for (WindowController* controller : std::initializer_list<WindowController*>{
             &WhatsNewWindowController::shared(), &AcknowledgementsWindowController::shared()}) {
        controller->show();
        typeIn(controller->window(), "ctrl+w");
        EXPECT_TRUE(hidden(controller->window())) << controller->window()->windowTitle().toStdString();
    }
    SettingsWindowController::shared().show();
    typeIn(settings, "Escape");
    EXPECT_TRUE(hidden(settings)) << "Esc closes the settings";
    WhatsNewWindowController::shared().show();
    typeIn(whatsNew, "Escape");
    EXPECT_TRUE(hidden(whatsNew)) << "and the information windows";

    AcknowledgementsWindowController::shared().show();
    // The key is pressed in one window, but the welcome window, open since the start, must go too.
    typeIn(thanks, "ctrl+h");
    EXPECT_TRUE(hidden(thanks));
    EXPECT_TRUE(hidden(welcome)) << "Hide puts every own window away";

    // The quit item is asked for; it is not let through, so the tests go on.
    QAction* quit = bar->actions().first()->menu()->actions().last();
    // Makes sure the last item is the quit item before its connections are cut.
    ASSERT_EQ(quit->text(), "Quit Quorvane");
    int quits = 0;
    // Cuts the item from what it normally does, so the key press raises the counter and the test
    // program keeps running.
    quit->disconnect();
    QObject::connect(quit, &QAction::triggered, [&] { ++quits; });
    SettingsWindowController::shared().show();
    typeIn(settings, "ctrl+q");
    EXPECT_EQ(quits, 1);
    // The settings window is shared, so it is put away by hand now that quitting does nothing.
    settings->hide();
    delete bar;
}

// The welcome window under the test session: the real accessibility bus, the real autostart
// folder of a private home, the real shortcut store; the first show from an installed copy in a
// stand-in application whose Applications folder lies under $QUORVANE_ROOT.
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QGraphicsEffect>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <unistd.h>

#include "onboarding/Installer.h"
#include "onboarding/WelcomeWindowController.h"
#include "platform/Accessibility.h"
#include "platform/Defaults.h"
#include "platform/FakePortal.h"
#include "platform/FrontWindow.h"
#include "platform/LoginItem.h"
#include "reading/AppActions.h"
#include "reading/Prefs.h"
#include "support/EventLoop.h"
#include "support/ForgetPrefs.h"
#include "support/QtPrinters.h"
#include "support/ScreenReader.h"
#include "support/TestFiles.h"
#include "support/TestVolume.h"
#include "support/Undo.h"
#include "window_kit/ShortcutStore.h"

namespace {

namespace LoginItem = platform::LoginItem;

// The accessibility bus's switch, as the desktop's settings flip it.
void setAccessibilityBus(bool on) {
    QDBusMessage set =
        QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set");
    // Set takes its value as a D-Bus variant, hence the wrapping: a plain bool would send a
    // different signature, which the method does not have.
    set << QString("org.a11y.Status") << QString("IsEnabled") << QVariant::fromValue(QDBusVariant(on));
    // Waits for the reply, for at most 2 s, so that the switch has been set when the test goes on.
    QDBusConnection::sessionBus().call(set, QDBus::Block, 2000);
}

// Whether an accessible element of this process is named so, as a screen reader finds it over
// the accessibility bus.
bool screenReaderFinds(const QString& name) { return !named(screenReaderView(), name).empty(); }

// Gives each test the same start: the preferences of the first show forgotten, no login entry, the
// accessibility bus on. The controller is one shared object for the whole process, so TearDown
// also closes its window, or the next test would find the old view.
class Welcome : public testing::Test {
protected:
    void SetUp() override {
        Prefs::registerDefaults();
        forgetPrefs({Prefs::welcomeShown, Prefs::openAtLoginSettled});
        LoginItem::unregister();
        setAccessibilityBus(true);
    }
    void TearDown() override {
        close();
        LoginItem::unregister();
        setAccessibilityBus(true);
    }

    WelcomeWindowController& controller = WelcomeWindowController::shared();
    DesktopLock desktop;  // the window is activated

    // The reference holds until the next show() or close(): the first replaces the view, the
    // second lets it go.
    WelcomeView& show() {
        controller.show();
        return *controller.view();
    }
    // The view is dropped on the event loop after the window has closed, hence the wait. It may be
    // called when the window is closed already, as after Done.
    void close() {
        if (controller.window()->isVisible()) controller.window()->close();
        spinUntil([&] { return controller.view() == nullptr; }, 1000);
    }
    QStringList buttonTitles() const {
        QStringList titles;
        for (const QPushButton* button : controller.view()->buttons()) titles << button->text();
        return titles;
    }
    void click(const QString& title) {
        // The loop ends with the click, because that may change the page and with it the buttons.
        // Getting past the loop means that no button has the title, which fails the test but lets
        // it run on.
        for (QPushButton* button : controller.view()->buttons())
            if (button->text() == title) return button->click();
        ADD_FAILURE() << "no button " << title.toStdString();
    }
    template <typename T = QWidget>
    T* part(const QString& name) const {
        // Null when the view has no such part, which is how a test sees that the installed note is
        // missing.
        return controller.view()->findChild<T*>(name);
    }
    // Return as the desktop delivers it: to the active window, wherever the focus is in it (at
    // first nowhere).
    void pressReturn(const std::function<bool()>& answered) {
        // The key goes to whichever window is active, so it is sent once this one is. Its effect
        // arrives through the event loop, so the answer is polled for.
        ASSERT_TRUE(spinUntil([&] { return controller.window()->isActiveWindow(); }, 3000));
        xdotool({"key", "Return"});
        EXPECT_TRUE(spinUntil(answered, 3000));
    }
};

TEST_F(Welcome, ScreenReadersReadTheDotsAsTheStepAndEachCardAsOne) {
    show();
    ASSERT_TRUE(spinUntil([&] { return controller.window()->isVisible(); }));
    // The registry learns of a new application a little after its first window shows.
    EXPECT_TRUE(spinUntil([] { return screenReaderFinds("Step 1 of 3"); }, 10000));
    // A card is one element: what its parts say, in order, without the key symbols.
    const HotKey::Combo read = ShortcutStore::combo(ShortcutAction::read);
    // The name of a card joins the spelled shortcut, the title and the description with commas.
    // The two checks after it show that the parts are not found a second time as elements of their
    // own.
    EXPECT_TRUE(screenReaderFinds(read.spelled() + ", Read aloud, A natural voice reads it to you."));
    EXPECT_FALSE(screenReaderFinds("A natural voice reads it to you."));
    EXPECT_FALSE(screenReaderFinds(read.label));
    click("Continue");
    EXPECT_EQ(controller.view()->progressLabel(), "Step 2 of 3");
    EXPECT_TRUE(screenReaderFinds("Step 2 of 3"));
    click("Continue");
    EXPECT_TRUE(screenReaderFinds("Step 3 of 3"));
}

TEST_F(Welcome, ACopyOutsideTheApplicationsFoldersLeavesOpenAtLoginAlone) {
    show();
    EXPECT_EQ(part("installedNote"), nullptr);
    EXPECT_EQ(part<QLabel>("appIcon")->width(), 80);
    EXPECT_FALSE(QFile::exists(LoginItem::entryPath()));
    // Showing the window counts as the welcome having been shown, yet the question of opening at
    // login stays undecided, as this copy is not an installed one.
    EXPECT_FALSE(Prefs::openAtLoginSettled.isStored());
    EXPECT_TRUE(Prefs::welcomeShown());
    EXPECT_EQ(controller.window()->windowTitle(), "Welcome to Quorvane");
    EXPECT_EQ(controller.window()->size(), QSize(640, 520));
}

TEST_F(Welcome, ThePagesAreLeftOnlyThroughTheirButtons) {
    WelcomeView& view = show();
    const QStringList buttons[] = {{"Continue"}, {"Back", "Continue"}, {"Back", "Done"}};
    // Two clicks on Continue lead from step 0 to step 2, where Done takes its place, so the last
    // round does not click.
    for (int step = 0; step < 3; ++step) {
        EXPECT_EQ(view.step(), step);
        EXPECT_EQ(buttonTitles(), buttons[step]) << step;
        if (step < 2) click("Continue");
    }
    EXPECT_TRUE(part("clipboardHint")->isHidden());  // the permission is there
    click("Back");
    click("Back");
    EXPECT_EQ(view.step(), 0);
    pressReturn([&] { return view.step() == 1; });  // Return presses the primary button
    pressReturn([&] { return view.step() == 2; });
    click("Done");
    EXPECT_FALSE(controller.window()->isVisible());
    EXPECT_TRUE(spinUntil([&] { return controller.view() == nullptr; }));
}

TEST_F(Welcome, ThePermissionPageFollowsTheAccessibilityBus) {
    // Switched off before the window shows, so that the permission page opens in its waiting
    // state.
    setAccessibilityBus(false);
    int opened = 0;
    AppActions::shared().openAccessibility = [&] { ++opened; };
    // The hook refers to a local counter while AppActions outlives the test, so it must be cleared
    // on leaving, also when an assertion returns early.
    const Undo unhook([] { AppActions::shared().openAccessibility = std::function<void()>(); });
    WelcomeView& view = show();
    pressReturn([&] { return view.step() == 1; });
    EXPECT_EQ(buttonTitles(), QStringList({"Back", "Not now", "Open System Settings"}));
    EXPECT_EQ(part<QLabel>("status")->text(), "Waiting for you to turn it on. You can also do this later in Settings.");
    // While the permission is missing the primary button opens the settings and does not turn the
    // page, so Return is answered by the counter and the step stays 1.
    pressReturn([&] { return opened == 1; });
    EXPECT_EQ(view.step(), 1);

    setAccessibilityBus(true);
    // The open view notices the switch by itself, and the page changes its text and buttons
    // without being shown again.
    EXPECT_TRUE(spinUntil([&] { return view.allowed(); }, 2500));
    EXPECT_EQ(part<QLabel>("status")->text(), "Allowed. You are all set.");
    EXPECT_EQ(buttonTitles(), QStringList({"Back", "Continue"}));

    close();
    // The view was closed at step 1. A new show starts from the first page.
    EXPECT_EQ(show().step(), 0);
}

TEST_F(Welcome, ShowingAgainWhileOpenStartsAfreshWithOneContent) {
    WelcomeView& first = show();
    click("Continue");
    // A QPointer turns null when its object is destroyed. It is taken before the second show,
    // after which the reference first may no longer be used.
    const QPointer<WelcomeView> old(&first);
    EXPECT_EQ(show().step(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the test runs no event loop
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(controller.window()->findChildren<WelcomeView*>().size(), 1);
    EXPECT_TRUE(controller.window()->isVisible());
}

TEST_F(Welcome, NotNowGoesOnWithTheClipboardHint) {
    setAccessibilityBus(false);
    WelcomeView& view = show();
    click("Continue");
    click("Open System Settings");  // no hook: nothing happens
    EXPECT_EQ(view.step(), 1);
    click("Not now");
    EXPECT_EQ(view.step(), 2);
    // The opposite of the case with the permission: there the hint on the last page stays hidden.
    EXPECT_FALSE(part("clipboardHint")->isHidden());
}

TEST_F(Welcome, AChangedShortcutShowsOnTheNextShow) {
    // The shortcut store outlasts the test, so the defaults are put back however the test ends.
    const Undo restore([] { ShortcutStore::restoreDefaults(); });
    show();
    const QString before = part<QLabel>("keyLabel")->text();
    // The identifier repeats the two numbers in decimal: 0x1200 is 4608. The prefix for that value
    // is "Ctrl+Shift+", which gives the label checked below.
    const HotKey::Combo changed{"custom-14-4608", 14, 0x1200, HotKey::Combo::labelPrefix(0x1200) + "E"};
    ShortcutStore::set(changed, ShortcutAction::read);
    EXPECT_EQ(part<QLabel>("keyLabel")->text(), before);  // the content shown stays as it was made
    close();
    show();
    QWidget* first = part("card-read");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->findChild<QLabel*>("keyLabel")->text(), "Ctrl+Shift+E");
    EXPECT_EQ(first->findChild<QLabel*>("spelled")->text(), "Ctrl + Shift + E");
    const QString sample = part<QTextEdit>("sample")->toPlainText();
    EXPECT_TRUE(sample.startsWith("Reading can feel lighter. Press Ctrl+Shift+E to hear this, or "))
        << sample.toStdString();
    // The sample text names both shortcuts, the changed one for reading and the stored one for
    // follow, so it too is made afresh with the view.
    EXPECT_TRUE(sample.contains(ShortcutStore::combo(ShortcutAction::follow).label + " for both"));
}

// An entry that is on: it names an executable that exists.
void writeEnabledEntry() {
    writeFile(LoginItem::entryPath(),
              "[Desktop Entry]\nType=Application\nName=Quorvane\nExec=/bin/true\nTryExec=/bin/true\n");
}

TEST_F(Welcome, TheOpenAtLoginBoxRegistersAndUnregisters) {
    show();
    click("Continue");
    click("Continue");
    auto* box = controller.view()->findChild<QCheckBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Open Quorvane when you log in");
    EXPECT_FALSE(box->isChecked());
    // The click runs its handler before it returns, so the entry can be read at once, without a
    // wait.
    box->click();
    EXPECT_TRUE(readText(LoginItem::entryPath()).contains(Installer::bundleURL() + "/quorvane"));
    EXPECT_TRUE(controller.view()->openAtLogin());
    EXPECT_TRUE(Prefs::openAtLoginSettled());
    // Forgotten in between, so that the check after the second click proves that switching off
    // settles the question as well.
    Prefs::openAtLoginSettled.remove();
    box->click();
    EXPECT_FALSE(QFile::exists(LoginItem::entryPath()));
    EXPECT_TRUE(Prefs::openAtLoginSettled());
    close();
    // The entry is written while no view exists, so a ticked box can come from nowhere but the
    // status read at the next show.
    writeEnabledEntry();
    show();
    EXPECT_TRUE(controller.view()->findChild<QCheckBox*>()->isChecked());  // the status when shown
}

// The autostart folder on a volume of its own that the test makes read-only.
TEST_F(Welcome, AFailedChangePutsTheBoxBackToTheRealStatus) {
    TestVolume volume(QFileInfo(LoginItem::entryPath()).absolutePath());
    if (!volume.mounted()) GTEST_SKIP() << "making a read-only folder needs the right to mount";
    const auto setReadOnly = [&](bool readOnly) { ASSERT_TRUE(volume.setReadOnly(readOnly)); };
    // Each call shows the window afresh, which replaces the view, so a box from an earlier call
    // must not be used after the next one.
    const auto box = [&] {
        show();
        click("Continue");
        click("Continue");
        return controller.view()->findChild<QCheckBox*>();
    };
    setReadOnly(true);
    QCheckBox* unticked = box();
    unticked->click();  // cannot register
    // The click itself ticks the box. As the entry cannot be written, the box goes back to what
    // the system really has.
    EXPECT_FALSE(unticked->isChecked());
    EXPECT_FALSE(controller.view()->openAtLogin());
    // The choice counts as made even though it could not be carried out.
    EXPECT_TRUE(Prefs::openAtLoginSettled());

    // Writable for just as long as it takes to put an entry there, so that the second half starts
    // from on and fails at removing it.
    setReadOnly(false);
    writeEnabledEntry();
    setReadOnly(true);
    QCheckBox* ticked = box();
    EXPECT_TRUE(ticked->isChecked());
    Prefs::openAtLoginSettled.remove();
    ticked->click();  // cannot unregister: still on
    EXPECT_TRUE(ticked->isChecked());
    EXPECT_TRUE(controller.view()->openAtLogin());
    EXPECT_EQ(LoginItem::status(), LoginItem::Status::enabled);
    EXPECT_TRUE(Prefs::openAtLoginSettled());
}

TEST_F(Welcome, ReduceMotionChangesPagesWithoutAFade) {
    // With 0 the first page is still visible under its effect right after the click. With 1 it is
    // hidden at once and has no effect.
    for (const uint reduce : {0u, 1u}) {
        FakePortal portal;
        portal.set("reduced-motion", reduce);
        WelcomeView& view = show();
        // The first page is reached as the parent of one of its cards, and the pointer is kept to
        // watch that page after the click has moved on.
        QWidget* intro = part("card-read")->parentWidget();
        click("Continue");
        EXPECT_EQ(intro->isHidden(), reduce == 1) << reduce;
        EXPECT_EQ(intro->graphicsEffect() != nullptr, reduce == 0) << reduce;
        // Both ways must end alike, with the old page hidden: a fade has a second to finish.
        EXPECT_TRUE(spinUntil([&] { return intro->isHidden(); }, 1000));
        EXPECT_EQ(view.step(), 1);
        close();
    }
}

TEST_F(Welcome, FollowsTheDesktopIntoDarkOnThePageItShows) {
    FakePortal portal;
    portal.set("color-scheme", 0);
    show();
    click("Continue");
    // Judges the look by the window's background: lightness runs from 0 to 255, and the lower half
    // counts as dark.
    const auto dark = [&] { return controller.view()->palette().color(QPalette::Window).lightness() < 128; };
    ASSERT_FALSE(dark());
    portal.change("color-scheme", 1);
    EXPECT_TRUE(spinUntil(dark, 3000)) << "the open window turns dark";
    EXPECT_EQ(controller.view()->step(), 1) << "on the page it showed";
    EXPECT_EQ(controller.window()->findChildren<WelcomeView*>().size(), 1);
    portal.change("color-scheme", 0);
    EXPECT_TRUE(spinUntil([&] { return !dark(); }, 3000));
    close();
}

// The first show of an installed copy, in a stand-in application run as launch would run it.
class FirstShow : public testing::Test {
protected:
    // home holds the private files of the copy, and root takes the place of the system folders
    // through QUORVANE_ROOT. They are separate, so a copy under root is not also inside the home
    // folder.
    QTemporaryDir home, root;

    QString at(const QString& path) const { return home.path() + "/" + path; }

    QString makeCopy(const QString& folder) {
        const QString bundle = folder + "/Quorvane.app";
        QDir().mkpath(bundle);
        EXPECT_TRUE(QFile::copy(WELCOME_PROBE, bundle + "/quorvane"));
        writeFile(bundle + "/Info.json", R"({"CFBundleIdentifier": "test.quorvane.welcome", "CFBundleVersion": "1"})");
        // The resources are linked, not copied, from the bundle the tests run with.
        // QUORVANE_BUNDLE is therefore needed here, although run() takes it away from the copy.
        QFile::link(qEnvironmentVariable("QUORVANE_BUNDLE") + "/Resources", bundle + "/Resources");
        return bundle;
    }

    // Runs the copy to its end and returns the lines of this run alone: the log is removed first,
    // so a second run in the same home does not bring back the first one's lines.
    QStringList run(const QString& bundle) {
        QFile::remove(at("probe.log"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QUORVANE_BUNDLE");
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", at(".config"));
        env.insert("XDG_STATE_HOME", at(".local/state"));
        env.insert("XDG_DATA_HOME", at(".local/share"));
        env.insert("QUORVANE_ROOT", root.path());
        QProcess copy;
        copy.setProcessEnvironment(env);
        copy.start(bundle + "/quorvane");
        EXPECT_TRUE(copy.waitForFinished(20000));
        EXPECT_EQ(copy.exitCode(), 0);
        return readText(at("probe.log")).split('\n', Qt::SkipEmptyParts);
    }

    platform::Defaults prefs() const { return platform::Defaults(at(".config/Quorvane/preferences.json")); }
    QString entry() const { return at(".config/autostart/quorvane.desktop"); }
    // Counts over the runs made in this home, so a 1 that stays 1 after a second run means that
    // the second did not turn it on.
    qsizetype turnedOn() const {
        return readText(at(".local/state/Quorvane/app.log")).count("open at login: turned on (first run)");
    }
};

TEST_F(FirstShow, AnInstalledCopyTurnsOpenAtLoginOnOnce) {
    const QString bundle = makeCopy(root.path() + "/Applications");
    // The first show of an installed copy has the note and the smaller icon. The later show below
    // has neither, just like a copy outside the Applications folders.
    EXPECT_EQ(run(bundle), QStringList({"note 1", "icon 64"}));
    EXPECT_TRUE(readText(entry()).contains(bundle + "/quorvane"));
    EXPECT_EQ(turnedOn(), 1);
    EXPECT_EQ(prefs().boolean(Prefs::openAtLoginSettled.name), true);
    EXPECT_EQ(prefs().boolean(Prefs::welcomeShown.name), true);

    QFile::remove(entry());  // turned off since: a later show leaves it off
    EXPECT_EQ(run(bundle), QStringList({"note 0", "icon 80"}));
    EXPECT_FALSE(QFile::exists(entry()));
    EXPECT_EQ(turnedOn(), 1);
}

TEST_F(FirstShow, AnEntryThatIsOnStaysAsItIs) {
    const QString bundle = makeCopy(root.path() + "/Applications");
    // The entry names this copy and a program that exists, so it is already on. The extra line
    // would be lost if the entry were written anew.
    writeFile(entry(), ("[Desktop Entry]\nType=Application\nName=Quorvane\nExec=" + bundle +
                        "/quorvane\nTryExec=" + bundle + "/quorvane\n# kept\n")
                           .toUtf8());
    EXPECT_EQ(run(bundle), QStringList({"note 1", "icon 64"}));
    EXPECT_TRUE(readText(entry()).contains("# kept"));
    EXPECT_EQ(turnedOn(), 0);
    // Finding the entry on settles the question too, although nothing was turned on.
    EXPECT_EQ(prefs().boolean(Prefs::openAtLoginSettled.name), true);
}

TEST_F(FirstShow, ACopyOutsideTheApplicationsFoldersRegistersNothing) {
    const QString bundle = makeCopy(home.path() + "/Downloads");
    EXPECT_EQ(run(bundle), QStringList({"note 0", "icon 80"}));
    EXPECT_FALSE(QFile::exists(entry()));
    // The decision stays open here, while the welcome itself is recorded as shown.
    EXPECT_FALSE(prefs().isStored(Prefs::openAtLoginSettled.name));
    EXPECT_EQ(prefs().boolean(Prefs::welcomeShown.name), true);
}

}  // namespace

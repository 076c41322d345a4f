// The settings window and its General tab under the test session: real windows, the real
// preference store, the real autostart folder and the real accessibility bus.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QWindow>
#include <gtest/gtest.h>

#include "onboarding/InfoWindowController.h"
#include "platform/FrontWindow.h"
#include "platform/LoginItem.h"
#include "reading/Prefs.h"
#include "reading/Support.h"
#include "settings/GeneralTab.h"
#include "settings/SettingsWindowController.h"
#include "support/EventLoop.h"
#include "support/LogLines.h"
#include "support/QtPrinters.h"
#include "support/TestVolume.h"
#include "support/Undo.h"

namespace {

// Finds the first control of the type whose accessible name or text is exactly the one given, or
// null. A combo box has no text property, so it can match only by its accessible name.
template <typename Control>
Control* named(QWidget* root, const QString& name) {
    for (Control* control : root->findChildren<Control*>())
        if (control->accessibleName() == name || control->property("text").toString() == name) return control;
    return nullptr;
}

// Visibility is asked relative to the root, so this also works on a tab that was never shown,
// while labels hidden inside it are left out.
bool shows(QWidget* root, const QString& text) {
    for (const QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root) && label->text() == text) return true;
    return false;
}

// Changes the setting on the session's accessibility bus, beyond this process, so a test that
// turns it off has to turn it on again. With --print-reply the command waits for the answer, so
// the property is normally set when this returns.
void setBusEnabled(bool on) {
    QProcess set;
    set.start("dbus-send", {"--session", "--dest=org.a11y.Bus", "--print-reply", "/org/a11y/bus",
                            "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                            QString("variant:boolean:") + (on ? "true" : "false")});
    set.waitForFinished(5000);
}

// Makes another top-level window of the application active, then the given one again.
void activateAgain(QWidget* window) {
    // A window that is already active gets no activation event. Giving the focus to another window
    // first makes sure that the return counts as one. The helper window goes away when the
    // function ends, after the wait.
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    spinUntil([&] { return QGuiApplication::focusWindow() == other.windowHandle(); });
    window->activateWindow();
    spinUntil([&] { return QGuiApplication::focusWindow() == window->windowHandle(); });
}

// The controller is shared, so the tests get the same window and find the tab that was last
// selected. Tests that switch tabs therefore go back to "General" before they end.
QWidget* shownWindow() {
    SettingsWindowController& controller = SettingsWindowController::shared();
    controller.show();
    QWidget* window = controller.window();
    spinUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); });
    return window;
}

// A key as the desktop delivers it: to the active window, which hands it to its focus widget.
void press(const QString& key) {
    // Returns as soon as the focus moves. A key that leaves it where it is takes the full 300 ms,
    // so the focus alone does not tell whether such a key had its effect.
    const QWidget* before = QApplication::focusWidget();
    xdotool({"key", key});
    spinUntil([&] { return QApplication::focusWidget() != before; }, 300);
}

// Looks at the same two properties as named(), with the accessible name first, so its results can
// be compared with the names used there.
QString nameOf(const QWidget* control) {
    return control->accessibleName().isEmpty() ? control->property("text").toString() : control->accessibleName();
}

}  // namespace

TEST(GeneralTab, EachControlWritesItsPreference) {
    GeneralTab tab;
    QCheckBox* showPlayer = named<QCheckBox>(&tab, "Show the player while reading aloud");
    QCheckBox* remember = named<QCheckBox>(&tab, "Remember where I stop in long reads");
    QComboBox* place = named<QComboBox>(&tab, "Where the player appears");
    ASSERT_TRUE(showPlayer && remember && place);
    // These three checks pin the defaults, and the clicks below depend on them: each click only
    // flips the state it finds.
    EXPECT_TRUE(showPlayer->isChecked());
    EXPECT_TRUE(remember->isChecked());
    EXPECT_EQ(place->currentText(), "Next to the pointer");

    showPlayer->click();
    EXPECT_FALSE(Prefs::showPlayer());
    // The place keeps its value while it cannot be changed.
    EXPECT_FALSE(place->isEnabled());
    EXPECT_EQ(place->currentData().toString(), "pointer");
    showPlayer->click();
    EXPECT_TRUE(place->isEnabled());
    place->setCurrentIndex(1);
    // Qt emits activated only when a person picks an entry, not for setCurrentIndex, so the test
    // sends the signal itself.
    emit place->activated(1);
    EXPECT_EQ(Prefs::playerPlace(), "top");
    remember->click();
    EXPECT_FALSE(Prefs::rememberPlace());
    // A change made elsewhere shows at once.
    Prefs::rememberPlace.set(true);
    // No event loop runs between the change and this check, so the box must be updated within the
    // call to set().
    EXPECT_TRUE(remember->isChecked());
    Prefs::showPlayer.remove();
    Prefs::playerPlace.remove();
}

TEST(GeneralTab, RememberingOffShowsNoSavedReads) {
    GeneralTab tab;
    // The box starts checked by default, so one click turns remembering off.
    named<QCheckBox>(&tab, "Remember where I stop in long reads")->click();
    EXPECT_TRUE(shows(&tab, "0"));
    EXPECT_FALSE(named<QPushButton>(&tab, "Clear")->isEnabled());
    Prefs::rememberPlace.remove();
}

TEST(GeneralTab, OpenAtLoginFollowsTheAutostartEntry) {
    // Starts with nothing stored, so the check after the click proves that the click wrote it.
    Prefs::openAtLoginSettled.remove();
    QWidget* window = shownWindow();
    QCheckBox* login = named<QCheckBox>(window, "Open Quorvane when you log in");
    ASSERT_TRUE(login);
    EXPECT_FALSE(login->isChecked());
    login->click();
    // Asks the login item itself; the box alone could be right while no entry had been written.
    EXPECT_EQ(platform::LoginItem::status(), platform::LoginItem::Status::enabled);
    EXPECT_TRUE(Prefs::openAtLoginSettled());

    // Removed behind the window's back: coming back to the window shows it off and writes nothing.
    Prefs::openAtLoginSettled.remove();
    // With the preference cleared above and the entry deleted here, anything the window wrote on
    // its return would show up as a stored value.
    ASSERT_TRUE(QFile::remove(platform::LoginItem::entryPath()));
    activateAgain(window);
    EXPECT_FALSE(login->isChecked());
    // isStored() tells "nothing written" from a stored false, which reading the value could not
    // do.
    EXPECT_FALSE(Prefs::openAtLoginSettled.isStored());
    window->close();
}

// The autostart folder on a volume of its own that the test makes read-only.
TEST(GeneralTab, AFailedOpenAtLoginChangeIsLoggedAndTheBoxShowsTheRealStatus) {
    // Covers just the folder that holds the autostart entry, so the preferences and the log can
    // still be written while it is read-only.
    TestVolume volume(QFileInfo(platform::LoginItem::entryPath()).absolutePath());
    if (!volume.mounted()) GTEST_SKIP() << "making a read-only folder needs the right to mount";
    QWidget* window = shownWindow();
    QCheckBox* login = named<QCheckBox>(window, "Open Quorvane when you log in");
    ASSERT_TRUE(login);
    // The order matters. The first round starts without an entry and ends with one, which is what
    // the second needs to turn off; after it the entry is gone again.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "turning on" : "turning off");
        ASSERT_TRUE(volume.setReadOnly(true));
        login->click();
        // In the first round the failed click must leave the box unchecked, and in the second
        // checked: the state before the click and not the one asked for.
        EXPECT_EQ(login->isChecked(), !on);
        // Must come before last(), which needs a list that is not empty.
        ASSERT_FALSE(logMessages().isEmpty());
        // Only the beginning is compared, because the reason after the colon comes from the
        // failure itself.
        EXPECT_TRUE(logMessages().last().startsWith(QString("open at login: couldn't turn ") + (on ? "on: " : "off: ")))
            << logMessages().last().toStdString();
        ASSERT_TRUE(volume.setReadOnly(false));
        login->click();  // now it can
        EXPECT_EQ(login->isChecked(), on);
    }
    window->close();
}

TEST(GeneralTab, PermissionRowTurnsToAllowedWhenAWindowBecomesActive) {
    // Set up before the bus is switched off, so the step back is already arranged when there is
    // something to restore.
    const Undo enable([] { setBusEnabled(true); });
    setBusEnabled(false);
    QWidget* window = shownWindow();
    // The row is expected to follow the bus when a window becomes active, so each change of the
    // bus is followed by this call before the checks.
    activateAgain(window);
    const QString hint =
        "Turn on assistive technologies in your desktop's accessibility settings. Until then, copy text and use "
        "Clipboard in the Quorvane menu.";
    EXPECT_TRUE(named<QPushButton>(window, "Open System Settings")->isVisibleTo(window));
    EXPECT_TRUE(shows(window, hint));
    EXPECT_FALSE(shows(window, "Allowed"));

    setBusEnabled(true);
    activateAgain(window);
    // The three checks turn round together: "Allowed" replaces both the hint and the button, so a
    // row showing parts of both states fails.
    EXPECT_TRUE(shows(window, "Allowed"));
    EXPECT_FALSE(shows(window, hint));
    EXPECT_FALSE(named<QPushButton>(window, "Open System Settings")->isVisibleTo(window));
    window->close();
}

TEST(GeneralTab, SupportMailNamesTheVersionInItsSubject) {
    // The fully encoded form is compared, so a space must appear as %20 and the version must be
    // escaped in the same way.
    EXPECT_EQ(GeneralTab::supportMail().toString(QUrl::FullyEncoded),
              "mailto:" QUORVANE_SUPPORT_MAIL "?subject=Quorvane%20" + QUrl::toPercentEncoding(Support::version()));
}

TEST(SettingsWindow, ShowMatchesTabLabelsExactlyAndCentresAHiddenWindow) {
    SettingsWindowController& controller = SettingsWindowController::shared();
    QWidget* window = shownWindow();
    EXPECT_EQ(window->windowTitle(), "General");
    EXPECT_EQ(window->width(), 620);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Centred in the area left free by panels: on a free width of 1920, a window of 620 starts 650
    // from the left edge of that area.
    EXPECT_EQ(window->geometry(), QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(), screen));

    // Moves the window off the centre, so that staying put and being centred again give different
    // positions.
    window->move(window->pos() + QPoint(40, 30));
    // The window manager may apply the move a little later, so the position is read only after 200
    // ms of events.
    spinUntil([] { return false; }, 200);
    const QPoint moved = window->pos();
    controller.show("Updates");
    EXPECT_EQ(controller.selectedTab(), "Updates");
    EXPECT_EQ(window->windowTitle(), "Updates");
    EXPECT_EQ(window->pos(), moved);
    // The label differs only in its first letter's case, and the selection must stay on "Updates".
    controller.show("general");
    EXPECT_EQ(controller.selectedTab(), "Updates");

    // Closing only hides the window: the pointer stays in use below, and the next show() must
    // centre it again and keep the tab.
    window->close();
    EXPECT_EQ(&controller, &SettingsWindowController::shared());
    EXPECT_FALSE(window->isVisible());
    controller.show();
    spinUntil([&] { return window->isVisible(); });
    EXPECT_EQ(window->geometry(), QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(), screen));
    EXPECT_EQ(controller.selectedTab(), "Updates");
    controller.show("General");
    window->close();
}

TEST(SettingsWindow, TabReachesOnlyNamedControlsAndTheLinkButtonsTakeTheirKeys) {
    SettingsWindowController& controller = SettingsWindowController::shared();
    QWidget* window = shownWindow();
    ASSERT_TRUE(spinUntil([&] { return window->isActiveWindow(); }, 3000));
    // "General" comes last, so the part after the loop starts on the tab that holds the link
    // buttons.
    for (const QString tab : {"Voice", "Bold view", "Shortcuts", "Updates", "General"}) {
        controller.show(tab);
        QStringList names;
        QList<QWidget*> stops;
        // Walks the focus chain until a control comes up a second time, which means that the round
        // is complete. The 60 steps only bound the walk if it never closes.
        for (int step = 0; step < 60; ++step) {
            press("Tab");
            QWidget* focused = QApplication::focusWidget();
            // Has to stop the test, because the lines below use the focused widget.
            ASSERT_NE(focused, nullptr) << tab.toStdString();
            // A stop the person cannot see or name (a scroll area) swallows a Tab without a ring.
            EXPECT_TRUE(focused->isVisible()) << tab.toStdString() << ": " << focused->metaObject()->className();
            EXPECT_FALSE(nameOf(focused).isEmpty()) << tab.toStdString() << ": " << focused->metaObject()->className();
            if (stops.contains(focused)) break;
            stops.push_back(focused);
            names.push_back(nameOf(focused));
        }
        if (tab != "General") continue;
        ASSERT_TRUE(names.contains("Acknowledgements")) << names.join(", ").toStdString();
        EXPECT_TRUE(names.contains("Privacy policy")) << names.join(", ").toStdString();
    }

    for (const QString key : {"Return", "space"}) {
        // The round before opened and closed another window, so this one must be active again
        // before more keys are sent.
        window->activateWindow();
        ASSERT_TRUE(spinUntil([&] { return window->isActiveWindow(); }, 3000));
        for (int step = 0; step < 40 && nameOf(QApplication::focusWidget()) != "Acknowledgements"; ++step) press("Tab");
        press(key);
        QWidget* acknowledgements = AcknowledgementsWindowController::shared().window();
        // Waiting for the window to be active matters for the next step too: Escape goes to
        // whichever window is active.
        EXPECT_TRUE(spinUntil([&] { return acknowledgements->isActiveWindow(); }, 3000)) << key.toStdString();
        press("Escape");
        EXPECT_TRUE(spinUntil([&] { return !acknowledgements->isVisible(); }, 3000)) << key.toStdString();
    }
    window->close();
}

TEST(SettingsWindow, TheTabKeysStepThroughTheTabsAndTakeTheFocusAlong) {
    SettingsWindowController& controller = SettingsWindowController::shared();
    QWidget* window = shownWindow();
    ASSERT_TRUE(spinUntil([&] { return window->isActiveWindow(); }, 3000));
    press("Tab");  // the focus starts in the General tab
    // The first five steps go forward from "General" and round to it again; the other four go
    // back, passing from "General" to "Updates". Next and Prior are the X names of Page Down and
    // Page Up.
    const struct {
        const char* keys;
        const char* tab;
    } steps[] = {
        {"ctrl+Tab", "Voice"},       {"ctrl+Tab", "Bold view"},       {"ctrl+Next", "Shortcuts"},
        {"ctrl+Next", "Updates"},    {"ctrl+Tab", "General"},         {"ctrl+shift+Tab", "Updates"},
        {"ctrl+Prior", "Shortcuts"}, {"ctrl+shift+Tab", "Bold view"}, {"ctrl+Prior", "Voice"},
    };
    for (const auto& step : steps) {
        press(step.keys);
        // press() may return before the tab has changed, so the selection is waited for and the
        // title and the focus are checked after it.
        EXPECT_TRUE(spinUntil([&] { return controller.selectedTab() == step.tab; }, 3000)) << step.keys;
        EXPECT_EQ(window->windowTitle(), step.tab);
        // The keyboard goes to the tab now shown, not to a control hidden with the one before.
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr) << step.keys;
        EXPECT_TRUE(focused->isVisible() && window->isAncestorOf(focused))
            << step.keys << " " << nameOf(focused).toStdString();
    }
    // The steps end on "Voice", and the shared controller would keep that tab for the next test.
    controller.show("General");
    window->close();
}

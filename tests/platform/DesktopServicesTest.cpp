// The accessibility, key-event and workspace services against a real application window.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/Accessibility.h"
#include "platform/KeyEvents.h"
#include "platform/TargetWindow.h"
#include "platform/Workspace.h"
#include "support/EventLoop.h"
#include "support/Undo.h"

namespace {

using platform::KeyEvents;

TEST(Workspace, FrontApplicationIsTheActiveWindowsProcess) {
    target::Window helper({});
    ASSERT_TRUE(helper.isFront());
    const auto front = platform::Workspace::shared().frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->pid, helper.pid());
    EXPECT_EQ(front->bundlePath, QCoreApplication::applicationDirPath());
    EXPECT_EQ(front->bundleIdentifier, "");  // no Info.json beside the test program
    EXPECT_FALSE(front->localizedName.isEmpty());

    // The front application's identifier was empty for this same program folder; this process is
    // instead known by the built bundle.
    const platform::RunningApplication self = platform::Workspace::shared().currentApplication();
    EXPECT_EQ(self.pid, ::getpid());
    EXPECT_FALSE(self.bundleIdentifier.isEmpty());  // the built bundle's Info.json
}

TEST(Accessibility, ReadsTheSelectionAndTitleOfAQtTextField) {
    platform::Accessibility& accessibility = platform::Accessibility::shared();
    EXPECT_TRUE(accessibility.isProcessTrusted());  // the test session enables the bus
    target::Window helper({});
    ASSERT_TRUE(helper.isFront());
    // The application shows up on the accessibility bus a little after its window.
    std::optional<QString> selected;
    spinUntil([&] { return (selected = accessibility.focusedSelectedText()).has_value(); }, 5000);
    EXPECT_EQ(selected, "beta gamma");
    const auto front = platform::Workspace::shared().frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(accessibility.focusedWindowTitle(*front), target::title);
}

TEST(Accessibility, FrozenApplicationCountsAsNoSelectionWithinTheTimeout) {
    platform::Accessibility& accessibility = platform::Accessibility::shared();
    target::Window helper({});
    ASSERT_TRUE(helper.isFront());
    ASSERT_TRUE(spinUntil([&] { return accessibility.focusedSelectedText().has_value(); }, 5000));
    helper.freeze();
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer held;
        held.start();
        EXPECT_EQ(accessibility.focusedSelectedText(), std::nullopt);
        // A guard against a hang, not a speed figure: an unguarded call waits 25 s.
        EXPECT_LT(held.elapsed(), 2000);
    }
    helper.resume();
}

// The process id of the accessibility bus's own daemon.
qint64 accessibilityBusPid() {
    auto output = [](const QStringList& args) {
        QProcess p;
        p.start("dbus-send", args);
        p.waitForFinished(5000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    const QString address = output(
        {"--session", "--dest=org.a11y.Bus", "--print-reply=literal", "/org/a11y/bus", "org.a11y.Bus.GetAddress"});
    const QString pid = output({"--bus=" + address, "--dest=org.freedesktop.DBus", "--print-reply=literal", "/",
                                "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:org.freedesktop.DBus"});
    return pid.split(' ', Qt::SkipEmptyParts).value(1).toLongLong();
}

TEST(Accessibility, BusThatDoesNotAnswerCountsAsNoSelection) {
    platform::Accessibility& accessibility = platform::Accessibility::shared();
    target::Window helper({});
    ASSERT_TRUE(helper.isFront());
    ASSERT_TRUE(spinUntil([&] { return accessibility.focusedSelectedText().has_value(); }, 5000));
    const qint64 bus = accessibilityBusPid();
    ASSERT_GT(bus, 0);
    ::kill(static_cast<pid_t>(bus), SIGSTOP);
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer held;
        held.start();
        EXPECT_EQ(accessibility.focusedSelectedText(), std::nullopt);
        EXPECT_LT(held.elapsed(), 2000);  // a hang guard, as above
    }
    ::kill(static_cast<pid_t>(bus), SIGCONT);
    EXPECT_TRUE(spinUntil([&] { return accessibility.focusedSelectedText() == "beta gamma"; }, 10000));
}

TEST(Accessibility, TrustFollowsTheBusSetting) {
    platform::Accessibility& accessibility = platform::Accessibility::shared();
    const Undo enable([] {
        QProcess enable;
        enable.start("dbus-send", {"--session", "--dest=org.a11y.Bus", "--print-reply", "/org/a11y/bus",
                                   "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                                   "variant:boolean:true"});
        enable.waitForFinished(5000);
    });
    QProcess disable;
    disable.start("dbus-send", {"--session", "--dest=org.a11y.Bus", "--print-reply", "/org/a11y/bus",
                                "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                                "variant:boolean:false"});
    ASSERT_TRUE(disable.waitForFinished(5000));
    EXPECT_FALSE(accessibility.isProcessTrusted());
    accessibility.promptForTrust();
    EXPECT_TRUE(accessibility.isProcessTrusted());
}

TEST(KeyEvents, X11ModifiersMapToThePortableFlags) {
    const struct {
        unsigned int state;
        std::uint32_t flags;
    } cases[] = {
        {0x01, KeyEvents::shift},
        {0x04, KeyEvents::control},
        {0x08, KeyEvents::option},
        {0x40, KeyEvents::command},
        {0x02, 0},  // Caps Lock
        {0x10, 0},  // Num Lock
        {0x0c | 0x10 | 0x02, KeyEvents::control | KeyEvents::option},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::modifierFlagsFromX11(c.state), c.flags) << c.state;
}

TEST(KeyEvents, HeldKeysAreSeenUntilReleased) {
    KeyEvents& keys = KeyEvents::shared();
    QProcess::execute("xdotool", {"keydown", "ctrl", "keydown", "alt"});
    EXPECT_EQ(keys.modifierFlags(), KeyEvents::control | KeyEvents::option);
    QProcess::execute("xdotool", {"keyup", "alt", "keyup", "ctrl"});
    EXPECT_EQ(keys.modifierFlags(), 0u);
}

// Keys of the shortcut still held (past the wait for their release) do not change the chord,
// and are still seen as held after it.
TEST(KeyEvents, CopyChordCopiesTheFrontWindowsSelection) {
    const struct {
        QStringList held;  // xdotool key names
        std::uint32_t flags;
    } cases[] = {
        {{}, 0},
        {{"alt"}, KeyEvents::option},
        {{"ctrl", "alt"}, KeyEvents::control | KeyEvents::option},
        {{"super"}, KeyEvents::command},
    };
    target::Window helper({});
    ASSERT_TRUE(helper.isFront());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held.join("+").toStdString());
        target::copyWithXclip("before the copy");
        ASSERT_TRUE(spinUntil([] { return target::paste("UTF8_STRING") == "before the copy"; }));
        for (const QString& key : c.held) QProcess::execute("xdotool", {"keydown", key});
        KeyEvents::shared().postCopyChord();
        EXPECT_TRUE(spinUntil([] { return target::paste("UTF8_STRING") == "beta gamma"; }, 3000));
        EXPECT_EQ(KeyEvents::shared().modifierFlags(), c.flags);
        for (const QString& key : c.held) QProcess::execute("xdotool", {"keyup", key});
        EXPECT_EQ(KeyEvents::shared().modifierFlags(), 0u);
    }
}

}  // namespace

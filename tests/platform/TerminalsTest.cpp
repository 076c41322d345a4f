// Terminal emulators by name, and any process that holds a pseudo-terminal open.
#include "platform/Terminals.h"

#include <QProcess>
#include <gtest/gtest.h>

#include "support/EventLoop.h"

namespace {

using platform::RunningApplication;
using platform::Terminals::isTerminal;

// Only the name is set here, so each answer comes from the name alone; an empty name must not
// count as a terminal.
TEST(Terminals, KnownByWindowClass) {
    const struct {
        const char* windowClass;
        bool terminal;
    } cases[] = {
        {"XTerm", true}, {"Gnome-terminal", true}, {"konsole", true},  {"Alacritty", true}, {"kitty", true},
        {"URxvt", true}, {"Gedit", false},         {"firefox", false}, {"", false},
    };
    for (const auto& c : cases) {
        RunningApplication app;
        app.localizedName = c.windowClass;
        EXPECT_EQ(isTerminal(app), c.terminal) << c.windowClass;
    }
}

TEST(Terminals, AnyProcessHoldingAPseudoTerminalIsOne) {
    QProcess holder;
    // openpty leaves the terminal's master side open in this Python process, and the sleep keeps
    // it there. Without flush=True the word would stay in Python's buffer, because standard output
    // is a pipe, and the wait below would time out.
    holder.start("/usr/bin/python3", {"-c",
                                      "import pty, time; master, _ = pty.openpty(); print('ready', flush=True); "
                                      "time.sleep(30)"});
    ASSERT_TRUE(spinUntil([&] { return holder.canReadLine(); }, 10000));
    RunningApplication app;
    app.pid = holder.processId();
    app.localizedName = "Some-editor";
    EXPECT_TRUE(isTerminal(app));
    holder.kill();
    holder.waitForFinished();

    QProcess plain;
    plain.start("sleep", {"30"});
    plain.waitForStarted();
    // The record keeps its name and only the pid changes, so the open pseudo-terminal is what
    // separates the two answers.
    app.pid = plain.processId();
    EXPECT_FALSE(isTerminal(app));
    plain.kill();
    plain.waitForFinished();
}

}  // namespace

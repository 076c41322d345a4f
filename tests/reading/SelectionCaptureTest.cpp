// Capture from a real application under the test session, through the system's own services.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <map>

#include "platform/Accessibility.h"
#include "platform/GtkClipboardOwner.h"
#include "platform/KeyEvents.h"
#include "platform/Pasteboard.h"
#include "platform/SelectionTransfer.h"
#include "platform/TargetWindow.h"
#include "platform/Workspace.h"
#include "reading/Log.h"
#include "reading/SelectionReader.h"
#include "support/EventLoop.h"
#include "support/Later.h"
#include "support/LogLines.h"
#include "support/TestFiles.h"

namespace {

using Formats = std::map<QString, QByteArray>;

Formats pasteEvery() {
    Formats bytes;
    for (const QString& t : target::pastableTargets())
        if (!platform::SelectionTransfer::isMetaTarget(t)) bytes[t] = target::paste(t).value_or("(not available)");
    return bytes;
}

// The formats that the owner hands over (a screen-sized image is no icon).
Formats pasteAvailable() {
    Formats bytes = pasteEvery();
    std::erase_if(bytes, [](const auto& format) { return format.second == "(not available)"; });
    return bytes;
}

void wait(int ms) {
    spinUntil([] { return false; }, ms);
}

QString xdotool(const QStringList& arguments) {
    QProcess tool;
    tool.start("xdotool", arguments);
    spinUntil([&] { return tool.state() == QProcess::NotRunning; }, 10000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// xterm running a shell that notes in a file when it is interrupted (as Ctrl+C in a terminal does).
class Terminal {
public:
    static constexpr const char* line = "echo hello from the terminal";
    // A line that a triple click selects, with its line break.
    static QString selectedLine() { return QString(line) + "\n"; }

    explicit Terminal(const QString& interruptedFile) {
        const QString script =
            QString("trap 'echo interrupted > \"$0\"' INT; echo '%1'; while :; do sleep 1 & wait; done").arg(line);
        xterm_.start("xterm", {"-T", "QuorvaneTerminal", "-fa", "DejaVu Sans Mono", "-fs", "11", "-geometry", "50x4",
                               "-e", "sh", "-c", script, interruptedFile});
        spinUntil(
            [&] {
                window_ = xdotool({"search", "--onlyvisible", "--name", "QuorvaneTerminal"});
                return !window_.isEmpty() || xterm_.state() == QProcess::NotRunning;
            },
            10000);
    }
    ~Terminal() {
        xterm_.kill();
        xterm_.waitForFinished();
    }

    // Selects the first line with a triple click, as a user does, and leaves the terminal in front.
    bool selectFirstLine() {
        if (window_.isEmpty()) return false;
        xdotool({"windowactivate", "--sync", window_});
        xdotool({"mousemove", "--window", window_, "40", "8", "click", "--repeat", "3", "--delay", "80", "1"});
        return spinUntil([] { return target::paste("UTF8_STRING", "primary") == selectedLine().toUtf8(); });
    }

private:
    QProcess xterm_;
    QString window_;
};

class SelectionCapture : public testing::Test {
protected:
    void TearDown() override { SelectionReader::useServices(std::nullopt); }

    std::optional<QString> capture(int limitMs = 5000) {
        const Later<std::optional<QString>> text;
        SelectionReader::readSelection(text.callback());
        EXPECT_TRUE(text.wait(limitMs));
        return text.value();
    }

    QTemporaryDir folders;
};

TEST_F(SelectionCapture, ThroughAccessibilityLeavesTheClipboardAlone) {
    target::Window helper({});
    ASSERT_TRUE(helper.isFront());
    target::copyWithXclip("the user's clipboard");
    ASSERT_TRUE(spinUntil([&] { return platform::Accessibility::shared().focusedSelectedText().has_value(); }));
    EXPECT_EQ(capture(), "beta gamma");
    EXPECT_EQ(lastLogMessage(), "selection via Accessibility: 10 chars");
    EXPECT_EQ(target::paste("UTF8_STRING"), "the user's clipboard");
}

TEST_F(SelectionCapture, ThroughTheCopyPutsEveryFormatBack) {
    // A copy of the helper with a Chromium build's file beside it: the copy comes first.
    target::Options options;
    options.holdClipboard = true;
    options.folder = folders.path() + "/browser";
    writeFile(options.folder + "/chrome_crashpad_handler", {});
    target::Window helper(options);
    ASSERT_TRUE(helper.isFront());
    const Formats before = pasteEvery();
    ASSERT_EQ(before.count("text/html"), 1u);

    EXPECT_EQ(capture(), "beta gamma");
    EXPECT_EQ(lastLogMessage(), "selection via Ctrl+C (Chromium app): 10 chars");
    EXPECT_EQ(pasteEvery(), before);
}

TEST_F(SelectionCapture, NothingSelectedGivesNothingAndKeepsTheClipboard) {
    target::Options options;
    options.selected = "";
    target::Window helper(options);
    ASSERT_TRUE(helper.isFront());
    target::copyWithXclip("kept as it was");
    ASSERT_TRUE(spinUntil([] { return target::paste("UTF8_STRING") == "kept as it was"; }));
    EXPECT_EQ(capture(), std::nullopt);
    EXPECT_EQ(lastLogMessage(), "selection via Ctrl+C: 0 chars");
    spinUntil([] { return false; }, 2200);  // the late-copy watch
    EXPECT_EQ(target::paste("UTF8_STRING"), "kept as it was");
}

TEST_F(SelectionCapture, TerminalGivesItsSelectionWithoutBeingInterrupted) {
    const QString interrupted = folders.path() + "/interrupted";
    Terminal terminal(interrupted);
    target::copyWithXclip("the user's clipboard");
    ASSERT_TRUE(terminal.selectFirstLine());
    EXPECT_EQ(capture(), Terminal::selectedLine());
    EXPECT_EQ(lastLogMessage(), "selection via PRIMARY (terminal): 29 chars");
    wait(500);
    EXPECT_FALSE(QFile::exists(interrupted)) << "the running program got Ctrl+C";
    EXPECT_EQ(target::paste("UTF8_STRING"), "the user's clipboard");
}

// The front application hangs for a few seconds, and answers the copy chord when it goes on.
TEST_F(SelectionCapture, LateCopyOfAnApplicationThatHungIsUndone) {
    target::Window helper({});
    ASSERT_TRUE(helper.isFront());
    target::copyWithXclip("kept as it was");
    ASSERT_TRUE(spinUntil([] { return target::paste("UTF8_STRING") == "kept as it was"; }));
    const auto start = std::chrono::steady_clock::now();
    helper.freeze();
    EXPECT_EQ(capture(), std::nullopt);
    EXPECT_EQ(lastLogMessage(), "selection via Ctrl+C: 0 chars");
    spinUntil([&] { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(4000); }, 5000);
    helper.resume();
    // Its copy lands now, long after the watch of an application that answers.
    wait(1500);
    EXPECT_EQ(target::paste("UTF8_STRING"), "kept as it was");
    // The user's own copy afterwards stays.
    target::copyWithXclip("the user's next copy");
    wait(2500);
    EXPECT_EQ(target::paste("UTF8_STRING"), "the user's next copy");
}

// A screen-sized image takes the owner seconds to hand over in all its formats.
TEST_F(SelectionCapture, LargeImageOnTheClipboardCostsNeitherTextNorImage) {
    const GtkClipboardOwner owner = GtkClipboardOwner::image({3840, 2160});
    ASSERT_TRUE(spinUntil([] { return target::pastableTargets().contains("image/png"); }, 10000));
    const Formats before = pasteAvailable();
    ASSERT_EQ(before.count("image/png"), 1u);

    target::Options options;
    options.folder = folders.path() + "/browser";
    writeFile(options.folder + "/chrome_crashpad_handler", {});
    target::Window helper(options);
    ASSERT_TRUE(helper.isFront());
    EXPECT_EQ(capture(20000), "beta gamma");
    EXPECT_EQ(lastLogMessage(), "selection via Ctrl+C (Chromium app): 10 chars");
    const Formats after = pasteAvailable();
    EXPECT_EQ(after.size(), before.size());
    EXPECT_TRUE(after == before) << "an image format came back changed";
}

}  // namespace

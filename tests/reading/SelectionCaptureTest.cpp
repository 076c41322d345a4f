// Capture from a real application under the test session, through the system's own services.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

#include "platform/Accessibility.h"
#include "platform/KeyEvents.h"
#include "platform/Pasteboard.h"
#include "platform/SelectionTransfer.h"
#include "platform/TargetWindow.h"
#include "platform/Workspace.h"
#include "reading/Log.h"
#include "reading/SelectionReader.h"
#include "support/EventLoop.h"

namespace {

using Formats = std::map<QString, QByteArray>;

Formats pasteEvery() {
    Formats bytes;
    for (const QString& t : target::pastableTargets())
        if (!platform::SelectionTransfer::isMetaTarget(t)) bytes[t] = target::paste(t).value_or("(not available)");
    return bytes;
}

QString lastLogLine() {
    Log::flush();
    QFile file(Log::dir() + "/app.log");
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString line = QString::fromUtf8(file.readAll().trimmed().split('\n').last());
    return line.mid(line.indexOf(' ', line.indexOf(' ') + 1) + 1);
}

class SelectionCapture : public testing::Test {
protected:
    void TearDown() override { SelectionReader::useServices(std::nullopt); }

    std::optional<QString> capture() {
        bool done = false;
        std::optional<QString> text;
        SelectionReader::readSelection([&](std::optional<QString> got) {
            text = std::move(got);
            done = true;
        });
        EXPECT_TRUE(spinUntil([&] { return done; }, 5000));
        return text;
    }

    QTemporaryDir folders;
};

TEST_F(SelectionCapture, ThroughAccessibilityLeavesTheClipboardAlone) {
    target::Window helper({});
    ASSERT_TRUE(helper.isFront());
    target::copyWithXclip("the user's clipboard");
    ASSERT_TRUE(spinUntil([&] { return platform::Accessibility::system().focusedSelectedText().has_value(); }));
    EXPECT_EQ(capture(), "beta gamma");
    EXPECT_EQ(lastLogLine(), "selection via Accessibility: 10 chars");
    EXPECT_EQ(target::paste("UTF8_STRING"), "the user's clipboard");
}

TEST_F(SelectionCapture, ThroughTheCopyPutsEveryFormatBack) {
    // A copy of the helper with a Chromium build's file beside it: the copy comes first.
    target::Options options;
    options.holdClipboard = true;
    options.folder = folders.path() + "/browser";
    QDir().mkpath(options.folder);
    QFile(options.folder + "/chrome_crashpad_handler").open(QIODevice::WriteOnly);
    target::Window helper(options);
    ASSERT_TRUE(helper.isFront());
    const Formats before = pasteEvery();
    ASSERT_EQ(before.count("text/html"), 1u);

    EXPECT_EQ(capture(), "beta gamma");
    EXPECT_EQ(lastLogLine(), "selection via Ctrl+C (Chromium app): 10 chars");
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
    EXPECT_EQ(lastLogLine(), "selection via Ctrl+C: 0 chars");
    spinUntil([] { return false; }, 2200);  // the late-copy watch
    EXPECT_EQ(target::paste("UTF8_STRING"), "kept as it was");
}

}  // namespace

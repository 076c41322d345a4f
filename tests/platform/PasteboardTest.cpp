// The X11 pasteboards against real owners: the helper window, xclip, and this program itself.
#include "platform/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>
#include <gtest/gtest.h>
#include <iostream>
#include <map>

#include "platform/GtkClipboardOwner.h"
#include "platform/SelectionTransfer.h"
#include "platform/TargetWindow.h"
#include "support/EventLoop.h"
#include "support/Later.h"

namespace {

using platform::Pasteboard;

// Turns the callback read into a return value by waiting for the callback. The two empty results
// differ: nullopt means the owner did not answer within the limit, while an empty list means there
// was nothing to read.
std::optional<Pasteboard::Items> readItems(Pasteboard& board, double limit = 0.7) {
    const Later<std::optional<Pasteboard::Items>> items;
    board.readItems(limit, items.callback());
    EXPECT_TRUE(items.wait());
    return items.value();
}

// Like readItems, but nullopt stands here both for a clipboard without an owner and for an owner
// that stays silent.
std::optional<QString> readString(Pasteboard& board, double limit = 0.7) {
    const Later<std::optional<QString>> text;
    board.readString(limit, text.callback());
    EXPECT_TRUE(text.wait());
    return text.value();
}

using Formats = std::map<QString, QByteArray>;

// As a map, an item compares equal to another with the same formats, in whatever order they were
// offered.
Formats formats(const Pasteboard::Item& item) { return Formats(item.begin(), item.end()); }

// Collects the bytes through target::paste and not through Pasteboard, so the result does not
// depend on the code under test. A target that cannot be fetched stays in the map with a marker
// text, which makes a format lost between two snapshots show up as a difference.
Formats pasteEvery(const QStringList& targets) {
    Formats bytes;
    for (const QString& t : targets) {
        if (platform::SelectionTransfer::isMetaTarget(t)) continue;
        bytes[t] = target::paste(t).value_or("(not available)");
    }
    return bytes;
}

target::Options clipboardHolder() {
    target::Options options;
    options.holdClipboard = true;
    return options;
}

TEST(Pasteboard, SavesAndRestoresEveryFormatByteForByte) {
    Pasteboard& board = Pasteboard::general();
    std::optional<Pasteboard::Items> saved;
    QStringList targetsBefore;
    Formats before;
    {
        // The helper owns the clipboard for this scope. Its data has to be read before the scope
        // ends, because an X11 selection is served by its owner on request and is stored nowhere
        // else.
        target::Window helper(clipboardHolder());
        ASSERT_TRUE(helper.isFront());
        targetsBefore = target::pastableTargets();
        before = pasteEvery(targetsBefore);
        saved = readItems(board);
        ASSERT_TRUE(saved);
        ASSERT_EQ(saved->size(), 1u);
        Formats read = formats(saved->front());
        // Indexing adds an empty entry for a missing type, so a format that was not read fails the
        // comparison instead of crashing.
        for (const auto& [type, bytes] : target::clipboardFormats()) EXPECT_EQ(read[type], bytes) << type.toStdString();
        EXPECT_EQ(read["UTF8_STRING"], QString("Plain ☃ text").toUtf8());
        for (const auto& [type, bytes] : saved->front()) EXPECT_FALSE(platform::SelectionTransfer::isMetaTarget(type));

        // Another owner takes over first. Without this step the comparisons below could pass on
        // the helper's own data, even if writeItems did nothing.
        target::copyWithXclip("something else");
        ASSERT_TRUE(spinUntil([] { return target::paste("UTF8_STRING") == "something else"; }));
        board.clearContents();
        board.writeItems(*saved);
        EXPECT_EQ(target::pastableTargets(), targetsBefore);
        EXPECT_EQ(pasteEvery(targetsBefore), before);
    }
    // The data lives on in this program after the application that put it there has gone.
    EXPECT_EQ(pasteEvery(targetsBefore), before);
    // And reads back the same once more, now from this program as the owner.
    const std::optional<Pasteboard::Items> again = readItems(board);
    ASSERT_TRUE(again);
    EXPECT_EQ(formats(again->front()), formats(saved->front()));
}

// Text owners from other toolkits offer targets of their own (GTK adds COMPOUND_TEXT and
// charset-tagged text/plain); every one is served again, with the same bytes.
TEST(Pasteboard, TextOwnersAreRestoredInEveryTarget) {
    const struct {
        const char* owner;
        QString text;
    } owners[] = {
        {"xclip", "xclip text é"},
        // ASCII: GTK's own text/plain escapes other characters, while Qt serves text/plain and
        // UTF8_STRING from one format.
        {"gtk", "GTK text"},
    };
    for (const auto& o : owners) {
        SCOPED_TRACE(o.owner);
        Pasteboard& board = Pasteboard::general();
        // Holds the GTK process for as long as it should own the clipboard. It stays empty in the
        // xclip case, where the reset further down does nothing.
        std::optional<GtkClipboardOwner> gtk;
        if (QString(o.owner) == "gtk")
            gtk.emplace(GtkClipboardOwner::text(o.text));
        else
            target::copyWithXclip(o.text);
        // The new owner takes the selection in its own time; listing the targets earlier could
        // give those of the previous owner.
        ASSERT_TRUE(spinUntil([&] { return target::paste("UTF8_STRING") == o.text.toUtf8(); }));
        const QStringList targets = target::pastableTargets();
        const Formats before = pasteEvery(targets);
        const std::optional<Pasteboard::Items> saved = readItems(board);
        ASSERT_TRUE(saved);
        EXPECT_EQ(readString(board), o.text);
        // Ends the GTK application before the restore, so the bytes compared below cannot come
        // from it.
        gtk.reset();
        board.clearContents();
        board.writeItems(*saved);
        EXPECT_EQ(pasteEvery(targets), before);
        EXPECT_EQ(readString(board), o.text);
    }
}

// xclip hands over data larger than about a megabyte in pieces (the INCR transfer).
TEST(Pasteboard, LargeDataArrivesInPieces) {
    Pasteboard& board = Pasteboard::general();
    QString large;
    // Gives "0 1 2 3 ..." up to at least 3,000,000 characters, which are as many bytes in UTF-8
    // because they are ASCII. The numbers keep changing, so a piece lost, repeated or out of order
    // would alter the text.
    for (int i = 0; large.size() < 3'000'000; ++i) large += QString::number(i) + ' ';
    target::copyWithXclip(large);
    ASSERT_TRUE(spinUntil([] { return target::paste("UTF8_STRING").has_value(); }));
    EXPECT_EQ(readString(board), large);
    const std::optional<Pasteboard::Items> items = readItems(board);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 1u);
    EXPECT_EQ(formats(items->front())["UTF8_STRING"], large.toUtf8());
}

TEST(Pasteboard, ClearingLeavesNoOwnerAndNoItems) {
    Pasteboard& board = Pasteboard::general();
    target::copyWithXclip("to be cleared");
    ASSERT_TRUE(spinUntil([] { return target::paste("UTF8_STRING").has_value(); }));
    board.clearContents();
    EXPECT_EQ(platform::SelectionTransfer("CLIPBOARD").hasOwner(), false);
    const std::optional<Pasteboard::Items> items = readItems(board);
    ASSERT_TRUE(items);
    // An empty list, not nullopt: having no owner is a finished read, unlike an owner that fails
    // to answer.
    EXPECT_TRUE(items->empty());
    EXPECT_EQ(readString(board), std::nullopt);
}

TEST(Pasteboard, ChangeCountSeesOtherOwnersAndOwnWrites) {
    Pasteboard& board = Pasteboard::general();
    const long start = board.changeCount();
    target::copyWithXclip("outside change");
    // Counts are compared for being different, not for a step of one, so a change may raise the
    // count more than once.
    ASSERT_TRUE(spinUntil([&] { return board.changeCount() != start; }));
    const long afterOutside = board.changeCount();
    board.writeItems({{{"text/plain", "own write"}}});
    EXPECT_NE(board.changeCount(), afterOutside);
}

TEST(Pasteboard, OwnerThatNeverAnswersGivesNothingWithoutHoldingTheMainThread) {
    Pasteboard& board = Pasteboard::general();
    target::Window helper(clipboardHolder());
    ASSERT_TRUE(helper.isFront());
    // The stopped helper still owns the selection but cannot answer requests, so the reads have to
    // end by their own limits.
    helper.freeze();
    int ticks = 0;
    QTimer ticker;
    // The two reads wait 0.5 and 0.3 seconds, room for about 40 ticks of 20 ms. More than 10 is
    // enough to show that the event loop ran, with slack for a slow machine; a blocking read would
    // allow none.
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    EXPECT_EQ(readItems(board, 0.5), std::nullopt);
    EXPECT_EQ(readString(board, 0.3), std::nullopt);
    EXPECT_GT(ticks, 10) << "the main queue kept running while the reads waited";
    ticker.stop();
    helper.resume();
    // A later read after the owner woke up works again.
    EXPECT_TRUE(readItems(board).has_value());
}

TEST(Pasteboard, FindPasteboardIsThePrimarySelection) {
    Pasteboard& find = Pasteboard::find();
    find.clearContents();
    find.writeItems({{{"text/plain", "phrase to find"}}});
    // Written as text/plain and fetched as UTF8_STRING, so this also checks that the text is
    // offered under the X11 name.
    EXPECT_EQ(target::paste("UTF8_STRING", "primary"), "phrase to find");
    EXPECT_EQ(readString(find), "phrase to find");
}

}  // namespace

namespace {

// This program again, as an application that puts its own data on the clipboard and quits when
// its standard input closes.
class QuittingOwner {
public:
    // The variable lets the Serve test run in the child, and the filter keeps the child from
    // running the other tests. The wait also ends if the child exits early, so a failed start does
    // not use up the 15 seconds.
    QuittingOwner() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QV_QUITTING_OWNER", "1");
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=QuittingOwner.Serve"});
        spinUntil([&] { return process_.canReadLine() || process_.state() == QProcess::NotRunning; }, 15000);
    }
    // Covers a test that stops before quit(); on a process that has already ended, kill() does
    // nothing.
    ~QuittingOwner() {
        process_.kill();
        process_.waitForFinished();
    }
    // Closing the pipe gives the child an end of file on its standard input, which Serve takes as
    // the signal to leave its event loop. An orderly exit matters here, as a killed program could
    // not hand its data over. False means it was still running after 10 seconds.
    bool quit() {
        process_.closeWriteChannel();
        return spinUntil([&] { return process_.state() == QProcess::NotRunning; }, 10000);
    }

private:
    QProcess process_;
};

const Pasteboard::Items ownData = {{{"text/plain", "kept after quitting"}, {"text/html", "<i>kept</i>"}}};

TEST(QuittingOwner, Serve) {
    // In a normal run the variable is unset, and the test is skipped instead of waiting on the
    // standard input.
    if (!qEnvironmentVariableIsSet("QV_QUITTING_OWNER")) GTEST_SKIP() << "runs only as a helper";
    Pasteboard::general().writeItems(ownData);
    // A closed pipe counts as readable, so the notifier fires at end of file as well as on input.
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
    // endl flushes; output to a pipe is buffered, and the line might otherwise not reach the
    // waiting parent.
    std::cout << "ready" << std::endl;
    // The data is served from this loop: requests from other applications arrive as X events.
    QCoreApplication::exec();
}

// xfsettingsd, the Xfce settings daemon, with its clipboard manager; the settings it puts on the
// root window for its own session are taken off again, so later windows look as before.
class ClipboardManager {
public:
    ClipboardManager() {
        const QString root = xpropRoot();
        // Has to run before the daemon starts, or its own properties would count as present
        // before. xprop prints "NAME(TYPE) = ...", so the bracket keeps a longer name with the
        // same beginning from matching.
        for (const char* name : leftBehind)
            if (!root.contains(QString(name) + "(")) absentBefore_ << name;
        daemon_.start("xfsettingsd", {"--no-daemon", "--disable-wm-check"});
    }
    ~ClipboardManager() {
        daemon_.terminate();
        // The properties are removed once the daemon has ended, so that it cannot set them again.
        // It gets 5 seconds to exit by itself before it is killed.
        if (!daemon_.waitForFinished(5000)) daemon_.kill();
        daemon_.waitForFinished();
        for (const QString& name : absentBefore_) QProcess::execute("xprop", {"-root", "-remove", name});
    }
    bool running() {
        // Owning this selection shows that the manager is ready to take data over; a started
        // process alone would not.
        return spinUntil([] { return platform::SelectionTransfer("CLIPBOARD_MANAGER").hasOwner() == true; }, 10000);
    }

private:
    static constexpr const char* leftBehind[] = {"RESOURCE_MANAGER", "XKLAVIER_ALLOW_SECONDARY", "GDK_VISUALS"};
    static QString xpropRoot() {
        QProcess xprop;
        xprop.start("xprop", {"-root"});
        xprop.waitForFinished();
        return QString::fromUtf8(xprop.readAllStandardOutput());
    }
    QProcess daemon_;
    QStringList absentBefore_;
};

TEST(Pasteboard, ClipboardManagerKeepsWhatThisProgramOwnedOnQuit) {
    ClipboardManager manager;
    ASSERT_TRUE(manager.running());
    // Created after the manager, so the manager is already there when the owner quits, and is
    // destroyed after it.
    QuittingOwner owner;
    ASSERT_EQ(target::paste("text/html"), "<i>kept</i>");
    ASSERT_TRUE(owner.quit());
    // The manager takes the formats over a little after the owner is gone.
    spinUntil([] { return target::paste("text/html") == "<i>kept</i>"; }, 5000);
    EXPECT_EQ(target::paste("text/html"), "<i>kept</i>");
    EXPECT_EQ(target::paste("UTF8_STRING"), "kept after quitting");
}

}  // namespace

// The capture logic against doubles of the platform services, where the test decides when (and
// whether) a copy lands, what it carries and how long the shortcut's keys stay down.
#include "reading/SelectionReader.h"

#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>

#include "platform/Accessibility.h"
#include "platform/Dispatch.h"
#include "platform/KeyEvents.h"
#include "platform/Pasteboard.h"
#include "platform/Workspace.h"
#include "reading/Log.h"
#include "support/EventLoop.h"
#include "support/Later.h"
#include "support/LogLines.h"
#include "support/TestFiles.h"

namespace {

using platform::Pasteboard;
using Clock = std::chrono::steady_clock;

// The front application's window, and another application's.
constexpr std::uint32_t targetWindow = 0x1400007, otherWindow = 0x2200003;

// Two items, the first in two formats, so a restore that keeps just the first item, or just its
// plain text, fails the equality checks against this value.
const Pasteboard::Items userClipboard = {{{"text/html", "<b>mine</b>"}, {"UTF8_STRING", "mine"}},
                                         {{"image/png", QByteArray("\x89PNG\r\n", 6)}}};

// In-memory selection, used for both the clipboard and PRIMARY. Each change raises the change
// count, whoever makes it, but the write count rises only for calls through the interface. A test
// can so tell the reader's own writes from what an application put there with land().
class FakePasteboard final : public Pasteboard {
public:
    long changeCount() const override { return changes; }
    // Answers through the event loop, not inside the call. Nullopt means the owner gave no answer,
    // while an empty clipboard is an engaged optional with no items.
    void readItems(double limit, std::function<void(std::optional<Items>)> done) override {
        if (hung) {  // an owner that never answers: nothing at the limit
            platform::Dispatch::after(limit, [done] { done(std::nullopt); });
            return;
        }
        // The items are copied at the time of the call, so something that lands before the posted
        // answer runs does not slip into the saved contents.
        platform::Dispatch::post([done, items = items] { done(items); });
    }
    // Takes the first UTF8_STRING across the items and gives nullopt when none carries one, as
    // with an image-only copy. The limit plays no part, and neither does the hung flag.
    void readString(double, std::function<void(std::optional<QString>)> done) override {
        std::optional<QString> text;
        for (const Item& item : items)
            for (const auto& [type, bytes] : item)
                if (!text && type == "UTF8_STRING") text = QString::fromUtf8(bytes);
        platform::Dispatch::post([done, text] { done(text); });
    }
    bool isOwnedByClientOf(std::uint32_t window) override { return owner == window; }
    // Emptying leaves no owner and counts as a change and as a write, so clearing and then writing
    // moves both counters by two.
    void clearContents() override {
        items.clear();
        owner = 0;
        ++changes;
        ++writes;
    }
    // The owner becomes a window that is neither the target's nor the other application's, so a
    // restored clipboard is not taken for a copy made by either.
    void writeItems(const Items& written) override {
        items = written;
        owner = ownWindow;
        ++changes;
        ++writes;
    }
    // An application puts something on the clipboard.
    void land(Items copied, std::uint32_t window) {
        // Leaves the write count alone: this is an application's doing, and the tests that expect
        // zero writes are about the reader.
        items = std::move(copied);
        owner = window;
        ++changes;
    }

    static constexpr std::uint32_t ownWindow = 0x3000001;
    Items items;
    std::uint32_t owner = otherWindow;
    long changes = 0;
    int writes = 0;
    bool hung = false;
};

// The target application: answers the copy chord after a delay, or never; it reads the keys (and
// answers a ping) when it stops hanging.
class FakeKeyEvents final : public platform::KeyEvents {
public:
    // Both modifiers read as down until releaseAt and as up from then on. The default releaseAt is
    // the moment of construction, so keys count as released unless a test moves it forward.
    std::uint32_t modifierFlags() override {
        return Clock::now() < releaseAt ? platform::KeyEvents::control | platform::KeyEvents::option : 0;
    }
    // Records the press even when no copy follows, so the time and the held state can be checked
    // for an application that ignores the chord.
    void postCopyChord() override {
        ++presses;
        pressedAt = Clock::now();
        heldAtPress = Clock::now() < releaseAt;
        if (copyDelay < 0) return;
        // Delays are in seconds. The callback uses this object and reads the copied items when it
        // fires, not at the press, so a test must let a pending copy land before it ends or resets
        // the doubles; otherwise the copy would arrive in the next case.
        platform::Dispatch::after(copyDelay, [this] { board->land(copied, targetWindow); });
    }
    // Reports the chord as taken after hangsFor, ignoring the caller's limit. The pending callback
    // holds only the completion, so this double is not touched if the report comes after a test is
    // over, as with a ten-second hang.
    void whenKeysTaken(std::uint32_t window, double, std::function<void(bool)> done) override {
        EXPECT_EQ(window, targetWindow);
        platform::Dispatch::after(hangsFor, [done] { done(true); });
    }

    FakePasteboard* board = nullptr;
    Pasteboard::Items copied;
    double copyDelay = -1;  // negative: the application ignores the copy
    double hangsFor = 0;
    Clock::time_point releaseAt = Clock::now();
    Clock::time_point pressedAt;
    bool heldAtPress = false;
    int presses = 0;
};

class FakeAccessibility final : public platform::Accessibility {
public:
    bool isProcessTrusted() override { return true; }
    void promptForTrust() override {}
    // Answers inside the call, which is why a capture served by accessibility completes before
    // readSelection returns.
    std::optional<QString> focusedSelectedText() override {
        ++asked;
        return selected;
    }
    std::optional<QString> focusedWindowTitle(const platform::RunningApplication&) override { return {}; }

    std::optional<QString> selected;
    int asked = 0;
};

class FakeWorkspace final : public platform::Workspace {
public:
    std::optional<platform::RunningApplication> frontmostApplication() override { return front; }
    platform::RunningApplication currentApplication() override { return {}; }
    void activate(std::uint32_t, std::uint32_t) override {}
    std::optional<platform::RunningApplication> front;
};

// One item with one format, under the type name that readString looks for.
Pasteboard::Items textItem(const QString& text) { return {{{"UTF8_STRING", text.toUtf8()}}}; }

// Hands the reader pointers to its own members, so TearDown has to take them back before the
// members are destroyed. The doubles run on real time: the waits here depend on the event loop
// turning.
class SelectionReaderTest : public testing::Test {
protected:
    // Also run by reset(), which replaces the key double and with it the link to the board. The
    // items are set directly, not written, so both counters still stand at zero when a capture
    // starts.
    void SetUp() override {
        keys.board = &board;
        board.items = userClipboard;
        SelectionReader::useServices(SelectionReader::Services{&workspace, &accessibility, &keys, &board, &primary});
        workspace.front = platform::RunningApplication{42, "", bundles.path() + "/plain", "Plain", targetWindow};
    }
    void TearDown() override { SelectionReader::useServices(std::nullopt); }

    // Uses another folder than the plain application because the reader remembers its answer per
    // path when the identifier is empty. The temporary parent folder keeps one test's answers from
    // reaching another.
    void makeChromium() {
        const QString app = bundles.path() + "/chromium";
        writeFile(app + "/chrome_crashpad_handler", {});
        workspace.front = platform::RunningApplication{43, "", app, "Chromium", targetWindow};
    }

    // Runs a capture; true when the completion came before readSelection returned.
    bool capture() {
        const Later<std::optional<QString>> text;
        SelectionReader::readSelection(text.callback());
        // Has to be read before the wait below, since that runs the event loop and lets posted
        // answers in.
        const bool early = text.came();
        EXPECT_TRUE(text.wait(3000));
        spinUntil([] { return false; }, 10);  // a second call would come at once
        // At most one, not exactly one: a completion that never came is already reported by the
        // wait above.
        EXPECT_LE(text.calls(), 1) << "completion called twice";
        result = text.value();
        return early;
    }

    // Lets the late-copy watch run out, and a copy later than that land.
    void waitOutTheWatch(double copyDelay) { waitUntilPressPlus(std::max(2.8, copyDelay + 0.2)); }
    // Counts from the key press, not from the call, so the time already spent in the capture is
    // included. A copy set for 3.0 s is waited for until max(2.8, 3.2) = 3.2 s after the press.
    // Meaningful only once a chord has been posted.
    void waitUntilPressPlus(double seconds) {
        const auto end = keys.pressedAt + std::chrono::milliseconds(int(seconds * 1000));
        spinUntil([&] { return Clock::now() > end; }, 10000);
    }

    // A fresh set of doubles for the next case of a table.
    void reset() {
        // The doubles are assigned in place, so the addresses the reader holds stay valid. The
        // workspace needs no reset of its own, as SetUp sets the front application again.
        board = FakePasteboard{};
        primary = FakePasteboard{};
        keys = FakeKeyEvents{};
        accessibility = FakeAccessibility{};
        result.reset();
        SetUp();
    }

    QTemporaryDir bundles;
    FakePasteboard board;
    FakePasteboard primary;
    FakeKeyEvents keys;
    FakeAccessibility accessibility;
    FakeWorkspace workspace;
    std::optional<QString> result;
};

// One row gives what the application offers on each path and what must come out: the text, the log
// line and the state of the clipboard.
struct Case {
    const char* name;
    bool chromium;
    std::optional<QString> accessible;  // what the accessibility interface gives
    std::optional<QString> copied;      // the plain text the copy carries; none: an image only
    double copyDelay;                   // negative: the copy never lands
    std::optional<QString> expected;
    // Compared whole, so the path taken, the character count and the number of breaks are all
    // checked.
    QString logLine;
    bool clipboardRestored;  // else untouched, or (copy later than the watch) left as copied
};

// Counts in the log are of the text before repair: "It ended.Then it began" logs 22 although the
// result has 23 characters. They are characters as a reader sees them, so the thumb with its skin
// tone is one and "é👍🏽 ok" makes 5, fewer than its QString size. The delays bracket the timing: a
// copy at 1.0 s is too late for the result but is still undone, and one at 3.0 s stays.
const Case cases[] = {
    {"accessibility first", false, "Hello there", "copied", 0.01, "Hello there",
     "selection via Accessibility: 11 chars", true},
    {"accessibility glued", false, "It ended.Then it began", "x", 0.01, "It ended.\nThen it began",
     "selection via Accessibility: 22 chars, 1 paragraph breaks put back", true},
    {"blank accessibility falls back to the copy, handed on unchanged", false, " \n ", " \n ", 0.01, " \n ",
     "selection via Ctrl+C: 3 chars", true},
    {"copy exactly, white space kept", false, std::nullopt, "  two words \n", 0.05, "  two words \n",
     "selection via Ctrl+C: 13 chars", true},
    {"copy never lands", false, std::nullopt, "x", -1, std::nullopt, "selection via Ctrl+C: 0 chars", false},
    {"copy without plain text", false, std::nullopt, std::nullopt, 0.01, std::nullopt, "selection via Ctrl+C: 0 chars",
     true},
    {"copy lands late, undone by the watch", false, std::nullopt, "late", 1.0, std::nullopt,
     "selection via Ctrl+C: 0 chars", true},
    {"late copy without plain text, undone by the watch", false, std::nullopt, std::nullopt, 1.0, std::nullopt,
     "selection via Ctrl+C: 0 chars", true},
    {"copy lands after the watch, stays", false, std::nullopt, "very late", 3.0, std::nullopt,
     "selection via Ctrl+C: 0 chars", false},
    {"chromium copies first", true, "from accessibility", "é👍🏽 ok", 0.01, "é👍🏽 ok",
     "selection via Ctrl+C (Chromium app): 5 chars", true},
    {"chromium blank copy, accessibility repaired", true, "Intro:Details follow", " ", 0.01, "Intro:\nDetails follow",
     "selection via Accessibility after Ctrl+C gave nothing: 20 chars, 1 breaks put back", true},
    {"chromium accessibility without repairs still counts them", true, "Plain words", std::nullopt, -1, "Plain words",
     "selection via Accessibility after Ctrl+C gave nothing: 11 chars, 0 breaks put back", false},
    {"chromium blank copy, no accessibility", true, "  ", "\n\t", 0.01, std::nullopt,
     "selection via Ctrl+C (Chromium app): nothing", true},
};

TEST_F(SelectionReaderTest, OutcomesByApplicationAndCopy) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        if (c.chromium) makeChromium();
        accessibility.selected = c.accessible;
        keys.copyDelay = c.copyDelay;
        // A row without copied text still lands an image, so the clipboard changes and must be put
        // back although there is no text to return.
        keys.copied = c.copied ? textItem(*c.copied) : Pasteboard::Items{{{"image/png", "png bytes"}}};
        const bool early = capture();
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(lastLogMessage(), c.logLine);
        // The path is read off the key double, so each row need not say whether a chord is
        // expected.
        const bool copyRan = keys.presses == 1;
        EXPECT_EQ(early, !copyRan) << "only the accessibility path answers inside the call";
        // Only a copy that has not landed by the completion leaves the watch running.
        if (copyRan && (c.copyDelay < 0 || c.copyDelay > 0.7)) waitOutTheWatch(c.copyDelay);
        // Without a landed copy the restored flag is not consulted: zero writes is the stronger
        // demand, since putting equal contents back would still take the clipboard from its owner.
        if (!copyRan || c.copyDelay < 0) {
            EXPECT_EQ(board.writes, 0) << "the user's clipboard is never touched without a copy";
            EXPECT_EQ(board.items, userClipboard);
        } else if (c.clipboardRestored) {
            // For a copy that landed in time there is no further wait, so the restore must be done
            // by the time the capture's short extra spin ends.
            EXPECT_EQ(board.items, userClipboard);
        } else {
            EXPECT_EQ(board.items, keys.copied);
        }
    }
}

// A chord sent while the shortcut's modifiers are down would reach the application as another
// combination, so the press must come no earlier than the release at 300 ms.
TEST_F(SelectionReaderTest, CopyWaitsForTheShortcutKeysToBeReleased) {
    keys.copyDelay = 0.01;
    keys.copied = textItem("held");
    keys.releaseAt = Clock::now() + std::chrono::milliseconds(300);
    capture();
    EXPECT_EQ(result, "held");
    EXPECT_FALSE(keys.heldAtPress);
    EXPECT_GE(keys.pressedAt, keys.releaseAt);
}

// The keys stay down for 10 s but capture() waits only 3 s, so the reader must stop waiting for
// them and press anyway within that time.
TEST_F(SelectionReaderTest, CopyGoesAheadWhenTheKeysStayDown) {
    keys.copyDelay = 0.01;
    keys.copied = textItem("still held");
    keys.releaseAt = Clock::now() + std::chrono::seconds(10);
    capture();
    EXPECT_EQ(result, "still held");
    EXPECT_TRUE(keys.heldAtPress);
}

// Empty contents were read successfully and so must be restored as empty, which differs from
// contents that could not be read.
TEST_F(SelectionReaderTest, EmptyClipboardIsEmptyAgain) {
    board.items.clear();
    keys.copyDelay = 0.01;
    keys.copied = textItem("selected");
    capture();
    EXPECT_EQ(result, "selected");
    EXPECT_TRUE(board.items.empty());
}

// The target takes its keys at once here, and within the watch even a change by another
// application's window is undone. Compare the hanging target below, where the owner decides.
TEST_F(SelectionReaderTest, ChangeDuringTheWatchIsUndone) {
    keys.copyDelay = -1;
    capture();
    EXPECT_EQ(result, std::nullopt);
    board.land(textItem("someone else"), otherWindow);
    spinUntil([&] { return board.items == userClipboard; }, 2000);
    EXPECT_EQ(board.items, userClipboard);
}

// Contents that cannot be saved could not be put back after a copy, so the chord is not sent at
// all. The armed copy would show up on the board if it were.
TEST_F(SelectionReaderTest, UnreadableClipboardIsLeftAloneAndNothingIsCopied) {
    board.hung = true;
    keys.copyDelay = 0.01;
    keys.copied = textItem("would overwrite");
    capture();
    EXPECT_EQ(result, std::nullopt);
    EXPECT_EQ(lastLogMessage(), "selection via Ctrl+C: not sent, the clipboard could not be saved");
    EXPECT_EQ(keys.presses, 0);
    EXPECT_EQ(board.writes, 0);
    EXPECT_EQ(board.items, userClipboard);
}

// With the copy ruled out, the log has the wording of the plain accessibility path, not the one
// for a copy that gave nothing, because no chord was tried.
TEST_F(SelectionReaderTest, UnreadableClipboardInAChromiumAppLeavesItToAccessibility) {
    makeChromium();
    board.hung = true;
    accessibility.selected = "Read it:Now";
    capture();
    EXPECT_EQ(result, "Read it:\nNow");
    EXPECT_EQ(lastLogMessage(), "selection via Accessibility: 11 chars, 1 paragraph breaks put back");
    EXPECT_EQ(keys.presses, 0);
    EXPECT_EQ(board.items, userClipboard);
}

// An application that hangs reads the copy chord only when it goes on again, and copies then.
TEST_F(SelectionReaderTest, CopyFromAnApplicationThatHungIsUndoneWhenEverItLands) {
    // Both delays are equal, as the application takes the chord and copies in the same moment, 3.5
    // s after the press. That is later than the watch of a responsive application, and the undo
    // gets 0.2 s before the check.
    keys.hangsFor = 3.5;
    keys.copyDelay = 3.5;
    keys.copied = textItem("copied at last");
    capture();
    EXPECT_EQ(result, std::nullopt);
    waitUntilPressPlus(3.7);
    EXPECT_EQ(board.items, userClipboard);
    // What the user copies afterwards stays.
    board.land(textItem("the user's next copy"), targetWindow);
    // The second copy comes from the target's own window, so it survives only if the reader stops
    // watching once it has undone the first.
    waitUntilPressPlus(6.0);
    EXPECT_EQ(board.items, textItem("the user's next copy"));
}

// The chord is still unread when the change lands, so the reader may still be waiting for the
// target's copy. A change owned by another window is not that copy and must stay.
TEST_F(SelectionReaderTest, WhileTheTargetHangsAnotherApplicationsChangeStays) {
    keys.hangsFor = 10;
    keys.copyDelay = -1;
    capture();
    waitUntilPressPlus(3.0);  // past the watch of a responsive application
    board.land(textItem("copied elsewhere"), otherWindow);
    waitUntilPressPlus(3.5);
    EXPECT_EQ(board.items, textItem("copied elsewhere"));
}

// Same 3.0 s landing as a late copy might have, but the chord was taken at once, so this one no
// longer belongs to it and is left on the clipboard.
TEST_F(SelectionReaderTest, CopyLandingWellAfterTheChordWasReadStays) {
    keys.hangsFor = 0;
    keys.copyDelay = 3.0;
    keys.copied = textItem("the user's own copy");
    capture();
    waitUntilPressPlus(3.3);
    EXPECT_EQ(board.items, textItem("the user's own copy"));
}

// A terminal is never sent Ctrl+C: it would interrupt the running program.
TEST_F(SelectionReaderTest, TerminalsGiveTheirPrimarySelection) {
    const struct {
        const char* name;
        std::uint32_t primaryOwner;
        std::optional<QString> expected;
        QString logLine;
    } cases[] = {
        {"the terminal's own selection", targetWindow, "ls -l", "selection via PRIMARY (terminal): 5 chars"},
        {"another application's selection is not read", otherWindow, std::nullopt,
         "selection via PRIMARY (terminal): 0 chars"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // Only the name differs from the plain application in SetUp, so the name alone makes this
        // a terminal.
        workspace.front = platform::RunningApplication{42, "", bundles.path() + "/plain", "XTerm", targetWindow};
        // Landing sets the owner as well as the text, and the ownership check against the front
        // window is what separates the two rows.
        primary.land(textItem("ls -l"), c.primaryOwner);
        keys.copyDelay = 0.01;
        // A copy is armed so that a chord sent by mistake would have an effect on the board too.
        keys.copied = textItem("must not copy");
        const bool early = capture();
        EXPECT_FALSE(early);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(lastLogMessage(), c.logLine);
        EXPECT_EQ(keys.presses, 0);
        EXPECT_EQ(board.writes, 0);
        EXPECT_EQ(board.items, userClipboard);
    }
}

// The glued-sentence repair, seen through the accessibility path.
TEST_F(SelectionReaderTest, GluedSentencesGetTheirBreaksBack) {
    // A break goes in where a sentence end, colon or closing bracket runs straight into a new
    // start. "3.14" stays whole because a digit follows the point, and "Dr. Smith" because a blank
    // already does. Each junction is treated on its own, so "One.Two.Three" gets two.
    const struct {
        QString in, out;
        int breaks;
    } repairs[] = {
        {"The end.Next one", "The end.\nNext one", 1},
        {"Is it 5%?Yes it is", "Is it 5%?\nYes it is", 1},
        {"He said “no.”Then left", "He said “no.”\nThen left", 1},
        {"Steps:1. Open", "Steps:\n1. Open", 1},
        {"Done (see)2) Next", "Done (see)\n2) Next", 1},
        {"the end.(Aside)", "the end.\n(Aside)", 1},
        {"Plan B.Then more", "Plan B.\nThen more", 1},
        {"I.Then we", "I.\nThen we", 1},
        {"USA.Today we go", "USA.\nToday we go", 1},
        {"Note:Read this", "Note:\nRead this", 1},
        {"(word)Next Word", "(word)\nNext Word", 1},
        {"Pi is 3.14 exactly", "Pi is 3.14 exactly", 0},
        {"Ask Dr. Smith now", "Ask Dr. Smith now", 0},
        {"One.Two.Three", "One.\nTwo.\nThree", 2},
    };
    for (const auto& r : repairs) {
        SCOPED_TRACE(r.in.toStdString());
        accessibility.selected = r.in;
        capture();
        EXPECT_EQ(result, r.out);
        // With no breaks the suffix is left out altogether. "The end.Next one" logs 16 chars, the
        // input's size, with one break reported beside it.
        const QString suffix = r.breaks ? ", " + QString::number(r.breaks) + " paragraph breaks put back" : "";
        EXPECT_EQ(lastLogMessage(), "selection via Accessibility: " + QString::number(r.in.size()) + " chars" + suffix);
    }
}

// Which applications copy first: the answer is seen in the text the capture returns.
TEST_F(SelectionReaderTest, ChromiumIsRecognisedByItsLayout) {
    // The near misses pin down the framework rule: the Helpers folder must be there, and so must
    // the blank before "Framework" in the name.
    const struct {
        const char* name;
        const char* file;  // made inside the application folder
        bool chromium;
    } layouts[] = {
        {"framework", "Contents/Frameworks/Web Framework.framework/Helpers/x", true},
        {"framework without helpers", "Contents/Frameworks/Web Framework.framework/Resources", false},
        {"no blank before Framework", "Contents/Frameworks/WebFramework.framework/Helpers/x", false},
        {"crashpad beside the executable", "chrome_crashpad_handler", true},
        {"v8 snapshot beside the executable", "v8_context_snapshot.bin", true},
        {"plain", "plain_binary", false},
    };
    // The two sources give different texts, so the result shows which path ran without a look
    // inside the reader.
    accessibility.selected = "accessible";
    keys.copyDelay = 0.01;
    keys.copied = textItem("copied");
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        // A folder per layout, since the identifier is empty and the answer is remembered under
        // the path.
        const QString app = bundles.path() + "/" + layout.name;
        const QString file = app + "/" + layout.file;
        writeFile(file, {});
        workspace.front = platform::RunningApplication{7, "", app, layout.name, targetWindow};
        capture();
        EXPECT_EQ(result, layout.chromium ? "copied" : "accessible");
        // The restore must be finished before the next round, or that capture would save "copied"
        // as if it were the user's clipboard. Layouts that never copy pass at once.
        spinUntil([&] { return board.items == userClipboard; }, 500);
    }
}

TEST_F(SelectionReaderTest, ChromiumAnswerIsKeptPerIdentifierOrPath) {
    accessibility.selected = "accessible";
    keys.copyDelay = 0.01;
    keys.copied = textItem("copied");
    const QString first = bundles.path() + "/first", second = bundles.path() + "/second";
    writeFile(first + "/chrome_crashpad_handler", {});
    QDir().mkpath(second);

    // Waits for the restore for the same reason, then returns the text as the sign of the path
    // taken: "copied" for Chromium, "accessible" otherwise.
    auto captureFrom = [&](const QString& identifier, const QString& path) {
        workspace.front = platform::RunningApplication{7, identifier, path, "App", targetWindow};
        capture();
        spinUntil([&] { return board.items == userClipboard; }, 500);
        return result;
    };
    // Two copies with one identifier share the first answer.
    EXPECT_EQ(captureFrom("org.example.browser", first), "copied");
    // The second folder has no marker file, so looking at the disk again would give "accessible".
    EXPECT_EQ(captureFrom("org.example.browser", second), "copied");
    // Without an identifier the path is the key; the answer stays after the files change.
    EXPECT_EQ(captureFrom("", second), "accessible");
    // The marker now exists, so only a remembered answer can still give "accessible" in the next
    // capture.
    writeFile(second + "/chrome_crashpad_handler", {});
    EXPECT_EQ(captureFrom("", second), "accessible");
    // Without a folder nothing is known, and nothing is remembered.
    EXPECT_EQ(captureFrom("", ""), "accessible");
    // No front application at all: the capture must still ask accessibility and not treat the
    // missing application as a failure.
    workspace.front.reset();
    capture();
    EXPECT_EQ(result, "accessible");
}

}  // namespace

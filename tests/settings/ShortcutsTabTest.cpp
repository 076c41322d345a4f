// The Shortcuts tab under the test session: recording driven by real key presses (xdotool through
// the X server), the real preference store and the real accessibility bus.
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

#include "platform/A11yMonitor.h"
#include "platform/GlobalHotKeys.h"
#include "platform/Symbols.h"
#include "reading/AppActions.h"
#include "reading/Prefs.h"
#include "settings/SettingsWindowController.h"
#include "settings/ShortcutsTab.h"
#include "support/EventLoop.h"
#include "support/QtPrinters.h"
#include "window_kit/ShortcutStore.h"

// Last: Xlib's macros would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using platform::GlobalHotKeys;

// execute() returns once xdotool has exited, but the key still has to come back from the X server
// as an event. The predicate never turns true, so spinUntil simply runs the event loop for 150 ms
// and lets it arrive before the caller checks anything.
void press(const QString& keys) {
    QProcess::execute("xdotool", {"key", keys});
    spinUntil([] { return false; }, 150);
}

// Matches the accessible name or the visible text, so "Cancel" and "Change the shortcut to …" can
// both be looked up. The first match wins, and null means there is none.
QPushButton* button(QWidget* root, const QString& accessibleName) {
    for (QPushButton* b : root->findChildren<QPushButton*>())
        if (b->accessibleName() == accessibleName || b->text() == accessibleName) return b;
    return nullptr;
}

// A key cap is recognised by its minimum width of exactly 96, so a change to that width in the tab
// must be made here too. The index is the label's place among the caps found, and value() gives
// null past the end.
QLabel* keyCap(QWidget* root, int row) {
    QList<QLabel*> caps;
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->minimumWidth() == 96) caps.push_back(label);
    return caps.value(row);
}

// The text of the shown message, empty when none shows: the one visible text beside the
// warning symbol.
QString message(QWidget* root) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
        QWidget* row = label->parentWidget();
        // Only direct children count: a symbol deeper in the tree would otherwise make labels
        // elsewhere in the tab look like messages.
        const bool besideWarning =
            row && !row->findChildren<platform::SymbolView*>(Qt::FindDirectChildrenOnly).isEmpty();
        // Visibility is asked relative to root, so a hidden message is skipped whether or not the
        // window itself is on screen.
        if (besideWarning && label->isVisibleTo(root)) return label->text();
    }
    return {};
}

// Another X client, on a connection of its own, holding a passive grab of a key with modifiers
// (whatever the lock keys); it counts the presses that reach it.
class OtherClientsGrab {
public:
    OtherClientsGrab(KeySym key, unsigned int modifiers) : display_(XOpenDisplay(nullptr)) {
        const KeyCode code = XKeysymToKeycode(display_, key);
        // A passive grab matches the modifier state exactly, so Ctrl+Alt+L with Caps Lock on is a
        // different grab from the one without. Four grabs cover neither lock, either one, and
        // both.
        for (unsigned int lock : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
            XGrabKey(display_, code, modifiers | lock, DefaultRootWindow(display_), False, GrabModeAsync,
                     GrabModeAsync);
        // Xlib buffers requests. The round trip makes sure the server holds the grabs before a
        // test presses the key.
        XSync(display_, False);
    }
    ~OtherClientsGrab() { XCloseDisplay(display_); }  // its grabs end with its connection
    OtherClientsGrab(const OtherClientsGrab&) = delete;
    OtherClientsGrab& operator=(const OtherClientsGrab&) = delete;

    int presses() {
        // The round trip brings in events the server has already sent, so the loop below sees each
        // press made so far. Key releases arrive as well and are dropped.
        XSync(display_, False);
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == KeyPress) ++presses_;
        }
        return presses_;
    }

private:
    Display* display_;
    // A running total since construction, not the number since the last call.
    int presses_ = 0;
};

// A window of the application holding the tab and a text field, active, with the application's
// shortcut hooks counted.
class ShortcutsTabTest : public testing::Test {
protected:
    // The store and AppActions outlive a single test, so each one starts from default shortcuts
    // and from hooks that write into this fixture.
    void SetUp() override {
        ShortcutStore::restoreDefaults();
        AppActions& actions = AppActions::shared();
        actions.pauseShortcuts = [this] { ++paused; };
        actions.resumeShortcuts = [this] { ++resumed; };
        actions.restoreShortcuts = [this] {
            ++restored;
            ShortcutStore::restoreDefaults();
        };
        // The attempt is noted before the answer is chosen, so refused combinations count in tried
        // too. An accepted one is stored before the answer goes back, so the tab finds the new
        // shortcut in the store.
        actions.tryShortcut = [this](ShortcutAction action, const HotKeyCombo& combo) {
            tried.push_back({action, combo});
            if (refusal) return ShortcutAnswer::refuse(*refusal);
            ShortcutStore::set(combo, action);
            return ShortcutAnswer::accept();
        };
        auto* layout = new QVBoxLayout(&window);
        // Adding both widgets to the window's layout makes them the window's children, which then
        // deletes them. The two pointers here are only for access.
        field = new QLineEdit;
        tab = new ShortcutsTab;
        layout->addWidget(field);
        layout->addWidget(tab);
        window.show();
        window.activateWindow();
        // xdotool's keys go to whichever window has the keyboard focus, so no test may press
        // anything before this one has it.
        ASSERT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() == window.windowHandle(); }));
        // The field would receive any key the recorder lets through, which is how
        // KeysWhileRecording notices a leak.
        field->setFocus();
    }
    void TearDown() override {
        // The window closes while the hooks are still in place. They capture this fixture, so they
        // must then be cleared before it is destroyed, as AppActions lives on.
        window.close();
        AppActions& actions = AppActions::shared();
        actions.pauseShortcuts = nullptr;
        actions.resumeShortcuts = nullptr;
        actions.restoreShortcuts = nullptr;
        actions.tryShortcut = nullptr;
        ShortcutStore::restoreDefaults();
    }

    // The title is the action's phrase as it stands in the button's accessible name, such as
    // "follow along with selected text". It must match a row, because the result is clicked at
    // once.
    void change(const QString& title) { button(tab, "Change the shortcut to " + title)->click(); }

    QWidget window;
    QLineEdit* field = nullptr;
    ShortcutsTab* tab = nullptr;
    int paused = 0, resumed = 0, restored = 0;
    // While this holds a text, each combination is refused with it; empty means accept and store.
    std::optional<QString> refusal;
    std::vector<std::pair<ShortcutAction, HotKeyCombo>> tried;
};

}  // namespace

TEST_F(ShortcutsTabTest, ShowsEachActionsShortcut) {
    const QStringList labels{"Ctrl+Alt+R", "Ctrl+Alt+B", "Ctrl+Alt+F", "Ctrl+Alt+C"};
    for (int row = 0; row < 4; ++row) EXPECT_EQ(keyCap(tab, row)->text(), labels[row]);
    EXPECT_EQ(keyCap(tab, 0)->accessibleName(), "Ctrl + Alt + R");
    for (const char* title : {"read selected text aloud", "show selected text in bold view",
                              "follow along with selected text", "continue listening where you stopped"})
        EXPECT_TRUE(button(tab, QString("Change the shortcut to ") + title)) << title;
    // Both counters only go up, so a sum of zero means neither hook ran: showing the tab does not
    // touch the shortcuts.
    EXPECT_EQ(paused + resumed, 0);
}

TEST_F(ShortcutsTabTest, KeysWhileRecording) {
    struct Case {
        const char* keys;
        QString message;  // empty: none
        bool recording;   // still recording afterwards
        QString label;    // the read row's key cap afterwards
        bool tried;       // handed to the application
    };
    // A lone "r" and another row's Ctrl+Alt+B are turned down by the tab itself, so they never
    // reach tryShortcut. Escape, with or without Shift, cancels, while Ctrl+Escape is a
    // combination like any other. Keep an accepted case last: the checks after the loop read its
    // entry in tried.
    const Case cases[] = {
        {"r", "Use Ctrl with a key, or two of Alt, Super and Shift. That keeps copy, paste and typing free.", true,
         "Press keys…", false},
        {"ctrl+alt+b", "Ctrl+Alt+B is already the shortcut to show selected text in bold view.", true, "Press keys…",
         false},
        {"Escape", {}, false, "Ctrl+Alt+R", false},
        {"shift+Escape", {}, false, "Ctrl+Alt+R", false},
        {"ctrl+Escape", {}, false, "Ctrl+Esc", true},
        {"ctrl+alt+k", {}, false, "Ctrl+Alt+K", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ShortcutStore::restoreDefaults();
        QPushButton* restore = button(tab, "Restore defaults");
        QPushButton* changeRead = button(tab, "Change the shortcut to read selected text aloud");
        ASSERT_TRUE(restore && changeRead);
        // Resetting the store alone does not go through the tab. The click brings its key caps
        // back to the defaults and clears a message left by the previous case.
        restore->click();
        // Zeroed after the click on Restore defaults, so that only calls made by this recording
        // are counted.
        paused = resumed = 0;
        tried.clear();
        changeRead->click();
        QLabel* cap = keyCap(tab, 0);
        ASSERT_TRUE(cap);
        EXPECT_EQ(cap->text(), "Press keys…");
        EXPECT_EQ(cap->accessibleName(), "Waiting for keys");
        QPushButton* cancel = button(tab, "Cancel");
        ASSERT_TRUE(cancel) << "recording shows a Cancel button";
        press(c.keys);
        EXPECT_EQ(message(tab), c.message);
        EXPECT_EQ(keyCap(tab, 0)->text(), c.label);
        EXPECT_EQ(tried.size(), c.tried ? 1u : 0u);
        EXPECT_EQ(paused, 1);
        EXPECT_EQ(resumed, c.recording ? 0 : 1);
        if (c.recording) cancel->click();
        // Either the key ended the recording or Cancel just did. Both ways must resume exactly
        // once, so the count is 1 in every case.
        EXPECT_EQ(resumed, 1);
        EXPECT_TRUE(field->text().isEmpty()) << "the keys reached the text field";
    }
    // tried is emptied at the start of each case, so what is left here comes from the last one,
    // Ctrl+Alt+K.
    ASSERT_FALSE(tried.empty());
    EXPECT_EQ(tried.back().first, ShortcutAction::read);
    EXPECT_EQ(tried.back().second.modifiers, GlobalHotKeys::kControl | GlobalHotKeys::kOption);
}

TEST_F(ShortcutsTabTest, ARefusedCombinationKeepsTheRecordingOpenAndIsAnnounced) {
    // Created before the key press, so that it is already listening when the refusal is announced.
    A11yMonitor monitor;
    refusal = "Your desktop already uses Ctrl+Alt+K. Pick another one.";
    change("follow along with selected text");
    press("ctrl+alt+k");
    EXPECT_EQ(message(tab), *refusal);
    EXPECT_EQ(keyCap(tab, 2)->text(), "Press keys…");
    EXPECT_TRUE(monitor.waitFor(*refusal));
    EXPECT_EQ(monitor.find(*refusal)->politeness, 2);

    // No new click on Change follows: the next press is taken by the same recording, which shows
    // that the refusal left it open.
    refusal.reset();
    press("ctrl+alt+j");
    EXPECT_EQ(keyCap(tab, 2)->text(), "Ctrl+Alt+J");
    EXPECT_EQ(message(tab), "Your desktop already uses Ctrl+Alt+K. Pick another one.") << "acceptance keeps it";
    EXPECT_EQ(ShortcutStore::combo(ShortcutAction::follow).label, "Ctrl+Alt+J");
    // Only a new recording or Restore defaults clears it.
    button(tab, "Restore defaults")->click();
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(message(tab), "");
    EXPECT_EQ(keyCap(tab, 2)->text(), "Ctrl+Alt+F");
}

TEST_F(ShortcutsTabTest, WithNobodyToStoreItARecordedShortcutIsRefused) {
    // Overrides the hook from SetUp. With none set, the tab has to answer by itself, keep the old
    // shortcut in the store and go on recording.
    AppActions::shared().tryShortcut = nullptr;
    change("read selected text aloud");
    press("ctrl+alt+k");
    EXPECT_EQ(message(tab), "Quorvane is not ready.");
    EXPECT_EQ(keyCap(tab, 0)->text(), "Press keys…") << "still recording";
    EXPECT_EQ(ShortcutStore::combo(ShortcutAction::read).label, "Ctrl+Alt+R");
    button(tab, "Cancel")->click();
    EXPECT_EQ(keyCap(tab, 0)->text(), "Ctrl+Alt+R") << "the tab shows what is stored";
}

TEST_F(ShortcutsTabTest, AKeyAnotherProgramHoldsReachesTheRecorder) {
    OtherClientsGrab holder(XK_l, ControlMask | Mod1Mask);
    press("ctrl+alt+l");
    // The baseline: it proves the grab works, without which the unchanged count during the
    // recording would mean nothing.
    ASSERT_EQ(holder.presses(), 1) << "the other program has the key while nothing records";

    refusal = "Another app already uses Ctrl+Alt+L. Pick another one.";
    change("read selected text aloud");
    press("ctrl+alt+l");
    ASSERT_EQ(tried.size(), 1u) << "the recorder never saw the key";
    EXPECT_EQ(tried.back().second.label, "Ctrl+Alt+L");
    EXPECT_EQ(message(tab), *refusal);
    // Still 1, from the press before the recording: the second press went to the recorder although
    // the other client holds a grab on it.
    EXPECT_EQ(holder.presses(), 1);
    button(tab, "Cancel")->click();
    spinUntil([] { return false; }, 100);  // the let-go goes out with the next turn of the event loop

    press("ctrl+alt+l");
    EXPECT_EQ(holder.presses(), 2) << "the keyboard is let go when the recording ends";
    EXPECT_EQ(tried.size(), 1u);
}

TEST_F(ShortcutsTabTest, AnotherActionsChangeEndsTheFirstRecording) {
    change("read selected text aloud");
    change("show selected text in bold view");
    EXPECT_EQ(keyCap(tab, 0)->text(), "Ctrl+Alt+R");
    EXPECT_EQ(keyCap(tab, 1)->text(), "Press keys…");
    // The first change pauses (1), the second ends that recording (resumed 1) and pauses for its
    // own (2). Pauses stay one ahead while a recording is open.
    EXPECT_EQ(paused, 2);
    EXPECT_EQ(resumed, 1);
    // Row 0 went back to its stored Ctrl+Alt+R when its recording was cut short, so the same keys
    // now clash for row 1.
    press("ctrl+alt+r");
    EXPECT_EQ(message(tab), "Ctrl+Alt+R is already the shortcut to read selected text aloud.");
}

TEST_F(ShortcutsTabTest, ARecordingEndsWhenAWindowGoesInactiveOrCloses) {
    change("read selected text aloud");
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    // No key and no Cancel is involved; losing the active window alone must end the recording.
    EXPECT_TRUE(spinUntil([&] { return resumed == 1; }));
    EXPECT_EQ(keyCap(tab, 0)->text(), "Ctrl+Alt+R");

    window.activateWindow();
    ASSERT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() == window.windowHandle(); }));
    change("read selected text aloud");
    other.close();
    // Checked without running the event loop, so the recording has to end within close() itself,
    // even though the closed window is not the one holding the tab.
    EXPECT_EQ(resumed, 2);
    window.close();
    EXPECT_EQ(resumed, 2) << "an idle tab never resumes";
}

TEST_F(ShortcutsTabTest, SameKeyStopsIsItsPreference) {
    QCheckBox* box = nullptr;
    for (QCheckBox* b : tab->findChildren<QCheckBox*>())
        if (b->accessibleName() == "Press the same shortcut again to stop") box = b;
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isChecked());
    box->click();
    EXPECT_FALSE(Prefs::sameKeyStops());
    // The second click also leaves the preference switched on again, as the test found it.
    box->click();
    EXPECT_TRUE(Prefs::sameKeyStops());
}

TEST(ShortcutsTabWindow, SwitchingTabsEndsARecording) {
    int resumed = 0;
    AppActions::shared().resumeShortcuts = [&] { ++resumed; };
    SettingsWindowController& controller = SettingsWindowController::shared();
    controller.show("Shortcuts");
    QWidget* window = controller.window();
    ASSERT_TRUE(spinUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
    button(window, "Change the shortcut to read selected text aloud")->click();
    controller.show("General");
    EXPECT_EQ(resumed, 1);
    window->close();
    EXPECT_EQ(resumed, 1);
    // The hook captures a local variable by reference, so it must be gone before the test returns.
    AppActions::shared().resumeShortcuts = nullptr;
}

TEST(ShortcutsTabWindow, TheWindowGrowsToShowAMessage) {
    SettingsWindowController& controller = SettingsWindowController::shared();
    controller.show("Shortcuts");
    QWidget* window = controller.window();
    window->activateWindow();
    ASSERT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() == window->windowHandle(); }));
    // Measured with the tab shown and before any message, as the height the window has to outgrow.
    const int before = window->height();
    button(window, "Change the shortcut to read selected text aloud")->click();
    press("r");
    ASSERT_FALSE(message(window).isEmpty());
    // The window may resize only in a later turn of the event loop, hence the wait.
    EXPECT_TRUE(spinUntil([&] { return window->height() > before; }));
    QWidget* tab = window->findChild<ShortcutsTab*>();
    // Wrapped text needs more height the narrower it is, so the need is worked out at the tab's
    // present width; the size hint serves only when the layout has no such dependence.
    const int needed = tab->hasHeightForWidth() ? tab->heightForWidth(tab->width()) : tab->sizeHint().height();
    EXPECT_GE(tab->height(), needed) << "the last section is squeezed";
    window->close();
}

namespace {
// The lines a label's text is laid out in at a width, as the label lays it out.
QStringList lines(const QLabel* label, int width) {
    QTextDocument document;
    document.setDefaultFont(label->font());
    // A QTextDocument has a margin by default, which would narrow the lines and move the breaks.
    document.setDocumentMargin(0);
    if (label->textFormat() == Qt::RichText)
        document.setHtml(label->text());
    else
        document.setPlainText(label->text());
    document.setTextWidth(width);
    document.size();  // lays the text out
    QStringList out;
    // Each block is a paragraph with a layout of its own, and a line's start counts from the
    // beginning of its block, not of the document.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i)
            out << block.text().mid(layout->lineAt(i).textStart(), layout->lineAt(i).textLength());
    }
    return out;
}
}  // namespace

TEST(ShortcutsTabWindow, TheLinkAndTheBusInTheOtherProgramsTextAreNeverSplit) {
    ShortcutsTab tab;
    QLabel* text = nullptr;
    for (QLabel* label : tab.findChildren<QLabel*>())
        if (label->accessibleName().contains("quorvane://read-clipboard")) text = label;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->accessibleName(),
              "Desktop shortcuts and other programs can drive Quorvane too: open a link such as "
              "quorvane://read-clipboard, or send it text to read aloud, show in Bold view or "
              "follow along over D-Bus.");
    // The tab's own width, and every width around it.
    for (int width = 200; width <= 620; width += 3) {
        // A word counts as unsplit when a single line contains all of it. Word joiners (U+2060)
        // are invisible but part of the text, so they are taken out of a copy of the line before
        // the search.
        const QStringList shown = lines(text, width);
        for (const char* word : {"quorvane://read-clipboard", "D-Bus"})
            EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                                    [&](QString line) { return line.remove(QChar(0x2060)).contains(word); }))
                << width << ": " << shown.join(" / ").toStdString();
    }
}

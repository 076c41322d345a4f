/*
 * Checks where an action's key combination comes from, how a key press turns into one, and when
 * the desktop already claims it. The store tests share process-wide preferences, so their fixture
 * restores the defaults before and after each test. Recording is tried first with hand-made events
 * and then with real presses sent to a visible window, which needs an X server, a window manager
 * and xdotool. The conflict tests write GNOME and KDE settings and then ask the store whether a
 * combination is taken.
 */
#include "window_kit/ShortcutStore.h"

#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include "platform/Defaults.h"
#include "platform/Folders.h"
#include "reading/Prefs.h"
#include "support/EventLoop.h"
#include "support/TestFiles.h"

namespace {

using platform::Defaults;

// In the store's mask Control is 0x1000, Alt 0x800, Shift 0x200 and Super 0x100. The sum 0x1800 is
// 6144 in decimal, the form in which custom ids such as custom-15-6144 carry it.
constexpr std::uint32_t kCtrlAlt = 0x1800;

struct ShortcutStoreTest : testing::Test {
    void SetUp() override { ShortcutStore::restoreDefaults(); }
    void TearDown() override { ShortcutStore::restoreDefaults(); }
};

TEST(ShortcutActionTest, RawValuesNameExactlyTheFourActions) {
    const QStringList raw{"read", "bold", "follow", "continue"};
    ASSERT_EQ(kAllShortcutActions.size(), 4u);
    // Strings and actions are paired by position, so the order of kAllShortcutActions is fixed
    // here too. The size is asserted first because raw has just four entries to index.
    for (std::size_t i = 0; i < kAllShortcutActions.size(); ++i) {
        EXPECT_EQ(rawValue(kAllShortcutActions[i]), raw[int(i)]);
        EXPECT_EQ(shortcutAction(raw[int(i)]), kAllShortcutActions[i]);
    }
    for (const char* other : {"continueListening", "Read", "", "read "})
        EXPECT_EQ(shortcutAction(other), std::nullopt) << other;
}

TEST_F(ShortcutStoreTest, DefaultsWhenNothingIsStored) {
    struct Row {
        ShortcutAction action;
        const char* id;
        std::uint32_t keyCode;
        const char* label;
    };
    for (const Row& row : {Row{ShortcutAction::read, "ctrl-opt-r", 15, "Ctrl+Alt+R"},
                           Row{ShortcutAction::bold, "ctrl-opt-b", 11, "Ctrl+Alt+B"},
                           Row{ShortcutAction::follow, "ctrl-opt-f", 3, "Ctrl+Alt+F"},
                           Row{ShortcutAction::continueListening, "ctrl-opt-c", 8, "Ctrl+Alt+C"}}) {
        const HotKey::Combo c = ShortcutStore::combo(row.action);
        EXPECT_EQ(c.id, row.id);
        EXPECT_EQ(c.keyCode, row.keyCode);
        EXPECT_EQ(c.modifiers, kCtrlAlt);
        EXPECT_EQ(c.label, row.label);
    }
}

TEST_F(ShortcutStoreTest, StoredDictionaryIsUsedOnlyWhenWhole) {
    struct Row {
        const char* what;
        QVariantMap stored;
        bool used;
    };
    const QString label = QStringLiteral("Shift+Super+K");  // used as stored, not rebuilt
    // Each refused row spoils or omits one entry and leaves the others good, so one bad entry must
    // throw out the whole dictionary. A lenient conversion would let some through: 768.5 cut to
    // 768 is 0x300, and the text 40 reads as a number. The last row shifts a qlonglong because 1
    // << 32 does not fit an int.
    const std::vector<Row> rows{
        {"ints", {{"keyCode", 40}, {"modifiers", 0x300}, {"label", label}}, true},
        {"as read back from the file",
         {{"keyCode", qlonglong(40)}, {"modifiers", qlonglong(0x300)}, {"label", label}},
         true},
        {"no label", {{"keyCode", 40}, {"modifiers", 0x300}}, false},
        {"no keyCode", {{"modifiers", 0x300}, {"label", label}}, false},
        {"no modifiers", {{"keyCode", 40}, {"label", label}}, false},
        {"keyCode as text", {{"keyCode", "40"}, {"modifiers", 0x300}, {"label", label}}, false},
        {"modifiers as fraction", {{"keyCode", 40}, {"modifiers", 768.5}, {"label", label}}, false},
        {"keyCode as bool", {{"keyCode", true}, {"modifiers", 0x300}, {"label", label}}, false},
        {"label as number", {{"keyCode", 40}, {"modifiers", 0x300}, {"label", 7}}, false},
        {"negative keyCode", {{"keyCode", -1}, {"modifiers", 0x300}, {"label", label}}, false},
        {"modifiers beyond 32 bits", {{"keyCode", 40}, {"modifiers", qlonglong(1) << 32}, {"label", label}}, false},
    };
    for (const Row& row : rows) {
        // Each row overwrites the one before, so the refused rows also show that no earlier good
        // combination lingers: the answer falls back to the action's default.
        Prefs::shortcut("follow").set(row.stored);
        const HotKey::Combo c = ShortcutStore::combo(ShortcutAction::follow);
        if (row.used) {
            EXPECT_EQ(c.id, QStringLiteral("custom-40-768")) << row.what;
            EXPECT_EQ(c.keyCode, 40u) << row.what;
            EXPECT_EQ(c.modifiers, 0x300u) << row.what;
            EXPECT_EQ(c.label, label) << row.what;
        } else {
            EXPECT_EQ(c.id, QStringLiteral("ctrl-opt-f")) << row.what;
            EXPECT_EQ(c.label, QStringLiteral("Ctrl+Alt+F")) << row.what;
        }
    }
    Defaults::shared().set(Prefs::shortcut("follow").name, QStringLiteral("not a dictionary"));
    EXPECT_EQ(ShortcutStore::combo(ShortcutAction::follow).id, QStringLiteral("ctrl-opt-f"));
}

TEST_F(ShortcutStoreTest, SettingTheActionsOwnDefaultForgetsTheStoredOne) {
    // Something else is stored first, so that isStored turning false below proves a removal and
    // not just a skipped write.
    ShortcutStore::set({"custom-40-768", 40, 0x300, "Shift+Super+K"}, ShortcutAction::read);
    ASSERT_TRUE(Prefs::shortcut("read").isStored());
    // A recorded Ctrl+Alt+R carries a custom id and still counts as the default.
    ShortcutStore::set({"custom-15-6144", 15, kCtrlAlt, "Ctrl+Alt+R"}, ShortcutAction::read);
    EXPECT_FALSE(Prefs::shortcut("read").isStored());
    const HotKey::Combo c = ShortcutStore::combo(ShortcutAction::read);
    EXPECT_EQ(c.id, QStringLiteral("ctrl-opt-r"));
    EXPECT_EQ(c.label, QStringLiteral("Ctrl+Alt+R"));
}

TEST_F(ShortcutStoreTest, AnotherActionsDefaultIsStoredAndSurvivesARestart) {
    // Key 11 with 0x1800 is the default of bold, not of read, so it is kept. The id passed in is
    // replaced by one made from the numbers.
    ShortcutStore::set({"ctrl-opt-b", 11, kCtrlAlt, "Ctrl+Alt+B"}, ShortcutAction::read);
    EXPECT_EQ(ShortcutStore::combo(ShortcutAction::read).id, QStringLiteral("custom-11-6144"));

    // A second Defaults on the same file reads what is on disk, which shows that set has already
    // written it. The id is not among the stored entries.
    const Defaults reloaded(Defaults::shared().file());
    const std::optional<QVariantMap> stored = reloaded.dictionary("shortcut.read");
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored,
              (QVariantMap{{"keyCode", qlonglong(11)}, {"modifiers", qlonglong(6144)}, {"label", "Ctrl+Alt+B"}}));
}

TEST_F(ShortcutStoreTest, RestoreDefaultsForgetsAllFour) {
    for (ShortcutAction action : kAllShortcutActions)
        ShortcutStore::set({"custom-40-768", 40, 0x300, "Shift+Super+K"}, action);
    ShortcutStore::restoreDefaults();
    for (ShortcutAction action : kAllShortcutActions) {
        EXPECT_FALSE(Prefs::shortcut(rawValue(action)).isStored());
        EXPECT_EQ(ShortcutStore::combo(action).modifiers, kCtrlAlt);
    }
}

// A recorder's key press as the X11 platform delivers it: the X keycode is the scan code.
struct KeyDown {
    int key;
    Qt::KeyboardModifiers modifiers;
    // The kernel's number for the key. X keycodes are this number plus 8, which event() adds:
    // KEY_K is 37 and arrives as 45.
    quint32 evdev;
    const char* text = "";
    QKeyEvent event() const {
        return QKeyEvent(QEvent::KeyPress, key, modifiers, evdev + 8, 0, 0, QString::fromUtf8(text));
    }
};

TEST(ShortcutRecordingTest, AcceptsControlOrTwoOtherModifiers) {
    struct Row {
        const char* what;
        KeyDown down;
        // Empty means the press is refused. An optional is needed because 0 is a real key code,
        // the one for A in the rows below.
        std::optional<std::uint32_t> keyCode;
        std::uint32_t mask;
        const char* label;
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, alt = Qt::AltModifier, shift = Qt::ShiftModifier,
                                super = Qt::MetaModifier;
    // Control is enough by itself; without it, two of Alt, Shift and Super are needed. Masks add
    // up: Alt and Shift give 0x800 + 0x200 = 0xA00. The Ctrl+Shift+1 row separates the two
    // sources: key code 18 belongs to the physical key, while the label shows the typed character.
    const std::vector<Row> rows{
        {"shift alone", KeyDown{Qt::Key_K, shift, KEY_K, "K"}, std::nullopt, 0, ""},
        {"alt alone", KeyDown{Qt::Key_K, alt, KEY_K}, std::nullopt, 0, ""},
        {"super alone", KeyDown{Qt::Key_K, super, KEY_K}, std::nullopt, 0, ""},
        {"no modifier", KeyDown{Qt::Key_K, {}, KEY_K, "k"}, std::nullopt, 0, ""},
        {"keypad flag does not count", KeyDown{Qt::Key_5, alt | Qt::KeypadModifier, KEY_KP5}, std::nullopt, 0, ""},
        {"alt shift k", KeyDown{Qt::Key_K, alt | shift, KEY_K, "K"}, 40, 0xA00, "Alt+Shift+K"},
        {"super shift space", KeyDown{Qt::Key_Space, super | shift, KEY_SPACE, " "}, 49, 0x300, "Shift+Super+Space"},
        {"ctrl f5", KeyDown{Qt::Key_F5, ctrl, KEY_F5}, 96, 0x1000, "Ctrl+F5"},
        {"ctrl with caps lock on and a", KeyDown{Qt::Key_A, ctrl, KEY_A, "A"}, 0, 0x1000, "Ctrl+A"},
        {"all four and left", KeyDown{Qt::Key_Left, ctrl | alt | shift | super, KEY_LEFT}, 123, 0x1B00,
         "Ctrl+Alt+Shift+Super+←"},
        {"ctrl shift 1 types !", KeyDown{Qt::Key_Exclam, ctrl | shift, KEY_1, "!"}, 18, 0x1200, "Ctrl+Shift+!"},
        {"ctrl backspace", KeyDown{Qt::Key_Backspace, ctrl, KEY_BACKSPACE}, 51, 0x1000, "Ctrl+Backspace"},
        {"ctrl home", KeyDown{Qt::Key_Home, ctrl, KEY_HOME}, 115, 0x1000, "Ctrl+Home"},
        {"ctrl alt r", KeyDown{Qt::Key_R, ctrl | alt, KEY_R}, 15, kCtrlAlt, "Ctrl+Alt+R"},
        {"the modifier key itself", KeyDown{Qt::Key_Control, ctrl, KEY_LEFTCTRL}, std::nullopt, 0, ""},
        {"a key without a virtual code", KeyDown{Qt::Key_Print, ctrl, KEY_SYSRQ}, std::nullopt, 0, ""},
    };
    for (const Row& row : rows) {
        const std::optional<HotKey::Combo> c = ShortcutStore::combo(row.down.event());
        ASSERT_EQ(c.has_value(), row.keyCode.has_value()) << row.what;
        if (!c) continue;
        EXPECT_EQ(c->keyCode, *row.keyCode) << row.what;
        EXPECT_EQ(c->modifiers, row.mask) << row.what;
        EXPECT_EQ(c->label, QString::fromUtf8(row.label)) << row.what;
        EXPECT_EQ(c->id, QStringLiteral("custom-%1-%2").arg(*row.keyCode).arg(row.mask)) << row.what;
    }
}

// The recorder's window, fed by real presses through the X server.
class Recorder : public QWidget {
public:
    std::vector<HotKey::Combo> recorded;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (const auto c = ShortcutStore::combo(*event)) recorded.push_back(*c);
    }
};

TEST(ShortcutRecordingTest, RecordsRealKeyPresses) {
    Recorder recorder;
    recorder.resize(240, 120);
    recorder.show();
    // windowHandle is null until the native window exists, and xdotool can only activate a window
    // the server already shows.
    ASSERT_TRUE(spinUntil([&] { return recorder.windowHandle() && recorder.windowHandle()->isExposed(); }));
    QProcess::execute("xdotool", {"windowactivate", "--sync", QString::number(recorder.winId())});
    ASSERT_TRUE(spinUntil([&] { return recorder.isActiveWindow(); }));

    struct Row {
        const char* keys;
        HotKey::Combo combo;
    };
    for (const Row& row : {Row{"ctrl+shift+k", {"custom-40-4608", 40, 0x1200, "Ctrl+Shift+K"}},
                           Row{"super+shift+space", {"custom-49-768", 49, 0x300, "Shift+Super+Space"}},
                           Row{"ctrl+F5", {"custom-96-4096", 96, 0x1000, "Ctrl+F5"}}}) {
        // A test typing beside this one can add its modifiers to a press: try again then.
        const auto found = [&] { return std::find(recorder.recorded.begin(), recorder.recorded.end(), row.combo); };
        // found searches afresh every time because push_back may move the vector's storage and
        // invalidate an older iterator. Entries of earlier rows stay in recorded but cannot match,
        // as the three rows differ in key code.
        for (int attempt = 0; attempt < 3 && found() == recorder.recorded.end(); ++attempt) {
            QProcess::execute("xdotool", {"key", row.keys});
            spinUntil([&] { return found() != recorder.recorded.end(); }, 1500);
        }
        ASSERT_NE(found(), recorder.recorded.end()) << row.keys;
        // The search compares key code and modifiers only, so label and id need checks of their
        // own.
        EXPECT_EQ(found()->label, row.combo.label) << row.keys;
        EXPECT_EQ(found()->id, row.combo.id) << row.keys;
    }
}

TEST(HotKeyComboTest, SpelledNamesModifiersInOrderThenTheKey) {
    struct Row {
        std::uint32_t mask;
        const char* label;
        const char* spelled;
    };
    // The rows rule out splitting the label at every plus: in Ctrl++ the second plus is the key
    // itself. With an empty key the separator still stays, so Ctrl+ becomes Ctrl, a space, a plus
    // and a space.
    for (const Row& row : {Row{kCtrlAlt, "Ctrl+Alt+R", "Ctrl + Alt + R"},
                           Row{0x1B00, "Ctrl+Alt+Shift+Super+←", "Ctrl + Alt + Shift + Super + ←"},
                           Row{0xA00, "Alt+Shift+K", "Alt + Shift + K"}, Row{0x1000, "Ctrl++", "Ctrl + +"},
                           Row{0x1000, "Ctrl+", "Ctrl + "}}) {
        const HotKey::Combo c{"custom", 0, row.mask, QString::fromUtf8(row.label)};
        EXPECT_EQ(c.spelled(), QString::fromUtf8(row.spelled)) << row.label;
    }
}

TEST(HotKeyComboTest, EqualityIsKeyAndModifiersOnly) {
    // The first comparison changes id and label and the two are still equal; the next two keep
    // both and change one number each. The std::find over recorded presses relies on this.
    const HotKey::Combo a{"ctrl-opt-r", 15, kCtrlAlt, "Ctrl+Alt+R"};
    EXPECT_EQ(a, (HotKey::Combo{"custom-15-6144", 15, kCtrlAlt, "something else"}));
    EXPECT_NE(a, (HotKey::Combo{"ctrl-opt-r", 15, 0x1000, "Ctrl+Alt+R"}));
    EXPECT_NE(a, (HotKey::Combo{"ctrl-opt-r", 11, kCtrlAlt, "Ctrl+Alt+R"}));
}

// The desktop's shortcuts as a user has them: GNOME settings through gsettings (kept in a
// key file in the test's private home) and KDE's shortcut file.
struct SystemConflictTest : testing::Test {
    void SetUp() override { qputenv("GSETTINGS_BACKEND", "keyfile"); }
    void TearDown() override {
        // gsettings is a child process and inherits the variable from SetUp, so the reset has to
        // come before it is unset. The other way round, it would act on the session's usual
        // settings.
        QProcess::execute("gsettings", {"reset-recursively", "org.gnome.desktop.wm.keybindings"});
        QFile::remove(kdeFile());
        qunsetenv("GSETTINGS_BACKEND");
    }
    static QString kdeFile() { return platform::Folders::config() + "/kglobalshortcutsrc"; }
    static void gnome(const QString& key, const QString& value) {
        // A failed assertion returns from this helper only; the calling test is marked as failed
        // but runs on.
        ASSERT_EQ(QProcess::execute("gsettings", {"set", "org.gnome.desktop.wm.keybindings", key, value}), 0);
    }
};

TEST_F(SystemConflictTest, GnomeBindingsConflictWhenEnabled) {
    const HotKey::Combo read = ShortcutStore::combo(ShortcutAction::read);
    const HotKey::Combo bold = ShortcutStore::combo(ShortcutAction::bold);
    EXPECT_FALSE(ShortcutStore::usedBySystem(read));
    // Shipped with GNOME: Ctrl+Alt+Escape, Super+H, Shift+Super and the key above Tab.
    EXPECT_TRUE(ShortcutStore::usedBySystem({"custom-53-6144", 53, kCtrlAlt, "Ctrl+Alt+Esc"}));
    EXPECT_TRUE(ShortcutStore::usedBySystem({"custom-4-256", 4, 0x100, "Super+H"}));
    EXPECT_TRUE(ShortcutStore::usedBySystem({"custom-50-768", 50, 0x300, "Shift+Super+`"}));
    // The modifiers must match exactly: Super+H is taken, but with Control added, 0x1000 + 0x100 =
    // 0x1100, it is free.
    EXPECT_FALSE(ShortcutStore::usedBySystem({"custom-4-4352", 4, 0x1100, "Ctrl+Super+H"}));

    gnome("close", "['<Alt>F4', '<Control><Alt>r']");
    gnome("cycle-panels", "['<Hyper><Control><Alt>b']");  // a modifier outside the four
    EXPECT_TRUE(ShortcutStore::usedBySystem(read));
    EXPECT_TRUE(ShortcutStore::usedBySystem(bold));

    // An empty array has no element to show its type, so GVariant text needs the @as prefix. The
    // combination becoming free again shows that the settings are not read just once per process.
    gnome("close", "@as []");
    EXPECT_FALSE(ShortcutStore::usedBySystem(read));
}

TEST_F(SystemConflictTest, KdeShortcutsConflictWhenActive) {
    // The active shortcuts stand before the first comma and the default after it. Ctrl+Alt+F is
    // the second active one, so it conflicts; Ctrl+Alt+C is a mere default whose active field says
    // none, so it does not. The doubled backslash puts a backslash and a t into the file, not a
    // tab character.
    writeFile(kdeFile(),
              "[kwin]\n_k_friendly_name=KWin\n"
              "Window Close=Alt+F4\\tCtrl+Alt+F,Alt+F4,Close Window\n"  // a tab as KDE writes it
              "Expose=none,Ctrl+Alt+C,Toggle Present Windows\n");
    EXPECT_TRUE(ShortcutStore::usedBySystem(ShortcutStore::combo(ShortcutAction::follow)));
    EXPECT_FALSE(ShortcutStore::usedBySystem(ShortcutStore::combo(ShortcutAction::continueListening)));
}

}  // namespace

/*
 * Checks how desktop shortcuts become pairs of a virtual key code and modifier bits. Two tests
 * feed fixed text to the parsers for gsettings listings and KDE's shortcut file and compare the
 * whole result, order included. The fixture then sets up a private GNOME schema, so that enabled()
 * can be checked against settings changed with the gsettings tool. It works through environment
 * variables of this process, which have to be taken back after the test.
 */
#include "platform/SystemShortcuts.h"

#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

#include "support/TestFiles.h"

namespace {

using platform::SystemShortcuts;
using Shortcuts = std::vector<SystemShortcuts::Shortcut>;

// Separate bits, combined with |: Shift, Option and Control together are 0x200 + 0x800 + 0x1000 =
// 0x1A00.
constexpr std::uint32_t kCommand = 0x100, kShift = 0x200, kOption = 0x800, kControl = 0x1000;

TEST(SystemShortcutsTest, GsettingsKeyBindingsThatAreSetAndNameAKey) {
    const QString listing =
        "org.gnome.desktop.wm.keybindings close ['<Alt>F4']\n"
        "org.gnome.desktop.wm.keybindings lower @as []\n"
        "org.gnome.desktop.wm.keybindings switch-windows ['<Super>Tab', '<Alt>Tab']\n"
        "org.gnome.desktop.wm.keybindings panel-run-dialog ['<Alt>F2', 'disabled']\n"
        "org.gnome.desktop.wm.keybindings cycle-panels-backward ['<Shift><Control><Alt>Escape']\n"
        "org.gnome.desktop.wm.keybindings switch-group-backward ['<Shift><Super>Above_Tab', '<Shift><Alt>Above_Tab']\n"
        "org.gnome.settings-daemon.plugins.media-keys terminal '<Primary><Alt>t'\n"
        "org.gnome.settings-daemon.plugins.media-keys logout ''\n"
        "org.gnome.mutter.keybindings toggle-tiled-left ['<Super>Left']\n"
        "org.gnome.shell.keybindings screenshot ['<Shift>Print']\n"
        "org.gnome.desktop.wm.preferences button-layout 'appmenu:close'\n"
        "org.gnome.desktop.interface some-letter '<Control>a'\n";
    // Results follow the listing, and a line with two bindings gives two entries. Empty lists,
    // empty strings and 'disabled' give none, nor does Print. <Primary> counts as Control, and
    // Above_Tab becomes 50, the code of the grave key. The last two lines are left out because of
    // their schemas: '<Control>a' would be a valid binding, but org.gnome.desktop.interface holds
    // no key bindings.
    EXPECT_EQ(SystemShortcuts::fromGsettings(listing), (Shortcuts{{118, kOption},
                                                                  {48, kCommand},
                                                                  {48, kOption},
                                                                  {120, kOption},
                                                                  {53, kShift | kControl | kOption},
                                                                  {50, kShift | kCommand},
                                                                  {50, kShift | kOption},
                                                                  {17, kControl | kOption},
                                                                  {123, kCommand}}));
}

TEST(SystemShortcutsTest, KdeActiveShortcutsOnly) {
    const QString file =
        "[kwin]\n"
        "_k_friendly_name=KWin\n"
        "Window Close=Alt+F4\tCtrl+Alt+F,Alt+F4,Close Window\n"
        "Expose=none,Ctrl+F9,Toggle Present Windows\n"
        "Walk Through Windows=Alt+Tab\\tMeta+Tab,Alt+Tab,Walk Through Windows\n"  // the tab as KDE writes it
        "Walk Through Windows (Reverse)=Alt+Shift+Backtab,Alt+Shift+Backtab,Walk Through Windows (Reverse)\n"
        "\n"
        "[org.kde.konsole.desktop]\n"
        "NewTab=Meta+Ctrl++,none,New Tab\n"
        "Launch=Meta+Esc,none,Launch\n"
        "Shot=Print,Print,Take a screenshot\n";
    // A value reads "active,default,label", and just the first field counts: Expose has the
    // default Ctrl+F9 but is "none", so it gives nothing. Several active shortcuts are split at a
    // tab, whether a real one or written as \t. In "Meta+Ctrl++" the last plus is the key itself,
    // giving code 24, and Backtab is Tab, code 48, with its Shift kept.
    EXPECT_EQ(SystemShortcuts::fromKdeConfig(file), (Shortcuts{{118, kOption},
                                                               {3, kControl | kOption},
                                                               {48, kOption},
                                                               {48, kCommand},
                                                               {48, kOption | kShift},
                                                               {24, kCommand | kControl},
                                                               {53, kCommand}}));
}

// The user's own GNOME shortcuts live in relocatable settings objects. The machine has no GNOME
// settings daemon, so its two schemas come from here; gsettings keeps the values in a key file
// in the test's private home.
const char* const kMediaKeysSchemas = R"XML(<schemalist>
  <schema id="org.gnome.settings-daemon.plugins.media-keys" path="/org/gnome/settings-daemon/plugins/media-keys/">
    <key name="custom-keybindings" type="as"><default>[]</default></key>
    <key name="screensaver" type="as"><default>['&lt;Super&gt;l']</default></key>
  </schema>
  <schema id="org.gnome.settings-daemon.plugins.media-keys.custom-keybinding">
    <key name="name" type="s"><default>''</default></key>
    <key name="command" type="s"><default>''</default></key>
    <key name="binding" type="s"><default>''</default></key>
  </schema>
</schemalist>
)XML";

// Gives a test its own compiled schemas and a key file for the values, so the outcome does not
// depend on an installed GNOME.
struct DesktopSettingsTest : testing::Test {
    QTemporaryDir schemas;

    void SetUp() override {
        writeFile(schemas.path() + "/media-keys.gschema.xml", kMediaKeysSchemas);
        // GSettings loads the compiled form, not the XML. If this fails, gtest skips the test body
        // but still runs TearDown.
        ASSERT_EQ(QProcess::execute("glib-compile-schemas", {schemas.path()}), 0);
        // Set in this process and inherited by the gsettings commands it starts, so that both
        // sides see the same schemas and values.
        qputenv("GSETTINGS_SCHEMA_DIR", schemas.path().toUtf8());
        qputenv("GSETTINGS_BACKEND", "keyfile");
    }
    void TearDown() override {
        // Has to come before the variables are unset: without the schema folder gsettings would
        // not know this schema.
        QProcess::execute("gsettings", {"reset-recursively", "org.gnome.settings-daemon.plugins.media-keys"});
        qunsetenv("GSETTINGS_SCHEMA_DIR");
        qunsetenv("GSETTINGS_BACKEND");
    }
    static bool has(const SystemShortcuts::Shortcut& s) {
        // Asks afresh on each call, so a change made with gsettings in between is seen.
        const auto all = SystemShortcuts::enabled();
        return std::find(all.begin(), all.end(), s) != all.end();
    }
};

TEST_F(DesktopSettingsTest, ReadsShippedAndCustomGnomeShortcuts) {
    const QString path = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/";
    // A relocatable schema has no path of its own, so gsettings needs it as "schema:path", with
    // the slash at the end of the path.
    const QString custom = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:" + path;
    const SystemShortcuts::Shortcut ctrlAltR{15, kControl | kOption};
    EXPECT_TRUE(has({53, kControl | kOption}));  // the window manager's Ctrl+Alt+Escape
    EXPECT_TRUE(has({37, kCommand}));            // Super+L from the media keys
    EXPECT_FALSE(has(ctrlAltR));

    ASSERT_EQ(QProcess::execute("gsettings", {"set", custom, "binding", "<Control><Alt>r"}), 0);
    EXPECT_FALSE(has(ctrlAltR)) << "a binding outside the list of custom shortcuts is not in use";
    // The list takes an array of paths in GVariant text form, here ['/org/gnome/.../custom0/'].
    // With the path listed, the binding set above comes into use.
    ASSERT_EQ(QProcess::execute("gsettings", {"set", "org.gnome.settings-daemon.plugins.media-keys",
                                              "custom-keybindings", "['" + path + "']"}),
              0);
    EXPECT_TRUE(has(ctrlAltR));
    // The path stays in the list while its binding falls back to the empty default, so this also
    // covers a listed shortcut without a key. TearDown resets the list.
    QProcess::execute("gsettings", {"reset", custom, "binding"});
    EXPECT_FALSE(has(ctrlAltR));
}

}  // namespace

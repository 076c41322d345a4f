#include "platform/SystemShortcuts.h"

#include <gtest/gtest.h>

namespace {

using platform::SystemShortcuts;
using Shortcuts = std::vector<SystemShortcuts::Shortcut>;

constexpr std::uint32_t kCommand = 0x100, kShift = 0x200, kOption = 0x800, kControl = 0x1000;

TEST(SystemShortcutsTest, GsettingsKeyBindingsThatAreSetAndNameAKey) {
    const QString listing =
        "org.gnome.desktop.wm.keybindings close ['<Alt>F4']\n"
        "org.gnome.desktop.wm.keybindings lower @as []\n"
        "org.gnome.desktop.wm.keybindings switch-windows ['<Super>Tab', '<Alt>Tab']\n"
        "org.gnome.desktop.wm.keybindings panel-run-dialog ['<Alt>F2', 'disabled']\n"
        "org.gnome.desktop.wm.keybindings cycle-panels-backward ['<Shift><Control><Alt>Escape']\n"
        "org.gnome.settings-daemon.plugins.media-keys terminal '<Primary><Alt>t'\n"
        "org.gnome.settings-daemon.plugins.media-keys logout ''\n"
        "org.gnome.mutter.keybindings toggle-tiled-left ['<Super>Left']\n"
        "org.gnome.shell.keybindings screenshot ['<Shift>Print']\n"
        "org.gnome.desktop.wm.preferences button-layout 'appmenu:close'\n"
        "org.gnome.desktop.interface some-letter '<Control>a'\n";
    EXPECT_EQ(SystemShortcuts::fromGsettings(listing),
              (Shortcuts{{118, kOption}, {48, kCommand}, {48, kOption}, {120, kOption},
                         {53, kShift | kControl | kOption}, {17, kControl | kOption}, {123, kCommand}}));
}

TEST(SystemShortcutsTest, KdeActiveShortcutsOnly) {
    const QString file =
        "[kwin]\n"
        "_k_friendly_name=KWin\n"
        "Window Close=Alt+F4\tCtrl+Alt+F,Alt+F4,Close Window\n"
        "Expose=none,Ctrl+F9,Toggle Present Windows\n"
        "\n"
        "[org.kde.konsole.desktop]\n"
        "NewTab=Meta+Ctrl++,none,New Tab\n"
        "Launch=Meta+Esc,none,Launch\n"
        "Shot=Print,Print,Take a screenshot\n";
    EXPECT_EQ(SystemShortcuts::fromKdeConfig(file),
              (Shortcuts{{118, kOption}, {3, kControl | kOption}, {24, kCommand | kControl}, {53, kCommand}}));
}

}  // namespace

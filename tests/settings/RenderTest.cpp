// Pictures of the settings window's tabs, light and dark, for people to look at (build/png/);
// each must show the window on screen in its look.
#include <QWindow>
#include <gtest/gtest.h>

#include "support/EventLoop.h"
#include "app/Png.h"
#include "platform/WindowLook.h"
#include "settings/SettingsWindowController.h"

namespace {

void picture(const QString& tab, const QString& name) {
    SettingsWindowController& controller = SettingsWindowController::shared();
    controller.show(tab);
    QWidget* window = controller.window();
    spinUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); });
    for (const auto look : {platform::Look::light, platform::Look::dark}) {
        window->setPalette(platform::WindowLook::palette(look));
        const QString file = name + (platform::isDark(look) ? "-dark" : "-light");
        const Picture shot = writePng(window, file);
        EXPECT_TRUE(drawnIn(shot, platform::isDark(look)))
            << file.toStdString() << " shows " << mainColour(shot).name().toStdString();
    }
    window->close();
}

}  // namespace

TEST(Render, SettingsGeneral) { picture("General", "settings-general"); }
TEST(Render, SettingsVoice) { picture("Voice", "settings-voice"); }
TEST(Render, SettingsBoldView) { picture("Bold view", "settings-bold-view"); }
TEST(Render, SettingsShortcuts) { picture("Shortcuts", "settings-shortcuts"); }
TEST(Render, SettingsUpdates) { picture("Updates", "settings-updates"); }

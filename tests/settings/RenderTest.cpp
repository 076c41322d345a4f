// Pictures of the settings window's tabs, light and dark, for people to look at (build/png/);
// each must show the window on screen in its look.
#include <QWindow>
#include <gtest/gtest.h>

#include "platform/FakePortal.h"
#include "settings/SettingsWindowController.h"
#include "support/EventLoop.h"
#include "support/Png.h"

namespace {

// Whether the picture shows the widget dark at its point.
bool darkAt(const Picture& picture, const QWidget* window, const QWidget* widget, QPoint at) {
    const double pixels = picture.window.width() / double(window->frameGeometry().width());
    const QPoint client = window->geometry().topLeft() - window->frameGeometry().topLeft();
    const QPoint shown = picture.window.topLeft() + (client + widget->mapTo(window, at)) * pixels;
    return QColor(picture.image.pixel(shown)).lightness() < 128;
}

// The window in each look of the desktop, as the settings portal tells it: a palette set on the
// window alone left the parts that follow the desktop themselves (the Bold view preview) light.
void picture(const QString& tab, const QString& name) {
    FakePortal portal;
    SettingsWindowController& controller = SettingsWindowController::shared();
    controller.show(tab);
    QWidget* window = controller.window();
    spinUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); });
    for (const auto look : {platform::Look::light, platform::Look::dark}) {
        portal.set("color-scheme", platform::isDark(look) ? 1 : 0);
        const QString file = name + (platform::isDark(look) ? "-dark" : "-light");
        const Picture shot = writePng(window, file);
        EXPECT_TRUE(drawnIn(shot, platform::isDark(look)))
            << file.toStdString() << " shows " << mainColour(shot).name().toStdString();
        // The Bold view preview's colours match the desktop's look ("Match my desktop").
        for (const QWidget* preview : window->findChildren<QWidget*>()) {
            if (!preview->isVisible() || !preview->accessibleName().startsWith("Preview: ")) continue;
            EXPECT_EQ(darkAt(shot, window, preview, {6, preview->height() / 2}), platform::isDark(look))
                << file.toStdString() << ": the preview's paper";
        }
    }
    window->close();
}

}  // namespace

TEST(Render, SettingsGeneral) { picture("General", "settings-general"); }
TEST(Render, SettingsVoice) { picture("Voice", "settings-voice"); }
TEST(Render, SettingsBoldView) { picture("Bold view", "settings-bold-view"); }
TEST(Render, SettingsShortcuts) { picture("Shortcuts", "settings-shortcuts"); }
TEST(Render, SettingsUpdates) { picture("Updates", "settings-updates"); }

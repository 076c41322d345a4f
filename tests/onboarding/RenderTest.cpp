// Pictures of the What's New and Acknowledgements windows, light and dark, for people to look at
// (build/png/); each must show the window on screen in its look.
#include <QWindow>
#include <gtest/gtest.h>

#include "onboarding/InfoWindowController.h"
#include "platform/WindowLook.h"
#include "support/EventLoop.h"
#include "support/Png.h"

namespace {

void picture(WindowController& controller, const QString& name) {
    controller.show();
    spinUntil([&] { return controller.window()->windowHandle() && controller.window()->windowHandle()->isExposed(); });
    for (const auto look : {platform::Look::light, platform::Look::dark}) {
        controller.window()->setPalette(platform::WindowLook::palette(look));
        const QString file = name + (platform::isDark(look) ? "-dark" : "-light");
        const Picture shot = writePng(controller.window(), file);
        EXPECT_TRUE(drawnIn(shot, platform::isDark(look)))
            << file.toStdString() << " shows " << mainColour(shot).name().toStdString();
    }
    controller.window()->close();
}

}  // namespace

TEST(Render, WhatsNewWindow) { picture(WhatsNewWindowController::shared(), "whats-new"); }

TEST(Render, AcknowledgementsWindowWithARowOpen) {
    AcknowledgementsWindowController& controller = AcknowledgementsWindowController::shared();
    // The row is opened before the window shows, so both pictures have it open.
    for (AcknowledgementPartView* row : controller.view()->rows())
        if (row->part().name == "ICU") row->button()->click();
    picture(controller, "acknowledgements");
}

// Pictures of the update windows, light and dark, for people to look at (build/png/).
#include <QFile>
#include <QWindow>
#include <gtest/gtest.h>

#include "platform/UpdateWindow.h"
#include "platform/WindowLook.h"
#include "support/EventLoop.h"
#include "support/Png.h"

TEST(Render, UpdateWindows) {
    platform::UpdateWindow window;
    // Waits until the window is exposed, then saves one picture per look under the given name,
    // such as "update-available-light" and "update-available-dark". The palette is set directly,
    // so the pictures do not depend on the desktop's own scheme.
    const auto picture = [&](const QString& name) {
        spinUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); });
        for (const auto look : {platform::Look::light, platform::Look::dark}) {
            window.setPalette(platform::WindowLook::palette(look));
            const QString file = name + (platform::isDark(look) ? "-dark" : "-light");
            writePng(&window, file);
            EXPECT_TRUE(QFile::exists(pngFolder() + "/" + file + ".png"));
        }
    };
    // One window serves all three messages, so the later pictures also show that nothing of the
    // offer, such as its list of changes, is left behind by the calls to tell.
    window.offer("A new version of Quorvane is available.", "Quorvane 0.2 is ready to install. You have 0.1.",
                 "<ul><li>Two new voices.</li><li>Bold view remembers its size per screen.</li></ul>");
    picture("update-available");
    window.tell("You're up to date.", "Quorvane 0.1 is the newest version.");
    picture("update-up-to-date");
    window.tell("The update couldn't be verified.", "It was not installed. Nothing was changed.");
    picture("update-bad-signature");
}

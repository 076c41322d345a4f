/*
 * Opens and closes the program's settings, welcome and What's New windows by passing each request
 * to that window's own controller, and keeps no state itself.
 */
#include "app/Windows.h"

#include "onboarding/InfoWindowController.h"
#include "onboarding/WelcomeWindowController.h"
#include "settings/SettingsWindowController.h"

namespace {

class OwnWindows final : public Windows {
public:
    void showSettings(const std::optional<QString>& tab) override { SettingsWindowController::shared().show(tab); }
    void showWelcome() override { WelcomeWindowController::shared().show(); }
    void showWhatsNew() override { WhatsNewWindowController::shared().show(); }
    void close() override {
        SettingsWindowController::shared().window()->close();
        WelcomeWindowController::shared().window()->close();
        WhatsNewWindowController::closeIfMade();
    }
};

}  // namespace

Windows& Windows::shared() {
    // Made on the first call and kept until the program exits, so the returned reference stays
    // valid.
    static OwnWindows windows;
    return windows;
}

/*
 * Puts the release notes view in a window that shared() builds on its first call and never
 * deletes; the constructor sets made, so made can be tested without building anything.
 */
#include "onboarding/WhatsNewWindowController.h"

#include "platform/Bundle.h"

bool WhatsNewWindowController::made = false;

WhatsNewWindowController& WhatsNewWindowController::shared() {
    static WhatsNewWindowController* controller =
        new WhatsNewWindowController(new WhatsNewView(ReleaseNote::load(platform::Bundle::path())));
    return *controller;
}

WhatsNewWindowController::WhatsNewWindowController(WhatsNewView* view)
    : WindowController(view, "What's new in Quorvane", QSize(480, 340), QSize(380, 220)), view_(view) {
    made = true;
}

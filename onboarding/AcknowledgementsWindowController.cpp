/*
 * Builds the window on the first call of shared and returns that same one afterwards. The
 * constructor sets made, so testing it never loads the notices.
 */
#include "onboarding/AcknowledgementsWindowController.h"

#include "platform/Bundle.h"

bool AcknowledgementsWindowController::made = false;

AcknowledgementsWindowController& AcknowledgementsWindowController::shared() {
    static AcknowledgementsWindowController* controller =
        new AcknowledgementsWindowController(new AcknowledgementsView(AcknowledgementPart::load(platform::Bundle::path())));
    return *controller;
}

AcknowledgementsWindowController::AcknowledgementsWindowController(AcknowledgementsView* view)
    : WindowController(view, "Acknowledgements", QSize(680, 620), QSize(640, 360)), view_(view) {
    made = true;
}

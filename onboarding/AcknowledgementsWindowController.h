#pragma once
// The Acknowledgements window: the bundle's open-source notices, read once when the window is first made.
#include "onboarding/AcknowledgementsView.h"
#include "window_kit/WindowController.h"

class AcknowledgementsWindowController : public WindowController {
public:
    static AcknowledgementsWindowController& shared();
    // Whether the window has been made in this process (the delegate avoids making it just to look).
    static bool made;

    AcknowledgementsView* view() const { return view_; }

private:
    explicit AcknowledgementsWindowController(AcknowledgementsView* view);

    AcknowledgementsView* view_;
};

#pragma once
// The What's New window: the bundle's release notes, read once when the window is first made.
#include "onboarding/WhatsNewView.h"
#include "window_kit/WindowController.h"

class WhatsNewWindowController : public WindowController {
public:
    static WhatsNewWindowController& shared();
    // Whether the window has been made in this process (the delegate avoids making it just to close it).
    static bool made;

    WhatsNewView* view() const { return view_; }

private:
    explicit WhatsNewWindowController(WhatsNewView* view);

    WhatsNewView* view_;
};

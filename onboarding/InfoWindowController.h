#pragma once
// The two information windows: What's New (the bundle's release notes) and Acknowledgements (its
// open-source notices), each read once, when its window is first made.
#include "onboarding/AcknowledgementsView.h"
#include "onboarding/WhatsNewView.h"
#include "window_kit/WindowController.h"

template <typename View>
class InfoWindowController : public WindowController {
public:
    // The window, made with its view on first use.
    static InfoWindowController& shared();
    // Closes the window when it has been made; it is not made just to be closed.
    static void closeIfMade();

    View* view() const { return view_; }

private:
    InfoWindowController(View* view, const QString& title, QSize size, QSize minimum)
        : WindowController(view, title, size, minimum), view_(view) {}
    static InfoWindowController* make();

    static InfoWindowController* made_;
    View* view_;
};

using WhatsNewWindowController = InfoWindowController<WhatsNewView>;
using AcknowledgementsWindowController = InfoWindowController<AcknowledgementsView>;

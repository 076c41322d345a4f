#include "onboarding/InfoWindowController.h"

#include "platform/Bundle.h"

template <>
WhatsNewWindowController* WhatsNewWindowController::make() {
    return new WhatsNewWindowController(new WhatsNewView(ReleaseNote::load(platform::Bundle::path())),
                                        "What's new in Quorvane", QSize(480, 340), QSize(380, 220));
}

template <>
AcknowledgementsWindowController* AcknowledgementsWindowController::make() {
    return new AcknowledgementsWindowController(
        new AcknowledgementsView(AcknowledgementPart::load(platform::Bundle::path())), "Acknowledgements",
        QSize(680, 620), QSize(640, 360));
}

template <typename View>
InfoWindowController<View>* InfoWindowController<View>::made_ = nullptr;

template <typename View>
InfoWindowController<View>& InfoWindowController<View>::shared() {
    if (!made_) made_ = make();
    return *made_;
}

template <typename View>
void InfoWindowController<View>::closeIfMade() {
    if (made_) made_->window()->close();
}

template class InfoWindowController<WhatsNewView>;
template class InfoWindowController<AcknowledgementsView>;

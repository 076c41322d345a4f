#pragma once
// The accessibility interface (AT-SPI2 on Linux): trust, and what the focused application shows.
// No call holds the caller longer than the messaging timeout, also when an application or the
// accessibility bus itself does not answer.
#include <QString>
#include <optional>

#include "platform/Workspace.h"

namespace platform {

class Accessibility {
public:
    static constexpr double messagingTimeout = 0.4;

    static Accessibility& shared();

    virtual ~Accessibility() = default;
    // Trusted means the accessibility bus is enabled, so applications expose their contents.
    virtual bool isProcessTrusted() = 0;
    // Enables the bus. Applications started before that expose nothing until they restart.
    virtual void promptForTrust() = 0;
    // The selected text of the focused element of the front application's active window, as the
    // application reports it; none when nothing is focused, the element has no text or no answer came.
    virtual std::optional<QString> focusedSelectedText() = 0;
    // The title of the application's focused window; none when it cannot be found.
    virtual std::optional<QString> focusedWindowTitle(const RunningApplication& app) = 0;
};

}  // namespace platform

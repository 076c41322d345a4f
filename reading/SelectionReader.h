#pragma once
// Fetches the text selected in the front application: through the accessibility interface, or by
// a synthetic copy with the user's clipboard saved and put back (in a terminal, where Ctrl+C
// would interrupt the running program, from the terminal's own PRIMARY selection instead).
#include <QString>
#include <functional>
#include <optional>

namespace platform {
class Accessibility;
class KeyEvents;
class Pasteboard;
class Workspace;
}  // namespace platform

namespace SelectionReader {

using Completion = std::function<void(std::optional<QString>)>;

// Main thread only. The completion runs exactly once, on the main thread.
void readSelection(Completion completion);

// The platform services a capture reaches.
struct Services {
    platform::Workspace* workspace = nullptr;
    platform::Accessibility* accessibility = nullptr;
    platform::KeyEvents* keyEvents = nullptr;
    platform::Pasteboard* pasteboard = nullptr;  // the general pasteboard
    platform::Pasteboard* primary = nullptr;     // the PRIMARY selection (the find pasteboard)
};
// Tests hand in doubles; none (and until then) means the system's own services.
void useServices(std::optional<Services> services);

}  // namespace SelectionReader

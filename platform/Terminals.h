#pragma once
// Terminal emulators, where Ctrl+C interrupts the running program instead of copying.
#include "platform/Workspace.h"

namespace platform::Terminals {

// Known by its window class or executable name (xterm, GNOME Terminal, Konsole, Alacritty and
// the like), or by a pseudo-terminal that the process holds open, as every terminal does.
bool isTerminal(const RunningApplication& app);

}  // namespace platform::Terminals

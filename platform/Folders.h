#pragma once
// The standard folders, mapped to the XDG base directories.
#include <QString>

namespace platform {

struct Folders {
    static QString home();
    // "Library/Logs": $XDG_STATE_HOME, default ~/.local/state.
    static QString logs();
    // "Application Support": $XDG_DATA_HOME, default ~/.local/share.
    static QString applicationSupport();
    // Where preferences live: $XDG_CONFIG_HOME, default ~/.config.
    static QString config();
};

}  // namespace platform

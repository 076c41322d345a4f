#pragma once
// The desktop's own enabled global shortcuts: GNOME's key-binding settings (read through
// gsettings) and KDE's kglobalshortcutsrc. Each comes back in the portable form that
// GlobalHotKeys takes (virtual key code, Command/Shift/Option/Control mask); shortcuts whose
// key has no counterpart, disabled ones and unreadable sources are left out.
#include <QString>
#include <cstdint>
#include <vector>

namespace platform {

class SystemShortcuts {
public:
    struct Shortcut {
        std::uint32_t keyCode = 0;
        std::uint32_t modifiers = 0;
        bool operator==(const Shortcut&) const = default;
    };

    // Both sources, read afresh on every call.
    static std::vector<Shortcut> enabled();

    // The key-binding lines of `gsettings list-recursively` ("schema key value").
    static std::vector<Shortcut> fromGsettings(const QString& listing);
    // The text of a kglobalshortcutsrc file.
    static std::vector<Shortcut> fromKdeConfig(const QString& text);
};

}  // namespace platform

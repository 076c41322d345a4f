#pragma once
// System-wide hot keys on X11: passive key grabs on the root window, one for each Num Lock /
// Caps Lock state, with the presses picked out of Qt's native event stream.
//
// Combinations are given as the portable values the shortcut store keeps: a virtual key code
// (the position of the key on an ANSI keyboard) and a modifier mask of Command 0x100,
// Shift 0x200, Option 0x800 and Control 0x1000. Option is Alt and Command is Super here.
#include <cstdint>
#include <functional>
#include <optional>

namespace platform {

class GlobalHotKeys {
public:
    // The bits of a modifier mask.
    static constexpr std::uint32_t kCommand = 0x100, kShift = 0x200, kOption = 0x800, kControl = 0x1000;

    // Statuses besides 0 (registered) and a positive X error code (10, BadAccess: another
    // client holds the combination).
    static constexpr int kNoDisplay = -1;          // not running on an X11 display
    static constexpr int kUnknownKey = -2;         // the virtual key code names no X11 key
    static constexpr int kHeldByThisProcess = -3;  // another hot key of ours has the combination

    // One registered combination, as grabbed.
    struct Ref {
        std::uint8_t keycode = 0;
        std::uint16_t modifiers = 0;
    };

    struct Registration {
        int status = 0;
        std::optional<Ref> ref;  // present exactly when status is 0
    };

    // Grabs the combination for the hot key of the given number; presses of it then run the
    // number's action.
    static Registration registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t number);
    static void unregisterHotKey(Ref ref);

    // What a press of the hot key of this number runs: on the main queue, after the key event
    // has been handled. Setting it again for the same number replaces it; it stays for the
    // process's life, registered or not.
    static void setAction(std::uint32_t number, std::function<void()> onPress);

    // The X11 keycode of a virtual key code and back; empty for keys without a counterpart.
    static std::optional<std::uint8_t> x11Keycode(std::uint32_t keyCode);
    static std::optional<std::uint32_t> virtualKeyCode(std::uint32_t x11Keycode);
};

}  // namespace platform

#pragma once
// Synthetic key events and the keyboard's modifier state, in the portable modifier mask.
#include <cstdint>
#include <functional>

namespace platform {

class KeyEvents {
public:
    // Modifier flags of the portable mask (the stored form of shortcuts).
    static constexpr std::uint32_t shift = 0x20000;
    static constexpr std::uint32_t control = 0x40000;
    static constexpr std::uint32_t option = 0x80000;    // Alt
    static constexpr std::uint32_t command = 0x100000;  // Super

    // The X11 keyboard through XTest on a connection of its own.
    static KeyEvents& shared();

    virtual ~KeyEvents() = default;
    // The modifiers held now, as flags of the mask above (Caps Lock and Num Lock are not among them).
    virtual std::uint32_t modifierFlags() = 0;
    // Posts the platform's copy chord (Control+C) as key-down and key-up events, with no other
    // modifier even while the user still holds one.
    virtual void postCopyChord() = 0;
    // Tells, on the main thread, when the application of the window has read the keys posted so
    // far: it answers a ping sent after them (an application that hangs answers once it goes on).
    // False at once for a window that takes no pings, and at the limit when no answer came.
    virtual void whenKeysTaken(std::uint32_t window, double limitSeconds, std::function<void(bool)> done) = 0;
};

// X11 modifier state bits to the portable flags.
std::uint32_t modifierFlagsFromX11(unsigned int state);

}  // namespace platform

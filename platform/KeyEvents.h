#pragma once
// Synthetic key events and the keyboard's modifier state, in the portable modifier mask.
#include <cstdint>

namespace platform {

class KeyEvents {
public:
    // Modifier flags of the portable mask (the stored form of shortcuts).
    static constexpr std::uint32_t shift = 0x20000;
    static constexpr std::uint32_t control = 0x40000;
    static constexpr std::uint32_t option = 0x80000;   // Alt
    static constexpr std::uint32_t command = 0x100000;  // Super

    // The X11 keyboard through XTest on a connection of its own.
    static KeyEvents& system();

    virtual ~KeyEvents() = default;
    // The modifiers held now, as flags of the mask above (Caps Lock and Num Lock are not among them).
    virtual std::uint32_t modifierFlags() = 0;
    // Posts the platform's copy chord (Control+C) as key-down and key-up events, with no other
    // modifier even while the user still holds one.
    virtual void postCopyChord() = 0;
};

// X11 modifier state bits to the portable flags.
std::uint32_t modifierFlagsFromX11(unsigned int state);

}  // namespace platform

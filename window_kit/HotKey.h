#pragma once
// One system-wide keyboard shortcut of a reading action, and the key combinations they use.
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/GlobalHotKeys.h"

// A key combination: a virtual key code and a modifier mask of Command 0x100, Shift 0x200,
// Option (Alt) 0x800 and Control 0x1000, with its display label ("Ctrl+Alt+R").
struct HotKeyCombo {
    QString id;
    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;
    QString label;

    // In words, for messages: "Ctrl + Alt + R".
    QString spelled() const;
    // The start of a label for the modifiers of the mask: "Ctrl+Alt+".
    static QString labelPrefix(std::uint32_t modifiers);

    // The key and the modifiers decide; id and label do not.
    bool operator==(const HotKeyCombo& other) const { return keyCode == other.keyCode && modifiers == other.modifiers; }
};

class HotKey {
public:
    using Combo = HotKeyCombo;

    // Presses of the combination run onPress on the main queue; a later hot key of the same
    // number takes over the number's callback.
    HotKey(std::uint32_t number, std::function<void()> onPress);
    ~HotKey();
    HotKey(const HotKey&) = delete;
    HotKey& operator=(const HotKey&) = delete;

    // Undoes the current registration, then registers the combination; returns isActive().
    // (register is a reserved word.)
    bool registerCombo(const Combo& combo);
    void unregister();

    // The combination last passed to registerCombo, kept after a failure and after unregister.
    const std::optional<Combo>& combo() const { return combo_; }
    bool isActive() const { return isActive_; }

private:
    std::uint32_t number_;
    std::optional<platform::GlobalHotKeys::Ref> ref_;
    std::optional<Combo> combo_;
    bool isActive_ = false;
};

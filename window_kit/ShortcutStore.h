#pragma once
// The four reading actions' shortcuts: the stored choice of each, its default, the recording
// of a new one from a key press, and the test against the desktop's own shortcuts.
#include <QString>
#include <array>
#include <optional>

#include "window_kit/HotKey.h"

class QKeyEvent;

enum class ShortcutAction : int { read, bold, follow, continueListening };

inline constexpr std::array<ShortcutAction, 4> kAllShortcutActions{
    ShortcutAction::read, ShortcutAction::bold, ShortcutAction::follow, ShortcutAction::continueListening};

// "read", "bold", "follow", "continue": the action's identity.
QString rawValue(ShortcutAction action);
// Exactly the four raw values name an action.
std::optional<ShortcutAction> shortcutAction(const QString& rawValue);

class ShortcutStore {
public:
    // The stored combination, or the action's default.
    static HotKey::Combo combo(ShortcutAction action);
    // The combination of a recorder's key press; none when its modifiers are not accepted
    // (Ctrl, or two of Alt, Shift and Super) or its key has no virtual key code.
    static std::optional<HotKey::Combo> combo(const QKeyEvent& event);
    // Stores the combination, or forgets the stored one when it is the action's default.
    static void set(const HotKey::Combo& combo, ShortcutAction action);
    static void restoreDefaults();
    // Whether an enabled shortcut of the desktop has the same key and modifiers.
    static bool usedBySystem(const HotKey::Combo& combo);
};

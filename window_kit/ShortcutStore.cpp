#include "window_kit/ShortcutStore.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QVariantMap>
#include <limits>

#include "platform/GlobalHotKeys.h"
#include "platform/SystemShortcuts.h"
#include "reading/Prefs.h"

namespace {

using platform::GlobalHotKeys;

constexpr std::uint32_t kDefaultModifiers = GlobalHotKeys::kControl | GlobalHotKeys::kOption;

Prefs::OptionalKey<QVariantMap> key(ShortcutAction action) { return Prefs::shortcut(rawValue(action)); }

HotKey::Combo defaultCombo(ShortcutAction action) {
    switch (action) {
    case ShortcutAction::read: return {"ctrl-opt-r", 15, kDefaultModifiers, "Ctrl+Alt+R"};
    case ShortcutAction::bold: return {"ctrl-opt-b", 11, kDefaultModifiers, "Ctrl+Alt+B"};
    case ShortcutAction::follow: return {"ctrl-opt-f", 3, kDefaultModifiers, "Ctrl+Alt+F"};
    case ShortcutAction::continueListening: return {"ctrl-opt-c", 8, kDefaultModifiers, "Ctrl+Alt+C"};
    }
    return {};
}

QString customId(std::uint32_t keyCode, std::uint32_t modifiers) {
    return "custom-" + QString::number(keyCode) + "-" + QString::number(modifiers);
}

// A stored integer that fits an unsigned 32-bit number.
std::optional<std::uint32_t> storedUInt32(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: break;
    default: return std::nullopt;
    }
    bool ok = false;
    const qulonglong n = v.toULongLong(&ok);
    if (!ok || v.toLongLong() < 0 || n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(n);
}

// Keys named by their place rather than their characters.
std::optional<QString> keyName(std::uint32_t keyCode) {
    switch (keyCode) {
    case 49: return QStringLiteral("Space");
    case 53: return QStringLiteral("Esc");
    case 36: return QStringLiteral("Return");
    case 48: return QStringLiteral("Tab");
    case 51: return QStringLiteral("Backspace");
    case 123: return QStringLiteral("←");
    case 124: return QStringLiteral("→");
    case 125: return QStringLiteral("↓");
    case 126: return QStringLiteral("↑");
    case 122: return QStringLiteral("F1");
    case 120: return QStringLiteral("F2");
    case 99: return QStringLiteral("F3");
    case 118: return QStringLiteral("F4");
    case 96: return QStringLiteral("F5");
    case 97: return QStringLiteral("F6");
    case 98: return QStringLiteral("F7");
    case 100: return QStringLiteral("F8");
    case 101: return QStringLiteral("F9");
    case 109: return QStringLiteral("F10");
    case 103: return QStringLiteral("F11");
    case 111: return QStringLiteral("F12");
    default: return std::nullopt;
    }
}

// What the key types (Shift applied, other modifiers not), upper-cased; its Qt name for keys
// that type nothing.
QString characters(const QKeyEvent& event) {
    const int k = event.key();
    if (k == 0 || k == Qt::Key_unknown) return QStringLiteral("?");
    if (k < Qt::Key_Escape) {
        const char32_t c = static_cast<char32_t>(k);
        return QString::fromUcs4(&c, 1).toUpper();
    }
    const QString name = QKeySequence(k).toString(QKeySequence::PortableText);
    return name.isEmpty() ? QStringLiteral("?") : name;
}

}  // namespace

QString rawValue(ShortcutAction action) {
    switch (action) {
    case ShortcutAction::read: return QStringLiteral("read");
    case ShortcutAction::bold: return QStringLiteral("bold");
    case ShortcutAction::follow: return QStringLiteral("follow");
    case ShortcutAction::continueListening: return QStringLiteral("continue");
    }
    return {};
}

std::optional<ShortcutAction> shortcutAction(const QString& raw) {
    for (ShortcutAction action : kAllShortcutActions)
        if (rawValue(action) == raw) return action;
    return std::nullopt;
}

HotKey::Combo ShortcutStore::combo(ShortcutAction action) {
    const std::optional<QVariantMap> stored = key(action)();
    if (!stored) return defaultCombo(action);
    const std::optional<std::uint32_t> keyCode = storedUInt32(stored->value("keyCode"));
    const std::optional<std::uint32_t> modifiers = storedUInt32(stored->value("modifiers"));
    const QVariant label = stored->value("label");
    if (!keyCode || !modifiers || label.typeId() != QMetaType::QString) return defaultCombo(action);
    return {customId(*keyCode, *modifiers), *keyCode, *modifiers, label.toString()};
}

std::optional<HotKey::Combo> ShortcutStore::combo(const QKeyEvent& event) {
    const Qt::KeyboardModifiers held = event.modifiers();
    const bool control = held & Qt::ControlModifier, option = held & Qt::AltModifier;
    const bool shift = held & Qt::ShiftModifier, command = held & Qt::MetaModifier;
    if (!control && int(option) + int(shift) + int(command) < 2) return std::nullopt;
    const std::optional<std::uint32_t> keyCode = platform::GlobalHotKeys::virtualKeyCode(event.nativeScanCode());
    if (!keyCode) return std::nullopt;
    const std::uint32_t modifiers = (control ? GlobalHotKeys::kControl : 0) | (option ? GlobalHotKeys::kOption : 0) |
                                    (shift ? GlobalHotKeys::kShift : 0) | (command ? GlobalHotKeys::kCommand : 0);
    const QString label = HotKey::Combo::labelPrefix(modifiers) + keyName(*keyCode).value_or(characters(event));
    return HotKey::Combo{customId(*keyCode, modifiers), *keyCode, modifiers, label};
}

void ShortcutStore::set(const HotKey::Combo& combo, ShortcutAction action) {
    if (combo.keyCode == defaultCombo(action).keyCode && combo.modifiers == kDefaultModifiers) {
        key(action).remove();
        return;
    }
    key(action).set(QVariantMap{{"keyCode", static_cast<qlonglong>(combo.keyCode)},
                                {"modifiers", static_cast<qlonglong>(combo.modifiers)},
                                {"label", combo.label}});
}

void ShortcutStore::restoreDefaults() {
    for (ShortcutAction action : kAllShortcutActions) key(action).remove();
}

bool ShortcutStore::usedBySystem(const HotKey::Combo& combo) {
    constexpr std::uint32_t kCompared =
        GlobalHotKeys::kCommand | GlobalHotKeys::kShift | GlobalHotKeys::kOption | GlobalHotKeys::kControl;
    for (const platform::SystemShortcuts::Shortcut& s : platform::SystemShortcuts::enabled())
        if (s.keyCode == combo.keyCode && ((s.modifiers ^ combo.modifiers) & kCompared) == 0) return true;
    return false;
}

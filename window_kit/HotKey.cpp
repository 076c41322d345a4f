#include "window_kit/HotKey.h"

#include <QStringList>

#include "reading/Log.h"

namespace {

using platform::GlobalHotKeys;

struct ModifierWord {
    std::uint32_t bit;
    const char* word;
};

// In the order labels and spelled forms list them.
constexpr ModifierWord kModifierWords[] = {{GlobalHotKeys::kControl, "Ctrl"},
                                           {GlobalHotKeys::kOption, "Alt"},
                                           {GlobalHotKeys::kShift, "Shift"},
                                           {GlobalHotKeys::kCommand, "Super"}};

}  // namespace

QString HotKeyCombo::labelPrefix(std::uint32_t modifiers) {
    QString prefix;
    for (const ModifierWord& m : kModifierWords)
        if (modifiers & m.bit) prefix += QString::fromLatin1(m.word) + '+';
    return prefix;
}

QString HotKeyCombo::spelled() const {
    QStringList words;
    for (const ModifierWord& m : kModifierWords)
        if (modifiers & m.bit) words << QString::fromLatin1(m.word);
    QString key = label;
    for (bool stripped = true; stripped;) {
        stripped = false;
        for (const ModifierWord& m : kModifierWords) {
            const QString prefix = QString::fromLatin1(m.word) + '+';
            if (key.startsWith(prefix)) {
                key = key.mid(prefix.size());
                stripped = true;
            }
        }
    }
    words << key;
    return words.join(QStringLiteral(" + "));
}

HotKey::HotKey(std::uint32_t number, std::function<void()> onPress) : number_(number) {
    platform::GlobalHotKeys::setAction(number, std::move(onPress));
}

HotKey::~HotKey() { unregister(); }

bool HotKey::registerCombo(const Combo& combo) {
    unregister();
    combo_ = combo;
    const auto registration = platform::GlobalHotKeys::registerHotKey(combo.keyCode, combo.modifiers, number_);
    ref_ = registration.ref;
    isActive_ = registration.status == 0;
    Log::write("shortcut " + combo.label + " register status " + QString::number(registration.status));
    return isActive_;
}

void HotKey::unregister() {
    if (ref_) {
        platform::GlobalHotKeys::unregisterHotKey(*ref_);
        ref_.reset();
    }
    isActive_ = false;
}

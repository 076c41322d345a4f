#pragma once
// Callbacks through which windows ask the application delegate to act without depending on it.
#include <QString>
#include <functional>
#include <utility>

enum class ShortcutAction : int;
struct HotKeyCombo;

// An optional callback: calling an empty one does nothing and gives the result type's empty value.
template <typename Signature>
class Hook;

template <typename R, typename... Args>
class Hook<R(Args...)> {
public:
    Hook& operator=(std::function<R(Args...)> fn) {
        fn_ = std::move(fn);
        return *this;
    }
    explicit operator bool() const { return static_cast<bool>(fn_); }
    R operator()(Args... args) const {
        if (!fn_) return R();
        return fn_(std::forward<Args>(args)...);
    }

private:
    std::function<R(Args...)> fn_;
};

// The delegate's answer to a recorded shortcut. The Shortcuts tab refuses the four shortcuts'
// clashes among themselves before it asks; the delegate refuses what the desktop or another
// program holds, and stores what it accepts. An empty answer, as an unset hook gives, refuses:
// nothing was stored.
struct ShortcutAnswer {
    bool accepted = false;
    QString refusal = QStringLiteral("Quorvane is not ready.");  // the message to show when refused

    static ShortcutAnswer accept() { return {true, QString()}; }
    static ShortcutAnswer refuse(QString message) { return {false, std::move(message)}; }
};

class AppActions {
public:
    static AppActions& shared();

    Hook<void(const QString&)> playSample;
    // Registers the combination as a trial and stores it for the action when it is free.
    Hook<ShortcutAnswer(ShortcutAction, const HotKeyCombo&)> tryShortcut;
    Hook<void()> restoreShortcuts;
    Hook<void()> pauseShortcuts;
    Hook<void()> resumeShortcuts;
    Hook<void()> showWelcome;
    Hook<void()> openAccessibility;
    Hook<void()> showLogs;
};

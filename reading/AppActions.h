#pragma once
// Callbacks through which windows ask the application delegate to act without depending on it.
#include <QString>
#include <functional>
#include <optional>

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

class AppActions {
public:
    static AppActions& shared();

    Hook<void(const QString&)> playSample;
    // No text when the combination was accepted and saved, else the message to show.
    Hook<std::optional<QString>(ShortcutAction, const HotKeyCombo&)> tryShortcut;
    Hook<void()> restoreShortcuts;
    Hook<void()> pauseShortcuts;
    Hook<void()> resumeShortcuts;
    Hook<void()> showWelcome;
    Hook<void()> openAccessibility;
    Hook<void()> showLogs;
};

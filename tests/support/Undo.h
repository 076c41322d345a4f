#pragma once
// Changes a test makes to the process or to the shared session, undone when its scope ends
// whether its assertions held or not, so that one failure does not spread into the next tests.
#include <QByteArray>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <utility>

// Runs a step when the scope ends.
class Undo {
public:
    explicit Undo(std::function<void()> step) : step_(std::move(step)) {}
    ~Undo() { step_(); }
    Undo(const Undo&) = delete;
    Undo& operator=(const Undo&) = delete;

private:
    std::function<void()> step_;
};

// Sets an environment variable (unsets it given none) and gives it back what it held.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<QByteArray>& value)
        : name_(name), old_(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt) {
        value ? qputenv(name, *value) : qunsetenv(name);
    }
    ~ScopedEnv() { old_ ? qputenv(name_, *old_) : qunsetenv(name_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<QByteArray> old_;
};

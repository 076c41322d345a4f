#pragma once
// A value that a callback hands over later. The callback holds the state itself, so a test that
// stops waiting (a failed assertion, a limit) leaves nothing behind for a late call to write into.
#include <memory>
#include <utility>

#include "support/EventLoop.h"

template <typename T>
class Later {
public:
    // The callback that hands the value over.
    auto callback() const {
        return [state = state_](T value) {
            state->value = std::move(value);
            ++state->calls;
        };
    }
    // Lets queued work run until the value came or the limit passed; whether it came.
    bool wait(int limitMs = 5000) const {
        return spinUntil([state = state_] { return state->calls > 0; }, limitMs);
    }
    bool came() const { return state_->calls > 0; }
    int calls() const { return state_->calls; }
    const T& value() const { return state_->value; }

private:
    struct State {
        T value{};
        int calls = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

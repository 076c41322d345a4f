#pragma once
// A synthesis that may be stopped: asked between the model's layers, so that a read the person
// stopped frees the voice's thread within a layer rather than at the synthesis's end.
#include <functional>

#include "kokoro/Error.h"

namespace kokoro {

// True once the synthesis is no longer wanted; called on the synthesizing thread. An empty one
// is never asked.
using StopRequested = std::function<bool()>;

class Stopped : public Error {
public:
    Stopped() : Error("the synthesis was stopped") {}
};

inline void stopIfRequested(const StopRequested& stop) {
    if (stop && stop()) throw Stopped();
}

}  // namespace kokoro

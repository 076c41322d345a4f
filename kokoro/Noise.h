#pragma once
// Whether the harmonic source gets its random noise: zero makes a run deterministic.
namespace kokoro {

enum class Noise { random, zero };

}  // namespace kokoro

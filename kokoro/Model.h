#pragma once
// The Kokoro model: token ids, a style row and a speed to 24 kHz audio. Its weights load by
// name from a safetensors file in the layout of the published "kokoro-v1_0.safetensors".
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kokoro/Array.h"
#include "kokoro/Config.h"
#include "kokoro/Noise.h"
#include "kokoro/Stop.h"

namespace kokoro {

// What the stages of one synthesis produced, for checking the model against a reference.
struct Stages {
    Array bert;    // [T, albertHidden]
    Array dEn;     // [hidden, T]
    Array d;       // [T, hidden + style]
    Array durRaw;  // [T]
    std::vector<int64_t> predDur;
    Array tEn;        // [hidden, T]
    Array f0, n;      // [2F]
    Array harSource;  // [S]
};

class Model {
public:
    // Throws Error naming the file, or the first missing or mis-shaped tensor.
    Model(const Config& config, const std::string& weightsPath);
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // Every tensor the model takes, by name, with its shape.
    static std::vector<std::pair<std::string, std::vector<int64_t>>> weightShapes(const Config& config);

    const Config& config() const;

    // ids: with the pad 0 at both ends. style: one row of a voice pack (256 values: acoustic,
    // then prosody). Returns samplesPerFrame × Σ durations samples. Throws Stopped when `stop`
    // asks for it between two layers.
    std::vector<float> synthesize(const std::vector<int64_t>& ids, const std::vector<float>& style, float speed,
                                  Noise noise, Stages* stages = nullptr, const StopRequested& stop = {}) const;

    // The decoder alone, from given stages: t_en repeated by the durations, F0 and N.
    std::vector<float> decode(const Array& tEn, const std::vector<int64_t>& predDur, const Array& f0, const Array& n,
                              const std::vector<float>& style, Noise noise, Array* harSource = nullptr) const;

private:
    struct Parts;
    Config config_;
    std::unique_ptr<Parts> parts_;
};

}  // namespace kokoro

#pragma once
// The speech runtime: a loaded Kokoro model and the phoneme converter, turning a text into
// 24 kHz mono samples in the voice of a style pack.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "kokoro/Array.h"
#include "kokoro/Config.h"
#include "kokoro/PhonemeConverter.h"
#include "kokoro/Stop.h"

namespace kokoro {

class Model;

class Runtime {
public:
    static constexpr int sampleRate = 24000;

    // Never fails: when the weights cannot load, every generate() fails with the load's error.
    Runtime(const std::string& weightsPath, std::shared_ptr<PhonemeConverter> converter, const Config& config = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Why the weights did not load; empty when the model is ready.
    const std::string& loadError() const { return loadError_; }

    // style: a voice pack, [510, 1, 256]. speed divides the durations (1 is normal).
    // Throws Error when the model did not load, the text gives no phonemes or more than the
    // model's window (never cut), or the style or the speed are unusable; Stopped when `stop`
    // asks for it between two of the model's layers.
    std::vector<float> generate(const Array& style, Language language, const std::string& text, float speed,
                                const StopRequested& stop = {}) const;

private:
    std::shared_ptr<PhonemeConverter> converter_;
    std::unique_ptr<Model> model_;
    std::string loadError_;
};

// The intra-op threads of every model of the process, at most: a synthesis takes fewer while other
// programs keep some of the process's cores busy. 0 chooses the default. Written to the standard log.
void setThreadCount(int threads);
// min(8, cores the process may run on): a container or taskset may give it fewer than the
// machine has, and a thread more than the cores spins at every barrier while another waits.
int defaultThreadCount();

// Memory the process may keep allocated but unused between syntheses, and giving it back now
// (the heap's free memory only when it is over its half of the limit).
void setMemoryCacheLimit(size_t bytes);
void clearMemoryCache();

}  // namespace kokoro

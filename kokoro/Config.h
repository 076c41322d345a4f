#pragma once
// The hyperparameters of the Kokoro model; the defaults are those of Kokoro v1.0.
#include <cstdint>
#include <vector>

namespace kokoro {

struct Config {
    int64_t nToken = 178;
    int64_t hiddenDim = 512;
    int64_t styleDim = 128;
    int64_t nLayer = 3;
    int64_t maxDur = 50;
    int64_t textEncoderKernelSize = 5;

    // The ALBERT text encoder (all layers share one set of weights).
    int64_t albertHidden = 768;
    int64_t albertHeads = 12;
    int64_t albertIntermediate = 2048;
    int64_t albertMaxPositions = 512;
    int64_t albertLayers = 12;
    int64_t albertEmbedding = 128;

    // The iSTFTNet generator.
    std::vector<int64_t> upsampleRates{10, 6};
    std::vector<int64_t> upsampleKernelSizes{20, 12};
    std::vector<int64_t> resblockKernelSizes{3, 7, 11};
    std::vector<std::vector<int64_t>> resblockDilationSizes{{1, 3, 5}, {1, 3, 5}, {1, 3, 5}};
    int64_t upsampleInitialChannel = 512;
    int64_t istftNFft = 20;
    int64_t istftHop = 5;

    // Output samples per duration frame (600 for v1.0: two pitch values per frame).
    int64_t samplesPerFrame() const { return 2 * sourceUpsampling(); }
    // Samples per pitch value.
    int64_t sourceUpsampling() const {
        int64_t n = istftHop;
        for (int64_t r : upsampleRates) n *= r;
        return n;
    }
    // Phonemes per call: ALBERT's positions less the two pads.
    int64_t maxPhonemes() const { return albertMaxPositions - 2; }
};

}  // namespace kokoro

#pragma once
// The decoder: the aligned text encoding, the pitch and energy curves and the acoustic style
// to the waveform. Internal.
#include "kokoro/Generator.h"

namespace kokoro {

class Decoder {
public:
    Decoder(Weights& w, const Config& c);
    // asr [1, hidden, F], F0 and N [1, 2F], style [1, style] to the audio [S]; `stop` is asked
    // between the blocks.
    torch::Tensor operator()(const torch::Tensor& asr, const torch::Tensor& f0, const torch::Tensor& n,
                             const torch::Tensor& style, Noise noise, torch::Tensor* harSource,
                             const StopRequested& stop) const;

private:
    AdainResBlk1d encode_;
    std::vector<AdainResBlk1d> decode_;
    Conv1d f0Conv_, nConv_, asrRes_;
    Generator generator_;
};

}  // namespace kokoro

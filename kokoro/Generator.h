#pragma once
// The iSTFTNet generator: the decoder's features [1, 512, 2F], the style and the pitch curve
// to the waveform, through a harmonic source, two upsampling stages and an inverse STFT.
// Internal.
#include "kokoro/Blocks.h"
#include "kokoro/Config.h"
#include "kokoro/Noise.h"
#include "kokoro/Stop.h"

namespace kokoro {

class Generator {
public:
    Generator(Weights& w, const Config& c);
    // Returns the audio [S]; `harSource`, when given, receives the source before its STFT.
    // `stop` is asked between the layers.
    torch::Tensor operator()(torch::Tensor x, const torch::Tensor& style, const torch::Tensor& f0, Noise noise,
                             torch::Tensor* harSource, const StopRequested& stop) const;

private:
    torch::Tensor source(const torch::Tensor& f0, const torch::Tensor& noise) const;

    int64_t nFft_, hop_, upsampling_;
    torch::Tensor window_;
    Linear sourceLinear_;
    std::vector<ConvTranspose1d> ups_;
    std::vector<Conv1d> noiseConvs_;
    std::vector<AdaINResBlock1> noiseRes_;
    std::vector<std::vector<AdaINResBlock1>> resblocks_;  // per stage
    Conv1d convPost_;
};

}  // namespace kokoro

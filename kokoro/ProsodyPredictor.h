#pragma once
// The prosody predictor: per-token durations, then the pitch (F0) and energy (N) curves at
// two values per frame. Internal.
#include "kokoro/Blocks.h"
#include "kokoro/Config.h"

namespace kokoro {

class ProsodyPredictor {
public:
    ProsodyPredictor(Weights& w, const Config& c);
    // d_en [1, hidden, T] and the prosody style [1, style] to the duration encoding [1, T, hidden + style].
    torch::Tensor encode(const torch::Tensor& dEn, const torch::Tensor& style) const;
    // Σ sigmoid(duration logits) / speed per token: [T].
    torch::Tensor durations(const torch::Tensor& d, double speed) const;
    // The encoding repeated by the durations, [1, hidden + style, F], to F0 and N, [1, 2F] each.
    std::pair<torch::Tensor, torch::Tensor> curves(const torch::Tensor& en, const torch::Tensor& style) const;

private:
    struct AdaLayerNorm {
        Linear fc;
        int64_t channels;
        torch::Tensor operator()(const torch::Tensor& x, const torch::Tensor& style) const;
    };
    std::vector<BiLstm> encoderLstms_;
    std::vector<AdaLayerNorm> encoderNorms_;
    BiLstm lstm_, shared_;
    Linear durationProj_;
    std::vector<AdainResBlk1d> f0_, n_;
    Conv1d f0Proj_, nProj_;
};

}  // namespace kokoro

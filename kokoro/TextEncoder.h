#pragma once
// The acoustic text encoder: token ids [1, T] to t_en [1, hidden, T]. Internal.
#include "kokoro/Blocks.h"
#include "kokoro/Config.h"

namespace kokoro {

class TextEncoder {
public:
    TextEncoder(Weights& w, const Config& c);
    torch::Tensor operator()(const torch::Tensor& ids) const;

private:
    struct Stage {
        Conv1d conv;
        torch::Tensor gamma, beta;
    };
    torch::Tensor embedding_;
    std::vector<Stage> cnn_;
    BiLstm lstm_;
};

}  // namespace kokoro

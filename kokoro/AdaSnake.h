#pragma once
// AdaIN followed by Snake, the opening of every round of the generator's residual blocks, in
// two passes over each channel: its statistics, then y = (1 + γ)(x − μ)/σ + β and
// y + sin²(α y)/α.
#include <torch/torch.h>

namespace kokoro {

// x [1, C, L]; gamma, beta [1, C, 1] (from the style); alpha, inverseAlpha [1, C, 1].
torch::Tensor adaSnake(const torch::Tensor& x, const torch::Tensor& gamma, const torch::Tensor& beta,
                       const torch::Tensor& alpha, const torch::Tensor& inverseAlpha);

}  // namespace kokoro

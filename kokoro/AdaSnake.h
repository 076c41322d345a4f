#pragma once
// AdaIN followed by Snake, the opening of every round of the generator's residual blocks:
// y = (1 + γ)(x − μ)/σ + β, then y + sin²(α y)/α, with μ and σ each channel's own. Done a
// channel at a time, it can run on the way into a convolution.
#include <torch/torch.h>

#include <vector>

namespace kokoro {

class AdaSnake {
public:
    // gamma, beta [1, C, 1] (from the style); alpha, inverseAlpha [1, C, 1].
    AdaSnake(const torch::Tensor& gamma, const torch::Tensor& beta, const torch::Tensor& alpha,
             const torch::Tensor& inverseAlpha);
    // One channel's opening, fixed by the statistics of its `length` values at `in`.
    struct Row {
        float factor, offset, alpha, inverseAlpha;
    };
    Row row(int64_t channel, const float* in, int64_t length) const;
    // `count` values of that channel from `in` to `out` (which may be `in`).
    static void apply(const Row& row, const float* in, float* out, int64_t count);
    // Every channel's row of x [1, C, L] (contiguous).
    std::vector<Row> rows(const torch::Tensor& x) const;

private:
    torch::Tensor gamma_, beta_, alpha_, inverseAlpha_;
};

}  // namespace kokoro

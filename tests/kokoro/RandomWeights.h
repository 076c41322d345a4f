#pragma once
// Weights drawn from LibTorch's generator (seed it first), a tenth of a standard normal: for
// layers compared with the operations they replace, or timed alone.
#include <torch/torch.h>

#include "kokoro/Weights.h"

namespace kokoro::testing {

class RandomWeights : public Weights {
public:
    torch::Tensor take(const std::string&, const Shape& shape) override { return torch::randn(shape) * 0.1; }
};

}  // namespace kokoro::testing

#pragma once
// Standard normal noise drawn on every intra-op thread: LibTorch draws it on one. Internal
// (LibTorch).
#include <torch/torch.h>

namespace kokoro {

// Independent N(0, 1) values of that shape, from LibTorch's default generator.
torch::Tensor gaussianNoise(at::IntArrayRef shape);

}  // namespace kokoro

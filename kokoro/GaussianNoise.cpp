#include "kokoro/GaussianNoise.h"

#include <ATen/CPUGeneratorImpl.h>
#include <ATen/Parallel.h>

#include <limits>

namespace kokoro {

torch::Tensor gaussianNoise(at::IntArrayRef shape) {
    constexpr int64_t block = 1 << 16;
    torch::Tensor noise = torch::empty(shape);
    torch::Tensor flat = noise.view(-1);
    const int64_t n = flat.numel(), blocks = (n + block - 1) / block;
    // Each block has a generator of its own, seeded from the default one: blocks drawn at once
    // stay independent, and the values do not depend on the thread count.
    const auto seed = uint64_t(torch::randint(std::numeric_limits<int64_t>::max(), {1}, torch::kLong).item<int64_t>());
    at::parallel_for(0, blocks, 1, [&](int64_t begin, int64_t end) {
        torch::InferenceMode inference;  // per thread
        for (int64_t b = begin; b < end; ++b) {
            at::Generator generator =
                at::make_generator<at::CPUGeneratorImpl>(seed + uint64_t(b) * 0x9E3779B97F4A7C15u);
            flat.narrow(0, b * block, std::min(block, n - b * block)).normal_(0, 1, generator);
        }
    });
    return noise;
}

}  // namespace kokoro

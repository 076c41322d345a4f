// Speed of the generator's residual convolutions alone (AdaIN and Snake on the way in, the sum
// made in place), on the shapes a 15-word sentence gives (128 channels at 54,120 samples, 256 at
// 9,020) and a two-word one (5,880 and 980), each kernel and dilation the blocks use, at 1, 4 and
// the default threads, with the engine's memory-cache limit. A layer is timed far more steadily
// here than within a whole synthesis. "direct_GMAC/s" is the direct form's multiply-adds per
// second, whichever form ran.
#include <benchmark/benchmark.h>
#include <torch/torch.h>

#include "kokoro/AdaSnake.h"
#include "kokoro/Runtime.h"
#include "kokoro/SpectralConv1d.h"
#include "tests/kokoro/RandomWeights.h"

using namespace kokoro;

namespace {

void Convolve(benchmark::State& state) {
    const int64_t channels = state.range(0), kernel = state.range(1), dilation = state.range(2),
                  length = state.range(3);
    setThreadCount(int(state.range(4)));
    setMemoryCacheLimit(128 << 20);
    torch::manual_seed(7);
    testing::RandomWeights weights;
    const SpectralConv1d conv(weights, "conv", channels, kernel, dilation);
    const torch::Tensor x = torch::randn({1, channels, length}), alpha = torch::rand({1, channels, 1}) + 0.1;
    const AdaSnake opening(torch::randn({1, channels, 1}), torch::randn({1, channels, 1}), alpha,
                           torch::reciprocal(alpha));
    torch::Tensor sum = torch::zeros({1, channels, length});
    // The process's first spectral convolution plans the block transforms (0.16 s): not timed.
    conv.addTo(x, opening, sum);
    for (auto _ : state) conv.addTo(x, opening, sum);
    const double multiplyAdds = double(channels * channels * kernel * length);
    state.counters["direct_GMAC/s"] =
        benchmark::Counter(multiplyAdds * double(state.iterations()) / 1e9, benchmark::Counter::kIsRate);
}

void Shapes(benchmark::internal::Benchmark* b) {
    for (const int threads : {1, 4, defaultThreadCount()})
        for (const auto& [channels, length] :
             {std::pair{128, 54120}, std::pair{256, 9020}, std::pair{128, 5880}, std::pair{256, 980}})
            for (const auto& [kernel, dilation] :
                 {std::pair{3, 1}, std::pair{7, 1}, std::pair{11, 1}, std::pair{11, 5}})
                b->Args({channels, kernel, dilation, length, threads});
    b->ArgNames({"channels", "kernel", "dilation", "length", "threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(Convolve)->Apply(Shapes);
BENCHMARK_MAIN();

// The layers written in a faster form than LibTorch's own against LibTorch's own.
#include <gtest/gtest.h>
#include <torch/torch.h>

#include "kokoro/Blocks.h"
#include "kokoro/Error.h"

using namespace kokoro;

namespace {

// Random weights, kept to build the reference layer from.
class RandomWeights : public Weights {
public:
    torch::Tensor take(const std::string& name, const Shape& shape) override {
        return taken[name] = torch::randn(shape);
    }
    std::map<std::string, torch::Tensor> taken;
};

double maxAbsDifference(const torch::Tensor& a, const torch::Tensor& b) {
    EXPECT_EQ(a.sizes(), b.sizes());
    return (a - b).abs().max().item<double>();
}

}  // namespace

TEST(Linear, MatchesLibTorchForEveryRowCount) {
    torch::manual_seed(4);
    // One row (the matrix-vector product), a few, a batch of them, and many.
    for (auto [batch, rows, in, out] :
         std::vector<std::array<int64_t, 4>>{{1, 1, 768, 300}, {1, 10, 96, 200}, {2, 32, 7, 65}, {1, 65, 40, 130}}) {
        RandomWeights w;
        Linear layer(w, "fc", in, out);
        torch::Tensor x = torch::randn({batch, rows, in});
        torch::Tensor expected = torch::linear(x, w.taken["fc.weight"], w.taken["fc.bias"]);
        EXPECT_LE(maxAbsDifference(layer(x), expected), 1e-4) << rows << " rows";
        // The products add onto a copy of the bias, never onto the bias itself.
        EXPECT_LE(maxAbsDifference(layer(x), expected), 1e-4) << rows << " rows, second call";
    }
}

TEST(Conv1d, MatchesLibTorch) {
    torch::manual_seed(2);
    struct Case {
        int64_t in, out, kernel, padding, dilation, stride, length;
        bool bias;
    };
    // The decoder's and predictor's layers, a dilated one, a pointwise one without bias, an
    // input shorter than the kernel's reach (taps that see only padding), and a strided one.
    for (const Case& c : std::vector<Case>{{40, 24, 3, 1, 1, 1, 50, true},
                                           {16, 8, 5, 2, 1, 1, 9, true},
                                           {8, 8, 3, 3, 3, 1, 20, true},
                                           {30, 7, 1, 0, 1, 1, 11, false},
                                           {6, 5, 7, 3, 1, 1, 2, true},
                                           {22, 12, 12, 6, 1, 6, 30, true}}) {
        RandomWeights w;
        Conv1d layer(
            w, "conv", c.in, c.out, c.kernel,
            {.stride = c.stride, .padding = c.padding, .dilation = c.dilation, .bias = c.bias, .weightNorm = false});
        torch::Tensor x = torch::randn({2, c.in, c.length});
        torch::Tensor bias = c.bias ? w.taken["conv.bias"] : torch::Tensor();
        torch::Tensor expected = torch::conv1d(x, w.taken["conv.weight"], bias, c.stride, c.padding, c.dilation);
        EXPECT_LE(maxAbsDifference(layer(x), expected), 1e-4 * expected.abs().max().item<double>())
            << c.kernel << " taps, dilation " << c.dilation << ", stride " << c.stride << ", length " << c.length;
        // The products add onto a copy of the bias, never onto the bias itself.
        EXPECT_LE(maxAbsDifference(layer(x), expected), 1e-4 * expected.abs().max().item<double>()) << "second call";
    }
}

TEST(Conv1d, RefusesAnInputOfOtherChannels) {
    RandomWeights w;
    Conv1d layer(w, "conv", 4, 2, 3, {.padding = 1, .weightNorm = false});
    EXPECT_THROW(layer(torch::randn({1, 5, 10})), Error);
}

TEST(ConvTranspose1d, MatchesLibTorchForTheGeneratorsStrides) {
    torch::manual_seed(1);
    for (auto [in, out, stride, length] :
         std::vector<std::array<int64_t, 4>>{{512, 256, 10, 37}, {256, 128, 6, 370}, {64, 32, 4, 1}, {32, 16, 2, 5}}) {
        RandomWeights w;
        ConvTranspose1d layer(w, "ups", in, out, 2 * stride, stride);
        torch::Tensor x = torch::randn({2, in, length});
        torch::Tensor weight = torch::_weight_norm(w.taken["ups.weight_v"], w.taken["ups.weight_g"], 0);
        torch::Tensor expected = torch::conv_transpose1d(x, weight, w.taken["ups.bias"], stride, stride / 2);
        EXPECT_LE(maxAbsDifference(layer(x), expected), 1e-4 * expected.abs().max().item<double>()) << stride;
    }
}

TEST(ConvTranspose1d, RefusesAKernelThatIsNotTwiceAnEvenStride) {
    RandomWeights w;
    EXPECT_THROW(ConvTranspose1d(w, "ups", 4, 2, 16, 10), Error);
    EXPECT_THROW(ConvTranspose1d(w, "ups", 4, 2, 6, 3), Error);
}

TEST(DepthwiseUpsample, MatchesLibTorch) {
    torch::manual_seed(2);
    for (int64_t length : {1, 2, 49}) {
        RandomWeights w;
        DepthwiseUpsample layer(w, "pool", 24);
        torch::Tensor x = torch::randn({1, 24, length});
        torch::Tensor weight = torch::_weight_norm(w.taken["pool.weight_v"], w.taken["pool.weight_g"], 0);
        torch::Tensor expected = torch::conv_transpose1d(x, weight, w.taken["pool.bias"], 2, 1, 1, 24);
        EXPECT_LE(maxAbsDifference(layer(x), expected), 1e-5 * expected.abs().max().item<double>()) << length;
    }
}

TEST(BiLstm, MatchesLibTorch) {
    torch::manual_seed(3);
    // A batch of two, a one-step sequence, and a hidden size that no vector width divides.
    for (auto [batch, steps, in, hidden] :
         std::vector<std::array<int64_t, 4>>{{1, 44, 40, 16}, {2, 7, 9, 5}, {1, 1, 3, 4}}) {
        RandomWeights w;
        BiLstm layer(w, "lstm", in, hidden);
        torch::Tensor x = torch::randn({batch, steps, in});
        std::vector<torch::Tensor> params;
        for (const char* suffix : {"", "_reverse"})
            for (const char* name : {"weight_ih_l0", "weight_hh_l0", "bias_ih_l0", "bias_hh_l0"})
                params.push_back(w.taken[std::string("lstm.") + name + suffix]);
        torch::Tensor zero = torch::zeros({2, batch, hidden});
        torch::Tensor expected = std::get<0>(torch::lstm(x, {zero, zero}, params, true, 1, 0.0, false, true, true));
        EXPECT_LE(maxAbsDifference(layer(x), expected), 1e-5) << batch << " " << steps;
    }
}

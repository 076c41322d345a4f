// The generator's hand-written layers against the LibTorch operations they replace.
#include <gtest/gtest.h>
#include <torch/torch.h>

#include "kokoro/AdaSnake.h"
#include "kokoro/SpectralConv1d.h"

using namespace kokoro;

namespace {

// Weights drawn from a fixed seed.
class RandomWeights : public Weights {
public:
    torch::Tensor take(const std::string&, const Shape& shape) override { return torch::randn(shape) * 0.1; }
};

float largestDifference(const torch::Tensor& a, const torch::Tensor& b) {
    return (a - b).abs().max().item<float>();
}

}  // namespace

// Long kernels run in the frequency domain, in blocks that rarely divide the length; a length
// shorter than one block, and the short kernel that stays direct, must agree as well.
TEST(SpectralConv1d, MatchesTheDirectConvolution) {
    struct Case {
        int64_t channels, kernel, dilation, length;
    };
    for (const Case c : {Case{128, 11, 5, 29641}, Case{128, 11, 1, 3001}, Case{256, 7, 3, 4940}, Case{256, 11, 5, 600},
                         Case{128, 7, 1, 37}, Case{128, 3, 5, 2000}}) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, kernel " << c.kernel << ", dilation "
                                        << c.dilation << ", length " << c.length);
        torch::manual_seed(7);
        RandomWeights weights;
        SpectralConv1d conv(weights, "conv", c.channels, c.kernel, c.dilation);
        torch::Tensor x = torch::randn({1, c.channels, c.length});
        torch::Tensor expected =
            torch::conv1d(x, conv.weight, conv.bias, 1, c.dilation * (c.kernel - 1) / 2, c.dilation);
        torch::Tensor actual = conv(x);
        ASSERT_EQ(actual.sizes(), expected.sizes());
        EXPECT_LT(largestDifference(actual, expected), 2e-6 * expected.abs().max().item<float>());
    }
}

TEST(AdaSnake, MatchesInstanceNormThenSnake) {
    torch::manual_seed(3);
    const int64_t channels = 6, length = 5000;
    // Wide activations reach arguments in the hundreds; one channel is constant (no variance).
    torch::Tensor x = torch::randn({1, channels, length}) * torch::tensor({1.0f, 30.0f, 0.01f, 5.0f, 1.0f, 0.0f})
                                                                 .view({1, channels, 1}) +
                      2;
    torch::Tensor gamma = torch::randn({1, channels, 1}) * 3, beta = torch::randn({1, channels, 1}) * 20;
    torch::Tensor alpha = torch::rand({1, channels, 1}) * 10 + 0.05, inverse = torch::reciprocal(alpha);
    torch::Tensor normalized = torch::instance_norm(x, {}, {}, {}, {}, true, 0.1, 1e-5, false);
    torch::Tensor y = (1 + gamma) * normalized + beta;
    torch::Tensor expected = y + inverse * torch::sin(alpha * y).pow(2);
    torch::Tensor actual = adaSnake(x, gamma, beta, alpha, inverse);
    EXPECT_LT(largestDifference(actual, expected), 5e-5 * expected.abs().max().item<float>());
    EXPECT_TRUE(torch::isfinite(actual).all().item<bool>());
}

// The generator's hand-written layers against the LibTorch operations they replace.
#include <gtest/gtest.h>
#include <torch/torch.h>

#include "kokoro/AdaSnake.h"
#include "kokoro/SpectralConv1d.h"
#include "tests/kokoro/RandomWeights.h"

using namespace kokoro;
using kokoro::testing::RandomWeights;

namespace {

float largestDifference(const torch::Tensor& a, const torch::Tensor& b) { return (a - b).abs().max().item<float>(); }

// The torch form of the opening and the residual around a convolution.
torch::Tensor snake(const torch::Tensor& x, const torch::Tensor& gamma, const torch::Tensor& beta,
                    const torch::Tensor& alpha) {
    torch::Tensor normalized = torch::instance_norm(x, {}, {}, {}, {}, true, 0.1, 1e-5, false);
    torch::Tensor y = (1 + gamma) * normalized + beta;
    return y + torch::reciprocal(alpha) * torch::sin(alpha * y).pow(2);
}

}  // namespace

// Long kernels run in the frequency domain, in blocks that rarely divide the length, by tiles of
// output channels (96 leaves a short last one), the long lengths a piece of blocks at a time
// (the last piece reaching past the end); a short length and the short kernel, which stay
// direct, must agree as well (a long length there goes a piece of time at a time), and so must
// the sums made in place.
TEST(SpectralConv1d, MatchesTheDirectConvolutionOfTheOpenedInputAddedInPlace) {
    struct Case {
        int64_t channels, kernel, dilation, length;
    };
    for (const Case c : {Case{128, 11, 5, 29641}, Case{128, 11, 1, 3001}, Case{256, 7, 3, 4940}, Case{256, 11, 5, 1201},
                         Case{128, 11, 1, 123481}, Case{96, 11, 1, 3001}, Case{128, 7, 1, 37}, Case{128, 3, 5, 2000},
                         Case{128, 3, 5, 40000}}) {
        SCOPED_TRACE(::testing::Message() << c.channels << " channels, kernel " << c.kernel << ", dilation "
                                          << c.dilation << ", length " << c.length);
        torch::manual_seed(7);
        RandomWeights weights;
        SpectralConv1d conv(weights, "conv", c.channels, c.kernel, c.dilation);
        torch::Tensor x = torch::randn({1, c.channels, c.length}), residual = torch::randn({1, c.channels, c.length});
        torch::Tensor gamma = torch::randn({1, c.channels, 1}), beta = torch::randn({1, c.channels, 1});
        torch::Tensor alpha = torch::rand({1, c.channels, 1}) + 0.1;
        AdaSnake opening(gamma, beta, alpha, torch::reciprocal(alpha));
        torch::Tensor opened = snake(x, gamma, beta, alpha);
        const int64_t pad = c.dilation * (c.kernel - 1) / 2;
        torch::Tensor expected = torch::conv1d(opened, conv.weight(), conv.bias, 1, pad, c.dilation);
        torch::Tensor actual = conv(x, opening);
        ASSERT_EQ(actual.sizes(), expected.sizes());
        const float tolerance = 2e-6f * expected.abs().max().item<float>();
        EXPECT_LT(largestDifference(actual, expected), tolerance);
        torch::Tensor sum = residual.clone();
        conv.addTo(x.clone(), opening, sum);
        EXPECT_LT(largestDifference(sum, expected + residual), tolerance);
    }
}

TEST(AdaSnake, MatchesInstanceNormThenSnake) {
    torch::manual_seed(3);
    const int64_t channels = 6, length = 5000;
    // Wide activations reach arguments in the hundreds; one channel is constant (no variance).
    torch::Tensor x = torch::randn({1, channels, length}) *
                          torch::tensor({1.0f, 30.0f, 0.01f, 5.0f, 1.0f, 0.0f}).view({1, channels, 1}) +
                      2;
    torch::Tensor gamma = torch::randn({1, channels, 1}) * 3, beta = torch::randn({1, channels, 1}) * 20;
    torch::Tensor alpha = torch::rand({1, channels, 1}) * 10 + 0.05, inverse = torch::reciprocal(alpha);
    torch::Tensor expected = snake(x, gamma, beta, alpha);
    const AdaSnake opening(gamma, beta, alpha, inverse);
    const std::vector<AdaSnake::Row> rows = opening.rows(x);
    torch::Tensor actual = torch::empty_like(x);
    for (int64_t c = 0; c < channels; ++c)
        AdaSnake::apply(rows[size_t(c)], x[0][c].data_ptr<float>(), actual[0][c].data_ptr<float>(), length);
    EXPECT_LT(largestDifference(actual, expected), 5e-5 * expected.abs().max().item<float>());
    EXPECT_TRUE(torch::isfinite(actual).all().item<bool>());
}

/*
 * Checks one large draw of noise by its statistics: mean, deviation, the 5% of values beyond 1.96,
 * and the correlation between stretches of 65,536 values.
 */
#include "kokoro/GaussianNoise.h"

#include <gtest/gtest.h>

using namespace kokoro;

// Enough values for several of the generator's blocks, so that a block drawn twice shows.
TEST(GaussianNoise, IsStandardNormalAndIndependentAcrossBlocks) {
    torch::Tensor noise = gaussianNoise({1, 150000, 3});
    ASSERT_EQ(noise.sizes(), (std::vector<int64_t>{1, 150000, 3}));
    EXPECT_NEAR(noise.mean().item<double>(), 0.0, 0.01);
    EXPECT_NEAR(noise.std().item<double>(), 1.0, 0.01);
    EXPECT_NEAR((noise.abs() > 1.96).to(torch::kFloat).mean().item<double>(), 0.05, 0.003);
    torch::Tensor blocks = noise.view(-1).narrow(0, 0, 6 << 16).view({6, 1 << 16});
    torch::Tensor correlations = torch::corrcoef(blocks);
    // Independent rows of 65,536 values correlate by about 1/256, so 0.02 leaves roughly five
    // deviations.
    EXPECT_LT((correlations - torch::eye(6)).abs().max().item<double>(), 0.02);
    EXPECT_FALSE(torch::equal(noise, gaussianNoise({1, 150000, 3})));
}

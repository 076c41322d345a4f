/*
 * Normalises a channel, applies the style's scale and shift, then Snake, in two passes over the
 * samples. The first sums the values and their squares; row() folds those sums with gamma and beta
 * into one factor and offset, leaving the second pass a single loop without further statistics. A
 * channel's row must therefore be computed over its full length before apply() overwrites any of
 * it in place.
 */
#include "kokoro/AdaSnake.h"

#include <ATen/Parallel.h>

#include "kokoro/VectorClones.h"

#include <cmath>

namespace kokoro {

namespace {

constexpr double epsilon = 1e-5;  // the instance norm's

// The sums are double because the variance is a small difference of two large numbers, where float
// sums would lose digits.
KOKORO_VECTOR_CLONES
void rowStatistics(const float* in, int64_t count, double& sum, double& squares) {
    double s = 0, q = 0;
#pragma omp simd reduction(+ : s, q)
    for (int64_t i = 0; i < count; ++i) {
        s += in[i];
        q += double(in[i]) * in[i];
    }
    sum = s;
    squares = q;
}

// y = factor · x + offset, then y + sin²(α y)/α, in a form the compiler vectorises: sin² has
// period π, so the argument is reduced to [−π/2, π/2] (three-part π, exact for |x| < 2^22)
// where an odd polynomial of degree 11 is accurate to float rounding.
KOKORO_VECTOR_CLONES
void affineSnake(const float* in, float* out, int64_t count, float factor, float offset, float alpha,
                 float inverseAlpha) {
    constexpr float inversePi = 0.318309886183790671538f;
    // The parts are subtracted largest first. 3.140625 needs 8 significant bits, so q · pi1 is
    // exact while q fits in 16.
    constexpr float pi1 = 3.140625f, pi2 = 0.000967025756835937500f, pi3 = 6.27711415290832519531e-07f,
                    pi4 = 1.21542010130040868e-10f;
    constexpr float roundingShift = 12582912.0f;  // 1.5 · 2^23: adding it rounds to an integer
#pragma omp simd
    for (int64_t i = 0; i < count; ++i) {
        const float y = in[i] * factor + offset, u = alpha * y;
        // The shift pushes the fraction out of the float: for u = 4, u/π = 1.27 gives q = 1 and d
        // = 0.858. Reassociating the two operations would cancel the rounding.
        const float q = (u * inversePi + roundingShift) - roundingShift;
        float d = u - q * pi1;
        d -= q * pi2;
        d -= q * pi3;
        d -= q * pi4;
        const float s = d * d;
        float p = -2.5052108385441718775e-08f;
        p = p * s + 2.7557319223985890653e-06f;
        p = p * s - 1.9841269841269841253e-04f;
        p = p * s + 8.3333333333333332177e-03f;
        p = p * s - 1.6666666666666665741e-01f;
        const float sine = d + d * s * p;
        // An odd q flips the sine's sign, which squaring removes.
        out[i] = y + inverseAlpha * sine * sine;
    }
}

}  // namespace

AdaSnake::AdaSnake(const torch::Tensor& gamma, const torch::Tensor& beta, const torch::Tensor& alpha,
                   const torch::Tensor& inverseAlpha)
    : gamma_(gamma.contiguous()),
      beta_(beta.contiguous()),
      alpha_(alpha.contiguous()),
      inverseAlpha_(inverseAlpha.contiguous()) {}

// Expands (1 + γ)(x − μ)/σ + β into x · scale + (β − μ · scale). With γ = β = 0, values 1 and 3
// give mean 2, variance 5 − 4 = 1, and about x − 2. `length` must be positive, or the mean is NaN.
AdaSnake::Row AdaSnake::row(int64_t channel, const float* in, int64_t length) const {
    double sum, squares;
    rowStatistics(in, length, sum, squares);
    const double mean = sum / double(length);
    // Rounding can take a nearly constant channel's difference below zero; the clamp keeps the
    // root real.
    const double variance = std::max(0.0, squares / double(length) - mean * mean);
    const double scale = (1.0 + gamma_.data_ptr<float>()[channel]) / std::sqrt(variance + epsilon);
    return {float(scale), float(beta_.data_ptr<float>()[channel] - mean * scale), alpha_.data_ptr<float>()[channel],
            inverseAlpha_.data_ptr<float>()[channel]};
}

void AdaSnake::apply(const Row& row, const float* in, float* out, int64_t count) {
    affineSnake(in, out, count, row.factor, row.offset, row.alpha, row.inverseAlpha);
}

// Channels are found at c * length in raw memory, hence the contiguous x. Each task writes its own
// elements, so no lock is needed.
std::vector<AdaSnake::Row> AdaSnake::rows(const torch::Tensor& x) const {
    const int64_t length = x.size(2);
    const float* source = x.data_ptr<float>();
    std::vector<Row> result(static_cast<size_t>(x.size(1)));
    at::parallel_for(0, x.size(1), 1, [&](int64_t first, int64_t last) {
        for (int64_t c = first; c < last; ++c) result[size_t(c)] = row(c, source + c * length, length);
    });
    return result;
}

}  // namespace kokoro

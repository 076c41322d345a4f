#pragma once
// Single-precision matrix products on raw row-major arrays, for the layers written around them
// (the linear layers, the tap convolutions, the spectral convolution's bins). Internal.
#include <cstdint>

namespace kokoro {

// C = A · B + beta · C, A's rows `inner` apart, B's `ldb` and C's `ldc`. Called inside a
// parallel region, it runs on the calling thread only; outside one, on all the threads.
void multiply(int64_t rows, int64_t columns, int64_t inner, const float* a, const float* b, int64_t ldb, float* c,
              int64_t ldc, float beta = 0.0f);

// A convolution's taps added into its output, one product per tap: y[:, t] += Σ_k taps[k] ·
// x[:, t + shift + k · dilation] for every t < yLength where that column of x exists (past x's
// ends the convolution pads). taps [kernel][out][in]; x's rows ldx apart, `xLength` columns; y's
// rows ldy apart.
struct Taps {
    const float* weights;
    int64_t kernel, out, in, dilation;
};
void addTapProducts(const Taps& taps, const float* x, int64_t ldx, int64_t xLength, int64_t shift, float* y,
                    int64_t ldy, int64_t yLength);

}  // namespace kokoro

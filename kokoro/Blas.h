#pragma once
// Single-precision matrix products on raw row-major arrays, for the layers that cut their work
// between threads themselves. Internal.
#include <cstdint>

namespace kokoro {

// C = A · B + beta · C, A's rows `inner` apart, B's `ldb` and C's `ldc`. Called inside a
// parallel region, BLAS runs on the calling thread only.
void multiply(int64_t rows, int64_t columns, int64_t inner, const float* a, const float* b, int64_t ldb, float* c,
              int64_t ldc, float beta = 0.0f);

}  // namespace kokoro

#include "kokoro/Blas.h"

#include <oneapi/dnnl/dnnl.h>

#include <algorithm>
#include <string>

#include "kokoro/Error.h"

namespace kokoro {

// oneDNN's product picks its kernels for the processor it runs on: for these layers' shapes it
// measured 1.25 times OpenBLAS's own AVX-512 kernels, and twice the AVX2 ones that
// OPENBLAS_CORETYPE can force on.
void multiply(int64_t rows, int64_t columns, int64_t inner, const float* a, const float* b, int64_t ldb, float* c,
              int64_t ldc, float beta) {
    const dnnl_status_t status = dnnl_sgemm('N', 'N', rows, columns, inner, 1.0f, a, inner, b, ldb, beta, c, ldc);
    if (status != dnnl_success)
        throw Error("a matrix product of " + std::to_string(rows) + "×" + std::to_string(inner) + " by " +
                    std::to_string(inner) + "×" + std::to_string(columns) + " failed (" + std::to_string(status) + ")");
}

void addTapProducts(const Taps& taps, const float* x, int64_t ldx, int64_t xLength, int64_t shift, float* y,
                    int64_t ldy, int64_t yLength) {
    for (int64_t k = 0; k < taps.kernel; ++k) {
        const int64_t offset = shift + k * taps.dilation;
        const int64_t first = std::max<int64_t>(0, -offset), last = std::min(yLength, xLength - offset);
        if (last <= first) continue;
        multiply(taps.out, last - first, taps.in, taps.weights + k * taps.out * taps.in, x + first + offset, ldx,
                 y + first, ldy, 1.0f);
    }
}

}  // namespace kokoro

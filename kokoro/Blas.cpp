#include "kokoro/Blas.h"

#include <oneapi/dnnl/dnnl.h>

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

}  // namespace kokoro

#include "kokoro/Blas.h"

#include <cblas.h>

namespace kokoro {

void multiply(int64_t rows, int64_t columns, int64_t inner, const float* a, const float* b, int64_t ldb, float* c,
              int64_t ldc, float beta) {
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, int(rows), int(columns), int(inner), 1.0f, a, int(inner),
                b, int(ldb), beta, c, int(ldc));
}

}  // namespace kokoro

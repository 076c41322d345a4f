#pragma once
// Loops over float rows built for three instruction sets and picked at load: the generic x86-64
// build would run them four floats at a time. Put before the function; the loop inside takes
// `#pragma omp simd`. Internal.
#define KOKORO_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))

#include "kokoro/SpectralConv1d.h"

#include <ATen/Parallel.h>
#include <cblas.h>
#include <fftw3.h>

#include <cmath>
#include <chrono>
#include <cstdio>
#include <complex>
#include <mutex>
#include <vector>

namespace kokoro {

namespace {

using Complex = std::complex<float>;

// How the time axis is cut: blocks of n samples, each giving m outputs.
struct Blocking {
    int64_t n = 0, m = 0, blocks = 0;
    int64_t bins() const { return n / 2 + 1; }
    // In multiply-adds: the kernel's spectrum, the products at every bin, the transforms.
    double cost(int64_t kernel, int64_t in, int64_t out) const {
        const double pairs = double(in * out), b = double(bins());
        return b * 2.0 * double(kernel) * pairs + b * double(blocks) * 4.0 * pairs +
               double(blocks) * 2.5 * double(in + out) * double(n) * std::log2(double(n));
    }
};

Blocking cheapest(int64_t span, int64_t length, int64_t kernel, int64_t in, int64_t out) {
    Blocking best;
    for (int64_t n = 32; n <= 2048; n *= 2) {
        if (n < 2 * span) continue;
        Blocking b{n, n - span + 1, 0};
        b.blocks = (length + b.m - 1) / b.m;
        if (best.n == 0 || b.cost(kernel, in, out) < best.cost(kernel, in, out)) best = b;
    }
    return best;
}

// FFTW's planner is not thread-safe; executing a plan is.
std::mutex plannerLock;

class Plan {
public:
    explicit Plan(fftwf_plan p) : plan_(p) {
        if (!plan_) throw std::runtime_error("FFTW could not plan a transform");
    }
    ~Plan() {
        std::lock_guard lock(plannerLock);
        fftwf_destroy_plan(plan_);
    }
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;
    fftwf_plan get() const { return plan_; }

private:
    fftwf_plan plan_;
};

constexpr unsigned planFlags = FFTW_ESTIMATE | FFTW_UNALIGNED;

// The blocks of one padded row (block s starts at s · m) to their spectra, [blocks][bins].
Plan forwardPlan(const Blocking& b, float* row, Complex* spectra) {
    fftwf_iodim dim{int(b.n), 1, 1};
    fftwf_iodim many{int(b.blocks), int(b.m), int(b.bins())};
    std::lock_guard lock(plannerLock);
    return Plan(fftwf_plan_guru_dft_r2c(1, &dim, 1, &many, row, reinterpret_cast<fftwf_complex*>(spectra), planFlags));
}

// Spectra [blocks][bins] back to n samples a block.
Plan inversePlan(const Blocking& b, Complex* spectra, float* samples) {
    fftwf_iodim dim{int(b.n), 1, 1};
    fftwf_iodim many{int(b.blocks), int(b.bins()), int(b.n)};
    std::lock_guard lock(plannerLock);
    return Plan(fftwf_plan_guru_dft_c2r(1, &dim, 1, &many, reinterpret_cast<fftwf_complex*>(spectra), samples,
                                        FFTW_ESTIMATE | FFTW_UNALIGNED | FFTW_DESTROY_INPUT));
}

// Row-major single-precision C = A · B (each thread calls it on its own share: one BLAS thread).
void multiply(int64_t rows, int64_t columns, int64_t inner, const float* a, const float* b, float* c) {
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, int(rows), int(columns), int(inner), 1.0f, a, int(inner),
                b, int(columns), 0.0f, c, int(columns));
}

}  // namespace

SpectralConv1d::SpectralConv1d(Weights& w, const std::string& prefix, int64_t channels, int64_t kernel,
                               int64_t dilation)
    : weight(w.normalized(prefix, {channels, channels, kernel})),
      bias(w.take(prefix + ".bias", {channels})),
      taps(weight.permute({2, 0, 1}).contiguous()),
      dilation(dilation) {}

// Every spectrum is stored by bin as [bins][channels][2 · blocks]: a channel's real parts for
// all blocks, then its imaginary parts, so that one bin's product over the channels is a plain
// matrix product.
torch::Tensor SpectralConv1d::operator()(const torch::Tensor& x) const {
    const int64_t kernel = taps.size(0), out = taps.size(1), in = taps.size(2), length = x.size(2);
    const int64_t span = dilation * (kernel - 1) + 1, pad = (span - 1) / 2;
    const Blocking b = cheapest(span, length, kernel, in, out);
    if (b.n == 0 || 1.5 * b.cost(kernel, in, out) > double(taps.numel()) * double(length))
        return torch::conv1d(x, weight, bias, 1, pad, dilation);

    const int64_t bins = b.bins(), blocks = b.blocks, row = 2 * blocks, paddedLength = (blocks - 1) * b.m + b.n;
    const torch::Tensor inputBuffer = torch::empty({bins * in * row}), outputBuffer = torch::empty({bins * out * row});
    float* const inputs = inputBuffer.data_ptr<float>();
    float* const outputs = outputBuffer.data_ptr<float>();
    std::vector<float> probeSamples(static_cast<size_t>(std::max(paddedLength, blocks * b.n)));
    std::vector<Complex> probeSpectra(static_cast<size_t>(blocks * bins));
    const Plan forward = forwardPlan(b, probeSamples.data(), probeSpectra.data());
    const Plan inverse = inversePlan(b, probeSpectra.data(), probeSamples.data());

    auto T0 = std::chrono::steady_clock::now();
    const torch::Tensor input = x.contiguous();
    const float* source = input.data_ptr<float>();
    at::parallel_for(0, in, 1, [&](int64_t first, int64_t last) {
        std::vector<float> padded(static_cast<size_t>(paddedLength));
        std::vector<Complex> spectra(static_cast<size_t>(blocks * bins));
        for (int64_t c = first; c < last; ++c) {
            std::copy_n(source + c * length, length, padded.begin() + pad);
            fftwf_execute_dft_r2c(forward.get(), padded.data(), reinterpret_cast<fftwf_complex*>(spectra.data()));
            for (int64_t f = 0; f < bins; ++f) {
                float* target = inputs + (f * in + c) * row;
                for (int64_t s = 0; s < blocks; ++s) {
                    target[s] = spectra[size_t(s * bins + f)].real();
                    target[blocks + s] = spectra[size_t(s * bins + f)].imag();
                }
            }
        }
    });

    auto T1 = std::chrono::steady_clock::now();
    // Correlation takes the conjugate of the kernel's spectrum at bin f: G = Σ_k w_k e^{iθ},
    // θ = 2π f k d / n. Both parts come from the taps by one product: rows cos θ, sin θ.
    constexpr int64_t group = 4;  // bins whose kernel spectra are made at once
    at::parallel_for(0, (bins + group - 1) / group, 1, [&](int64_t firstGroup, int64_t lastGroup) {
        std::vector<float> phases(static_cast<size_t>(2 * group * kernel));
        std::vector<float> kernels(static_cast<size_t>(2 * group * out * in));
        std::vector<float> imaginaryProduct(static_cast<size_t>(out * row));
        for (int64_t g = firstGroup; g < lastGroup; ++g) {
        const int64_t first = g * group, last = std::min(bins, first + group);
        for (int64_t f = first; f < last; ++f)
            for (int64_t k = 0; k < kernel; ++k) {
                const double theta = 2 * M_PI * double((f * k * dilation) % b.n) / double(b.n);
                phases[size_t((2 * (f - first)) * kernel + k)] = float(std::cos(theta));
                phases[size_t((2 * (f - first) + 1) * kernel + k)] = float(std::sin(theta));
            }
        multiply(2 * (last - first), out * in, kernel, phases.data(), taps.data_ptr<float>(), kernels.data());
        for (int64_t f = first; f < last; ++f) {
            const float* gr = kernels.data() + (2 * (f - first)) * out * in;
            const float* gi = gr + out * in;
            const float* spectrum = inputs + f * in * row;
            float* product = outputs + f * out * row;
            multiply(out, row, in, gr, spectrum, product);
            multiply(out, row, in, gi, spectrum, imaginaryProduct.data());
            // (Gr + iGi)(Xr + iXi): real Gr·Xr − Gi·Xi, imaginary Gr·Xi + Gi·Xr.
            for (int64_t o = 0; o < out; ++o) {
                float* p = product + o * row;
                const float* q = imaginaryProduct.data() + o * row;
                for (int64_t s = 0; s < blocks; ++s) {
                    p[s] -= q[blocks + s];
                    p[blocks + s] += q[s];
                }
            }
        }
        }
    });

    auto T2 = std::chrono::steady_clock::now();
    torch::Tensor result = torch::empty({1, out, length});
    float* target = result.data_ptr<float>();
    const float* biasData = bias.data_ptr<float>();
    const float scale = 1.0f / float(b.n);
    at::parallel_for(0, out, 1, [&](int64_t first, int64_t last) {
        std::vector<Complex> spectra(static_cast<size_t>(blocks * bins));
        std::vector<float> samples(static_cast<size_t>(blocks * b.n));
        for (int64_t o = first; o < last; ++o) {
            for (int64_t f = 0; f < bins; ++f) {
                const float* source = outputs + (f * out + o) * row;
                for (int64_t s = 0; s < blocks; ++s) spectra[size_t(s * bins + f)] = {source[s], source[blocks + s]};
            }
            fftwf_execute_dft_c2r(inverse.get(), reinterpret_cast<fftwf_complex*>(spectra.data()), samples.data());
            float* line = target + o * length;
            for (int64_t s = 0; s < blocks; ++s) {
                const int64_t begin = s * b.m, count = std::min(b.m, length - begin);
                const float* valid = samples.data() + s * b.n;
                for (int64_t i = 0; i < count; ++i) line[begin + i] = valid[i] * scale + biasData[o];
            }
        }
    });
    auto T3 = std::chrono::steady_clock::now();
    if (getenv("SPEC_T")) fprintf(stderr, "n %ld blocks %ld fwd %.2f mul %.2f inv %.2f\n", b.n, b.blocks, std::chrono::duration<double>(T1-T0).count()*1e3, std::chrono::duration<double>(T2-T1).count()*1e3, std::chrono::duration<double>(T3-T2).count()*1e3);
    return result;
}

}  // namespace kokoro

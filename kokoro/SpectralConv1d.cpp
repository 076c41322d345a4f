#include "kokoro/SpectralConv1d.h"

#include <ATen/Parallel.h>
#include <fftw3.h>

#include "kokoro/Blas.h"
#include "kokoro/Error.h"
#include "kokoro/Tasks.h"
#include "kokoro/VectorClones.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace kokoro {

namespace {

using Complex = std::complex<float>;

// The three steps hand their arrays from core to core: a step writes lines that the step before
// read on other cores. Each task builds its share in its own buffer and writes it out in one
// pass of whole vectors; written a value at a time, the same copies took 2.5 to 6 times as long
// on 4 threads as on one.

KOKORO_VECTOR_CLONES
void scaled(const float* in, float* out, int64_t count, float scale, float shift) {
#pragma omp simd
    for (int64_t i = 0; i < count; ++i) out[i] = in[i] * scale + shift;
}

KOKORO_VECTOR_CLONES
void addInto(const float* in, float* out, int64_t count) {
#pragma omp simd
    for (int64_t i = 0; i < count; ++i) out[i] += in[i];
}

// How the time axis is cut: blocks of n samples, each giving m outputs. m is a multiple of 4
// samples so that every block starts on a 16-byte boundary: FFTW's vector code needs that.
constexpr int64_t blockAlignment = 4;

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

// The block sizes tried, powers of two.
constexpr int64_t smallestBlock = 32, largestBlock = 2048;

Blocking cheapest(int64_t span, int64_t length, int64_t kernel, int64_t in, int64_t out) {
    Blocking best;
    for (int64_t n = smallestBlock; n <= largestBlock; n *= 2) {
        if (n < 2 * span) continue;
        Blocking b{n, (n - span + 1) / blockAlignment * blockAlignment, 0};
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
        if (!plan_) throw Error("FFTW could not plan a transform");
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

// FFTW's own allocation: aligned as its plans expect of every array they are executed on.
struct FftwFree {
    void operator()(void* p) const { fftwf_free(p); }
};
using RealBuffer = std::unique_ptr<float[], FftwFree>;
using ComplexBuffer = std::unique_ptr<Complex[], FftwFree>;

template <typename Buffer>
Buffer checked(Buffer buffer) {
    if (!buffer) throw std::bad_alloc();
    return buffer;
}
RealBuffer realBuffer(int64_t count) { return checked(RealBuffer(fftwf_alloc_real(size_t(count)))); }
ComplexBuffer complexBuffer(int64_t count) {
    return checked(ComplexBuffer(reinterpret_cast<Complex*>(fftwf_alloc_complex(size_t(count)))));
}

// A block's spectrum is stored a complex value longer than its bins: every block then starts on
// a 16-byte boundary, as every block's samples do.
int64_t spectrumStride(const Blocking& b) { return b.bins() + 1; }

// One block's transform each way, planned once for the process and run on every block of every
// call. For blocks up to 256 samples FFTW measures its candidates: those plans run 1.5 to 2.4
// times as fast as its estimated ones. Above, measuring takes a tenth of a second or more for each
// size and gains less.
struct Transforms {
    Plan forward, inverse;
};

constexpr int64_t largestMeasured = 256;

std::unique_ptr<Transforms> plan(int64_t n) {
    // Planned on arrays 16 bytes past a 32-byte boundary, so that the plans ask no more of the
    // arrays they run on than 16-byte alignment.
    RealBuffer samples = realBuffer(n + 4);
    ComplexBuffer spectrum = complexBuffer(n / 2 + 3);
    const auto aligned = [](const void* p) { return reinterpret_cast<uintptr_t>(p) % 32 == 0; };
    float* real = samples.get() + (aligned(samples.get()) ? 4 : 0);
    auto* complex = reinterpret_cast<fftwf_complex*>(spectrum.get() + (aligned(spectrum.get()) ? 2 : 0));
    const unsigned flags = n <= largestMeasured ? FFTW_MEASURE : FFTW_ESTIMATE;
    fftwf_plan forward, inverse;
    {
        std::lock_guard planning(plannerLock);
        forward = fftwf_plan_dft_r2c_1d(int(n), real, complex, flags);
        inverse = fftwf_plan_dft_c2r_1d(int(n), complex, real, flags | FFTW_DESTROY_INPUT);
    }
    return std::unique_ptr<Transforms>(new Transforms{Plan(forward), Plan(inverse)});
}

const Transforms& transforms(int64_t n) {
    static std::mutex lock;
    static std::array<std::unique_ptr<Transforms>, std::countr_zero(uint64_t(largestBlock / smallestBlock)) + 1> made;
    const auto slot = [](int64_t size) -> std::unique_ptr<Transforms>& {
        return made[size_t(std::countr_zero(uint64_t(size / smallestBlock)))];
    };
    std::lock_guard guard(lock);
    // The measured sizes are planned together, 0.16 s at the first call (the voice's warm-up),
    // so that no read waits for one later.
    if (!slot(smallestBlock))
        for (int64_t size = smallestBlock; size <= largestMeasured; size *= 2) slot(size) = plan(size);
    if (!slot(n)) slot(n) = plan(n);
    return *slot(n);
}

// The direct form goes along the time axis a piece at a time, each piece opened on its way in:
// one piece's opened input is held at a time, not a long sentence's whole (60 MB).
constexpr int64_t directPiece = 16384;

// The time axis goes through the spectra a piece of blocks at a time: a piece's spectra take at
// most this many floats, a few megabytes that stay in the shared cache between the transforms
// and the products, where a long sentence's whole spectra (100 MB and more) would not.
constexpr int64_t pieceFloats = 2 << 20;

// Every spectrum is stored as [channels][bins][2 · blocks] for the blocks of one piece: at each
// bin a channel's real parts for those blocks, then its imaginary parts. One bin across the
// channels is then a matrix whose rows are bins · 2 · blocks apart, and each channel's spectra
// are in one place.
struct Spectra {
    const Blocking& b;
    int64_t in, out, blocks;
    int64_t row() const { return 2 * blocks; }
    int64_t channelStride() const { return b.bins() * row(); }
};

// Pieces of equal size, the last one's surplus blocks lying past the end.
Spectra cutIntoPieces(const Blocking& b, int64_t in, int64_t out) {
    const int64_t most = std::max<int64_t>(1, pieceFloats / (2 * b.bins() * std::max(in, out)));
    const int64_t pieces = (b.blocks + most - 1) / most;
    return {b, in, out, (b.blocks + pieces - 1) / pieces};
}

// The opened input's blocks from `firstBlock` on to `inputs`, channel by channel; the input is
// `pad` zeros longer on either side.
void transformInputs(const Spectra& s, const fftwf_plan forward, const std::vector<AdaSnake::Row>& rows,
                     const float* source, int64_t length, int64_t pad, int64_t firstBlock, float* inputs) {
    const int64_t bins = s.b.bins(), blocks = s.blocks, paddedLength = (blocks - 1) * s.b.m + s.b.n;
    const int64_t stride = spectrumStride(s.b);
    // The padded input's span [start, start + paddedLength): samples from `begin` on, zeros around.
    const int64_t start = firstBlock * s.b.m - pad, begin = std::max<int64_t>(0, -start);
    const int64_t count = std::clamp<int64_t>(length - start - begin, 0, paddedLength - begin);
    eachTask(s.in, [&] {
        RealBuffer padded = realBuffer(paddedLength);
        std::fill_n(padded.get(), begin, 0.0f);
        std::fill_n(padded.get() + begin + count, paddedLength - begin - count, 0.0f);
        return [&, padded = std::move(padded), spectra = complexBuffer(blocks * stride),
                layout = std::vector<float>(size_t(s.channelStride()))](int64_t c) mutable {
            AdaSnake::apply(rows[size_t(c)], source + c * length + start + begin, padded.get() + begin, count);
            for (int64_t k = 0; k < blocks; ++k)
                fftwf_execute_dft_r2c(forward, padded.get() + k * s.b.m,
                                      reinterpret_cast<fftwf_complex*>(spectra.get() + k * stride));
            for (int64_t f = 0; f < bins; ++f) {
                float* target = layout.data() + f * s.row();
                for (int64_t k = 0; k < blocks; ++k) {
                    target[k] = spectra[k * stride + f].real();
                    target[blocks + k] = spectra[k * stride + f].imag();
                }
            }
            std::copy_n(layout.data(), s.channelStride(), inputs + c * s.channelStride());
        };
    });
}

// The kernel's spectrum at bins [first, last) for output channels [firstOut, firstOut + outs):
// real and imaginary [outs][in] matrices in turn. Correlation takes its conjugate:
// G = Σ_k w_k e^{iθ}, θ = 2π f k d / n, so both parts come from the taps by one product with
// the rows cos θ and sin θ.
void kernelSpectra(const Spectra& s, const float* taps, int64_t kernel, int64_t dilation, int64_t first, int64_t last,
                   int64_t firstOut, int64_t outs, std::vector<float>& phases, float* kernels) {
    for (int64_t f = first; f < last; ++f)
        for (int64_t k = 0; k < kernel; ++k) {
            const double theta = 2 * M_PI * double((f * k * dilation) % s.b.n) / double(s.b.n);
            phases[size_t((2 * (f - first)) * kernel + k)] = float(std::cos(theta));
            phases[size_t((2 * (f - first) + 1) * kernel + k)] = float(std::sin(theta));
        }
    multiply(2 * (last - first), outs * s.in, kernel, phases.data(), taps + firstOut * s.in, s.out * s.in, kernels,
             outs * s.in);
}

// One output channel's row at one bin from the products Gr·X and Gi·X (each [Xr | Xi]).
KOKORO_VECTOR_CLONES
void combine(const float* byReal, const float* byImaginary, int64_t blocks, float* target) {
#pragma omp simd
    for (int64_t k = 0; k < blocks; ++k) {
        target[k] = byReal[k] - byImaginary[blocks + k];
        target[blocks + k] = byReal[blocks + k] + byImaginary[k];
    }
}

// (Gr + iGi)(Xr + iXi) at every bin: real Gr·Xr − Gi·Xi, imaginary Gr·Xi + Gi·Xr. The work is
// cut into groups of bins by tiles of output channels, so that a tile's kernel spectra stay in
// the core's own cache between being made and being used, and there are tasks for every thread.
void multiplyBins(const Spectra& s, const float* taps, int64_t kernel, int64_t dilation, const float* inputs,
                  float* outputs) {
    constexpr int64_t group = 4;            // bins whose kernel spectra are made at once
    constexpr int64_t tileElements = 8192;  // a tile's outs · in
    const int64_t bins = s.b.bins(), blocks = s.blocks, row = s.row(), stride = s.channelStride();
    const int64_t tile = std::clamp<int64_t>(tileElements / s.in, 1, s.out), tiles = (s.out + tile - 1) / tile;
    const int64_t groups = (bins + group - 1) / group;
    eachTask(groups * tiles, [&] {
        return [&, phases = std::vector<float>(size_t(2 * group * kernel)),
                kernels = std::vector<float>(size_t(2 * group * tile * s.in)),
                products = std::vector<float>(size_t(2 * tile * row)),
                combined = std::vector<float>(size_t(tile * group * row))](int64_t task) mutable {
            const int64_t first = task / tiles * group, last = std::min(bins, first + group);
            const int64_t firstOut = task % tiles * tile, outs = std::min(tile, s.out - firstOut);
            kernelSpectra(s, taps, kernel, dilation, first, last, firstOut, outs, phases, kernels.data());
            for (int64_t f = first; f < last; ++f) {
                // Gr over Gi, one [2 · outs, in] matrix: both products in one call.
                multiply(2 * outs, row, s.in, kernels.data() + 2 * (f - first) * outs * s.in, inputs + f * row, stride,
                         products.data(), row);
                for (int64_t o = 0; o < outs; ++o)
                    combine(products.data() + o * row, products.data() + (outs + o) * row, blocks,
                            combined.data() + (o * group + f - first) * row);
            }
            for (int64_t o = 0; o < outs; ++o)
                std::copy_n(combined.data() + o * group * row, (last - first) * row,
                            outputs + first * row + (firstOut + o) * stride);
        };
    });
}

// `outputs` back to samples of the blocks from `firstBlock` on: the valid m of every block
// scaled, shifted by the bias and, when `accumulate`, added to what `target` holds.
void transformOutputs(const Spectra& s, const fftwf_plan inverse, float* outputs, const float* bias, bool accumulate,
                      int64_t firstBlock, float* target, int64_t length) {
    const int64_t bins = s.b.bins(), blocks = s.blocks, n = s.b.n, m = s.b.m, stride = spectrumStride(s.b);
    const float scale = 1.0f / float(n);
    eachTask(s.out, [&] {
        return [&, spectra = complexBuffer(blocks * stride), samples = realBuffer(blocks * n),
                line = std::vector<float>(size_t(std::max(s.channelStride(), blocks * m)))](int64_t o) mutable {
            std::copy_n(outputs + o * s.channelStride(), s.channelStride(), line.data());
            for (int64_t f = 0; f < bins; ++f) {
                const float* source = line.data() + f * s.row();
                for (int64_t k = 0; k < blocks; ++k) spectra[k * stride + f] = {source[k], source[blocks + k]};
            }
            for (int64_t k = 0; k < blocks; ++k)
                fftwf_execute_dft_c2r(inverse, reinterpret_cast<fftwf_complex*>(spectra.get() + k * stride),
                                      samples.get() + k * n);
            for (int64_t k = 0; k < blocks; ++k) scaled(samples.get() + k * n, line.data() + k * m, m, scale, bias[o]);
            const int64_t begin = firstBlock * m, count = std::min(blocks * m, length - begin);
            float* into = target + o * length + begin;
            if (accumulate)
                addInto(line.data(), into, count);
            else
                std::copy_n(line.data(), count, into);
        };
    });
}

}  // namespace

SpectralConv1d::SpectralConv1d(Weights& w, const std::string& prefix, int64_t channels, int64_t kernel,
                               int64_t dilation)
    : taps(w.normalized(prefix, {channels, channels, kernel}).permute({2, 0, 1}).contiguous()),
      bias(w.take(prefix + ".bias", {channels})),
      dilation(dilation) {}

bool SpectralConv1d::direct(int64_t length) const {
    const int64_t kernel = taps.size(0), out = taps.size(1), in = taps.size(2);
    const Blocking b = cheapest(dilation * (kernel - 1) + 1, length, kernel, in, out);
    // The direct form does its multiply-adds two to three times as fast: the spectral one has to
    // save more than half of them. Over a sentence's convolutions that comes within 2 % of
    // measuring each shape and taking the faster form.
    return b.n == 0 || 2.0 * b.cost(kernel, in, out) > double(taps.numel()) * double(length);
}

int64_t SpectralConv1d::padding() const { return dilation * (taps.size(0) - 1) / 2; }

torch::Tensor SpectralConv1d::operator()(const torch::Tensor& x, const AdaSnake& opening) const {
    torch::Tensor result = torch::empty({1, taps.size(1), x.size(2)});
    convolve(x, opening, result, /*accumulate=*/false);
    return result;
}

void SpectralConv1d::addTo(const torch::Tensor& x, const AdaSnake& opening, torch::Tensor& sum) const {
    convolve(x, opening, sum, /*accumulate=*/true);
}

void SpectralConv1d::convolve(const torch::Tensor& x, const AdaSnake& opening, torch::Tensor& target,
                              bool accumulate) const {
    const torch::Tensor input = x.contiguous();
    if (direct(input.size(2)))
        directly(input, opening, target, accumulate);
    else
        spectrally(input, opening, target, accumulate);
}

void SpectralConv1d::directly(const torch::Tensor& x, const AdaSnake& opening, torch::Tensor& target,
                              bool accumulate) const {
    const int64_t in = taps.size(2), length = x.size(2), pad = padding();
    const std::vector<AdaSnake::Row> rows = opening.rows(x);
    const float* source = x.data_ptr<float>();
    for (int64_t first = 0; first < length; first += directPiece) {
        // The piece's outputs and the inputs they reach; past the ends the convolution pads.
        const int64_t last = std::min(length, first + directPiece);
        const int64_t begin = std::max<int64_t>(0, first - pad), end = std::min(length, last + pad),
                      count = end - begin;
        torch::Tensor opened = torch::empty({1, in, count});
        float* into = opened.data_ptr<float>();
        at::parallel_for(0, in, 1, [&](int64_t firstRow, int64_t lastRow) {
            for (int64_t c = firstRow; c < lastRow; ++c)
                AdaSnake::apply(rows[size_t(c)], source + c * length + begin, into + c * count, count);
        });
        torch::Tensor part = target.narrow(2, first, last - first);
        const torch::Tensor shift = bias.view({1, -1, 1});
        if (accumulate)
            part.add_(shift);
        else
            part.copy_(shift.expand_as(part));
        addTapProducts({taps.data_ptr<float>(), taps.size(0), taps.size(1), in, dilation}, into, count, count,
                       first - pad - begin, part.data_ptr<float>(), length, last - first);
    }
}

void SpectralConv1d::spectrally(const torch::Tensor& x, const AdaSnake& opening, torch::Tensor& target,
                                bool accumulate) const {
    const int64_t kernel = taps.size(0), out = taps.size(1), in = taps.size(2), length = x.size(2);
    const int64_t pad = padding();
    const Blocking b = cheapest(dilation * (kernel - 1) + 1, length, kernel, in, out);
    const Spectra s = cutIntoPieces(b, in, out);
    const float* source = x.data_ptr<float>();
    const std::vector<AdaSnake::Row> rows = opening.rows(x);
    const Transforms& plans = transforms(b.n);
    const torch::Tensor inputs = torch::empty({b.bins() * in * s.row()});
    const torch::Tensor outputs = torch::empty({b.bins() * out * s.row()});
    for (int64_t firstBlock = 0; firstBlock < b.blocks; firstBlock += s.blocks) {
        transformInputs(s, plans.forward.get(), rows, source, length, pad, firstBlock, inputs.data_ptr<float>());
        multiplyBins(s, taps.data_ptr<float>(), kernel, dilation, inputs.data_ptr<float>(), outputs.data_ptr<float>());
        transformOutputs(s, plans.inverse.get(), outputs.data_ptr<float>(), bias.data_ptr<float>(), accumulate,
                         firstBlock, target.data_ptr<float>(), length);
    }
}

}  // namespace kokoro

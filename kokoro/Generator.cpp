#include "kokoro/Generator.h"

#include "kokoro/GaussianNoise.h"
#include "kokoro/ThreadBudget.h"

#include <cmath>

namespace kokoro {

namespace F = torch::nn::functional;

namespace {

constexpr int64_t harmonics = 9;
constexpr double sampleRate = 24000, sineAmplitude = 0.1, noiseStd = 0.003, voicedThreshold = 10;

F::InterpolateFuncOptions scaledBy(double scale) {
    return F::InterpolateFuncOptions().scale_factor(std::vector<double>{scale}).recompute_scale_factor(false);
}

torch::Tensor nearest(const torch::Tensor& x, double scale) {
    return F::interpolate(x, scaledBy(scale).mode(torch::kNearest));
}

torch::Tensor linear(const torch::Tensor& x, double scale) {
    return F::interpolate(x, scaledBy(scale).mode(torch::kLinear).align_corners(false));
}

}  // namespace

Generator::Generator(Weights& w, const Config& c)
    : nFft_(c.istftNFft),
      hop_(c.istftHop),
      upsampling_(c.sourceUpsampling()),
      window_(torch::hann_window(c.istftNFft, /*periodic=*/true)) {
    const std::string g = "decoder.generator.";
    const int64_t S = c.styleDim, stages = int64_t(c.upsampleRates.size());
    sourceLinear_ = Linear(w, g + "m_source.l_linear", harmonics, 1);
    for (int64_t i = 0; i < stages; ++i) {
        const int64_t in = c.upsampleInitialChannel >> i, out = c.upsampleInitialChannel >> (i + 1);
        const int64_t u = c.upsampleRates[size_t(i)], k = c.upsampleKernelSizes[size_t(i)];
        const std::string n = std::to_string(i);
        ups_.emplace_back(w, g + "ups." + n, in, out, k, u);
        resblocks_.emplace_back();
        for (size_t j = 0; j < c.resblockKernelSizes.size(); ++j) {
            std::string name = g + "resblocks." + std::to_string(size_t(i) * c.resblockKernelSizes.size() + j);
            resblocks_.back().emplace_back(w, name, out, c.resblockKernelSizes[j], c.resblockDilationSizes[j], S);
        }
        if (i + 1 < stages) {
            int64_t stride = 1;
            for (size_t r = size_t(i) + 1; r < c.upsampleRates.size(); ++r) stride *= c.upsampleRates[r];
            noiseConvs_.emplace_back(w, g + "noise_convs." + n, nFft_ + 2, out, 2 * stride,
                                     ConvOptions{.stride = stride, .padding = (stride + 1) / 2, .weightNorm = false});
            noiseRes_.emplace_back(w, g + "noise_res." + n, out, 7, std::vector<int64_t>{1, 3, 5}, S);
        } else {
            noiseConvs_.emplace_back(w, g + "noise_convs." + n, nFft_ + 2, out, 1, ConvOptions{.weightNorm = false});
            noiseRes_.emplace_back(w, g + "noise_res." + n, out, 11, std::vector<int64_t>{1, 3, 5}, S);
        }
    }
    convPost_ = Conv1d(w, g + "conv_post", c.upsampleInitialChannel >> stages, nFft_ + 2, 7, {.padding = 3});
}

// The harmonic-plus-noise source at the output rate, [1, S], from the pitch curve [1, 2F] and,
// when defined, the noise [1, S, harmonics]. Its operations follow the trained
// model's order exactly: the STFT angles of this signal are sensitive to its last bits.
torch::Tensor Generator::source(const torch::Tensor& f0Curve, const torch::Tensor& noise) const {
    torch::Tensor f0 = nearest(f0Curve.unsqueeze(1), double(upsampling_)).transpose(1, 2);
    torch::Tensor fn = f0 * torch::arange(1, harmonics + 1, torch::kFloat).view({1, 1, harmonics});
    torch::Tensor rad = torch::remainder(fn / sampleRate, 1);
    rad = linear(rad.transpose(1, 2), 1.0 / double(upsampling_)).transpose(1, 2);
    torch::Tensor phase = torch::cumsum(rad, 1) * 2 * M_PI;
    phase = linear(phase.transpose(1, 2) * upsampling_, double(upsampling_)).transpose(1, 2);
    torch::Tensor sines = torch::sin(phase) * sineAmplitude;
    torch::Tensor uv = (f0 > voicedThreshold).to(torch::kFloat);
    sines = sines * uv;
    if (noise.defined()) {
        torch::Tensor amplitude = uv * noiseStd + (1 - uv) * sineAmplitude / 3;
        sines = sines + amplitude * noise;
    }
    // LibTorch's own product, as the trained model's: not the layers' faster one.
    const torch::Tensor mixed =
        torch::addmm(sourceLinear_.bias, sines.reshape({-1, harmonics}), sourceLinear_.transposed);
    return torch::tanh(mixed).view({1, -1});
}

torch::Tensor Generator::operator()(torch::Tensor x, const torch::Tensor& style, const torch::Tensor& f0, Noise noise,
                                    torch::Tensor* harSource, const StopRequested& stop) const {
    torch::Tensor har;
    {
        // Drawn first on all the threads: the source after it runs on one.
        const torch::Tensor draws =
            noise == Noise::random ? gaussianNoise({1, f0.size(1) * upsampling_, harmonics}) : torch::Tensor();
        // The source's STFT angles hang on its last bits: compute it the same way every time.
        ThreadBudget single(1);
        har = source(f0, draws);
        if (harSource) *harSource = har;
        torch::Tensor spectrum = torch::stft(har, nFft_, hop_, nFft_, window_, /*center=*/true, "reflect",
                                             /*normalized=*/false, /*onesided=*/true, /*return_complex=*/true);
        har = torch::cat({torch::abs(spectrum), torch::angle(spectrum)}, 1);
    }
    // One layer at a time on all the threads: every layer here is wide enough to use them, and
    // teams of a few threads each running side by side measured slower. Sums are made in place:
    // a long sentence's signals here are 60 MB each.
    for (size_t i = 0; i < ups_.size(); ++i) {
        stopIfRequested(stop);
        x = ups_[i](torch::leaky_relu(x, 0.1));
        if (i + 1 == ups_.size()) x = F::pad(x, F::PadFuncOptions({1, 0}).mode(torch::kReflect));
        x += noiseRes_[i](noiseConvs_[i](har), style);
        // The resblocks each see the same input and are averaged.
        stopIfRequested(stop);
        torch::Tensor sum = resblocks_[i][0](x, style);
        for (size_t j = 1; j < resblocks_[i].size(); ++j) {
            stopIfRequested(stop);
            sum += resblocks_[i][j](x, style);
        }
        x = sum.div_(double(resblocks_[i].size()));
    }
    stopIfRequested(stop);
    x = convPost_(torch::leaky_relu(x, 0.01));
    const int64_t bins = nFft_ / 2 + 1;
    torch::Tensor magnitude = torch::exp(x.narrow(1, 0, bins));
    torch::Tensor phase = torch::sin(x.narrow(1, bins, bins));
    return torch::istft(torch::polar(magnitude, phase), nFft_, hop_, nFft_, window_, /*center=*/true,
                        /*normalized=*/false, /*onesided=*/true)
        .squeeze(0);
}

}  // namespace kokoro

/*
 * Turns frame-aligned text features and the two curves into audio: a chain of style-conditioned
 * residual blocks feeds the generator.
 */
#include "kokoro/Decoder.h"

namespace kokoro {

namespace {

// Fixed by the model's design, not by its configuration.
constexpr int64_t width = 1024, residual = 64;

}  // namespace

Decoder::Decoder(Weights& w, const Config& c)
    : encode_(w, "decoder.encode", c.hiddenDim + 2, width, c.styleDim, false),
      f0Conv_(w, "decoder.F0_conv", 1, 1, 3, {.stride = 2, .padding = 1}),
      nConv_(w, "decoder.N_conv", 1, 1, 3, {.stride = 2, .padding = 1}),
      asrRes_(w, "decoder.asr_res.0", c.hiddenDim, residual, 1),
      generator_(w, c) {
    // By default 1024 + 2 + 64 = 1090 channels: the previous block's output, the two curves and
    // the reduced text encoding, as operator() concatenates them.
    const int64_t in = width + 2 + residual;
    for (int i = 0; i < 3; ++i)
        decode_.emplace_back(w, "decoder.decode." + std::to_string(i), in, width, c.styleDim, false);
    decode_.emplace_back(w, "decoder.decode.3", in, c.upsampleInitialChannel, c.styleDim, true);
}

torch::Tensor Decoder::operator()(const torch::Tensor& asr, const torch::Tensor& f0Curve, const torch::Tensor& nCurve,
                                  const torch::Tensor& style, Noise noise, torch::Tensor* harSource,
                                  const StopRequested& stop) const {
    // Kernel 3, stride 2 and padding 1 bring the curves' 2F values down to F, the frame count of
    // asr; the concatenations need them equal.
    torch::Tensor f0 = f0Conv_(f0Curve.unsqueeze(1));
    torch::Tensor n = nConv_(nCurve.unsqueeze(1));
    torch::Tensor x = encode_(torch::cat({asr, f0, n}, 1), style);
    torch::Tensor asrRes = asrRes_(asr);
    // Each block sees the text encoding and the curves again.
    for (const auto& block : decode_) {
        stopIfRequested(stop);
        x = block(torch::cat({x, asrRes, f0, n}, 1), style);
    }
    // The generator gets the pitch curve at its full 2F values, not the halved f0.
    return generator_(x, style, f0Curve, noise, harSource, stop);
}

}  // namespace kokoro

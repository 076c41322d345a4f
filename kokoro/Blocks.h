#pragma once
// The layers the model is built of, each loaded from its key prefix. Internal (LibTorch).
#include <torch/torch.h>

#include "kokoro/SpectralConv1d.h"
#include "kokoro/Weights.h"

namespace kokoro {

struct Linear {
    Linear() = default;
    Linear(Weights& w, const std::string& prefix, int64_t in, int64_t out);
    // From the weight [out, in] and the bias [out].
    Linear(const torch::Tensor& weight, const torch::Tensor& bias);
    torch::Tensor operator()(const torch::Tensor& x) const;
    // The weight stored transposed, [in, out]: BLAS multiplies a few rows by it up to 2.5 times
    // faster than by the transposed view of [out, in] that LibTorch's linear passes.
    torch::Tensor transposed, bias;
};

struct ConvOptions {
    int64_t stride = 1, padding = 0, dilation = 1, groups = 1;
    bool bias = true;
    bool weightNorm = true;
};

// Stride 1 runs as one product per tap, added into the output at the tap's shift: the weights
// are read once where they are kept, where LibTorch's convolution copies them into a layout of
// its own at every call (13 MB for a decoder layer, faulted in afresh once the caches are cleared).
struct Conv1d {
    Conv1d() = default;
    Conv1d(Weights& w, const std::string& prefix, int64_t in, int64_t out, int64_t kernel, ConvOptions o = {});
    torch::Tensor operator()(const torch::Tensor& x) const;
    // [out, in, kernel], as a view of the taps.
    torch::Tensor weight() const { return taps.permute({1, 2, 0}); }
    torch::Tensor taps, bias;  // the weight by tap, [kernel, out, in]; [out] or none
    ConvOptions options;

private:
    torch::Tensor byTaps(const torch::Tensor& x) const;
};

// Weight-normalised transposed conv whose kernel is twice its even stride, padded by half the
// stride: the generator's upsampling. Every input step writes two stride-long halves, one into
// its own span of the output and one into the next, so it is one product and an overlap-add.
struct ConvTranspose1d {
    ConvTranspose1d() = default;
    ConvTranspose1d(Weights& w, const std::string& prefix, int64_t in, int64_t out, int64_t kernel, int64_t stride);
    torch::Tensor operator()(const torch::Tensor& x) const;
    torch::Tensor weight;  // [out · 2 · stride, in]: the two halves of every output channel
    torch::Tensor bias;
    int64_t stride = 1;
};

// Weight-normalised depthwise transposed conv of kernel 3, stride 2, padding 1 and output
// padding 1, which doubles the time axis: y[2t] = w1 x[t], y[2t + 1] = w2 x[t] + w0 x[t + 1].
struct DepthwiseUpsample {
    DepthwiseUpsample() = default;
    DepthwiseUpsample(Weights& w, const std::string& prefix, int64_t channels);
    torch::Tensor operator()(const torch::Tensor& x) const;
    torch::Tensor w0, w1, w2, bias;  // [channels, 1] each
};

// One-layer bidirectional LSTM, batch first: [B, T, in] to [B, T, 2 · hidden]. The input side
// of every step is one product up front; the two directions then run side by side, each step a
// matrix-vector product and the gates, which LibTorch's per-step operations take many times
// longer to set up than to compute.
struct BiLstm {
    BiLstm() = default;
    BiLstm(Weights& w, const std::string& prefix, int64_t in, int64_t hidden);
    torch::Tensor operator()(const torch::Tensor& x) const;
    Linear input;                // both directions: [in] to [8 · hidden], each direction's two biases added
    torch::Tensor recurrent[2];  // [4 · hidden, hidden] per direction
    int64_t hidden = 0;
};

// Instance norm over time, scaled and shifted by values computed from the style.
struct AdaIN1d {
    AdaIN1d() = default;
    AdaIN1d(Weights& w, const std::string& prefix, int64_t styleDim, int64_t channels);
    torch::Tensor operator()(const torch::Tensor& x, const torch::Tensor& style) const;
    // The scale γ and shift β for that style, each [1, channels, 1].
    std::pair<torch::Tensor, torch::Tensor> gammaBeta(const torch::Tensor& style) const;
    Linear fc;
    int64_t channels = 0;
};

// The style-conditioned residual block of the predictor and the decoder; with upsampling
// it doubles the time axis.
struct AdainResBlk1d {
    AdainResBlk1d() = default;
    AdainResBlk1d(Weights& w, const std::string& prefix, int64_t in, int64_t out, int64_t styleDim, bool upsample);
    torch::Tensor operator()(const torch::Tensor& x, const torch::Tensor& style) const;
    AdaIN1d norm1, norm2;
    Conv1d conv1, conv2, conv1x1;
    DepthwiseUpsample pool;
    bool upsample = false, learnedShortcut = false;
};

// The generator's residual block: three dilated rounds with Snake activations.
struct AdaINResBlock1 {
    AdaINResBlock1() = default;
    AdaINResBlock1(Weights& w, const std::string& prefix, int64_t channels, int64_t kernel,
                   const std::vector<int64_t>& dilations, int64_t styleDim);
    torch::Tensor operator()(const torch::Tensor& input, const torch::Tensor& style) const;
    struct Round {
        AdaIN1d adain1, adain2;
        SpectralConv1d convs1, convs2;
        torch::Tensor alpha1, alpha2, inverseAlpha1, inverseAlpha2;
    };
    std::vector<Round> rounds;
};

}  // namespace kokoro

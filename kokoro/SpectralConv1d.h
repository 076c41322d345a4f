#pragma once
// A stride-1 convolution padded to keep its length, for the generator's residual blocks.
// Long kernels run block-wise in the frequency domain (overlap-save): a block's spectrum is
// multiplied by the kernel's at every frequency, one matrix product over the channels each,
// which takes a fraction of the direct form's multiply-adds. Short kernels run directly.
#include <torch/torch.h>

#include "kokoro/AdaSnake.h"
#include "kokoro/Weights.h"

namespace kokoro {

struct SpectralConv1d {
    SpectralConv1d() = default;
    SpectralConv1d(Weights& w, const std::string& prefix, int64_t channels, int64_t kernel, int64_t dilation);
    // opening(x) convolved: [1, channels, L] throughout.
    torch::Tensor operator()(const torch::Tensor& x, const AdaSnake& opening) const;
    // opening(x) convolved and added to `sum` (contiguous) in place.
    void addTo(const torch::Tensor& x, const AdaSnake& opening, torch::Tensor& sum) const;

    // The weight-normalised weight, [out, in, kernel], as a view of the taps: one copy of the
    // generator's largest weights is kept, not two.
    torch::Tensor weight() const { return taps.permute({1, 2, 0}); }

    torch::Tensor taps, bias;  // the weight by tap, [kernel, out, in]; [out]
    int64_t dilation = 1;

private:
    // Whether the direct form is the faster at this length.
    bool direct(int64_t length) const;
    int64_t padding() const;  // that keeps the length
    // Into `target`, or added to it when `accumulate`; x contiguous for the two forms.
    void convolve(const torch::Tensor& x, const AdaSnake& opening, torch::Tensor& target, bool accumulate) const;
    void directly(const torch::Tensor& x, const AdaSnake& opening, torch::Tensor& target, bool accumulate) const;
    void spectrally(const torch::Tensor& x, const AdaSnake& opening, torch::Tensor& target, bool accumulate) const;
};

}  // namespace kokoro

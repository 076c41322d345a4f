/*
 * Builds the model's layers from stored weights and runs them, mostly through raw matrix products.
 * Constructors rearrange the weights once into the layout those products read, and calls leave
 * them unchanged. Inputs are made contiguous before their pointers are used, since the products
 * know nothing of tensor strides. The small layers combine into two residual blocks: one calls
 * normalisation, activation and convolution in turn, the other hands the first two to its spectral
 * convolutions as an AdaSnake.
 */
#include "kokoro/Blocks.h"

#include "kokoro/AdaSnake.h"
#include "kokoro/Blas.h"
#include "kokoro/Error.h"

#include <ATen/Parallel.h>
#include <cblas.h>

#include <algorithm>
#include <cmath>

namespace kokoro {

namespace F = torch::nn::functional;

Linear::Linear(Weights& w, const std::string& prefix, int64_t in, int64_t out)
    : Linear(w.take(prefix + ".weight", {out, in}), w.take(prefix + ".bias", {out})) {}

Linear::Linear(const torch::Tensor& weight, const torch::Tensor& bias)
    : transposed(weight.t().contiguous()), bias(bias.contiguous()) {}

// Leading dimensions are flattened into rows and restored at the end: [2, 5, in] is multiplied as
// 10 rows and returned as [2, 5, out].
torch::Tensor Linear::operator()(const torch::Tensor& x) const {
    std::vector<int64_t> shape = x.sizes().vec();
    const int64_t in = transposed.size(0), out = transposed.size(1);
    shape.back() = out;
    const torch::Tensor rows = x.reshape({-1, in}).contiguous();
    // One row, as a style vector is: a matrix-vector product, which LibTorch's matrix product
    // takes longer to set up than to compute.
    if (rows.size(0) == 1) return torch::addmv(bias, transposed.t(), rows[0]).view(shape);
    // Each row starts as the bias, and the final 1.0f (beta) makes the product add to it; the
    // default beta of 0 would discard it.
    torch::Tensor result = bias.repeat({rows.size(0), 1});
    multiply(rows.size(0), out, in, rows.data_ptr<float>(), transposed.data_ptr<float>(), out, result.data_ptr<float>(),
             out, 1.0f);
    return result.view(shape);
}

Conv1d::Conv1d(Weights& w, const std::string& prefix, int64_t in, int64_t out, int64_t kernel, ConvOptions o)
    : options(o) {
    Shape shape{out, in / o.groups, kernel};
    const torch::Tensor weight = o.weightNorm ? w.normalized(prefix, shape) : w.take(prefix + ".weight", shape);
    // From [out, in / groups, kernel] to tap first, so that each tap's matrix is one dense block
    // that a product can read directly.
    taps = weight.permute({2, 0, 1}).contiguous();
    if (o.bias) bias = w.take(prefix + ".bias", {out});
}

torch::Tensor Conv1d::operator()(const torch::Tensor& x) const {
    // The tap products cover neither strides nor groups; other convolutions go to LibTorch, which
    // gets the weight as a view in its own order.
    if (options.stride == 1 && options.groups == 1) return byTaps(x);
    return torch::conv1d(x, weight(), bias, options.stride, options.padding, options.dilation, options.groups);
}

torch::Tensor Conv1d::byTaps(const torch::Tensor& x) const {
    const int64_t kernel = taps.size(0), out = taps.size(1), in = taps.size(2), batch = x.size(0), length = x.size(2);
    // Length 10 with padding 1, kernel 3 and dilation 1 gives 10 + 2 − 2 = 10.
    const int64_t pad = options.padding, outLength = length + 2 * pad - options.dilation * (kernel - 1);
    // The products below work on bare pointers and cannot notice a mismatch, so the shape has to
    // be checked here.
    if (x.size(1) != in || outLength < 1)
        throw Error("a convolution of " + std::to_string(in) + " channels and kernel " + std::to_string(kernel) +
                    " cannot take " + std::to_string(x.size(1)) + " channels of " + std::to_string(length));
    const torch::Tensor input = x.contiguous();
    // The products add into this tensor, so it must start as the bias or zero. contiguous() gives
    // every column its own memory, where expand() alone would have them share one.
    torch::Tensor result = bias.defined() ? bias.view({1, out, 1}).expand({batch, out, outLength}).contiguous()
                                          : torch::zeros({batch, out, outLength});
    const Taps t{taps.data_ptr<float>(), kernel, out, in, options.dilation};
    // With a shift of −pad, output t reads input t − pad + k · dilation. Columns before the start
    // or past the end are skipped, which equals padding with zeros.
    for (int64_t b = 0; b < batch; ++b)
        addTapProducts(t, input[b].data_ptr<float>(), length, length, -pad, result[b].data_ptr<float>(), outLength,
                       outLength);
    return result;
}

ConvTranspose1d::ConvTranspose1d(Weights& w, const std::string& prefix, int64_t in, int64_t out, int64_t kernel,
                                 int64_t stride)
    : stride(stride) {
    // Twice the stride makes an input step touch exactly two spans of the output; an even stride
    // lets half of it be cropped as a whole number of samples.
    if (kernel != 2 * stride || stride % 2)
        throw Error(prefix + ": the upsampling needs a kernel of twice an even stride, not " + std::to_string(kernel) +
                    " with stride " + std::to_string(stride));
    // After the transpose, rows run by output channel and then kernel position, so the product can
    // be read as [out, 2, stride, count] without moving data.
    weight = w.normalized(prefix, {in, out, kernel}).view({in, out * kernel}).t().contiguous();
    bias = w.take(prefix + ".bias", {out}).view({out, 1});
}

torch::Tensor ConvTranspose1d::operator()(const torch::Tensor& x) const {
    // Input steps a piece at a time: the products of a long sentence's whole input would take
    // twice the output's memory.
    constexpr int64_t piece = 2048;
    const int64_t out = bias.size(0), in = weight.size(1), L = x.size(2);
    const torch::Tensor input = x.contiguous();
    torch::Tensor result = torch::empty({x.size(0), out, L * stride});
    for (int64_t b = 0; b < x.size(0); ++b) {
        // [out, L + 1 steps, stride]: step j gets the first half of input j and the second of j - 1.
        torch::Tensor steps = torch::zeros({out, L + 1, stride});
        for (int64_t first = 0; first < L; first += piece) {
            const int64_t count = std::min(piece, L - first);
            // The layers' own product: LibTorch's took twice as long for these shapes.
            torch::Tensor halves = torch::empty({out, 2, stride, count});
            // Only `count` columns are read, but the input's rows remain L apart, hence the L as
            // row distance.
            multiply(weight.size(0), count, in, weight.data_ptr<float>(), input[b].data_ptr<float>() + first, L,
                     halves.data_ptr<float>(), count);
            // Both halves are added, not assigned: the second half of a piece's last step lands on
            // the step where the next piece begins.
            steps.narrow(1, first, count).add_(halves.select(1, 0).transpose(1, 2));
            steps.narrow(1, first + 1, count).add_(halves.select(1, 1).transpose(1, 2));
        }
        torch::Tensor target = result[b];
        // Dropping half a stride at each end is the transposed convolution's padding. With stride
        // 10 and L = 3, the 40 columns are cut to columns 5 to 34. `target` is a view, so this
        // writes straight into the result.
        torch::add_out(target, steps.view({out, (L + 1) * stride}).narrow(1, stride / 2, L * stride), bias);
    }
    return result;
}

DepthwiseUpsample::DepthwiseUpsample(Weights& w, const std::string& prefix, int64_t channels)
    : bias(w.take(prefix + ".bias", {channels}).view({channels, 1})) {
    torch::Tensor weight = w.normalized(prefix, {channels, 1, 3}).view({channels, 3});
    // Kept as [channels, 1] so that each tap broadcasts over time.
    w0 = weight.narrow(1, 0, 1);
    w1 = weight.narrow(1, 1, 1);
    w2 = weight.narrow(1, 2, 1);
}

torch::Tensor DepthwiseUpsample::operator()(const torch::Tensor& x) const {
    const int64_t L = x.size(2);
    // x moved one step earlier, with a zero after the end: the last odd output has no following
    // input.
    torch::Tensor next = F::pad(x.narrow(2, 1, L - 1), F::PadFuncOptions({0, 1}));
    torch::Tensor even = torch::addcmul(bias, x, w1);
    torch::Tensor odd = torch::addcmul(torch::addcmul(bias, x, w2), next, w0);
    // Stacking on a new last axis and flattening interleaves the two: inputs a, b give w1·a, w2·a
    // + w0·b, w1·b, w2·b, each plus the bias.
    return torch::stack({even, odd}, 3).flatten(2);
}

BiLstm::BiLstm(Weights& w, const std::string& prefix, int64_t in, int64_t hidden) : hidden(hidden) {
    std::vector<torch::Tensor> inputWeights, biases;
    for (int d = 0; d < 2; ++d) {
        const std::string suffix = d ? "_reverse" : "";
        inputWeights.push_back(w.take(prefix + ".weight_ih_l0" + suffix, {4 * hidden, in}));
        recurrent[d] = w.take(prefix + ".weight_hh_l0" + suffix, {4 * hidden, hidden}).contiguous();
        // The two biases are always added to the same gates, so their sum can be applied once with
        // the input product.
        biases.push_back(w.take(prefix + ".bias_ih_l0" + suffix, {4 * hidden}) +
                         w.take(prefix + ".bias_hh_l0" + suffix, {4 * hidden}));
    }
    input = Linear(torch::cat(inputWeights), torch::cat(biases));
}

namespace {

// For very negative x the exponential overflows to infinity and the result is 0, the correct
// limit.
float sigmoid(float x) { return 1.0f / (1.0f + std::exp(-x)); }

// One direction over the whole sequence: `gates` holds the input side of every step, rows
// `gateStride` apart, and is overwritten; the hidden states go to `out`, rows `outStride` apart.
void runDirection(const float* recurrent, int64_t hidden, int64_t steps, bool reverse, float* gates, int64_t gateStride,
                  float* out, int64_t outStride) {
    // Both states start at zero and belong to this call, so directions running in parallel share
    // nothing.
    std::vector<float> h(static_cast<size_t>(hidden), 0.0f), c(static_cast<size_t>(hidden), 0.0f);
    for (int64_t s = 0; s < steps; ++s) {
        // The reverse direction visits 4 steps as 3, 2, 1, 0 but writes at t, so both directions'
        // outputs line up in time.
        const int64_t t = reverse ? steps - 1 - s : s;
        float* g = gates + t * gateStride;
        // Adds the previous step's hidden state, through the recurrent weights, to the input side
        // already in g. It must finish before the loop below overwrites h.
        cblas_sgemv(CblasRowMajor, CblasNoTrans, int(4 * hidden), int(hidden), 1.0f, recurrent, int(hidden), h.data(),
                    1, 1.0f, g, 1);
        float* line = out + t * outStride;
        for (int64_t j = 0; j < hidden; ++j) {
            // Each step's 4 · hidden values lie in the order input gate, forget gate, candidate
            // cell, output gate, as the stored weights have them.
            const float i = sigmoid(g[j]), f = sigmoid(g[hidden + j]), cell = std::tanh(g[2 * hidden + j]),
                        o = sigmoid(g[3 * hidden + j]);
            // The cell is updated first because the hidden state is read from its new value.
            c[size_t(j)] = f * c[size_t(j)] + i * cell;
            line[j] = h[size_t(j)] = o * std::tanh(c[size_t(j)]);
        }
    }
}

}  // namespace

torch::Tensor BiLstm::operator()(const torch::Tensor& x) const {
    const int64_t batch = x.size(0), steps = x.size(1), width = 4 * hidden;
    // The product is a fresh tensor, so runDirection may overwrite it without touching x.
    torch::Tensor gates = input(x).contiguous();  // [B, T, 2 · 4H]
    torch::Tensor out = torch::empty({batch, steps, 2 * hidden});
    // Each direction on its own thread: inside the parallel region BLAS runs single-threaded.
    at::parallel_for(0, 2 * batch, 1, [&](int64_t first, int64_t last) {
        for (int64_t k = first; k < last; ++k) {
            // Tasks number the batch and direction together: k = 5 is item 2, reversed. Each
            // writes its own half of the rows, forward first, so threads never meet on an element.
            const int64_t b = k / 2, d = k % 2;
            runDirection(recurrent[d].data_ptr<float>(), hidden, steps, d == 1, gates[b].data_ptr<float>() + d * width,
                         2 * width, out[b].data_ptr<float>() + d * hidden, 2 * hidden);
        }
    });
    return out;
}

AdaIN1d::AdaIN1d(Weights& w, const std::string& prefix, int64_t styleDim, int64_t channels)
    : fc(w, prefix + ".fc", styleDim, 2 * channels), channels(channels) {}

// One product yields both: the first half of the channels is γ, the second β. They are views of
// the same result.
std::pair<torch::Tensor, torch::Tensor> AdaIN1d::gammaBeta(const torch::Tensor& style) const {
    torch::Tensor h = fc(style).view({style.size(0), 2 * channels, 1});
    return {h.narrow(1, 0, channels), h.narrow(1, channels, channels)};
}

torch::Tensor AdaIN1d::operator()(const torch::Tensor& x, const torch::Tensor& style) const {
    auto [gamma, beta] = gammaBeta(style);
    // Statistics come from x itself; with no running averages passed, the momentum of 0.1 has no
    // effect. The epsilon matches AdaSnake's.
    torch::Tensor normalized = torch::instance_norm(x, {}, {}, {}, {}, /*use_input_stats=*/true, 0.1, 1e-5,
                                                    /*cudnn_enabled=*/false);
    // The scale is 1 + γ, so a γ of zero leaves the normalised signal as it is.
    return (1 + gamma) * normalized + beta;
}

// Kernel 3 with padding 1 keeps the length, so the sum with the shortcut fits. The pool takes `in`
// channels because it runs before conv1 changes their number.
AdainResBlk1d::AdainResBlk1d(Weights& w, const std::string& prefix, int64_t in, int64_t out, int64_t styleDim,
                             bool upsample)
    : norm1(w, prefix + ".norm1", styleDim, in),
      norm2(w, prefix + ".norm2", styleDim, out),
      conv1(w, prefix + ".conv1", in, out, 3, {.padding = 1}),
      conv2(w, prefix + ".conv2", out, out, 3, {.padding = 1}),
      upsample(upsample),
      learnedShortcut(in != out) {
    if (learnedShortcut) conv1x1 = Conv1d(w, prefix + ".conv1x1", in, out, 1, {.bias = false});
    if (upsample) pool = DepthwiseUpsample(w, prefix + ".pool", in);
}

torch::Tensor AdainResBlk1d::operator()(const torch::Tensor& x, const torch::Tensor& style) const {
    torch::Tensor r = torch::leaky_relu(norm1(x, style), 0.2);
    if (upsample) r = pool(r);
    r = conv2(torch::leaky_relu(norm2(conv1(r), style), 0.2));
    torch::Tensor shortcut = x;
    // Repeating every step doubles the shortcut's length to match what pool does to the main path.
    if (upsample)
        shortcut = F::interpolate(shortcut, F::InterpolateFuncOptions()
                                                .scale_factor(std::vector<double>{2.0})
                                                .mode(torch::kNearest)
                                                .recompute_scale_factor(false));
    // The 1×1 convolution changes only the channel count, without which the sum would not fit.
    if (learnedShortcut) shortcut = conv1x1(shortcut);
    // Adding two signals of similar variance roughly doubles it; 1/√2 brings it back. The constant
    // is built once, on the first call.
    static const torch::Tensor inverseSqrt2 = torch::rsqrt(torch::tensor(2.0f));
    return (r + shortcut) * inverseSqrt2;
}

AdaINResBlock1::AdaINResBlock1(Weights& w, const std::string& prefix, int64_t channels, int64_t kernel,
                               const std::vector<int64_t>& dilations, int64_t styleDim) {
    for (size_t j = 0; j < dilations.size(); ++j) {
        std::string n = std::to_string(j);
        Round r;
        r.adain1 = AdaIN1d(w, prefix + ".adain1." + n, styleDim, channels);
        r.adain2 = AdaIN1d(w, prefix + ".adain2." + n, styleDim, channels);
        // The dilation widens the first convolution of a round; the second always uses 1.
        int64_t d = dilations[j];
        r.convs1 = SpectralConv1d(w, prefix + ".convs1." + n, channels, kernel, d);
        r.convs2 = SpectralConv1d(w, prefix + ".convs2." + n, channels, kernel, 1);
        r.alpha1 = w.take(prefix + ".alpha1." + n, {1, channels, 1});
        r.alpha2 = w.take(prefix + ".alpha2." + n, {1, channels, 1});
        // Inverted once here, since Snake needs 1/α for every sample. An α of zero would make it
        // infinite.
        r.inverseAlpha1 = torch::reciprocal(r.alpha1);
        r.inverseAlpha2 = torch::reciprocal(r.alpha2);
        rounds.push_back(std::move(r));
    }
}

torch::Tensor AdaINResBlock1::operator()(const torch::Tensor& input, const torch::Tensor& style) const {
    // Every round adds to x in place: one long signal fewer held at a time.
    torch::Tensor x = input.clone(at::MemoryFormat::Contiguous);
    for (const Round& r : rounds) {
        auto [gamma1, beta1] = r.adain1.gammaBeta(style);
        // The result goes to a separate t because x must survive as the residual until the second
        // convolution is added to it.
        torch::Tensor t = r.convs1(x, AdaSnake(gamma1, beta1, r.alpha1, r.inverseAlpha1));
        auto [gamma2, beta2] = r.adain2.gammaBeta(style);
        // The next round's statistics are then taken from the updated x, so the rounds cannot be
        // reordered or run in parallel.
        r.convs2.addTo(t, AdaSnake(gamma2, beta2, r.alpha2, r.inverseAlpha2), x);
    }
    return x;
}

}  // namespace kokoro

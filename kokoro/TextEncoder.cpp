/*
 * Turns token ids into features: an embedding lookup, a stack of convolution, layer norm and leaky
 * ReLU stages, then an LSTM.
 */
#include "kokoro/TextEncoder.h"

namespace kokoro {

TextEncoder::TextEncoder(Weights& w, const Config& c) {
    const int64_t H = c.hiddenDim, k = c.textEncoderKernelSize;
    embedding_ = w.take("text_encoder.embedding.weight", {c.nToken, H});
    for (int64_t i = 0; i < c.nLayer; ++i) {
        std::string p = "text_encoder.cnn." + std::to_string(i);
        // For an odd kernel this padding keeps the length: k = 5 pads 2 on either side.
        cnn_.push_back({Conv1d(w, p + ".0", H, H, k, {.padding = (k - 1) / 2}), w.take(p + ".1.gamma", {H}),
                        w.take(p + ".1.beta", {H})});
    }
    lstm_ = BiLstm(w, "text_encoder.lstm", H, H / 2);
}

torch::Tensor TextEncoder::operator()(const torch::Tensor& ids) const {
    torch::Tensor x = torch::embedding(embedding_, ids).transpose(1, 2);
    for (const Stage& s : cnn_) {
        // Layer norm works on the last dimension, so channels move there and back for the next
        // convolution.
        x = s.conv(x).transpose(1, -1);
        x = torch::layer_norm(x, {x.size(-1)}, s.gamma, s.beta, 1e-5).transpose(1, -1);
        x = torch::leaky_relu(x, 0.2);
    }
    return lstm_(x.transpose(1, 2)).transpose(-1, -2);
}

}  // namespace kokoro
